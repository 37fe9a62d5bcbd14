#pragma once
// A screen the main menu opens over itself (Play together): while it shows, the menu's keys, its
// pointer, its idle work and its picture are the screen's. The game knows it only through this
// interface.
class Game;

class MenuScreen {
 public:
  virtual ~MenuScreen() = default;
  virtual bool Showing() const = 0;
  // The menu's entry was chosen: the screen shows from now on.
  virtual void Open(Game& game) = 0;
  virtual void Keyboard(Game& game, unsigned char key) = 0;
  virtual void Special(Game& game, int key) = 0;
  // The pointer moved to (x, y), pixels of the drawn view from its bottom left: the row under it
  // becomes the chosen one. A screen without rows for the pointer leaves these as they are.
  virtual void Pointer(Game&, int /*x*/, int /*y*/) {}
  // A left click with the pointer at (x, y): Enter on the row under it, nothing elsewhere.
  virtual void Click(Game&, int /*x*/, int /*y*/) {}
  // Once a frame while the menu shows, before the picture is asked for.
  virtual void Idle(Game& game) = 0;
  // Draws the screen into the back buffer; changes nothing.
  virtual void Draw(const Game& game) const = 0;
};
