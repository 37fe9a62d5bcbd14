#pragma once
// The in-game overlay and the menu and end screens.
#include <cstdint>

#include "render/texture.h"

class Hud {
 public:
  virtual ~Hud() = default;
  // Loads the three screen textures; a missing one ends the program.
  void Load();
  void Draw(int w, int h);
  void DrawMenu(int w, int h, int selection);
  void DrawEnd(int w, int h, float seconds, int kills);

  int32_t targetHealth = 100;   // the player's health as last reported
  int32_t displayedHealth = 0;  // moves toward targetHealth at 100 per second
  int32_t displayedAmmo = 0;
  int32_t displayedWeapon = 0;  // 0 pipe bomb, 1 dynamite
  float spinAngle = 0;          // degrees, grows without wrapping
  Texture hudTexture;           // "textures/512ui.tif"
  Texture menuTexture;          // "textures/splashscreen.tif"
  Texture endTexture;           // "textures/endscreen.tif"
};
