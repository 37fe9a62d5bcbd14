// libFuzzer driver: any bytes given as a recording are either refused with a reason or read into
// records that the replay can feed to the game as they are. What is read is then fed through the
// game's own handlers and lockstep calls, as playback does, so a value the reader lets through
// that overflows or runs away in them (the sanitizers abort on the first) is found here too.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/game.h"
#include "replay/recording.h"
#include "replay/replay.h"
#include "tests/fuzz/fuzz_start.h"

namespace {

// No window: the toolkit calls the handlers make are dropped, and nothing may end the process.
Host NoToolkit() {
  return Host{[] { return 0; }, [] {}, [](int, int) {}, [] {}, [](int, int) {}, [](int) {}, {}};
}

// A fresh game in the menu with no match: key presses and special keys would start one or play
// sounds, which need the window and the audio device; they only ever index by their key byte. A
// network match is started and run as playback does, in an empty arena with no sound.
void FeedInput(const Recording& recording) {
  Game& game = Game::Instance();
  game.host = NoToolkit();
  game.state = GameState::Menu;
  game.windowWidth = game.windowHeight = 0;
  game.camera.yaw = game.camera.pitch = 0;
  game.settings = Settings();
  for (const Record& record : recording.records) {
    if (record.kind == RecordKind::KeyDown || record.kind == RecordKind::Special) continue;
    FeedEvent(game, record);
    FeedLockstep(game, recording, record);
    if (!std::isfinite(game.camera.yaw) || !(std::fabs(game.camera.pitch) <= 1.0471976f)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartQuietFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Recording recording;
  std::string error;
  if (!ParseRecording(data, size, &recording, &error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  if (recording.levelFileName.empty()) __builtin_trap();
  for (const Record& record : recording.records) {
    if (record.kind == RecordKind::Match &&
        (record.a < 0 || size_t(record.a) >= recording.matchStarts.size() ||
         !ValidRandomState(recording.matchStarts[size_t(record.a)]))) {
      __builtin_trap();
    }
    if (record.kind == RecordKind::LockstepMatch &&
        (record.a < 0 || size_t(record.a) >= recording.lockstepStarts.size())) {
      __builtin_trap();
    }
    if (record.kind == RecordKind::LockstepTick && (record.b < 0 || size_t(record.b) >= recording.inputs.size())) {
      __builtin_trap();
    }
  }
  FeedInput(recording);
  return 0;
}
