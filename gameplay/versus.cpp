/*
 * Keeps the score of a match among several players, and words its kills and its table for display.
 * Begin comes first: it sets the rules and the player count that bounds the later index checks.
 * Deaths and departures then change the scores, and Standings ranks them afresh on each call, so
 * the end check, the winner and the table share one order.
 */
#include "gameplay/versus.h"

#include <algorithm>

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

// Killing oneself costs a point and counts no kill: a score of 3 becomes 2. With no killer in the
// match, only the victim's death is counted.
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

void Versus::NoteKill(const std::string& text, float clock) {
  // Copies from the last row backwards, so each note moves down before its row is overwritten; the
  // oldest drops out.
  for (int i = kKillFeedRows - 1; i > 0; --i) killFeed[i] = killFeed[i - 1];
  killFeed[0] = KillNote{text, clock + kKillNoteSeconds};
}

std::vector<KillNote> Versus::KillsShown(float clock) const {
  std::vector<KillNote> shown;
  for (const KillNote& note : killFeed) {
    if (!note.text.empty() && clock < note.until) shown.push_back(note);
  }
  return shown;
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
  // Equal scores go to the fewer deaths, and a full tie keeps index order because the sort is
  // stable.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    if (scores[a].left != scores[b].left) return !scores[a].left;
    if (scores[a].score != scores[b].score) return scores[a].score > scores[b].score;
    return scores[a].deaths < scores[b].deaths;
  });
  return order;
}

// Only scores count here: 5 to 5 with 2 and 3 deaths is still a tie, although Standings separates
// the two.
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
  // A leaver's score counts here only once everyone has left, since leavers rank last.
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

ScoreTable ScoreboardTable(const Versus& versus, const std::string names[], int local, uint32_t botPlayers) {
  ScoreTable table;
  table.rows.push_back({"Player", "Score", "Kills", "Deaths", "Ping"});
  for (int index : versus.Standings()) {
    const VersusScore& s = versus.scores[index];
    // The header is already row 0, so the leader's row is marked as 1.
    if (index == local) table.marked = int(table.rows.size());
    // Bit `index` of botPlayers marks a bot: 5 marks players 0 and 2. Having left takes
    // precedence.
    table.rows.push_back({names[index], CountCell(s.score), CountCell(s.kills), CountCell(s.deaths),
                          s.left                       ? LeftCell()
                          : (botPlayers >> index) & 1u ? BotCell()
                                                       : PingCell(versus.pingMs[index])});
  }
  return table;
}

std::string KillNoteText(KilledBy by, const std::string& killer, const std::string& victim) {
  switch (by) {
    case KilledBy::Other: return KillText(killer, victim);
    case KilledBy::Self: return KillText(victim, "self");
    case KilledBy::Robot: return KillText("A robot", victim);
    case KilledBy::Nothing: break;
  }
  return KillText("", victim);
}

void KillSelf(Player* player) {
  // A player already at 0 health keeps the killer and weapon recorded earlier.
  if (player->health == 0) return;
  player->health = 0;
  player->killer = player;
  player->killWeapon = -1;
}
