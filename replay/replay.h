#pragma once
// Recording a run's matches to a file and playing them back, at their pace or as fast as frames
// can be drawn (timedemo). The recorder and the player sit between the toolkit's callbacks and the
// game's handlers; the game itself does not know about them.
#include <cstdint>
#include <string>

#include "app/player_input.h"
#include "app/settings.h"
#include "gameplay/random.h"
#include "gameplay/versus.h"

class Game;
struct Record;
struct Recording;

enum class ReplayMode { None, Record, Play, Timedemo };

struct ReplayOptions {
  ReplayMode mode = ReplayMode::None;
  const char* file = nullptr;  // the recording written or played, as the player named it
  std::string path;            // the same file from where the player started (the game may change
                               // into its data folder before opening it)
  bool json = false;           // --timedemo-json: the timedemo line as a JSON object
};

// Takes --record FILE, --play FILE, --timedemo FILE and --timedemo-json out of the arguments and
// leaves the others in their order. False after one line on the standard error stream when a flag
// lacks its file, two modes are given, or --timedemo-json comes without --timedemo.
bool TakeReplayOptions(int* argc, char** argv, ReplayOptions* options);

// Before the window: for play and timedemo reads the whole recording and checks it against its
// level, arena and bomb models; for record opens the file and writes its header for `levelFile`
// (the name as the player gave it; null for play and timedemo). Recording never replaces a file
// that is not one of our recordings, nor the level file. Level names are found as LevelPath finds
// them with `settings`. False after one line on the standard error stream (the caller ends with
// status 2).
bool PrepareReplay(const ReplayOptions& options, const Settings& settings, const char* levelFile);

// The level the recording was made on (play and timedemo, after PrepareReplay).
const char* RecordedLevelFile();

// Hands one recorded event (key, special key, pointer, button, window size, look settings) to the
// game's handler for it, as playback does; the other records are not events and do nothing.
void FeedEvent(Game& game, const Record& record);

// Hands a network match's start or tick to the game, as playback does: the start sets the recorded
// generator state and starts the match with the recorded players, the local one being the
// recording side's; a tick runs with its recorded inputs while that match is played, the camera
// looking where the recording side's player looked. Other records do nothing. `record` is one of
// `recording`'s.
void FeedLockstep(Game& game, const Recording& recording, const Record& record);

// After Game::Init: puts the recorder or the player between the toolkit and the game.
void StartReplay(Game& game);

// A network match recorded (--record with --host or --join): the network session calls these in
// place of StartReplay, which is not called; each does nothing unless a recording is being written.
// The match's start: player count, the local player's index, the names, the generator's state and
// the mode with its limits.
void RecordLockstepStart(int playerCount, int localIndex, const std::string names[], const RandomState& start,
                         const VersusRules& versus);
// One tick with every player's input, in players order.
void RecordLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount);
// The match hash once the match has ended, or stopped (a desync, a player who quit).
void RecordLockstepEnd(uint64_t hash);
