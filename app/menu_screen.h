#pragma once
// A screen the main menu opens over itself (Play together): while it shows, the menu's keys, its
// pointer, its idle work and its picture are the screen's. The game knows it only through this
// interface. The defaults are a menu with nothing over it, which a run without such screens (a
// recording's, the tests') holds: it never shows, so its entry is passed over.
class Game;

class MenuScreen {
 public:
  virtual ~MenuScreen() = default;
  virtual bool Showing() const { return false; }
  // The menu's entry was chosen: the screen shows from now on.
  virtual void Open(Game&) {}
  virtual void Keyboard(Game&, unsigned char) {}
  virtual void Special(Game&, int) {}
  // The pointer moved to (x, y), pixels of the drawn view from its bottom left: the row under it
  // becomes the chosen one. A screen without rows for the pointer leaves these as they are.
  virtual void Pointer(Game&, int /*x*/, int /*y*/) {}
  // A left click with the pointer at (x, y): Enter on the row under it, nothing elsewhere.
  virtual void Click(Game&, int /*x*/, int /*y*/) {}
  // Once a frame while the menu shows, before the picture is asked for.
  virtual void Idle(Game&) {}
  // Draws the screen into the back buffer; changes nothing.
  virtual void Draw(const Game&) const {}
};

// The menu with nothing over it: stateless, so one serves every game.
MenuScreen& NoMenuScreen();
