// libFuzzer driver: the bytes are one datagram that reached the discovery port (a query, for a
// host) or a listener's socket (an answer). Whatever the parser accepts must write back to the same
// bytes, and the answer a host would give to an accepted query must be no larger than that query.
#include <cstdint>
#include <cstring>

#include "net/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DiscoveryDatagram datagram;
  if (!ParseDiscoveryDatagram(data, size, &datagram)) return 0;
  const std::vector<uint8_t> again = WriteDiscoveryDatagram(datagram);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
  if (datagram.kind == DiscoveryKind::Query) {
    DiscoveryDatagram answer;
    answer.kind = DiscoveryKind::Answer;
    answer.query = datagram.query;
    answer.game.gamePort = 29517;
    answer.game.players = 1;
    answer.game.maxPlayers = 4;
    answer.game.hostName = std::string(100, 'h');
    answer.game.arenaName = std::string(100, 'a');
    if (WriteDiscoveryDatagram(answer).size() > size) __builtin_trap();
  }
  return 0;
}
