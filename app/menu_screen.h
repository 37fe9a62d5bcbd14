#pragma once
// A screen the main menu opens over itself (Play together): while it shows, the menu's keys, its
// idle work and its picture are the screen's. The game knows it only through this interface. The
// defaults are a menu with nothing over it, which a run without such screens (a recording's, the
// tests') holds: it never shows, so its entry is passed over.
class Game;

class MenuScreen {
 public:
  virtual ~MenuScreen() = default;
  virtual bool Showing() const { return false; }
  // The menu's entry was chosen: the screen shows from now on.
  virtual void Open(Game&) {}
  virtual void Keyboard(Game&, unsigned char) {}
  virtual void Special(Game&, int) {}
  // Once a frame while the menu shows, before the picture is asked for.
  virtual void Idle(Game&) {}
  // Draws the screen into the back buffer; changes nothing.
  virtual void Draw(const Game&) const {}
};

// The menu with nothing over it: stateless, so one serves every game.
MenuScreen& NoMenuScreen();
