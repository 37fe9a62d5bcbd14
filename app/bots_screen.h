#pragma once
// The menu's Play with bots screen: the rules of a match (as the network lobby shows them), the
// number of bots and each one's skill, then Start, which plays that match at once on this
// machine. Every change is saved at once in the settings file: the rules under their names, the
// bots as `bot-skill`, one skill per bot chosen.
#include <string>
#include <vector>

#include "app/list_screen.h"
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

class BotsScreen : public ListScreen {
 public:
  void Open(Game& game) override;
  void Keyboard(Game& game, unsigned char key) override;
  void Special(Game& game, int key) override;

  // The rows top to bottom for these rules: the rules' rows, the count, a skill per bot, Start, Back.
  std::vector<BotsRow> Rows(const VersusRules& rules) const;
  // The title, every row with its value, the last refusal and the help.
  std::vector<ScreenLine> Lines(const Settings& settings) const override;

  int count = 1;                     // bots chosen, 1..kMaxBots
  std::vector<BotSkill> skills;      // kMaxBots of them: a bot's choice stays while fewer are chosen
  std::string message;               // why the last change could not be saved; empty: none

 private:
  void Change(Game& game, int direction);
  void Enter(Game& game);
  void Play(Game& game);
};
