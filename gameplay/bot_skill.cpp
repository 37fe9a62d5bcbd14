/*
 * Keeps the fixed table of skill traits and the bots' names, and converts skills to and from
 * comma-joined text. Parsing and writing both take their words from the table, so what one writes
 * the other reads back.
 */
#include "gameplay/bot_skill.h"

#include <algorithm>

namespace {

// Rows must stay in BotSkill order: SkillTraits indexes by the enum's value and ParseBotSkill
// casts the row number back.
const BotSkillTraits kSkills[kBotSkills] = {
    // name, reaction, aim error, sight, dodges, leads, fights from, to
    {"easy", 1.2f, 0.20f, 220.0f, false, false, 70.0f, 160.0f},
    {"normal", 0.7f, 0.12f, 320.0f, true, false, 50.0f, 120.0f},
    {"hard", 0.25f, 0.02f, 450.0f, true, true, 35.0f, 80.0f},
};

const char* const kBotNames[kMaxBots] = {"Bot Ada", "Bot Max", "Bot Ivo"};

}  // namespace

const BotSkillTraits& SkillTraits(BotSkill skill) {
  const int index = std::clamp(int(skill), 0, kBotSkills - 1);
  return kSkills[index];
}

bool ParseBotSkill(const std::string& text, BotSkill* skill) {
  for (int i = 0; i < kBotSkills; ++i) {
    if (text == kSkills[i].name) {
      *skill = BotSkill(i);
      return true;
    }
  }
  return false;
}

bool ParseBotSkills(const std::string& text, std::vector<BotSkill>* skills) {
  std::vector<BotSkill> read;
  size_t from = 0;
  while (read.size() < size_t(kMaxBots)) {
    const size_t comma = text.find(',', from);
    BotSkill skill = BotSkill::Normal;
    // An empty word matches no row, so "" and "easy," both fail; after a trailing comma `from`
    // equals the length, which substr still accepts.
    if (!ParseBotSkill(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), &skill)) return false;
    read.push_back(skill);
    if (comma == std::string::npos) {
      *skills = read;
      return true;
    }
    from = comma + 1;
  }
  return false;  // more words than bots
}

std::string BotSkillsText(const std::vector<BotSkill>& skills) {
  std::string text;
  for (BotSkill skill : skills) text += (text.empty() ? "" : ",") + std::string(SkillTraits(skill).name);
  return text;
}

std::vector<BotSkill> BotSkillsFor(const std::vector<BotSkill>& listed, int count) {
  std::vector<BotSkill> skills;
  for (int i = 0; i < count; ++i) {
    // {Hard, Easy} with a count of 3 gives Hard, Easy, Easy.
    skills.push_back(listed.empty() ? BotSkill::Normal : listed[std::min(size_t(i), listed.size() - 1)]);
  }
  return skills;
}

// Places outside the table take the nearest end's name, so names can repeat.
std::string BotName(int nth) { return kBotNames[std::clamp(nth, 0, kMaxBots - 1)]; }
