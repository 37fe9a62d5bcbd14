#include "replay/replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "app/arena_cache.h"
#include "app/game.h"
#include "app/match_hash.h"
#include "replay/recording.h"
#include "app/simulation_files.h"
#include "app/simulation.h"
#include "replay/timedemo.h"
#include "gameplay/player.h"
#include "gameplay/random.h"

namespace {

using Clock = ReplaySession::Clock;

constexpr unsigned char kSnapshotKey = 'c';
// --play keeps the recorded pace, but a gap between two clock readings longer than this (a frame
// that stalled while recording, a garbled file) is shortened to it.
constexpr int64_t kLongestPausedMs = 1000;
constexpr int32_t kTickMs = ReplaySession::kTickMs;
constexpr double kSyncDrawMs = 250;  // the sync test's picture is drawn at most this often

// The look settings a Look record carries (sensitivity as float bits, invert 0 or 1).
void ApplyLook(Game& game, int32_t sensitivityBits, int32_t invert) {
  std::memcpy(&game.settings.mouseSensitivity, &sensitivityBits, sizeof(float));
  game.settings.invertMouse = invert != 0;
}

// The bots a Bots record names: the menu's Start plays with them from here on.
void ApplyBots(Game& game, const RecordedBots& bots) {
  game.settings.bots = int32_t(bots.skills.size());
  game.settings.botSkills = bots.skills;
  game.settings.versus = bots.rules;
}

// The clock reading a frame or network tick record runs with.
int32_t ClockOf(const Record& frame) {
  return frame.kind == RecordKind::LockstepTick ? int32_t(TickClockMs(uint32_t(frame.a))) : frame.a;
}

// The records a match's frames may have between them that only hand input to the game.
bool IsInputEvent(RecordKind kind) {
  switch (kind) {
    case RecordKind::KeyDown:
    case RecordKind::KeyUp:
    case RecordKind::Special:
    case RecordKind::Motion:
    case RecordKind::Button:
    case RecordKind::Reshape:
    case RecordKind::Look: return true;
    default: return false;
  }
}

double NowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

bool TakeFile(int* i, int argc, char** argv, ReplayMode mode, ReplayOptions* options) {
  const char* flag = argv[*i];
  if (options->mode != ReplayMode::None) {
    std::cerr << flag << ": only one of --record, --play, --timedemo and --synctest at a time" << std::endl;
    return false;
  }
  if (*i + 1 >= argc) {
    std::cerr << flag << " needs a recording file" << std::endl;
    return false;
  }
  options->mode = mode;
  options->file = argv[++*i];
  options->path = options->file;
  char here[4096];
  if (options->file[0] != '/' && getcwd(here, sizeof(here)) != nullptr) {
    options->path = std::string(here) + "/" + options->file;
  }
  return true;
}

bool TakeSyncFrames(int* i, int argc, char** argv, ReplayOptions* options) {
  const char* text = *i + 1 < argc ? argv[++*i] : "";
  char* end = nullptr;
  const long k = std::strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || k < 1 || k > kMaxSyncFrames) {
    std::cerr << "--synctest-frames needs a whole number of frames from 1 to " << kMaxSyncFrames << std::endl;
    return false;
  }
  options->syncFrames = int(k);
  return true;
}

// True when both names lead to one file.
bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The checksum a recording of `version` carries for the level.
bool ChecksumFor(uint16_t version, const char* levelPath, uint64_t* checksum, std::string* error) {
  if (version == 1) return ArenaChecksum(levelPath, checksum, error);
  return SimulationChecksum(levelPath, checksum, error);
}

}  // namespace

bool TakeReplayOptions(int* argc, char** argv, ReplayOptions* options) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    const char* arg = argv[i];
    bool ok = true;
    if (std::strcmp(arg, "--record") == 0) {
      ok = TakeFile(&i, *argc, argv, ReplayMode::Record, options);
    } else if (std::strcmp(arg, "--play") == 0) {
      ok = TakeFile(&i, *argc, argv, ReplayMode::Play, options);
    } else if (std::strcmp(arg, "--timedemo") == 0) {
      ok = TakeFile(&i, *argc, argv, ReplayMode::Timedemo, options);
    } else if (std::strcmp(arg, "--timedemo-json") == 0) {
      options->json = true;
    } else if (std::strcmp(arg, "--synctest") == 0) {
      ok = TakeFile(&i, *argc, argv, ReplayMode::SyncTest, options);
    } else if (std::strcmp(arg, "--synctest-frames") == 0) {
      ok = TakeSyncFrames(&i, *argc, argv, options);
    } else {
      argv[kept++] = argv[i];
    }
    if (!ok) return false;
  }
  if (options->json && options->mode != ReplayMode::Timedemo) {
    std::cerr << "--timedemo-json goes with --timedemo FILE" << std::endl;
    return false;
  }
  if (options->syncFrames != 0 && options->mode != ReplayMode::SyncTest) {
    std::cerr << "--synctest-frames goes with --synctest FILE" << std::endl;
    return false;
  }
  *argc = kept;
  argv[kept] = nullptr;
  return true;
}

void FeedEvent(Game& game, const Record& record) {
  const int32_t a = record.a;
  const int32_t b = record.b;
  switch (record.kind) {
    case RecordKind::KeyDown:
      // The recording player's snapshot is not this viewer's: it writes no picture. The key
      // changes nothing else, so the match replays alike.
      if (a == kSnapshotKey) return;
      game.Keyboard(uint8_t(a));
      return;
    case RecordKind::KeyUp: game.KeyUp(uint8_t(a)); return;
    case RecordKind::Special: game.SpecialKey(a); return;
    case RecordKind::Motion: game.PassiveMotion(a, b); return;
    case RecordKind::Button: game.mouseButton(a, b); return;
    // The recorded size steers the match (the pointer look's centre); the live window's is drawn in.
    case RecordKind::Reshape: game.ReshapeMatch(a, b); return;
    case RecordKind::Look: ApplyLook(game, a, b); return;
    case RecordKind::Match:
    case RecordKind::Frame:
    case RecordKind::Tick:
    case RecordKind::Hash:
    case RecordKind::LockstepMatch:
    case RecordKind::LockstepTick:
    case RecordKind::Arena:
    case RecordKind::Bots: return;
  }
}

void FeedLockstep(Game& game, const Recording& recording, const Record& record) {
  if (record.kind == RecordKind::LockstepMatch) {
    const LockstepStart& start = recording.lockstepStarts[size_t(record.a)];
    RestoreRandom(start.random);
    Simulation simulation(game);
    simulation.BeginVersus(start.versus, start.playerCount + int32_t(start.botSkills.size()));
    simulation.Start(start.playerCount, start.localIndex, start.names, start.botSkills);
    return;
  }
  // A match that has ended takes no more ticks: it ended otherwise than recorded, which its hash
  // will say.
  if (record.kind == RecordKind::LockstepTick && game.lockstep && game.state == GameState::Playing) {
    // The recording holds the players' inputs; the bots' slots after them RunTick fills itself.
    PlayerInput inputs[kMaxPlayers];
    const size_t people = game.players.size() - game.bots.size();
    std::copy_n(&recording.inputs[size_t(record.b)], people, inputs);
    // Live, the camera looks where the local pointer does; played back, where the recording
    // side's player looked. A lockstep match's hash does not read the camera.
    game.camera.yaw = inputs[game.localPlayer].yaw;
    game.camera.pitch = inputs[game.localPlayer].pitch;
    game.RunTick(uint32_t(record.a), inputs);
    Simulation(game).EndForTest(uint32_t(record.a));
  }
}

// ---- Both ------------------------------------------------------------------------------------

void Replaying::MatchEnded(Game& game) { EndOfMatch(game); }

void Replaying::PickupsCollected(Game&) {
  std::printf("Pickup collected\n");
  std::fflush(stdout);
}

void Replaying::EndOfMatch(Game& game) {
  session.lastHash = MatchHash(game);
  session.hashPending = true;
  ++session.matchesEnded;
  PrintMatchHash(session.lastHash);
  const Player* player = game.player;
  std::printf("Match summary: %d kills, %d pickups, %d pipe bombs and %d dynamite thrown, %s after %.2f s\n",
              game.robotsKilled, game.pickupsCollected, player ? player->bombsThrown[0] : 0,
              player ? player->bombsThrown[1] : 0, game.state == GameState::End ? "died" : "left",
              double(game.state == GameState::End ? game.timeSurvived : game.gameClock));
  std::fflush(stdout);
  if (session.options.mode == ReplayMode::Record) WriteHash(session.lastHash);
}

void Replaying::WriteHash(uint64_t hash) {
  Record record;
  record.kind = RecordKind::Hash;
  record.hash = hash;
  session.writer.Write(record);
}

bool Replaying::Refuse(const std::string& reason) {
  std::cerr << "Recording " << session.options.file << ": " << reason << std::endl;
  return false;
}

// ---- Recording -----------------------------------------------------------------------------

bool Recorder::Prepare(const ReplayOptions& options, const Settings& settings, const char* levelFile) {
  session.options = options;
  const std::string levelPath = LevelPath(settings, levelFile);
  const char* path = session.options.path.c_str();
  // A mistyped flag (`--record my.level`) must not cost the player the level.
  if (SameFile(path, levelPath.c_str())) return Refuse("is the level file; it is left as it is");
  std::string error;
  uint64_t checksum = 0;
  if (!ChecksumFor(kRecordingVersion, levelPath.c_str(), &checksum, &error)) return Refuse(error);
  if (std::strlen(levelFile) >= kLevelFileNameSize) return Refuse("level file name too long");
  if (!session.writer.Open(path, levelFile, checksum, &error)) return Refuse(error);
  return true;
}

void Recorder::Start(Game& game) {
  // The frames are written with the host's clock, the wall's or a fixed one, and the game reads
  // what was written.
  sourceMs = game.host.elapsedMs;
  game.host.elapsedMs = [this] { return session.clockMs; };
  game.host.exitProcess = [this](int status) { Exit(status); };
  game.SetMode(this);
  // A recording holds the keys pressed, which play back through the default bindings.
  const KeyBindings plainKeys;
  if (std::memcmp(&game.settings.keys, &plainKeys, sizeof(plainKeys)) != 0) {
    std::cerr << "Recording: the match's keys are the default ones while recording" << std::endl;
    game.settings.keys = plainKeys;
  }
  // The pointer look depends on the player's look settings, so they go into the file first.
  Record look;
  look.kind = RecordKind::Look;
  std::memcpy(&look.a, &game.settings.mouseSensitivity, sizeof(float));
  look.b = game.settings.invertMouse ? 1 : 0;
  session.writer.Write(look);
  // So do the bots Start plays with, and their rules.
  if (game.settings.bots > 0) {
    session.writer.WriteBots(RecordedBots{BotSkillsFor(game.settings.botSkills, game.settings.bots), game.settings.versus});
  }
}

// Writes the event; the override then hands it to the game.
void Recorder::WriteEvent(RecordKind kind, int32_t a, int32_t b) {
  Record record;
  record.kind = kind;
  record.a = a;
  record.b = b;
  session.writer.Write(record);
}

void Recorder::Keyboard(Game& game, unsigned char key) {
  WriteEvent(RecordKind::KeyDown, key, 0);
  game.Keyboard(key);
}
void Recorder::KeyUp(Game& game, unsigned char key) {
  WriteEvent(RecordKind::KeyUp, key, 0);
  game.KeyUp(key);
}
void Recorder::Special(Game& game, int key) {
  WriteEvent(RecordKind::Special, key, 0);
  game.SpecialKey(key);
}
void Recorder::Motion(Game& game, int x, int y) {
  WriteEvent(RecordKind::Motion, x, y);
  game.PassiveMotion(x, y);
}
void Recorder::Mouse(Game& game, int button, int buttonState) {
  WriteEvent(RecordKind::Button, button, buttonState);
  game.mouseButton(button, buttonState);
}
void Recorder::Reshape(Game& game, int width, int height) {
  WriteEvent(RecordKind::Reshape, width, height);
  game.Reshape(width, height);
}

// The event just written started a match, which has taken nothing from the generator yet.
void Recorder::MatchStarted(Game&) {
  const RandomState before = SaveRandom();
  Record match;
  match.kind = RecordKind::Match;
  session.writer.Write(match, &before);
}

void Recorder::Idle(Game& game) {
  session.clockMs = sourceMs();
  // Outside a match the frame update does nothing: there only the pace is written, now and then.
  Record frame;
  frame.a = session.clockMs;
  if (game.state == GameState::Playing && game.player != nullptr) {
    frame.kind = RecordKind::Frame;
    session.writer.Write(frame);
  } else if (session.clockMs - session.lastTickMs >= kTickMs) {
    frame.kind = RecordKind::Tick;
    session.writer.Write(frame);
    session.lastTickMs = session.clockMs;
  }
  game.Update();
}

void Recorder::Exit(int status) {
  session.writer.Flush();
  std::exit(status);
}

// The network match's calls write only while a recording is being made.
bool Recorder::Writing() const { return session.options.mode == ReplayMode::Record && session.writer.file != nullptr; }

void Recorder::RecordLockstepStart(const RecordedArena& arena, int playerCount, int localIndex,
                                   const std::string names[], const RandomState& start, const VersusRules& versus,
                                   const std::vector<BotSkill>& botSkills) {
  if (!Writing()) return;
  session.writer.WriteArena(arena);
  assert(playerCount >= 1 && playerCount <= kMaxPlayers && localIndex >= 0 && localIndex < playerCount);
  LockstepStart record;
  record.playerCount = playerCount;
  record.localIndex = localIndex;
  std::copy(names, names + playerCount, record.names);
  record.random = start;
  record.versus = versus;
  record.botSkills = botSkills;
  session.writer.WriteLockstepStart(record);
}

void Recorder::RecordLockstepTick(uint32_t tick, const PlayerInput inputs[], int playerCount) {
  if (Writing()) session.writer.WriteLockstepTick(tick, inputs, playerCount);
}

void Recorder::RecordLockstepEnd(uint64_t hash) {
  if (Writing()) WriteHash(hash);
}

// ---- Playback ------------------------------------------------------------------------------

bool Playback::Prepare(const ReplayOptions& options, const Settings& settings) {
  session.options = options;
  Recording& recording = session.recording;
  std::string error;
  if (!ReadRecordingFile(session.options.path.c_str(), &recording, &error)) return Refuse(error);
  uint64_t checksum = 0;
  const std::string levelPath = LevelPath(settings, recording.levelFileName);
  if (!ChecksumFor(recording.version, levelPath.c_str(), &checksum, &error)) return Refuse(error);
  if (checksum == recording.checksum) return FindArenas(settings, levelPath);
  if (recording.version == 1) {
    return Refuse("the arena of " + recording.levelFileName + " differs from the one it was recorded on");
  }
  return Refuse("the arena of " + recording.levelFileName + " or a bomb model differs from the ones it was"
                " recorded with");
}

bool Playback::FindArenas(const Settings& settings, const std::string& levelPath) {
  const Recording& recording = session.recording;
  const std::vector<std::string> candidates = ArenaCandidates(recording.levelFileName, settings);
  for (const RecordedArena& arena : recording.arenas) {
    const std::string path = arena.checksum == recording.checksum
                                 ? levelPath
                                 : FindArena(candidates, ArenaCacheFolder(), arena.checksum);
    if (path.empty()) return Refuse("a network match in it was played on " + arena.levelFileName + ", an arena not on this machine");
    session.arenaPaths.push_back(path);
  }
  return true;
}

const char* Playback::RecordedLevelFile() const { return session.recording.levelFileName.c_str(); }

void Playback::Start(Game& game) {
  game.host.elapsedMs = [this] { return session.clockMs; };
  // Until the recording says otherwise it was made with the plain look, whatever this player's
  // settings are.
  const Settings plain;
  game.settings.mouseSensitivity = plain.mouseSensitivity;
  game.settings.invertMouse = plain.invertMouse;
  game.settings.keys = plain.keys;
  // Likewise alone, without bots.
  game.settings.bots = 0;
  game.host.exitProcess = [this, &game](int status) { Finish(game, status); };
  game.host.warpPointer = [](int, int) {};
  sync.frames = std::max(session.options.syncFrames, 1);
  game.SetMode(this);
}

// Ends the playback: the last match's hash when the recording stops during it, the timedemo line.
void Playback::Finish(Game& game, int status) {
  if (game.state == GameState::Playing) EndOfMatch(game);
  if (session.options.mode == ReplayMode::Timedemo) {
    std::fputs(TimedemoSummary(session.frameTimes.samplesMs, session.options.json).c_str(), stdout);
  }
  if (session.options.mode == ReplayMode::SyncTest && status == 0) {
    std::fputs(SyncTestSummary(framesPlayed, sync.frames).c_str(), stdout);
  }
  std::fflush(stdout);
  std::exit(session.diverged ? 1 : status);
}

void Playback::CheckHash(const Record& record) {
  const bool ended = session.hashPending;
  session.hashPending = false;
  if (ended && session.lastHash == record.hash) return;
  session.diverged = true;
  if (ended) {
    std::fprintf(stderr, "Replay of %s differs from its recording: match %d ended with hash %016" PRIx64
                 ", recorded %016" PRIx64 "\n", session.options.file, session.matchesEnded, session.lastHash,
                 record.hash);
  } else {
    std::fprintf(stderr, "Replay of %s differs from its recording: match %d goes on where the recorded one ended"
                 " with hash %016" PRIx64 "\n", session.options.file, session.matchesEnded + 1, record.hash);
  }
}

// A network match ends with its players' deaths, in a tick, or is stopped (a desync, a player who
// quit), which the recording shows by its hash alone: the match stops there as it did.
void Playback::StopLockstepMatch(Game& game) {
  if (game.lockstep && game.state == GameState::Playing) game.LeaveMatch();
}

void Playback::ReplayEvent(Game& game, const Record& record) {
  const std::vector<Record>& records = session.recording.records;
  // The event that started a match is followed by the generator's state from before it.
  if (session.next < records.size() && records[session.next].kind == RecordKind::Match) {
    RestoreRandom(session.recording.matchStarts[size_t(records[session.next].a)]);
  }
  if (record.kind == RecordKind::Hash) {
    StopLockstepMatch(game);
    CheckHash(record);
  } else if (record.kind == RecordKind::LockstepMatch) {
    FeedLockstep(game, session.recording, record);
  } else if (record.kind == RecordKind::Bots) {
    ApplyBots(game, session.recording.bots[size_t(record.a)]);
  } else if (record.kind == RecordKind::Arena) {
    const size_t index = size_t(record.a);
    game.ChooseArenaFile(session.arenaPaths[index], session.recording.arenas[index].levelFileName);
  } else {
    FeedEvent(game, record);
  }
}

// Recorded milliseconds from the previous clock reading to `clockMs`, long pauses shortened. A
// network match's ticks start again from 0: there the gap is none.
int64_t Playback::PacedGapMs(int32_t clockMs) const {
  return std::clamp<int64_t>(clockMs - session.lastFrameClock, 0, kLongestPausedMs);
}

// --play: true when real time has caught up with the recorded time `clockMs` of a frame or tick.
bool Playback::FrameIsDue(int32_t clockMs) {
  const Clock::time_point now = Clock::now();
  if (session.lastFrameClock < 0) {
    session.start = now;
    return true;
  }
  const int64_t due = session.pacedMs + PacedGapMs(clockMs);
  const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - session.start).count();
  if (elapsed >= due) {
    // Running late (slow frames): the schedule moves along instead of being caught up, so what
    // follows keeps its recorded length; a pause such as the end screen is not rushed through.
    session.start = now - std::chrono::milliseconds(due);
    return true;
  }
  usleep(useconds_t(std::min<int64_t>(due - elapsed, 2) * 1000));
  return false;
}

void Playback::KeepPace(int32_t clockMs) {
  if (session.lastFrameClock >= 0) {
    session.pacedMs += PacedGapMs(clockMs);
  }
  session.lastFrameClock = clockMs;
}

// A playing frame, or a network match's tick: the game steps once at its recorded clock reading.
void Playback::PlayFrame(Game& game, const Record& frame) {
  KeepPace(ClockOf(frame));
  session.frameTimes.FrameStarts(NowMs());
  StepGame(game, frame);
  ++framesPlayed;
  session.frameTimes.FrameUpdated(game.state == GameState::Playing);
}

// The game steps once at the frame's or tick's recorded clock reading.
void Playback::StepGame(Game& game, const Record& frame) {
  session.clockMs = ClockOf(frame);
  if (frame.kind == RecordKind::LockstepTick) {
    FeedLockstep(game, session.recording, frame);
  } else {
    game.Update();
  }
}

// --synctest: the next frame or tick of the match being played, with the input events before it,
// played as PlayFrame does but without pace, timing or count. Anything else of the recording (a
// match's start or end, an arena, a pause outside a match) ends the match's run: false.
bool Playback::PlayQuietFrame(Game& game) {
  const std::vector<Record>& records = session.recording.records;
  while (game.state == GameState::Playing && session.next < records.size()) {
    const Record& record = records[session.next];
    if (record.kind == RecordKind::Frame || record.kind == RecordKind::LockstepTick) {
      ++session.next;
      StepGame(game, record);
      return true;
    }
    const bool startsMatch = session.next + 1 < records.size() && records[session.next + 1].kind == RecordKind::Match;
    if (!IsInputEvent(record.kind) || startsMatch) return false;
    ++session.next;
    FeedEvent(game, record);
  }
  return false;
}

// After each frame of a match (`played`: the frame ran in one): the frames since the state K
// frames back played again. A match's end, or anything between two frames but input, starts anew.
void Playback::CheckSync(Game& game, bool played) {
  if (!played || syncBroken) sync.Reset();
  syncBroken = false;
  if (!played) return;
  Simulation simulation(game);
  const bool same = sync.Check(
      simulation, framesPlayed, SyncPlace{session.next, session.clockMs}, [this, &game] { return PlayQuietFrame(game); },
      [this](const SyncPlace& place) {
        session.next = size_t(place.next);
        session.clockMs = place.clockMs;
      });
  if (game.state != GameState::Playing) sync.Reset();
  if (same) return;
  std::fputs(sync.report.c_str(), stderr);
  Finish(game, 1);
}

// One idle call: the recorded events up to the next frame or tick, then that one. The previous
// one has been drawn by now.
void Playback::Idle(Game& game) {
  session.frameTimes.NextIdle(NowMs());
  const std::vector<Record>& records = session.recording.records;
  while (session.next < records.size()) {
    const Record& record = records[session.next];
    const bool play = session.options.mode == ReplayMode::Play;
    if (record.kind == RecordKind::Frame || record.kind == RecordKind::LockstepTick) {
      if (play && !FrameIsDue(ClockOf(record))) return;
      ++session.next;
      const bool inMatch = game.state == GameState::Playing;
      PlayFrame(game, record);
      if (session.options.mode != ReplayMode::SyncTest) return;
      CheckSync(game, inMatch);
      // The sync test draws now and then, to show it goes on, not every frame: drawing takes
      // longer than the checks.
      if (NowMs() - syncDrawnMs < kSyncDrawMs) continue;
      syncDrawnMs = NowMs();
      return;
    }
    // A pause outside a match: --play shows it for as long as it lasted, the timedemo skips it.
    if (record.kind == RecordKind::Tick && play) {
      if (!FrameIsDue(record.a)) return;
      ++session.next;
      KeepPace(record.a);
      game.host.postRedisplay();
      return;
    }
    ++session.next;
    syncBroken = syncBroken || !IsInputEvent(record.kind) ||
                 (session.next < records.size() && records[session.next].kind == RecordKind::Match);
    ReplayEvent(game, record);
  }
  Finish(game, 0);
}

// Live input is not the recording's: only Escape counts, and it ends the playback.
void Playback::Keyboard(Game& game, unsigned char key) {
  if (key == kEscape) Finish(game, 0);
}

void Playback::Reshape(Game& game, int width, int height) { game.ReshapeView(width, height); }
