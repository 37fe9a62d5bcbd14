#include "render/hud.h"

void Hud::Load() {}
void Hud::Draw(int w, int h) {}
void Hud::DrawMenu(int w, int h, int selection) {}
void Hud::DrawEnd(int w, int h, float seconds, int kills) {}
