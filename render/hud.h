#pragma once
// The in-game overlay and the menu and end screens.
#include <cstdint>
#include <string>
#include <vector>

#include "render/texture.h"

constexpr int kEndScreenLineSize = 96;  // room for any float printed with two decimals
constexpr int kEndScreenLines = 8;      // drawn 50 units apart downward from 400
constexpr int kScreenLineStep = 34;     // a list screen's line height in the 1024 x 768 layout
constexpr int kListLinePixels = 20;     // a list screen's least line height in window pixels: the font's, and a gap

// The three lines of the end screen, formatted as they are drawn.
struct EndScreenText {
  char kills[kEndScreenLineSize];   // "Robots Killed: <kills>"
  char time[kEndScreenLineSize];    // "Time Survived: <seconds, two decimals> seconds"
  char prompt[kEndScreenLineSize];  // "Press Enter to continue"
};
EndScreenText FormatEndScreen(float seconds, int kills);
// One player's line of the end screen of a match played together:
// "<name>: <kills> robots destroyed, <seconds, two decimals> seconds survived".
std::string FormatPlayerEndLine(const std::string& name, float seconds, int kills);

// One line of a list screen (Play together, the lobby), drawn in its style's colour.
enum class ScreenLineStyle {
  Title,    // the screen's name, at the top
  Entry,    // an entry that Up and Down reach
  Chosen,   // the entry Enter acts on, marked with an arrow
  Greyed,   // listed but not to be chosen (a game of another version)
  Note,     // plain information
  Warning,  // why something failed
};
struct ScreenLine {
  std::string text;
  ScreenLineStyle style = ScreenLineStyle::Note;
  float progress = -1;  // 0..1: the line is a bar that full (a download's), its text not drawn
};

// Where a list screen's lines go in a window `h` pixels high: each line's baseline in the 1024 x
// 768 layout, from the top down, kScreenLineStep apart (a title's 1.5 steps), or kListLinePixels
// apart in a window too low for that. Lines past the bottom have none: the result may be shorter.
std::vector<float> ListBaselines(int h, const std::vector<ScreenLine>& lines);
// How many more lines of an entry's height fit under `lines` in a window `h` pixels high; 0 when
// none or `lines` already run past the bottom.
int ListRoomLeft(int h, const std::vector<ScreenLine>& lines);

// Right end of the health bar in window pixels: 15 at health 0, 323 at 100.
float HealthBarRight(int displayedHealth);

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
  // A list screen: the lines from the top of a dark backdrop at their ListBaselines, each in a
  // smaller font when too long for the window; lines past the bottom are left out.
  void DrawList(int w, int h, const std::vector<ScreenLine>& lines) const;
  // The end screen with its lines from the top (at most kEndScreenLines; the prompt is the last).
  void DrawEndLines(int w, int h, const char* const lines[], int count);
  // One line across the middle of the window, `y` pixels from its bottom, over the match; in a
  // smaller font when too long for the window in the game's.
  void DrawBanner(int w, int h, float y, const char* text);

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
