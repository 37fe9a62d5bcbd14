#pragma once
// The bots' skills and names: what the settings, the recordings and the packets name of a bot,
// apart from how it plays.
#include <cstdint>
#include <string>
#include <vector>

enum class BotSkill : int32_t { Easy = 0, Normal = 1, Hard = 2 };
constexpr int kMaxBots = 3;      // bots a match takes beside its one person
constexpr int kBotSkills = 3;

// How one skill plays.
struct BotSkillTraits {
  const char* name;   // "easy": the command line's and the settings file's word
  float reaction;     // seconds of gameClock from first seeing a target to the first throw at it
  float aimError;     // radians: the largest error added to a throw's yaw and to its pitch
  float sightRange;   // world units
  bool dodges;        // steps away from live bombs it notices, and sidesteps while it fights
  bool leads;         // throws where a moving target will be
  float nearest;      // ground distance it backs off within while fighting
  float farthest;     // and closes in beyond
};
const BotSkillTraits& SkillTraits(BotSkill skill);
// False for a word that names no skill.
bool ParseBotSkill(const std::string& text, BotSkill* skill);
// Each bot's skill in bot order, "easy" or "hard,normal,easy" (1..kMaxBots words joined by commas);
// false, leaving `skills` as it was, for anything else.
bool ParseBotSkills(const std::string& text, std::vector<BotSkill>* skills);
// The words ParseBotSkills reads back.
std::string BotSkillsText(const std::vector<BotSkill>& skills);
// The skills of `count` bots from a list: the list's in order, the last of it for the bots past it
// (Normal for an empty list).
std::vector<BotSkill> BotSkillsFor(const std::vector<BotSkill>& listed, int count);

// A bot's name, by its place among the match's bots: "Bot Ada", "Bot Max", "Bot Ivo".
std::string BotName(int nth);
