#include "render/hud.h"

#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "model/model.h"
#include "render/menu_layout.h"
#include "render/menu_lines.h"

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

// A line of the menu's own at its box, in its font; nothing for an empty one.
void DrawPlacedLine(const PlacedText& line, BitmapFont font) {
  if (line.text.empty()) return;
  DrawText(float(line.box.x), float(line.box.y + FontDescent(font)), line.text.c_str(), GlutFont(font));
}

void CallModel(const Model& model) {
  glScalef(model.scale, model.scale, model.scale);
  glCallList(model.displayList);
}


}  // namespace

int MenuEntryAt(int w, int h, int x, int y) {
  if (w <= 0 || h <= 0) return -1;
  const float lx = float(x) * 1024 / float(w), ly = float(y) * 768 / float(h);
  if (lx < kMenuPlateLeft || lx > kMenuPlateRight) return -1;
  for (int i = 0; i < int(std::size(kMenuEntryY)); ++i) {
    if (ly >= kMenuEntryY[i] - kMenuPlateHalfHeight && ly <= kMenuEntryY[i] + kMenuPlateHalfHeight) return i;
  }
  return -1;
}

EndScreenText FormatEndScreen(float seconds, int kills) {
  EndScreenText text;
  std::snprintf(text.kills, sizeof text.kills, "Robots Killed: %d", kills);
  std::snprintf(text.time, sizeof text.time, "Time Survived: %.2f seconds", seconds);
  std::snprintf(text.prompt, sizeof text.prompt, "Press Enter to continue");
  return text;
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
  char arenaLine[kMenuArenaLineSize] = "";
  if (arena != nullptr) std::snprintf(arenaLine, sizeof arenaLine, "<  %s  >", arena);
  const MenuLinesLayout lines = LayOutMenuLines(w, h, arenaLine, lobby != nullptr ? lobby : "", progress >= 0);
  // The lines are placed in window pixels, over the picture's 1024 x 768 layout.
  glPushMatrix();
  glScalef(1024.0f / float(w), 768.0f / float(h), 1);
  glColor3f(1.0f, 0.8f, 0.45f);
  DrawPlacedLine(lines.arena, lines.arenaFont);
  glColor3f(0.6f, 0.9f, 1.0f);
  DrawPlacedLine(lines.lobby, lines.lobbyFont);
  if (lines.bar.w > 0) {
    DrawProgressBar(float(lines.bar.x), float(lines.bar.y), float(lines.bar.w), float(lines.bar.h), progress);
  }
  glPopMatrix();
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

namespace {

// The main menu's colours, as its picture has them.
struct Colour {
  float r, g, b, a;
};
constexpr Colour kSkyTop = {0.043f, 0.075f, 0.19f, 1}, kSkyBottom = {0.10f, 0.047f, 0.125f, 1};
constexpr Colour kPanelFill = {0.04f, 0.063f, 0.094f, 0.9f}, kOrange = {1.0f, 0.63f, 0.19f, 1};
constexpr Colour kPlateFill = {0.08f, 0.12f, 0.17f, 1}, kPlateEdge = {1.0f, 0.63f, 0.19f, 0.35f};
constexpr Colour kChosenFill = {0.20f, 0.13f, 0.05f, 1};

// Text colours by ScreenLineStyle.
constexpr Colour kTextColours[] = {
    {1.0f, 0.69f, 0.13f, 1},   // Title: the picture's gold
    {1.0f, 0.95f, 0.85f, 1},   // Entry: the plates' cream
    {1.0f, 0.8f, 0.3f, 1},     // Chosen
    {0.45f, 0.46f, 0.50f, 1},  // Greyed
    {0.62f, 0.86f, 1.0f, 1},   // Note: the tagline's blue
    {1.0f, 0.45f, 0.40f, 1},   // Warning
};

void SetColour(const Colour& c) { glColor4f(c.r, c.g, c.b, c.a); }

void Fill(const ScreenRect& r, const Colour& c) {
  SetColour(c);
  glRecti(r.x, r.y, r.x + r.w, r.y + r.h);
}

// A border `t` pixels wide inside the rectangle.
void Edge(const ScreenRect& r, int t, const Colour& c) {
  Fill({r.x, r.y, r.w, t}, c);
  Fill({r.x, r.y + r.h - t, r.w, t}, c);
  Fill({r.x, r.y + t, t, r.h - 2 * t}, c);
  Fill({r.x + r.w - t, r.y + t, t, r.h - 2 * t}, c);
}

void Triangle(float x0, float y0, float x1, float y1, float x2, float y2, const Colour& c) {
  SetColour(c);
  glBegin(GL_TRIANGLES);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

constexpr Colour kMarkedFill = {1.0f, 0.627f, 0.188f, 0.28f};
constexpr Colour kTitleText = {1.0f, 0.69f, 0.125f, 1}, kHeaderText = {0.624f, 0.863f, 1.0f, 1};
constexpr Colour kRowText = {0.91f, 0.957f, 1.0f, 1}, kMarkedText = {1.0f, 0.949f, 0.847f, 1};
constexpr Colour kPromptText = {0.624f, 0.722f, 0.8f, 1}, kNoticeText = {1.0f, 0.9f, 0.3f, 1};
constexpr Colour kBoxFill = {0.039f, 0.063f, 0.094f, 0.6f};  // behind a line over the match
constexpr Colour kGridLine = {0.204f, 0.816f, 1.0f, 0.22f};

// The menu picture's night sky and its floor grid running to the horizon, scaled from its
// 1024 x 768 layout to the window.
void DrawSkyAndGrid(int w, int h) {
  glBegin(GL_QUADS);
  SetColour(kSkyBottom);
  glVertex2i(0, 0);
  glVertex2i(w, 0);
  SetColour(kSkyTop);
  glVertex2i(w, h);
  glVertex2i(0, h);
  glEnd();
  const float sx = float(w) / 1024, horizon = 300.0f * float(h) / 768, centre = float(w) / 2;
  SetColour(kGridLine);
  glBegin(GL_LINES);
  for (int k = -12; k <= 12; ++k) {
    glVertex2f(centre, horizon);
    glVertex2f(centre + float(k) * 140 * sx, 0);
  }
  for (int k = 1; k < 12; ++k) {
    const float y = horizon * std::pow(0.72f, float(k));
    glVertex2f(0, y);
    glVertex2f(float(w), y);
  }
  glEnd();
}

void DrawPlacedText(const PlacedText& text, const Colour& c) {
  if (text.text.empty()) return;
  SetColour(c);
  DrawText(float(text.box.x), float(text.box.y + kScreenTextDescent), text.text.c_str());
}

void DrawPlaced(const ScreenLine& line, const PlacedLine& placed) {
  const ScreenRect& box = placed.box;
  if (line.progress >= 0) {
    DrawProgressBar(float(box.x), float(box.y + 2), float(box.w), float(box.h - 4), line.progress);
    return;
  }
  const Colour& colour = kTextColours[int(line.style)];
  if (placed.row) {
    const bool chosen = line.style == ScreenLineStyle::Chosen;
    Fill(box, chosen ? kChosenFill : kPlateFill);
    Edge(box, chosen ? 2 : 1, chosen ? kOrange : kPlateEdge);
    if (chosen) {
      // The mark of the chosen row, in the room left of its text.
      const float cy = float(box.y + box.h / 2);
      Triangle(float(box.x + 12), cy - 7, float(box.x + 24), cy, float(box.x + 12), cy + 7, kOrange);
    }
  }
  for (const PlacedText& text : placed.text) DrawPlacedText(text, colour);
  DrawPlacedText(placed.value, colour);
  if (line.style == ScreenLineStyle::Title && !placed.text.empty()) {
    Fill({box.x, box.y - 5, box.w, 2}, kPlateEdge);  // a rule in the gap under the title
  }
}

}  // namespace

void Hud::DrawList(int w, int h, const std::vector<ScreenLine>& lines) const {
  DrawList(w, h, lines, LayOutScreen(w, h, lines));
}

void Hud::DrawList(int w, int h, const std::vector<ScreenLine>& lines, const ScreenLayout& layout) const {
  BeginOverlay(w, h, w, h, -1, 1, 0);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawSkyAndGrid(w, h);
  Fill(layout.panel, kPanelFill);
  Edge(layout.panel, 3, kOrange);
  for (const PlacedLine& placed : layout.placed) {
    if (placed.line >= 0 && size_t(placed.line) < lines.size()) DrawPlaced(lines[size_t(placed.line)], placed);
  }
  const float mid = float(layout.above.x + layout.above.w / 2);
  if (layout.moreAbove) {
    const float y = float(layout.above.y);
    Triangle(mid - 8, y + 3, mid + 8, y + 3, mid, float(layout.above.y + layout.above.h - 2), kOrange);
  }
  if (layout.moreBelow) {
    const float y = float(layout.below.y + layout.below.h);
    Triangle(mid - 8, y - 3, mid, float(layout.below.y + 2), mid + 8, y - 3, kOrange);
  }
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}

void Hud::DrawPointer(int w, int h, int x, int y) const {
  BeginOverlay(w, h, w, h, -1, 1, 0);
  glDisable(GL_TEXTURE_2D);
  // An arrow with its tip at the point, dark-edged so that it shows on any colour.
  const float fx = float(x), fy = float(y);
  Triangle(fx - 2, fy + 3, fx - 2, fy - 24, fx + 18, fy - 16, {0, 0, 0, 1});
  Triangle(fx, fy, fx, fy - 19, fx + 13, fy - 13, {1, 1, 1, 1});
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

namespace {

void DrawInBox(const ScreenRect& box, BitmapFont font, const std::string& text, TextAlign align, const Colour& c) {
  SetColour(c);
  DrawText(float(TextLeft(box, font, text, align)), float(TextBaseline(box, font)), text.c_str(), GlutFont(font));
}

// Flat drawing in window pixels, blended, for the score screens. Leaves the modelview pushed.
void BeginScoreOverlay(int w, int h) {
  BeginOverlay(w, h, w, h, -1, 1, 0);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void EndScoreOverlay() {
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}

// The table's panel, its marked row's band, its header and rows.
void DrawTable(const TableLayout& layout, const ScoreTable& table) {
  Fill(layout.panel, kPanelFill);
  Edge(layout.panel, 2, kOrange);
  for (size_t r = 0; r < table.rows.size() && r < layout.cells.size(); ++r) {
    const bool marked = int(r) == table.marked;
    if (marked) Fill(layout.rows[r], kMarkedFill);
    const Colour& colour = r == 0 ? kHeaderText : marked ? kMarkedText : kRowText;
    for (size_t c = 0; c < table.rows[r].size() && c < layout.cells[r].size(); ++c) {
      DrawInBox(layout.cells[r][c], layout.font, table.rows[r][c], c > 0 ? TextAlign::Right : TextAlign::Left, colour);
    }
  }
}

// `text` on its backdrop in the first font that fits the box's width, Large then Small; cut and
// marked as cut when even the Small does not.
void DrawFitted(const ScreenRect& box, std::string text, const Colour& c) {
  const int room = TextRoom(box);
  const BitmapFont font = FontTextWidth(BitmapFont::Large, text) <= room && FontHeight(BitmapFont::Large) <= box.h
                        ? BitmapFont::Large
                        : BitmapFont::Small;
  while (text.size() > 3 && FontTextWidth(font, text) > room) text.replace(text.size() - 4, 4, "...");
  Fill(TextBox(box, font, text, TextAlign::Centre), kBoxFill);
  DrawInBox(box, font, text, TextAlign::Centre, c);
}

}  // namespace

void Hud::DrawMatchScores(int w, int h, const MatchOverlayLayout& layout, const std::string& status,
                          const std::vector<std::string>& kills, const std::vector<std::string>& notices,
                          const ScoreTable* board) const {
  BeginScoreOverlay(w, h);
  Fill(TextBox(layout.status, layout.font, status, TextAlign::Left), kBoxFill);
  DrawInBox(layout.status, layout.font, status, TextAlign::Left, kMarkedText);
  for (size_t i = 0; i < kills.size() && i < std::size(layout.kills); ++i) {
    Fill(TextBox(layout.kills[i], layout.font, kills[i], TextAlign::Right), kBoxFill);
    DrawInBox(layout.kills[i], layout.font, kills[i], TextAlign::Right, kRowText);
  }
  for (size_t i = 0; i < notices.size() && i < std::size(layout.notices); ++i) {
    if (!notices[i].empty()) DrawFitted(layout.notices[i], notices[i], kNoticeText);
  }
  if (board != nullptr) DrawTable(layout.board, *board);
  EndScoreOverlay();
}

void Hud::DrawTableScreen(int w, int h, const EndScreenLayout& layout, const std::string& title,
                          const ScoreTable& table, const std::string& prompt) const {
  BeginScoreOverlay(w, h);
  DrawSkyAndGrid(w, h);
  DrawInBox(layout.title, BitmapFont::Title, title, TextAlign::Centre, kTitleText);
  DrawTable(layout.table, table);
  DrawInBox(layout.table.prompt, layout.table.font, prompt, TextAlign::Centre, kPromptText);
  EndScoreOverlay();
}
