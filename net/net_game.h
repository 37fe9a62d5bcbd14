#pragma once
// The two-player game over the network: the lobby in the menu, the lockstep match and the session's
// end. It sits between the toolkit and the game as playback does: its idle callback services the
// session and runs the ticks that are due; the game itself only sees StartLockstepMatch, RunTick
// and TakeLocalInput.
#include "app/settings.h"

class Game;

// True when the settings ask for a network game (--host or --join).
bool WantsNetworkGame(const Settings& settings);

// After Game::Init: hosts or joins as the settings say and puts the network game's callbacks in
// place; a --record run is written through the RecordLockstep calls. False after one line on the
// standard error stream when the session cannot start (the caller ends with status 2).
bool StartNetworkGame(Game& game, const Settings& settings);
