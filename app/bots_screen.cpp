/*
 * Lets the player choose the rules and the bots of a local match from a list of rows, then starts
 * it. Open loads the count and skills from the settings; Special moves the selection or hands a
 * step to Change, which updates the settings and saves them; Enter starts the match through Play,
 * closes the screen or steps the row. Rows is rebuilt at each use, so drawing and input give an
 * index the same meaning. Open must run first, as it fills the skills that the others index by
 * bot.
 */
#include "app/bots_screen.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <iostream>

#include "app/game.h"
#include "app/settings.h"

namespace {


std::string RowName(const BotsRow& row) {
  switch (row.kind) {
    case BotsRowKind::Rule: return RuleName(row.rule);
    case BotsRowKind::Count: return "Bots";
    case BotsRowKind::Skill: return BotName(row.bot);
    case BotsRowKind::Start: return "Start";
    case BotsRowKind::Back: return "Back";
  }
  return "";
}

}  // namespace

void BotsScreen::Open(Game& game) {
  const Settings& settings = game.settings;
  open = true;
  selection = 0;
  // The count as the bot-skill list was saved, unless --bots asked for one.
  count = std::clamp(settings.bots > 0 ? settings.bots : int(settings.botSkills.size()), 1, kMaxBots);
  skills = BotSkillsFor(settings.botSkills, kMaxBots);
  message.clear();
  layout = ScreenLayout();
  Refresh(game);
}

// Rows other than rules carry RuleRow::Mode merely as a filler. With four rule rows and three
// bots, the count is at index 4, the skills at 5 to 7, Start at 8 and Back at 9.
std::vector<BotsRow> BotsScreen::Rows(const VersusRules& rules) const {
  std::vector<BotsRow> rows;
  for (RuleRow rule : RuleRows(rules)) rows.push_back({BotsRowKind::Rule, rule, 0});
  rows.push_back({BotsRowKind::Count, RuleRow::Mode, 0});
  for (int bot = 0; bot < count; ++bot) rows.push_back({BotsRowKind::Skill, RuleRow::Mode, bot});
  rows.push_back({BotsRowKind::Start, RuleRow::Mode, 0});
  rows.push_back({BotsRowKind::Back, RuleRow::Mode, 0});
  return rows;
}

void BotsScreen::Keyboard(Game& game, unsigned char key) {
  if (key == kEscape) {
    open = false;
  } else if (key == 'q') {
    game.host.exitProcess(0);
  } else if (key == kEnter) {
    Enter(game);
  }
}

void BotsScreen::Special(Game& game, int key) {
  const int rows = int(Rows(game.settings.versus).size());
  if (key == GLUT_KEY_UP || key == GLUT_KEY_DOWN) {
    // Up adds rows - 1 instead of subtracting one, which keeps the remainder from going negative:
    // with 10 rows, Up from 0 gives 9 and Down from 9 gives 0.
    selection = (selection + (key == GLUT_KEY_DOWN ? 1 : rows - 1)) % rows;
  } else if (key == GLUT_KEY_LEFT || key == GLUT_KEY_RIGHT) {
    Change(game, key == GLUT_KEY_RIGHT ? 1 : -1);
  }
}

void BotsScreen::Change(Game& game, int direction) {
  Settings& settings = game.settings;
  const std::vector<BotsRow> rows = Rows(settings.versus);
  // The number of rows depends on the rules and the count, so the index is clamped to the list as
  // it is now.
  const BotsRow row = rows[size_t(std::clamp(selection, 0, int(rows.size()) - 1))];
  bool saved = true;
  switch (row.kind) {
    case BotsRowKind::Rule:
      // A step that StepRule turns down ends here: nothing is saved and the earlier message stays.
      if (!StepRule(row.rule, direction, &settings.versus)) return;
      saved = SaveRules(settings.versus);
      // Co-op hides the limits: the choice stays on the mode, which is first either way.
      break;
    case BotsRowKind::Count:
    case BotsRowKind::Skill: {
      if (row.kind == BotsRowKind::Count) {
        count = std::clamp(count + direction, 1, kMaxBots);
      } else {
        BotSkill& skill = skills[size_t(row.bot)];
        // Skills stop at both ends instead of wrapping, so Enter, which steps by +1, cannot bring
        // a bot back to the first one.
        skill = BotSkill(std::clamp(int(skill) + direction, 0, kBotSkills - 1));
      }
      // The length of the saved list is also the bot count that Open reads back when settings.bots
      // is not set.
      settings.botSkills.assign(skills.begin(), skills.begin() + count);
      const std::string path = SettingsFilePath();
      // Without a settings file path nothing is written, and that counts as saved.
      saved = path.empty() || SaveSetting(path, "bot-skill", BotSkillsText(settings.botSkills));
      break;
    }
    case BotsRowKind::Start:
    case BotsRowKind::Back:
      return;
  }
  // A failed save does not undo the change, which still holds in memory; a later successful one
  // clears the message.
  message = saved ? "" : "The choice could not be saved";
  if (!saved) std::cerr << "Play with bots: " << message << std::endl;
  Refresh(game);
}

void BotsScreen::Enter(Game& game) {
  const std::vector<BotsRow> rows = Rows(game.settings.versus);
  switch (rows[size_t(std::clamp(selection, 0, int(rows.size()) - 1))].kind) {
    case BotsRowKind::Start: Play(game); return;
    case BotsRowKind::Back: open = false; return;
    default: Change(game, 1); return;
  }
}

void BotsScreen::Play(Game& game) {
  open = false;
  // As the menu's Start: the mode hears of the match before anything draws from the generator.
  game.state = GameState::Playing;
  game.mode->MatchStarted(game);
  game.StartBotMatch(std::vector<BotSkill>(skills.begin(), skills.begin() + count));
}

std::vector<ScreenLine> BotsScreen::Lines(const Settings& settings) const {
  std::vector<ScreenLine> lines = {{"Play with bots", ScreenLineStyle::Title}};
  const std::vector<BotsRow> rows = Rows(settings.versus);
  for (size_t i = 0; i < rows.size(); ++i) {
    const BotsRow& row = rows[i];
    if (i == 0) lines.push_back({"Rules:", ScreenLineStyle::Note});
    if (row.kind == BotsRowKind::Count) lines.push_back({"Bots:", ScreenLineStyle::Note});
    std::string value;
    if (row.kind == BotsRowKind::Rule) value = RuleValue(row.rule, settings.versus);
    if (row.kind == BotsRowKind::Count) value = std::to_string(count);
    if (row.kind == BotsRowKind::Skill) value = SkillTraits(skills[size_t(row.bot)]).name;
    // Headings are lines but not rows, so the selection is compared with the row index, not with
    // the position in the list of lines.
    lines.push_back({RowName(row), int(i) == selection ? ScreenLineStyle::Chosen : ScreenLineStyle::Entry, -1, value});
  }
  if (!message.empty()) lines.push_back({message, ScreenLineStyle::Warning});
  lines.push_back({"Up / Down to choose, Left / Right to change, Enter on Start to play, Escape to go back",
                   ScreenLineStyle::Note});
  return lines;
}

