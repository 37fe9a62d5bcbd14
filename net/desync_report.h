#pragma once
// The file each machine writes when the match hashes of a network match differ: the state it
// hashed at that tick, part by part, so that a plain diff of the two machines' files names the
// first part where they parted.
#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"

struct DesyncReport {
  uint32_t match = 0;                  // the match's number in its session
  uint32_t tick = 0;                   // the first tick whose hashes differ
  int playerCount = 0;                 // hashes in players order; the host's first
  uint64_t hashes[kMaxPlayers] = {};
  std::vector<std::string> parts;      // MatchParts of this machine's state after `tick`
};

// "host", "guest", "guest 2", "guest 3": the player's side, in players order.
const char* PlayerSideName(int player);

// "desync-MATCH-TICK-SIDE.txt", SIDE host or guest.
std::string DesyncReportName(uint32_t match, uint32_t tick, bool host);
// $XDG_STATE_HOME/vexbolt (when absolute), else ~/.local/state/vexbolt; empty when neither is set.
std::string DesyncReportFolder();
// The report's text: the match, the tick, both hashes, then one line per part. Nothing in it tells
// the sides apart but the parts themselves.
std::string DesyncReportText(const DesyncReport& report);
// Writes the report as `fileName` in `folder`, made with its parents if missing; the file's path
// goes to *path. False after one line on the standard error stream.
bool WriteDesyncReport(const std::string& folder, const std::string& fileName, const DesyncReport& report,
                       std::string* path);
