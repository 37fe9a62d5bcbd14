/*
 * Answers every capture request with false, ignoring the name and writing nothing.
 */
#include "app/game.h"

bool Game::_CaptureImage(const char* fileName) { return false; }
