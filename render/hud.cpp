#include "render/hud.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "model/model.h"
#include "render/menu_layout.h"

namespace {

struct ScreenTexture {
  Texture Hud::*texture;
  const char* fileName;
  const char* banner;  // progress line printed before loading
  // What start-up does beyond its lines; the menu shows only its own picture, so the others wait
  // (ReadyScreen): the HUD sheet for the first match, the end screen for its first draw.
  enum { Upload, DecodeOnly, CheckOnly } atStart;
};

const char* const kHudFile = "textures/512ui.tif";
const char* const kEndScreenFile = "textures/endscreen.tif";
constexpr int kMenuArenaLineSize = 64;  // the arena's name (at most 40 characters) and its arrows

const ScreenTexture kScreenTextures[] = {
    {&Hud::hudTexture, kHudFile, "Loading HUD Texture...\n", ScreenTexture::DecodeOnly},
    {&Hud::menuTexture, "textures/splashscreen.tif", "Loading Menu Texture...\n", ScreenTexture::Upload},
    {&Hud::endTexture, kEndScreenFile, "Loading Menu Texture...\n", ScreenTexture::CheckOnly},
};

// Hands the image to GL, which keeps its own copy, and clamps it to its edges.
void UploadScreen(Texture& texture) {
  texture.Upload(false);
  texture.ReleasePixels();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
}

// A screen that start-up loaded without uploading: decoded if start-up only checked it, then
// uploaded; once only. Should the decode fail now (the file changed since), the texture stays
// empty and the screen is drawn without its picture.
void ReadyScreen(Texture& texture, const char* fileName) {
  if (texture.textureId != 0 || texture.width == 0) return;
  if (texture.pixels == nullptr) texture.LoadPixels(fileName);
  UploadScreen(texture);
}

// One textured quad: texture coordinates and window positions, corner by corner, counter-clockwise.
struct HudQuad {
  float s[4], t[4];
  float x[4], y[4];
};

void DrawTexturedQuad(const HudQuad& quad, float z) {
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; ++i) {
    glTexCoord2f(quad.s[i], quad.t[i]);
    glVertex3f(quad.x[i], quad.y[i], z);
  }
  glEnd();
}

void DrawText(float x, float y, const char* text, void* font = GLUT_BITMAP_HELVETICA_18) {
  glRasterPos2f(x, y);
  for (const char* c = text; *c != '\0'; ++c) glutBitmapCharacter(font, *c);
}

int TextWidth(const char* text, void* font) {
  return glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text));
}

// The game's font when `text` fits `room` pixels; else a smaller one, so that a long line (a
// network message naming a file) stays whole and on the screen.
void* FittingFont(const char* text, int room) {
  return TextWidth(text, GLUT_BITMAP_HELVETICA_18) <= room ? GLUT_BITMAP_HELVETICA_18 : GLUT_BITMAP_HELVETICA_12;
}

constexpr int kTextMargin = 10;  // pixels kept clear at a window's edge by a line of text

// Flat drawing over the whole window: an orthographic layout of the given size and depth range,
// texturing from the given picture as it is, no lighting, no depth test. Leaves the modelview pushed.
void BeginOverlay(int w, int h, double width, double height, double nearZ, double farZ, GLuint texture) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, nearZ, farZ);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// The menu and end screens share this: a 1024 by 768 layout stretched over the window, the
// screen picture as its background. Leaves the modelview pushed and texturing off.
void BeginScreen(int w, int h, const Texture& background) {
  BeginOverlay(w, h, 1024, 768, -100, 100, background.textureId);
  const HudQuad screen = {{0, 1, 1, 0}, {0, 0, 1, 1}, {0, 1024, 1024, 0}, {0, 0, 768, 768}};
  DrawTexturedQuad(screen, -99);
  glDisable(GL_TEXTURE_2D);
}

// A bar of the screen layout's units from (x, y), its left `fraction` filled; texturing is off.
void DrawProgressBar(float x, float y, float width, float height, float fraction) {
  const float filled = x + width * (fraction < 0 ? 0 : fraction > 1 ? 1 : fraction);
  glColor3f(0.2f, 0.25f, 0.3f);
  glRectf(filled, y, x + width, y + height);
  glColor3f(0.6f, 0.9f, 1.0f);
  glRectf(x, y, filled, y + height);
}

void CallModel(const Model& model) {
  glScalef(model.scale, model.scale, model.scale);
  glCallList(model.displayList);
}

constexpr float kListTop = 690;                // the first baseline of a list screen, in layout units
constexpr float kListBottom = kScreenLineStep;  // no baseline below this

float ListStep(int h) { return std::max(float(kScreenLineStep), float(kListLinePixels) * 768.0f / float(h)); }

// The baseline under `line`'s.
float NextBaseline(float y, const ScreenLine& line, float step) {
  return y - (line.style == ScreenLineStyle::Title ? 1.5f * step : step);
}

}  // namespace

std::vector<float> ListBaselines(int h, const std::vector<ScreenLine>& lines) {
  std::vector<float> baselines;
  if (h <= 0) return baselines;
  const float step = ListStep(h);
  float y = kListTop;
  for (const ScreenLine& line : lines) {
    if (y < kListBottom) break;
    baselines.push_back(y);
    y = NextBaseline(y, line, step);
  }
  return baselines;
}

int ListRoomLeft(int h, const std::vector<ScreenLine>& lines) {
  if (h <= 0) return 0;
  const float step = ListStep(h);
  float y = kListTop;
  for (const ScreenLine& line : lines) y = NextBaseline(y, line, step);
  return y < kListBottom ? 0 : int((y - kListBottom) / step) + 1;
}

EndScreenText FormatEndScreen(float seconds, int kills) {
  EndScreenText text;
  std::snprintf(text.kills, sizeof text.kills, "Robots Killed: %d", kills);
  std::snprintf(text.time, sizeof text.time, "Time Survived: %.2f seconds", seconds);
  std::snprintf(text.prompt, sizeof text.prompt, "Press Enter to continue");
  return text;
}

std::string FormatPlayerEndLine(const std::string& name, float seconds, int kills) {
  char numbers[kEndScreenLineSize];
  std::snprintf(numbers, sizeof numbers, ": %d robots destroyed, %.2f seconds survived", kills, seconds);
  return name + numbers;
}

float HealthBarRight(int displayedHealth) { return 15 + displayedHealth * 308 * 0.01f; }

bool Hud::Load() {
  for (const ScreenTexture& screen : kScreenTextures) {
    std::printf("%s", screen.banner);
    std::fflush(stdout);
    Texture& texture = this->*screen.texture;
    const bool ok = screen.atStart == ScreenTexture::CheckOnly
                        ? texture.Check(screen.fileName)
                        : texture.Load(screen.fileName);
    if (!ok) {
      std::cerr << "Hud: cannot load " << screen.fileName << std::endl;
      return false;
    }
    if (screen.atStart == ScreenTexture::Upload) UploadScreen(texture);
  }
  return true;
}

void Hud::ReadyForMatch() { ReadyScreen(hudTexture, kHudFile); }

void Hud::Draw(int w, int h) {
  ReadyScreen(hudTexture, kHudFile);  // drawn without a match started: ready it now
  BeginOverlay(w, h, w, h, 100, -100, hudTexture.textureId);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Regions of the 512-texel sheet: health panel 0..350 x 0..84, crosshair 467..512 x 0..43,
  // weapon panel 0..287 x 86..273.
  const float cx = static_cast<float>(w / 2);
  const float cy = static_cast<float>(h / 2);
  const float fw = static_cast<float>(w);
  const HudQuad panels[] = {
      {{0.68359375f, 0.68359375f, 0, 0}, {0, 0.1640625f, 0.1640625f, 0}, {350, 350, 0, 0}, {0, 84, 84, 0}},
      {{0.912109375f, 1, 1, 0.912109375f},
       {0, 0, 0.083984375f, 0.083984375f},
       {cx - 22, cx + 22, cx + 22, cx - 22},
       {cy - 21, cy - 21, cy + 21, cy + 21}},
      {{0, 0.560546875f, 0.560546875f, 0},
       {0.16796875f, 0.16796875f, 0.533203125f, 0.533203125f},
       {fw - 287, fw, fw, fw - 287},
       {0, 0, 187, 187}},
  };
  for (const HudQuad& quad : panels) DrawTexturedQuad(quad, -1);

  glDisable(GL_TEXTURE_2D);
  const float right = HealthBarRight(displayedHealth);
  glColor4f(1, 0, 0, 0.6f);
  glBegin(GL_QUADS);
  glVertex3f(right, 13, -1);
  glVertex3f(right, 36, -1);
  glVertex3f(15, 36, -1);
  glVertex3f(15, 13, -1);
  glEnd();

  char number[16];
  glColor3f(0, 1, 0);
  std::snprintf(number, sizeof number, "%d", displayedHealth);
  DrawText(40, 54, number);
  std::snprintf(number, sizeof number, "%d", displayedAmmo);
  DrawText(fw - 254, 16, number);

  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);

  // The negative x scale mirrors the weapon model.
  glPushMatrix();
  if (displayedWeapon == 0) {
    glTranslatef(fw - 87, 89, 0);
    glScalef(-13, 13, 13);
  } else if (displayedWeapon == 1) {
    glTranslatef(fw - 87, 85, 0);
    glScalef(-25, 25, 25);
  }
  glRotatef(spinAngle, 0, 1, 0);
  glRotatef(20, 0, 0, 1);
  CallModel(ModelLibrary::Instance().GetModel(displayedWeapon));
  glPopMatrix();
  glPopMatrix();
}

void Hud::DrawMenu(int w, int h, int selection, const char* arena, const char* lobby, float progress) {
  BeginScreen(w, h, menuTexture);
  if (arena != nullptr) {
    // Below the quit entry, above the keys' help line of the picture.
    char line[kMenuArenaLineSize];
    std::snprintf(line, sizeof line, "<  %s  >", arena);
    glColor3f(1.0f, 0.8f, 0.45f);
    DrawText(90, 145, line);
  }
  if (lobby != nullptr && lobby[0] != '\0') {
    // The layout's x 90 is w * 90 / 1024 pixels from the left.
    glColor3f(0.6f, 0.9f, 1.0f);
    DrawText(90, 118, lobby, FittingFont(lobby, w - w * 90 / 1024 - kTextMargin));
  }
  if (progress >= 0) DrawProgressBar(90, 96, 400, 10, progress);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  // Beside the entries' plates of the picture, top to bottom.
  if (selection >= 0 && selection < int(std::size(kMenuEntryY))) glTranslatef(125, kMenuEntryY[selection], 0);
  glScalef(20, 20, 20);
  glRotatef(spinAngle, 0, 1, 0);
  glRotatef(20, 0, 0, 1);
  CallModel(ModelLibrary::Instance().GetModel(DynamiteModel));
  glPopMatrix();
  spinAngle += 2;
}

void Hud::DrawEnd(int w, int h, float seconds, int kills) {
  const EndScreenText text = FormatEndScreen(seconds, kills);
  const char* const lines[] = {text.kills, text.time, text.prompt};
  DrawEndLines(w, h, lines, 3);
}

void Hud::DrawEndLines(int w, int h, const char* const lines[], int count) {
  ReadyScreen(endTexture, kEndScreenFile);
  BeginScreen(w, h, endTexture);
  glColor3f(1, 1, 1);
  for (int i = 0; i < count && i < kEndScreenLines; ++i) DrawText(210, 400 - 50.0f * float(i), lines[i]);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}

void Hud::DrawList(int w, int h, const std::vector<ScreenLine>& lines) const {
  BeginOverlay(w, h, 1024, 768, -100, 100, 0);
  glDisable(GL_TEXTURE_2D);
  glColor3f(0.04f, 0.06f, 0.14f);
  glBegin(GL_QUADS);
  glVertex3f(0, 0, -99);
  glVertex3f(1024, 0, -99);
  glVertex3f(1024, 768, -99);
  glVertex3f(0, 768, -99);
  glEnd();
  struct Look {
    float r, g, b;
    const char* mark;
  };
  // By ScreenLineStyle.
  const Look looks[] = {{1.0f, 0.7f, 0.15f, ""},  {0.9f, 0.9f, 0.9f, "   "}, {1.0f, 0.8f, 0.3f, "> "},
                        {0.45f, 0.45f, 0.5f, "   "}, {0.6f, 0.9f, 1.0f, ""},   {1.0f, 0.45f, 0.4f, ""}};
  const std::vector<float> baselines = ListBaselines(h, lines);
  for (size_t i = 0; i < baselines.size(); ++i) {
    const ScreenLine& line = lines[i];
    const float y = baselines[i];
    if (line.progress >= 0) {
      DrawProgressBar(90, y, 400, 10, line.progress);
      continue;
    }
    const Look& look = looks[int(line.style)];
    const int room = w - w * 90 / 1024 - kTextMargin;
    std::string text = look.mark + line.text;
    void* font = FittingFont(text.c_str(), room);
    // Too long even in the smaller font (many addresses, say): cut, and marked as cut.
    while (text.size() > 3 && TextWidth(text.c_str(), font) > room) text.replace(text.size() - 4, 4, "...");
    glColor3f(look.r, look.g, look.b);
    DrawText(90, y, text.c_str(), font);
  }
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}

void Hud::DrawBanner(int w, int h, float y, const char* text) {
  BeginOverlay(w, h, w, h, -1, 1, 0);
  glDisable(GL_TEXTURE_2D);
  void* font = FittingFont(text, w - 2 * kTextMargin);
  glColor3f(1.0f, 0.9f, 0.3f);
  DrawText(float(w - TextWidth(text, font)) / 2, y, text, font);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}
