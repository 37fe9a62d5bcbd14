#pragma once
// Recording a run's matches to a file and playing them back, at their pace or as fast as frames
// can be drawn (timedemo). The recorder and the player are the game's modes: the window's events
// reach them first, and they hand them to the game's handlers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "app/mode.h"
#include "app/network_match_log.h"
#include "app/player_input.h"
#include "app/settings.h"
#include "gameplay/random.h"
#include "replay/recording.h"
#include "replay/sync_test.h"
#include "replay/timedemo.h"
#include "gameplay/versus.h"

class Game;

enum class ReplayMode { None, Record, Play, Timedemo, SyncTest };

struct ReplayOptions {
  ReplayMode mode = ReplayMode::None;
  const char* file = nullptr;  // the recording written or played, as the player named it
  std::string path;            // the same file from where the player started (the game may change
                               // into its data folder before opening it)
  bool json = false;           // --timedemo-json: the timedemo line as a JSON object
  int syncFrames = 0;          // --synctest-frames K: frames played twice after each; 0 when not given (1)
};

constexpr int kMaxSyncFrames = 64;  // the most --synctest-frames takes

// Takes --record FILE, --play FILE, --timedemo FILE, --timedemo-json, --synctest FILE and
// --synctest-frames K out of the arguments and leaves the others in their order. False after one
// line on the standard error stream when a flag lacks its file, two modes are given, K is not a
// whole number from 1 to kMaxSyncFrames, or --timedemo-json or --synctest-frames comes without its
// mode.
bool TakeReplayOptions(int* argc, char** argv, ReplayOptions* options);

// Hands one recorded event (key, special key, pointer, button, window size, look settings) to the
// game's handler for it, as playback does; the other records are not events and do nothing.
void FeedEvent(Game& game, const Record& record);

// Hands a network match's start or tick to the game, as playback does: the start sets the recorded
// generator state and starts the match with the recorded players, the local one being the
// recording side's; a tick runs with its recorded inputs while that match is played, the camera
// looking where the recording side's player looked. Other records do nothing. `record` is one of
// `recording`'s.
void FeedLockstep(Game& game, const Recording& recording, const Record& record);

// What recording and playback keep while they run.
struct ReplaySession {
  using Clock = std::chrono::steady_clock;
  static constexpr int32_t kTickMs = 100;  // outside a match, the clock is written this often

  ReplayOptions options;
  Recording recording;     // play, timedemo
  RecordingWriter writer;  // record
  int32_t clockMs = 0;     // the clock reading the game gets: the current frame's
  int32_t lastTickMs = -kTickMs;  // record: the last tick written
  size_t next = 0;         // next record to replay
  bool hashPending = false;
  uint64_t lastHash = 0;   // of the match that ended last
  int matchesEnded = 0;
  bool diverged = false;
  // Pace of --play: recorded milliseconds replayed so far (pauses shortened) against real time.
  Clock::time_point start;
  int64_t pacedMs = 0;
  int32_t lastFrameClock = -1;
  std::vector<std::string> arenaPaths;  // play: the level file of each of recording.arenas here
  FrameTimes frameTimes;   // of the playing frames played back; the timedemo prints them
};

// What both modes do: each match's end gets its hash and summary line, each collected pickup a line.
class Replaying : public Mode {
 public:
  void MatchEnded(Game& game) override;
  void PickupsCollected(Game& game) override;

  ReplaySession session;

 protected:
  void EndOfMatch(Game& game);
  void WriteHash(uint64_t hash);
  bool Refuse(const std::string& reason);
};

// --record: each event is written, then handed to the game.
class Recorder : public Replaying, public NetworkMatchLog {
 public:
  // Before the window: opens the file and writes its header for `levelFile` (the name as the
  // player gave it). Never replaces a file that is not one of our recordings, nor the level file.
  // The level is found as LevelPath finds it with `settings`. False after one line on the standard
  // error stream (the caller ends with status 2).
  bool Prepare(const ReplayOptions& options, const Settings& settings, const char* levelFile);
  // After Game::Init: the recorder takes the window's events.
  void Start(Game& game);

  // A network match recorded (--record with --host or --join): the network mode calls these, and
  // Start is not called.
  void RecordLockstepStart(const RecordedArena& arena, int playerCount, int localIndex, const std::string names[],
                           const RandomState& start, const VersusRules& versus,
                           const std::vector<BotSkill>& botSkills) override;
  void RecordLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount) override;
  void RecordLockstepEnd(uint64_t hash) override;

  void Idle(Game& game) override;
  void Reshape(Game& game, int width, int height) override;
  void Keyboard(Game& game, unsigned char key) override;
  void KeyUp(Game& game, unsigned char key) override;
  void Special(Game& game, int key) override;
  void Motion(Game& game, int x, int y) override;
  void Mouse(Game& game, int button, int buttonState) override;
  // A match starts: the generator's state from before it follows the event that started it.
  void MatchStarted(Game& game) override;

 private:
  void WriteEvent(RecordKind kind, int32_t a, int32_t b);
  bool Writing() const;
  void Exit(int status);

  std::function<int()> sourceMs;  // the clock the frames are recorded from: the host's before Start
};

// --play, --timedemo and --synctest: the recorded events and frames go to the game; of the live
// ones only Escape counts, and the window's size is drawn in. The sync test checks the match after
// each frame or tick it plays (SyncTest), and ends at the first difference with status 1.
class Playback : public Replaying {
 public:
  // Before the window: reads the whole recording and checks it against its level, arena and bomb
  // models, found as LevelPath finds them with `settings`. False after one line on the standard
  // error stream (the caller ends with status 2).
  bool Prepare(const ReplayOptions& options, const Settings& settings);
  // Finds the network matches' arenas by their checksums: the recording's level, the menu's other
  // arenas, the arenas downloaded before. False after one line when one is not on this machine.
  bool FindArenas(const Settings& settings, const std::string& levelPath);
  // The level the recording was made on (after Prepare).
  const char* RecordedLevelFile() const;
  // After Game::Init: the player takes the window's events.
  void Start(Game& game);

  void Idle(Game& game) override;
  void Reshape(Game& game, int width, int height) override;
  void Keyboard(Game& game, unsigned char key) override;
  void KeyUp(Game&, unsigned char) override {}
  void Special(Game&, int) override {}
  void Motion(Game&, int, int) override {}
  void Mouse(Game&, int, int) override {}

 private:
  void Finish(Game& game, int status);
  void CheckHash(const Record& record);
  void StopLockstepMatch(Game& game);
  void ReplayEvent(Game& game, const Record& record);
  int64_t PacedGapMs(int32_t clockMs) const;
  bool FrameIsDue(int32_t clockMs);
  void KeepPace(int32_t clockMs);
  void PlayFrame(Game& game, const Record& frame);
  void StepGame(Game& game, const Record& frame);
  void CheckSync(Game& game, bool played);
  bool PlayQuietFrame(Game& game);

  SyncTest sync;
  uint64_t framesPlayed = 0;  // frames and ticks of the recording played so far
  double syncDrawnMs = 0;     // the sync test's last picture asked for, steady clock
  bool syncBroken = false;    // since the last frame, the recording had more than input
};
