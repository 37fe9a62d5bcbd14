/*
 * Turns a match's state into score tables and lines of text and hands them, with a layout, to the
 * HUD. The versus overlay and end screen take their board from the same builder; the co-op end
 * screen fills a table of its own. The texts are worked out afresh for each draw, and an end
 * screen's layout gets the same table, title and prompt as its drawing, so both go by the same
 * contents.
 */
#include "app/versus_screen.h"

#include <algorithm>
#include <vector>

#include "app/game.h"
#include "gameplay/player.h"
#include "render/hud.h"

namespace {

const char* const kTogetherEndTitle = "Game over";

// The players' names by index, empty past the match's players.
struct Names {
  std::string of[kMaxPlayers];
};

Names PlayerNames(const Game& game) {
  Names names;
  for (size_t i = 0; i < game.players.size() && i < size_t(kMaxPlayers); ++i) names.of[i] = game.players[i]->name;
  return names;
}

int SecondsLeft(const Game& game) {
  const uint32_t limit = TimeLimitTicks(game.versus.rules);
  // Both are unsigned, so past the limit the difference is not taken and 0 stands in. The rounding
  // below makes a single remaining tick read as 1 second.
  const uint32_t left = game.matchTicks < limit ? limit - game.matchTicks : 0;
  return int((left + kTicksPerSecond - 1) / kTicksPerSecond);
}

std::string Prompt() { return FormatEndScreen(0, 0).prompt; }

}  // namespace

ScoreTable VersusBoard(const Game& game) {
  return ScoreboardTable(game.versus, PlayerNames(game).of, game.localPlayer, BotPlayerMask(game.bots));
}

std::string VersusStatusText(const Game& game) {
  const Versus& versus = game.versus;
  const int me = game.localPlayer;
  const int myScore = me >= 0 && me < versus.playerCount ? versus.scores[me].score : 0;
  int rank = 1, players = 0;
  // Rank is one more than the number of remaining players with a strictly higher score: among 5,
  // 3, 3 and 1, a player on 3 is 2nd of 4.
  for (int i = 0; i < versus.playerCount; ++i) {
    if (versus.scores[i].left) continue;
    ++players;
    if (versus.scores[i].score > myScore) ++rank;
  }
  return StatusText(myScore, rank, players, SecondsLeft(game));
}

std::string VersusEndTitle(const Game& game) {
  const int winner = game.versus.winner;
  if (winner < 0 || size_t(winner) >= game.players.size()) return "Draw";
  return winner == game.localPlayer ? "You win" : game.players[size_t(winner)]->name + " wins";
}

ScoreTable TogetherEndTable(const Game& game) {
  ScoreTable table;
  table.rows.push_back({"Player", "Robots destroyed", "Time survived"});
  const uint32_t bots = BotPlayerMask(game.bots);
  auto add = [&](const Player* each) {
    const size_t index = size_t(std::find(game.players.begin(), game.players.end(), each) - game.players.begin());
    // The mask has 32 bits and a shift by 32 or more is undefined, so a later index counts as no
    // bot.
    const bool bot = index < 32 && ((bots >> index) & 1u) != 0;
    table.rows.push_back({bot ? each->name + " (bot)" : each->name, CountCell(each->robotsKilled), SecondsCell(each->timeSurvived)});
  };
  if (game.player != nullptr) {
    // Row 0 is the heading, so the local player, added before the others, lands in row 1.
    table.marked = 1;
    add(game.player);
  }
  for (const Player* each : game.players) {
    if (each != game.player) add(each);
  }
  return table;
}

void DrawVersusOverlay(Game& game) {
  const Versus& versus = game.versus;
  const int w = game.viewWidth, h = game.viewHeight;
  const ScoreTable board = VersusBoard(game);
  std::vector<std::string> kills;
  for (const KillNote& note : versus.KillsShown(game.gameClock)) kills.push_back(note.text);
  // The local player is shielded only while it plays, watches only while it is dead: one row.
  const Player* watched = game.WatchedPlayer();
  // Three places in a fixed order; a notice with nothing to say leaves an empty text.
  const std::vector<std::string> notices = {watched != nullptr ? "Watching " + watched->name : game.ShieldNotice(),
                                            versus.SuddenDeath(game.matchTicks) ? "Sudden death" : "", game.notice};
  game.hud.DrawMatchScores(w, h, LayoutMatchOverlay(w, h, board), VersusStatusText(game), kills, notices,
                           ActionHeld(game.settings.keys, KeyAction::Scoreboard, game.keyDown, game.ButtonsDown()) ? &board : nullptr);
}

void DrawVersusEnd(Game& game) {
  const int w = game.viewWidth, h = game.viewHeight;
  const ScoreTable table = VersusBoard(game);
  const std::string title = VersusEndTitle(game);
  game.hud.DrawTableScreen(w, h, LayoutEndScreen(w, h, table, title, Prompt()), title, table, Prompt());
}

void DrawTogetherEnd(Game& game) {
  const int w = game.viewWidth, h = game.viewHeight;
  const ScoreTable table = TogetherEndTable(game);
  game.hud.DrawTableScreen(w, h, LayoutEndScreen(w, h, table, kTogetherEndTitle, Prompt()), kTogetherEndTitle, table,
                           Prompt());
}
