#pragma once
// Versus play: every player against every other, with respawns, scores and the match's limits.
// A lockstep match plays versus when its start says so; a single-player match never does.
#include <cstdint>
#include <string>
#include <vector>

#include "app/player_input.h"  // a layer up: kMaxPlayers, the players a match can hold
#include "render/score_layout.h"

class Player;

constexpr int32_t kDefaultScoreLimit = 10;
constexpr int32_t kMaxScoreLimit = 999;
constexpr int32_t kDefaultTimeLimit = 300;     // seconds
constexpr int32_t kMaxTimeLimit = 24 * 3600;   // seconds
constexpr float kRespawnDelay = 3.0f;          // seconds of gameClock a killed player watches its killer
constexpr float kKillNoteSeconds = 5.0f;       // seconds of gameClock a kill stays in the feed
constexpr int32_t kNoPlayer = -1;              // a killer or winner that is no player

// What the host chose; travels in the start of a network match and lies in its recording.
struct VersusRules {
  bool on = false;                          // versus; false: co-op
  bool robots = true;                       // robots spawn and hunt everyone
  int32_t scoreLimit = kDefaultScoreLimit;  // 1..kMaxScoreLimit: the first to it wins
  int32_t timeLimit = kDefaultTimeLimit;    // 1..kMaxTimeLimit seconds, counted in ticks (TimeLimitTicks)
};

// True when the limits lie within their ranges. Inline: the packet and recording readers use it
// without the match's code.
inline bool ValidVersusRules(const VersusRules& rules) {
  return rules.scoreLimit >= 1 && rules.scoreLimit <= kMaxScoreLimit && rules.timeLimit >= 1 &&
         rules.timeLimit <= kMaxTimeLimit;
}

// The ticks run (Game::matchTicks) at which the time is up: the limit in whole ticks, the largest
// 5,184,000.
inline uint32_t TimeLimitTicks(const VersusRules& rules) { return uint32_t(rules.timeLimit) * kTicksPerSecond; }

// One player's standing in the match.
struct VersusScore {
  int32_t score = 0;         // kills of others less self-kills
  int32_t kills = 0;         // of other players
  int32_t deaths = 0;        // every death, by whatever cause
  float respawnAt = 0;       // seconds of gameClock when a dead player comes back; 0: alive
  int32_t watching = kNoPlayer;  // the killer a dead player watches; kNoPlayer: none
  bool left = false;         // gone from the match (dropped, quit): its row stays, it plays no more
};

// Who took a player's last health.
enum class KilledBy { Other, Self, Robot, Nothing };

// One kill in the feed drawn over the match.
struct KillNote {
  std::string text;  // "ANNA  >  BEN" (KillNoteText); empty: no kill noted here
  float until = 0;   // seconds of gameClock it shows to
};

class Versus {
 public:
  // A match begins under `rules` with `playerCount` players: every score at 0.
  void Begin(const VersusRules& rules, int playerCount);
  // `victim` died at `clock`, killed by `killer` (kNoPlayer: a robot, a crate or nothing):
  // the thrower scores 1 for another, -1 for itself; the victim's respawn is due kRespawnDelay later.
  void ScoreKill(int victim, int killer, float clock);
  // True once the match is over after `ticks` ticks: a player reached the score limit, or the time
  // is up and one player leads alone (while the lead is shared it plays on: sudden death), or one
  // player alone is left in the match, who wins by it. Sets winner, never one who left.
  bool CheckEnd(uint32_t ticks);
  // True while the time is up with the lead shared.
  bool SuddenDeath(uint32_t ticks) const;
  // `player` is gone: it scores and dies no more, never comes back, and cannot win.
  void Leave(int player);
  // Puts a kill at the top of the feed, the oldest falling off its end.
  void NoteKill(const std::string& text, float clock);
  // The feed's kills still showing at `clock`, newest first.
  std::vector<KillNote> KillsShown(float clock) const;
  // Players order best first: those still in the match before those who left, then higher score,
  // then fewer deaths, then players order.
  std::vector<int> Standings() const;

  bool on = false;          // the match plays versus; read by the frame update, the hash, the HUD
  VersusRules rules;
  int32_t playerCount = 0;  // scores[0..playerCount-1] are the match's
  VersusScore scores[kMaxPlayers];
  std::string killLine;     // the last kill as the console tells it: "ANNA got BEN with dynamite"
  KillNote killFeed[kKillFeedRows];  // newest first; written by NoteKill
  int32_t winner = kNoPlayer;  // set by CheckEnd
  int32_t pingMs[kMaxPlayers] = {};  // round trips as the network last measured them; shown only
};

// The kill line: "ANNA got BEN with dynamite", "BEN got themselves with a pipe bomb" ("BEN got
// themselves" without a bomb), "A robot got BEN with a pipe bomb", "BEN is down"; `weapon` a bomb
// type, -1 none.
std::string KillLineText(KilledBy by, const std::string& killer, const std::string& victim, int weapon);

// The scoreboard: a header (player, score, kills, deaths, ping), then one row per player best
// first, one who left with "left" for its ping, a bot (bit i of `botPlayers` for player i) with
// "bot"; `local`'s row marked.
ScoreTable ScoreboardTable(const Versus& versus, const std::string names[], int local, uint32_t botPlayers = 0);
// The feed's line for a kill, as KillLineText's: "ANNA  >  BEN", "BEN  >  self", "A robot  >  BEN",
// "BEN  down".
std::string KillNoteText(KilledBy by, const std::string& killer, const std::string& victim);

// A player's own "p" in a lockstep match: its last health goes by its own hand, which in versus
// scores as a self-kill.
void KillSelf(Player* player);
