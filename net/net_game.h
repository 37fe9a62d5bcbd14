#pragma once
// The two-player game over the network: the lobby in the menu, the lockstep match and the session's
// end. It sits between the toolkit and the game as playback does: its idle callback services the
// session and runs the ticks that are due; the game itself only sees StartLockstepMatch, RunTick
// and TakeLocalInput.
#include "app/settings.h"

class Game;

// True when the settings ask for a network game (--host or --join).
bool WantsNetworkGame(const Settings& settings);

// Before any window opens: the host takes its port, the guest looks the host's name up and starts
// connecting (a lookup may take seconds, which no painted window must wait for). False after one
// line on the standard error stream (the caller ends with status 2).
bool OpenNetworkSession(const Settings& settings);

// After Game::Init and OpenNetworkSession: takes the build's fingerprint, then hosts or joins as the settings say and puts the network game's callbacks in
// place; a --record run is written through the RecordLockstep calls. False after one line on the
// standard error stream when the session cannot start (the caller ends with status 2). SIGINT,
// SIGTERM and SIGHUP from here on tell the other side (waiting up to 0.3 s for it to hear) and end
// the process with status 128 + the signal's number.
bool StartNetworkGame(Game& game, const Settings& settings);
