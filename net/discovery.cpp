#include "net/discovery.h"

// Not yet on the wire: the listener finds nothing and the responder answers nothing.

DiscoveryListener::~DiscoveryListener() { Close(); }
bool DiscoveryListener::Open() { return true; }
void DiscoveryListener::Service(uint32_t) {}
void DiscoveryListener::Close() {}

DiscoveryResponder::~DiscoveryResponder() { Close(); }
bool DiscoveryResponder::Open(uint16_t) { return true; }
void DiscoveryResponder::Service(uint32_t, const GameAnnouncement&) {}
void DiscoveryResponder::Close() {}

std::vector<std::string> LocalIPv4Addresses() { return {}; }
