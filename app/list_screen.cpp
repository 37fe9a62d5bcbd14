/*
 * Turns a pointer position into a row through the last layout, and lays the screen out again when
 * hovering moves the choice.
 */
#include "app/list_screen.h"

#include "app/game.h"
#include "app/key_bindings.h"

void ListScreen::Refresh(const Game& game) {
  shown = Lines(game.settings);
  layout = LayOutScreen(game.viewWidth, game.viewHeight, shown, layout.firstShown);
}

void ListScreen::Draw(const Game& game) const { game.hud.DrawList(game.viewWidth, game.viewHeight, shown, layout); }

void ListScreen::Pointer(Game& game, int x, int y) {
  const int row = ScreenRowNumber(shown, ScreenRowAt(layout, x, y));
  if (!FollowsPointer() || row < 0 || row == selection) return;
  selection = row;
  Refresh(game);
}

void ListScreen::Click(Game& game, int x, int y) {
  const int row = ScreenRowNumber(shown, ScreenRowAt(layout, x, y));
  if (!FollowsPointer() || row < 0) return;
  // The row is chosen first, since the Enter that follows carries no position.
  selection = row;
  Keyboard(game, kEnter);
}
