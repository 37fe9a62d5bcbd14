// Program entry: the recording flags, the player's settings and the level file from the command
// line, then the toolkit's main loop.
#include <GL/freeglut.h>
#include <ode/ode.h>

#include <iostream>
#include <string>

#include "app/game.h"
#include "app/bots_screen.h"
#include "app/options_screen.h"
#include "replay/replay.h"
#include "app/settings.h"
#include "app/test_seams.h"
#include "net/network_mode.h"
#include "net/play_together.h"
#include "sound/sound_bank.h"

int main(int argc, char** argv) {
  ReadTestSeams();
  ReplayOptions replay;
  if (!TakeReplayOptions(&argc, argv, &replay)) return 2;
  Settings settings;
  int status = LoadSettings(argc, argv, settings);
  if (status >= 0) return status;
  const bool playBack = replay.mode == ReplayMode::Play || replay.mode == ReplayMode::Timedemo ||
                        replay.mode == ReplayMode::SyncTest;
  const std::string refused = RefusedTogether(settings, playBack);
  if (!refused.empty()) {
    std::cerr << "vexbolt: " << refused << std::endl;
    return 2;
  }
  const bool network = WantsNetworkGame(settings);
  const bool fixedClock = settings.fixedFrameMs != 0;
  const char* levelFile = settings.levelFile.empty() ? "sample.level" : settings.levelFile.c_str();
  // The modes the run may take. They live as long as the process, never destroyed: the toolkit
  // still calls the window's close while the process exits, after main's end or in exit().
  Recorder& recorder = *new Recorder();
  Playback& playback = *new Playback();
  NetworkMode& networkMode = *new NetworkMode();
  // A recording to play is checked whole, with its level, arena and bomb models, before any window opens.
  if (playBack && !playback.Prepare(replay, settings)) return 2;
  if (replay.mode == ReplayMode::Record && !recorder.Prepare(replay, settings, levelFile)) return 2;
  // So is the network's port or the host's address: no window opens for a session that cannot be.
  if (network && !OpenNetworkSession(networkMode, settings)) return 2;

  glutInit(&argc, argv);
  if (playBack) {
    levelFile = playback.RecordedLevelFile();
  } else if (settings.levelFile.empty() && settings.joinAddress.empty()) {
    std::cerr << "Usage - vexbolt sample.level" << std::endl;
  }
  dInitODE2(0);
  Game& game = Game::Instance();
  game.settings = settings;
  // The test clock. A network match keeps time with the other machines, so none is offered.
  if (fixedClock) {
    game.host = FixedFrameHost(settings.fixedFrameMs);
    std::cout << "Fixed frame clock: " << settings.fixedFrameMs << " ms a frame; Play together is not offered"
              << std::endl;
  }
  SoundBank::Instance().masterVolume = MasterVolume(settings);
  if (!game.Init(levelFile)) {
    std::cerr << "Error Initializing game." << std::endl;
    return 1;
  }
  // A recording's matches are played on the level it names, a network game's on the host's: the
  // menu offers no other.
  if (replay.mode == ReplayMode::None && !network) game.FindArenas();
  if (settings.fullscreen) game.host.fullScreen();
  // The menu's Play together screens. A recording's run keeps to one machine and offers none,
  // unless it records a network game, whose lobby they are; nor does a run on the test clock.
  PlayTogether& together = *new PlayTogether();
  together.network = &networkMode;
  if (!fixedClock && (replay.mode == ReplayMode::None || network)) game.together = &together;
  // Options too: a recording is played back with the plain look and keys, so its run changes neither.
  if (replay.mode == ReplayMode::None) game.options = new OptionsScreen();
  // And Play with bots, whose match plays on this machine alone: a recording's bots come from the
  // command line (--bots), whose Start it records.
  if (replay.mode == ReplayMode::None && !network) game.withBots = new BotsScreen();
  if (replay.mode == ReplayMode::Record) networkMode.recorder = &recorder;
  if (network) {
    if (!StartNetworkGame(networkMode, game, settings)) return 2;
    together.ShowLobby(game);
  } else if (replay.mode == ReplayMode::Record) {
    recorder.Start(game);
  } else if (playBack) {
    playback.Start(game);
  }
  glutMainLoop();
  glutSetCursor(GLUT_CURSOR_INHERIT);  // the loop returned: give the pointer back
  return 0;
}
