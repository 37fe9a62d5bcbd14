#pragma once
// A screen the main menu opens over itself (Play together): while it shows, the menu's keys, its
// idle work and its picture are the screen's. The game knows it only through this interface.
class Game;

class MenuScreen {
 public:
  virtual ~MenuScreen() = default;
  virtual bool Showing() const = 0;
  // The menu's entry was chosen: the screen shows from now on.
  virtual void Open(Game& game) = 0;
  virtual void Keyboard(Game& game, unsigned char key) = 0;
  virtual void Special(Game& game, int key) = 0;
  // Once a frame while the menu shows, before the picture is asked for.
  virtual void Idle(Game& game) = 0;
  // Draws the screen into the back buffer; changes nothing.
  virtual void Draw(const Game& game) const = 0;
};
