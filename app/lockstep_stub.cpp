// Temporary stand-ins for the game's lockstep calls until they are merged; removed then.
#include "app/game.h"

void Game::StartLockstepMatch(int, int, const std::string[]) {}
void Game::RunTick(uint32_t, const PlayerInput[]) {}
