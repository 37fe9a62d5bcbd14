#include "app/game.h"

void Game::Update() {}
