#include "app/versus_screen.h"

#include "app/game.h"
#include "gameplay/player.h"
#include "render/hud.h"

namespace {

constexpr float kKillLineHeight = 0.85f;   // of the window's height, from its bottom
constexpr float kScoreboardTop = 0.7f;     // likewise, the scoreboard's first line
constexpr float kScoreboardStep = 26.0f;   // pixels between its lines

std::vector<std::string> Scoreboard(const Game& game) {
  std::string names[kMaxPlayers];
  for (size_t i = 0; i < game.players.size() && i < size_t(kMaxPlayers); ++i) names[i] = game.players[i]->name;
  return ScoreboardLines(game.versus, names);
}

}  // namespace

std::vector<std::string> VersusEndLines(const Game& game) {
  const Versus& versus = game.versus;
  std::vector<std::string> lines;
  const bool named = versus.winner >= 0 && size_t(versus.winner) < game.players.size();
  lines.push_back(named ? game.players[size_t(versus.winner)]->name + " wins" : "The match is over");
  for (const std::string& line : Scoreboard(game)) lines.push_back(line);
  lines.push_back(FormatEndScreen(0, 0).prompt);
  return lines;
}

void DrawVersusOverlay(Game& game) {
  const Versus& versus = game.versus;
  const int w = game.viewWidth, h = game.viewHeight;
  if (game.gameClock < versus.killLineUntil) game.hud.DrawBanner(w, h, float(h) * kKillLineHeight, versus.killLine.c_str());
  if (versus.SuddenDeath(game.matchTicks)) game.hud.DrawBanner(w, h, float(h) * kKillLineHeight - kScoreboardStep, "Sudden death");
  if (!ActionHeld(game.settings.keys, KeyAction::Scoreboard, game.keyDown, game.ButtonsDown())) return;
  float y = float(h) * kScoreboardTop;
  for (const std::string& line : Scoreboard(game)) {
    game.hud.DrawBanner(w, h, y, line.c_str());
    y -= kScoreboardStep;
  }
}

void DrawVersusEnd(Game& game) {
  const std::vector<std::string> lines = VersusEndLines(game);
  std::vector<const char*> text;
  for (const std::string& line : lines) text.push_back(line.c_str());
  game.hud.DrawEndLines(game.viewWidth, game.viewHeight, text.data(), int(text.size()));
}
