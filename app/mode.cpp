/*
 * Passes each window event straight to the game's own handler, so a mode that overrides only some
 * events still gets live play for the rest.
 */
#include "app/mode.h"

#include "app/game.h"

void Mode::Idle(Game& game) { game.Update(); }
void Mode::Display(Game& game) { game.Display(); }
void Mode::Reshape(Game& game, int width, int height) { game.Reshape(width, height); }
void Mode::Keyboard(Game& game, unsigned char key) { game.Keyboard(key); }
void Mode::KeyUp(Game& game, unsigned char key) { game.KeyUp(key); }
void Mode::Special(Game& game, int key) { game.SpecialKey(key); }
void Mode::Motion(Game& game, int x, int y) { game.PassiveMotion(x, y); }
void Mode::Mouse(Game& game, int button, int buttonState) { game.mouseButton(button, buttonState); }

// Built on the first call; every later call returns the same object.
Mode& LivePlay() {
  static Mode* live = new Mode();  // stateless; never destroyed, as the toolkit may call it during exit
  return *live;
}
