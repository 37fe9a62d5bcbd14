// Temporary: stand-ins for the game's lockstep calls and the recorder's, which are declared and
// being written elsewhere. They let the program link and the lobby and handshake be tried; a
// match with them is a one-player match in disguise. Removed when the real calls are merged.
#include "app/game.h"
#include "app/replay.h"

void Game::StartLockstepMatch(int, int localIndex, const std::string[]) {
  lockstep = true;
  localPlayer = localIndex;
  StartMatch();
}

void Game::RunTick(uint32_t, const PlayerInput[]) { Update(); }

PlayerInput Game::TakeLocalInput() { return PlayerInput(); }

void RecordLockstepStart(int, int, const std::string[], const RandomState&) {}
void RecordLockstepTick(uint32_t, const PlayerInput[], int) {}
void RecordLockstepEnd(uint64_t) {}
