#pragma once
// The menu's Play with bots screen: the rules of a match (as the network lobby shows them), the
// number of bots and each one's skill, then Start, which plays that match at once on this
// machine. Every change is saved at once in the settings file: the rules under their names, the
// bots as `bot-skill`, one skill per bot chosen.
#include <string>
#include <vector>

#include "app/menu_screen.h"
#include "app/rule_rows.h"
#include "gameplay/bot.h"
#include "render/screen_layout.h"

struct Settings;

// What a row of the screen is.
enum class BotsRowKind { Rule, Count, Skill, Start, Back };
struct BotsRow {
  BotsRowKind kind = BotsRowKind::Start;
  RuleRow rule = RuleRow::Mode;  // Rule only
  int bot = 0;                   // Skill only: 0..count-1
};

class BotsScreen : public MenuScreen {
 public:
  bool Showing() const override { return open; }
  void Open(Game& game) override;
  void Keyboard(Game& game, unsigned char key) override;
  void Special(Game& game, int key) override;
  void Idle(Game& game) override { Refresh(game); }
  void Draw(const Game& game) const override;
  void Pointer(Game& game, int x, int y) override;
  void Click(Game& game, int x, int y) override;

  // The rows top to bottom for these rules: the rules' rows, the count, a skill per bot, Start, Back.
  std::vector<BotsRow> Rows(const VersusRules& rules) const;
  // The title, every row with its value, the last refusal and the help.
  std::vector<ScreenLine> Lines(const Settings& settings) const;
  // The lines and their layout made anew for the game's window (once a frame).
  void Refresh(const Game& game);

  bool open = false;
  int selection = 0;                 // index into Rows
  int count = 1;                     // bots chosen, 1..kMaxBots
  std::vector<BotSkill> skills;      // kMaxBots of them: a bot's choice stays while fewer are chosen
  std::string message;               // why the last change could not be saved; empty: none
  std::vector<ScreenLine> shown;     // the lines as last refreshed
  ScreenLayout layout;               // where `shown` goes in the window; written by Refresh

 private:
  void Change(Game& game, int direction);
  void Enter(Game& game);
  void Play(Game& game);
};
