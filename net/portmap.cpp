#include "net/portmap.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

struct PortMapShared {
  std::mutex mutex;
  std::condition_variable wake;
  PortMapResult result;   // the worker's latest; written under mutex
  uint32_t version = 0;   // bumped with each new result
  bool stop = false;      // the owner asks the worker to unmap and end
  bool finished = false;  // the worker has ended (its mapping removed)
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDiscoveryShareMs = 1200;   // of the deadline, for UPnP's discovery
// The gateway device types searched for; a silent LAN costs the share once in all.
const char* const kGatewayTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                     "urn:schemas-upnp-org:device:InternetGatewayDevice:2", nullptr};
constexpr int kGatewayTypeCount = 2;
constexpr int kUnmapWaitMs = 1000;        // how long a NAT-PMP removal waits for its answer
constexpr int kStopWaitMs = 1500;         // how long Stop waits for the worker to end
constexpr int kNatPmpTimedOut = -1000;    // Await: the deadline passed without an answer
constexpr int kUpnpOnlyPermanentLeases = 725;
constexpr char kDescription[] = "Vexbolt";

int MsLeft(Clock::time_point deadline) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

bool ParseDotted(const char* text, uint32_t* address) {
  in_addr parsed;
  if (inet_pton(AF_INET, text, &parsed) != 1) return false;
  *address = ntohl(parsed.s_addr);
  return true;
}

std::string Dotted(uint32_t address) {
  in_addr value;
  value.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &value, text, sizeof(text));
  return text;
}

// This machine's address on the route to `target` (host order): a connected UDP socket sends
// nothing, it only picks the route.
std::string AddressTowards(uint32_t target) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return "";
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  to.sin_addr.s_addr = htonl(target);
  sockaddr_in local = {};
  socklen_t length = sizeof(local);
  std::string found;
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_addr.s_addr != 0) {
    found = Dotted(ntohl(local.sin_addr.s_addr));
  }
  close(fd);
  return found;
}

void SetPublicAddress(PortMapResult* result, uint32_t address) {
  result->publicAddress = Dotted(address);
  result->addressKind = ClassifyPublicAddress(address);
}

// The router the worker found, kept for renewing and removing its mapping.
struct Router {
  Router() { std::memset(&pmp, 0, sizeof(pmp)); }
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;
  ~Router() {
    if (upnpUrls) FreeUPNPUrls(&urls);
    if (pmpOpen) closenatpmp(&pmp);
  }

  bool upnpUrls = false;  // urls hold what GetValidIGD allocated
  UPNPUrls urls = {};
  IGDdatas data = {};
  std::string lan;        // this machine's address the UPnP mapping points to
  bool pmpOpen = false;   // pmp is initialised
  natpmp_t pmp;
  enum class Mapped { None, Upnp, NatPmp } mapped = Mapped::None;
};

// The next NAT-PMP answer to the request pending, by `deadline`. Junk from the gateway or
// datagrams from elsewhere are passed over; `heard` tells whether anything came.
int Await(natpmp_t* pmp, natpmpresp_t* response, Clock::time_point deadline, bool* heard) {
  for (;;) {
    const int left = MsLeft(deadline);
    if (left <= 0) return kNatPmpTimedOut;
    timeval wait = {};
    if (getnatpmprequesttimeout(pmp, &wait) < 0) return kNatPmpTimedOut;
    const long waitMs = std::clamp(long(wait.tv_sec) * 1000 + long(wait.tv_usec) / 1000, 0L, long(left));
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(pmp->s, &readable);
    timeval timeout = {waitMs / 1000, (waitMs % 1000) * 1000};
    select(pmp->s + 1, &readable, nullptr, nullptr, &timeout);
    const int rc = readnatpmpresponseorretry(pmp, response);
    if (rc == NATPMP_TRYAGAIN) continue;
    if (rc == NATPMP_ERR_WRONGPACKETSOURCE) continue;
    *heard = true;
    if (rc == NATPMP_ERR_UNSUPPORTEDVERSION || rc == NATPMP_ERR_UNSUPPORTEDOPCODE) continue;
    return rc;
  }
}

std::string LeaseText(uint32_t seconds) { return std::to_string(seconds); }

int UpnpMap(Router& router, uint16_t port, uint32_t leaseSeconds) {
  const std::string portText = std::to_string(port);
  int rc = UPNP_AddPortMapping(router.urls.controlURL, router.data.first.servicetype, portText.c_str(),
                               portText.c_str(), router.lan.c_str(), kDescription, "UDP", nullptr,
                               LeaseText(leaseSeconds).c_str());
  // A router that keeps permanent mappings only: the mapping then outlives a crash of this host.
  if (rc == kUpnpOnlyPermanentLeases) {
    rc = UPNP_AddPortMapping(router.urls.controlURL, router.data.first.servicetype, portText.c_str(),
                             portText.c_str(), router.lan.c_str(), kDescription, "UDP", nullptr, "0");
  }
  return rc;
}

// UPnP: discovery on the LAN, the gateway device's public address and the mapping. True once the
// port is mapped; `answered` when a gateway device was found at all.
bool AskUpnp(Router& router, uint16_t port, uint32_t leaseSeconds, Clock::time_point deadline,
             PortMapResult* result, bool* answered) {
  // Each type waits its delay in turn when nothing answers.
  const int delay = std::min(kDiscoveryShareMs, MsLeft(deadline) / 2) / kGatewayTypeCount;
  if (delay <= 0) return false;
  int error = 0;
  UPNPDev* devices =
      upnpDiscoverDevices(kGatewayTypes, delay, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 0);
  if (devices == nullptr) return false;
  char lan[64] = {};
  const int igd = UPNP_GetValidIGD(devices, &router.urls, &router.data, lan, sizeof(lan));
  freeUPNPDevlist(devices);
  router.upnpUrls = igd != 0;
  // 2: a gateway that calls its own public address reserved, as one behind another router does;
  // its mapping may still serve, and the address is judged below.
  if (igd != 1 && igd != 2) return false;
  *answered = true;
  result->method = "UPnP";
  lan[sizeof(lan) - 1] = '\0';
  uint32_t lanAddress = 0;
  if (!ParseDotted(lan, &lanAddress)) return false;
  router.lan = Dotted(lanAddress);
  result->lanAddress = router.lan;
  char external[64] = {};
  uint32_t publicAddress = 0;
  if (UPNP_GetExternalIPAddress(router.urls.controlURL, router.data.first.servicetype, external) == 0) {
    external[sizeof(external) - 1] = '\0';
    if (ClassifyPublicAddress(external) != AddressKind::None && ParseDotted(external, &publicAddress)) {
      SetPublicAddress(result, publicAddress);
    }
  }
  if (UpnpMap(router, port, leaseSeconds) != 0) return false;
  router.mapped = Router::Mapped::Upnp;
  result->publicPort = port;
  result->leaseSeconds = leaseSeconds;
  return true;
}

int NatPmpMap(Router& router, uint16_t port, uint32_t leaseSeconds, Clock::time_point deadline,
              natpmpresp_t* response, bool* heard) {
  if (sendnewportmappingrequest(&router.pmp, NATPMP_PROTOCOL_UDP, port, port, leaseSeconds) < 0) return -1;
  return Await(&router.pmp, response, deadline, heard);
}

// A mapping answer is taken only for the port asked, with a port and a lease.
bool MappingGranted(const natpmpresp_t& response, uint16_t port) {
  return response.type == NATPMP_RESPTYPE_UDPPORTMAPPING && response.pnu.newportmapping.privateport == port &&
         response.pnu.newportmapping.mappedpublicport != 0 && response.pnu.newportmapping.lifetime != 0;
}

// NAT-PMP to the default gateway: its public address, then the mapping.
bool AskNatPmp(Router& router, uint16_t port, uint32_t leaseSeconds, Clock::time_point deadline,
               PortMapResult* result, bool* answered) {
  if (initnatpmp(&router.pmp, 0, 0) < 0) return false;
  router.pmpOpen = true;
  if (result->lanAddress.empty()) result->lanAddress = AddressTowards(ntohl(router.pmp.gateway));
  natpmpresp_t response = {};
  bool heard = false;
  if (sendpublicaddressrequest(&router.pmp) < 0) return false;
  const int rc = Await(&router.pmp, &response, deadline, &heard);
  *answered = *answered || heard;
  if (rc == kNatPmpTimedOut) return false;
  if (rc == 0 && response.type == NATPMP_RESPTYPE_PUBLICADDRESS && result->publicAddress.empty()) {
    SetPublicAddress(result, ntohl(response.pnu.publicaddress.addr.s_addr));
  }
  heard = false;
  const int mapped = NatPmpMap(router, port, leaseSeconds, deadline, &response, &heard);
  *answered = *answered || heard;
  if (heard && result->method.empty()) result->method = "NAT-PMP";
  if (mapped != 0 || !MappingGranted(response, port)) return false;
  router.mapped = Router::Mapped::NatPmp;
  result->method = "NAT-PMP";
  result->publicPort = response.pnu.newportmapping.mappedpublicport;
  result->leaseSeconds = std::min(response.pnu.newportmapping.lifetime, leaseSeconds);
  return true;
}

PortMapResult Ask(Router& router, uint16_t port, uint32_t leaseSeconds) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRouterDeadlineMs);
  PortMapResult result;
  result.localPort = port;
  bool answered = false;
  const bool opened = AskUpnp(router, port, leaseSeconds, deadline, &result, &answered) ||
                      AskNatPmp(router, port, leaseSeconds, deadline, &result, &answered);
  // The documentation address is never sent to: the connect only names the default route.
  if (result.lanAddress.empty()) result.lanAddress = AddressTowards(0xc0000201);
  result.outcome = opened ? PortMapOutcome::Opened : answered ? PortMapOutcome::NotOpened : PortMapOutcome::NoRouter;
  if (!opened) result.publicPort = 0;
  return result;
}

// The mapping again before its lease runs out; true when the router kept it.
bool Renew(Router& router, uint16_t port, uint32_t leaseSeconds) {
  if (router.mapped == Router::Mapped::Upnp) return UpnpMap(router, port, leaseSeconds) == 0;
  natpmpresp_t response = {};
  bool heard = false;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRouterDeadlineMs);
  return NatPmpMap(router, port, leaseSeconds, deadline, &response, &heard) == 0 && MappingGranted(response, port);
}

void Unmap(Router& router, uint16_t port) {
  if (router.mapped == Router::Mapped::Upnp) {
    const std::string portText = std::to_string(port);
    UPNP_DeletePortMapping(router.urls.controlURL, router.data.first.servicetype, portText.c_str(), "UDP", nullptr);
  } else if (router.mapped == Router::Mapped::NatPmp) {
    natpmpresp_t response = {};
    bool heard = false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kUnmapWaitMs);
    NatPmpMap(router, port, 0, deadline, &response, &heard);
  }
  router.mapped = Router::Mapped::None;
}

void Publish(PortMapShared& shared, const PortMapResult& result) {
  std::lock_guard<std::mutex> lock(shared.mutex);
  shared.result = result;
  ++shared.version;
}

// The worker: asks, then holds the mapping (renewing it at half its lease) until told to stop.
void Work(std::shared_ptr<PortMapShared> shared, uint16_t port, uint32_t leaseSeconds) {
  Router router;
  PortMapResult result = Ask(router, port, leaseSeconds);
  Publish(*shared, result);
  while (router.mapped != Router::Mapped::None) {
    const auto renewal = std::chrono::milliseconds(std::max<uint32_t>(1000, result.leaseSeconds * 500));
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->wake.wait_for(lock, renewal, [&] { return shared->stop; })) break;
    lock.unlock();
    const bool kept = Renew(router, port, leaseSeconds);
    if (kept == (result.outcome == PortMapOutcome::Opened)) continue;
    result.outcome = kept ? PortMapOutcome::Opened : PortMapOutcome::NotOpened;
    Publish(*shared, result);
  }
  Unmap(router, port);
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->finished = true;
  shared->wake.notify_all();
}

}  // namespace

AddressKind ClassifyPublicAddress(uint32_t address) {
  const auto in = [address](uint32_t network, int bits) { return (address >> (32 - bits)) == (network >> (32 - bits)); };
  if (in(0x64400000, 10)) return AddressKind::Shared;  // 100.64.0.0/10
  // This network, private, loopback, link-local, the IETF's own, multicast and above. The
  // documentation ranges stay public: they are the ones a test network may use.
  if (in(0x00000000, 8) || in(0x0a000000, 8) || in(0x7f000000, 8) || in(0xa9fe0000, 16) || in(0xac100000, 12) ||
      in(0xc0000000, 24) || in(0xc0a80000, 16) || in(0xe0000000, 3)) {
    return AddressKind::Private;
  }
  return AddressKind::Public;
}

AddressKind ClassifyPublicAddress(const std::string& text) {
  uint32_t address = 0;
  if (text.size() > 15 || !ParseDotted(text.c_str(), &address)) return AddressKind::None;
  return ClassifyPublicAddress(address);
}

void PortMapper::Start(uint16_t port, uint32_t leaseSeconds) {
  Stop();
  shared = std::make_shared<PortMapShared>();
  shared->result.outcome = PortMapOutcome::Looking;
  shared->result.localPort = port;
  shared->version = 1;
  seenVersion = 0;
  worker = std::thread(Work, shared, port, leaseSeconds);
}

void PortMapper::Stop() {
  if (shared == nullptr) return;
  std::unique_lock<std::mutex> lock(shared->mutex);
  shared->stop = true;
  shared->wake.notify_all();
  const bool ended = shared->wake.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [this] { return shared->finished; });
  lock.unlock();
  // A router that went silent mid-removal keeps the worker; it owns its share and ends alone.
  if (ended) {
    worker.join();
  } else {
    worker.detach();
  }
  shared.reset();
}

bool PortMapper::Poll(PortMapResult* result) {
  if (shared == nullptr) {
    if (result->outcome == PortMapOutcome::Idle) return false;
    *result = PortMapResult();
    return true;
  }
  std::lock_guard<std::mutex> lock(shared->mutex);
  if (shared->version == seenVersion) return false;
  seenVersion = shared->version;
  *result = shared->result;
  return true;
}
