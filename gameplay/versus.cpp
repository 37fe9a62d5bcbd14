#include "gameplay/versus.h"

#include <algorithm>
#include <cstdio>

#include "gameplay/player.h"

namespace {

const char* WeaponText(int weapon) {
  switch (weapon) {
    case 0: return "a pipe bomb";
    case 1: return "dynamite";
    default: return "a bomb";
  }
}

}  // namespace

void Versus::Begin(const VersusRules& newRules, int count) {
  *this = Versus();
  rules = newRules;
  on = rules.on;
  playerCount = std::clamp(count, 0, kMaxPlayers);
}

void Versus::ScoreKill(int victim, int killer, float clock) {
  if (victim < 0 || victim >= playerCount) return;
  if (killer >= playerCount) killer = kNoPlayer;
  VersusScore& dead = scores[victim];
  dead.deaths += 1;
  dead.respawnAt = clock + kRespawnDelay;
  dead.watching = killer == victim ? kNoPlayer : killer;
  if (killer == victim) {
    dead.score -= 1;
  } else if (killer != kNoPlayer) {
    scores[killer].score += 1;
    scores[killer].kills += 1;
  }
}

void Versus::Leave(int player) {
  if (player < 0 || player >= playerCount) return;
  scores[player].left = true;
  scores[player].respawnAt = 0;
  scores[player].watching = kNoPlayer;
}

std::vector<int> Versus::Standings() const {
  std::vector<int> order;
  for (int i = 0; i < playerCount; ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    if (scores[a].left != scores[b].left) return !scores[a].left;
    if (scores[a].score != scores[b].score) return scores[a].score > scores[b].score;
    return scores[a].deaths < scores[b].deaths;
  });
  return order;
}

bool Versus::SuddenDeath(uint32_t ticks) const {
  if (ticks < TimeLimitTicks(rules) || playerCount < 2) return false;
  const std::vector<int> order = Standings();
  return !scores[order[1]].left && scores[order[0]].score == scores[order[1]].score;
}

bool Versus::CheckEnd(uint32_t ticks) {
  if (playerCount == 0) return false;
  const std::vector<int> order = Standings();
  // Those who left stand last: the second place is still in the match or nobody is.
  const bool alone = playerCount >= 2 && scores[order[1]].left;
  const bool limitReached = scores[order[0]].score >= rules.scoreLimit;
  const bool timeUp = ticks >= TimeLimitTicks(rules) && !SuddenDeath(ticks);
  if (!limitReached && !timeUp && !alone) return false;
  winner = order[0];
  return true;
}

std::string KillLineText(KilledBy by, const std::string& killer, const std::string& victim, int weapon) {
  const std::string with = std::string(" with ") + WeaponText(weapon);
  switch (by) {
    case KilledBy::Other: return killer + " got " + victim + with;
    case KilledBy::Self: return victim + " got themselves" + (weapon < 0 ? "" : with);
    case KilledBy::Robot: return "A robot got " + victim + with;
    case KilledBy::Nothing: break;
  }
  return victim + " is down";
}

std::vector<std::string> ScoreboardLines(const Versus& versus, const std::string names[]) {
  std::vector<std::string> lines{"Player - score - kills - deaths - ping"};
  for (int index : versus.Standings()) {
    const VersusScore& s = versus.scores[index];
    char line[120];
    const std::string ping = s.left ? "left" : std::to_string(versus.pingMs[index]) + " ms";
    std::snprintf(line, sizeof(line), "%s - %d - %d - %d - %s", names[index].c_str(), int(s.score), int(s.kills),
                  int(s.deaths), ping.c_str());
    lines.push_back(line);
  }
  return lines;
}

void KillSelf(Player* player) {
  if (player->health == 0) return;
  player->health = 0;
  player->killer = player;
  player->killWeapon = -1;
}
