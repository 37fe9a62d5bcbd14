#pragma once
// What runs the window's events: live play, a recording being made or played back, a network
// match. The toolkit's callbacks are registered once and forward to the game's running mode; each
// mode is an object owning its own state. The defaults are live play: each event goes to the
// game's own handler, and the match's announcements change nothing.
class Game;

class Mode {
 public:
  virtual ~Mode() = default;
  virtual void Idle(Game& game);
  virtual void Display(Game& game);
  virtual void Reshape(Game& game, int width, int height);
  virtual void Keyboard(Game& game, unsigned char key);
  virtual void KeyUp(Game& game, unsigned char key);
  virtual void Special(Game& game, int key);
  virtual void Motion(Game& game, int x, int y);
  virtual void Mouse(Game& game, int button, int buttonState);
  // The window is closing; the process ends after this.
  virtual void Close(Game&) {}

  // Announced by the game where they happen; the end and the pickups as effects (app/effects.h),
  // so within a collected step only once its caller plays them. A match starts in the Playing
  // state; a one-player match's start is announced before the match takes anything from the
  // generator.
  virtual void MatchStarted(Game&) {}
  // The match has ended (GameState::End) or was left for the menu; not said of a match a mode
  // stops itself.
  virtual void MatchEnded(Game&) {}
  // The frame just run collected one pickup or more.
  virtual void PickupsCollected(Game&) {}
};

// The live mode: nothing of its own, so one serves every game.
Mode& LivePlay();
