#pragma once
// The in-game overlay and the menu and end screens.
#include <cstdint>
#include <string>
#include <vector>

#include "render/score_layout.h"
#include "render/screen_layout.h"
#include "render/texture.h"

constexpr int kEndScreenLineSize = 96;  // room for any float printed with two decimals
constexpr int kEndScreenLines = 8;      // drawn 50 units apart downward from 400

// The three lines of the end screen, formatted as they are drawn.
struct EndScreenText {
  char kills[kEndScreenLineSize];   // "Robots Killed: <kills>"
  char time[kEndScreenLineSize];    // "Time Survived: <seconds, two decimals> seconds"
  char prompt[kEndScreenLineSize];  // "Press Enter to continue"
};
EndScreenText FormatEndScreen(float seconds, int kills);

// Right end of the health bar in window pixels: 15 at health 0, 323 at 100.
float HealthBarRight(int displayedHealth);

// The main menu's entry (a MenuEntry) whose plate of the picture is under the point (x, y) of a
// window w x h, in pixels from its bottom left; -1 for none.
int MenuEntryAt(int w, int h, int x, int y);

class Hud {
 public:
  virtual ~Hud() = default;
  // Loads the three screen textures. Only the menu's picture is uploaded here: the HUD sheet is
  // decoded, to be uploaded by ReadyForMatch, and the end screen only checked, to be decoded and
  // uploaded when first drawn (held from the match's start on, it would cost its 2 MB through every
  // match). False after a line naming a texture that cannot be read.
  bool Load();
  // Uploads the HUD sheet when the first match starts, so that its first frame need not.
  void ReadyForMatch();
  void Draw(int w, int h);
  // `arena`: the chosen arena's name, shown under the entries; null shows none (a single arena).
  // `lobby`: the network session's line, shown under that; null or empty shows none. A line too
  // long for the window in the game's font is drawn in a smaller one. `progress`: 0..1 draws a bar
  // under the lobby line (a download's), negative none.
  void DrawMenu(int w, int h, int selection, const char* arena = nullptr, const char* lobby = nullptr,
                float progress = -1);
  void DrawEnd(int w, int h, float seconds, int kills);
  // A list screen: the lines in one panel over the menu's colours, placed by LayOutScreen.
  void DrawList(int w, int h, const std::vector<ScreenLine>& lines) const;
  // The same with the layout the screen keeps (its scrolling, its rows for the pointer).
  void DrawList(int w, int h, const std::vector<ScreenLine>& lines, const ScreenLayout& layout) const;
  // The menus' pointer, its tip at (x, y) in window pixels from the bottom left.
  void DrawPointer(int w, int h, int x, int y) const;
  // The end screen with its lines from the top (at most kEndScreenLines; the prompt is the last).
  void DrawEndLines(int w, int h, const char* const lines[], int count);
  // One line across the middle of the window, `y` pixels from its bottom, over the match; in a
  // smaller font when too long for the window in the game's.
  void DrawBanner(int w, int h, float y, const char* text);
  // Over a versus match, each where `layout` puts it: the status line, the kills (newest first),
  // the notices (an empty one is left out) and, when `board` is not null, the scoreboard.
  void DrawMatchScores(int w, int h, const MatchOverlayLayout& layout, const std::string& status,
                       const std::vector<std::string>& kills, const std::vector<std::string>& notices,
                       const ScoreTable* board) const;
  // The end screen of a network match in the menu's colours: the heading, the table and the prompt
  // inside its panel.
  void DrawTableScreen(int w, int h, const EndScreenLayout& layout, const std::string& title, const ScoreTable& table,
                       const std::string& prompt) const;

  int32_t targetHealth = 100;   // the player's health as last reported
  int32_t displayedHealth = 0;  // moves toward targetHealth at 100 per second
  double healthStepCarry = 0;   // health points of display movement not yet whole, 0 to 1
  int32_t displayedAmmo = 0;
  int32_t displayedWeapon = 0;  // 0 pipe bomb, 1 dynamite
  float spinAngle = 0;          // degrees, grows without wrapping
  Texture hudTexture;           // "textures/512ui.tif"
  Texture menuTexture;          // "textures/splashscreen.tif"
  Texture endTexture;           // "textures/endscreen.tif"
};
