/*
 * Turns a mismatch of match hashes into a text file on the machine that noticed it. The name and
 * folder helpers only build strings, and the caller hands both to WriteDesyncReport, which makes
 * the folder, gets the content from DesyncReportText and writes it. An empty folder string means
 * no usable location, and the writer then refuses before it touches the disk.
 */
#include "net/desync_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

const char* const kSideNames[kMaxPlayers] = {"host", "guest", "guest 2", "guest 3"};

}  // namespace

const char* PlayerSideName(int player) { return player >= 0 && player < kMaxPlayers ? kSideNames[player] : "?"; }

std::string DesyncReportName(uint32_t match, uint32_t tick, bool host) {
  return "desync-" + std::to_string(match) + "-" + std::to_string(tick) + "-" + (host ? "host" : "guest") + ".txt";
}

std::string DesyncReportFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is ignored, as desktop programs do.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/vexbolt";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return "";
  return std::string(home) + "/.local/state/vexbolt";
}

std::string DesyncReportText(const DesyncReport& report) {
  std::string text = "match " + std::to_string(report.match) + "\ntick " + std::to_string(report.tick) + "\n";
  // The second bound keeps a playerCount above kMaxPlayers from reading past the end of hashes.
  for (int player = 0; player < report.playerCount && player < kMaxPlayers; ++player) {
    char line[64];
    // Zero padding to 16 digits keeps hash lines aligned: a hash of 0x2a prints as
    // 000000000000002a.
    std::snprintf(line, sizeof line, "hash %s %016" PRIx64 "\n", PlayerSideName(player), report.hashes[player]);
    text += line;
  }
  for (const std::string& part : report.parts) text += part + "\n";
  return text;
}

bool WriteDesyncReport(const std::string& folder, const std::string& fileName, const DesyncReport& report,
                       std::string* path) {
  *path = folder.empty() ? fileName : folder + "/" + fileName;
  if (folder.empty()) {
    std::cerr << "Network: no folder for the desync report (set XDG_STATE_HOME or HOME)" << std::endl;
    return false;
  }
  // A failure here needs no handling of its own: the fopen below then fails too and gives the one
  // error line.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  FILE* file = std::fopen(path->c_str(), "w");
  const std::string text = DesyncReportText(report);
  const bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered text may reach the disk only at fclose, so its result counts as much as that of
  // fwrite. It runs after a short write too, so the handle is not leaked.
  const bool closed = file != nullptr && std::fclose(file) == 0;
  if (!written || !closed) {
    std::cerr << "Network: cannot write the desync report " << *path << std::endl;
    return false;
  }
  return true;
}
