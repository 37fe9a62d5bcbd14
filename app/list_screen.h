#pragma once
// A screen over the menu made of rows (Options, Play with bots): what it shows is its lines, laid
// out anew once a frame; Draw shows the last layout, and the pointer chooses the row under it,
// a click acting on it as Enter.
#include <vector>

#include "app/menu_screen.h"
#include "render/screen_layout.h"

struct Settings;

class ListScreen : public MenuScreen {
 public:
  bool Showing() const override { return open; }
  void Idle(Game& game) override { Refresh(game); }
  void Draw(const Game& game) const override;
  void Pointer(Game& game, int x, int y) override;
  void Click(Game& game, int x, int y) override;

  // The screen's lines as they stand: the title, every row, what it has to say.
  virtual std::vector<ScreenLine> Lines(const Settings& settings) const = 0;
  // The lines and their layout in the game's window made anew: what Draw shows and the pointer
  // points at. The layout keeps its scrolling from the last.
  void Refresh(const Game& game);

  bool open = false;
  int selection = 0;              // the chosen row, counted from the first
  std::vector<ScreenLine> shown;  // the lines as last refreshed
  ScreenLayout layout;            // where `shown` goes in the window; written by Refresh

 protected:
  // False while the choice must stay whatever the pointer does (a key being captured).
  virtual bool FollowsPointer() const { return true; }
};
