#include "app/game.h"

Game::~Game() = default;

Game& Game::Instance() {
  static Game* game = new Game();  // never destroyed: the process ends with it alive
  return *game;
}
