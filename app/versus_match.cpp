#include "app/versus_match.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/game.h"
#include "gameplay/player.h"

namespace {

// Fallback places tried past the match's own starts before giving up on a clear one.
constexpr int kMoreStartsTried = 8;

// True when a player's sphere at `at` would touch a body other than `self`'s (the arena's surface,
// bodiless, is the start's own business).
bool TouchesABody(const Game& game, const float at[3], dGeomID self) {
  dGeomID probe = dCreateSphere(nullptr, kPlayerRadius);
  dGeomSetPosition(probe, at[0], at[1], at[2]);
  bool touches = false;
  const int count = dSpaceGetNumGeoms(game.space);
  for (int i = 0; i < count && !touches; ++i) {
    dGeomID other = dSpaceGetGeom(game.space, i);
    if (other == self || dGeomGetBody(other) == nullptr || !dGeomIsEnabled(other)) continue;
    dContactGeom contact;
    touches = dCollide(probe, other, 1, &contact, sizeof(contact)) > 0;
  }
  dGeomDestroy(probe);
  return touches;
}

// Distance from `at` to the nearest living player other than `victim`; the largest value when
// none lives.
dReal NearestOpponent(const Game& game, int victim, const float at[3]) {
  dReal nearest = std::numeric_limits<dReal>::max();
  for (size_t i = 0; i < game.players.size(); ++i) {
    const Player* other = game.players[i];
    if (int(i) == victim || other->dead) continue;
    const dReal* p = dBodyGetPosition(other->body);
    const dReal dx = p[0] - at[0], dy = p[1] - at[1], dz = p[2] - at[2];
    nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return nearest;
}

}  // namespace

int PlayerIndex(const Game& game, const Player* player) {
  for (size_t i = 0; i < game.players.size(); ++i) {
    if (game.players[i] == player) return int(i);
  }
  return kNoPlayer;
}

void RespawnPoint(const Game& game, int victim, float out[3]) {
  const dGeomID self = game.players[size_t(victim)]->geom;
  const int starts = std::max(int(game.players.size()), 1 + int(game.level.otherStarts.size()));
  bool found = false;
  dReal best = -1;
  for (int i = 0; i < starts; ++i) {
    float at[3];
    game.StartPoint(i, at);
    const dReal distance = NearestOpponent(game, victim, at);
    // Strictly farther only: a tie keeps the earlier start.
    if (distance <= best || TouchesABody(game, at, self)) continue;
    best = distance;
    std::copy(at, at + 3, out);
    found = true;
  }
  for (int i = starts; !found && i < starts + kMoreStartsTried; ++i) {
    game.StartPoint(i, out);
    found = !TouchesABody(game, out, self);
  }
}

void LeaveVersus(Game& game, int index) {
  Versus& versus = game.versus;
  if (index < 0 || index >= versus.playerCount || size_t(index) >= game.players.size() || versus.scores[index].left) return;
  versus.Leave(index);
  Player* gone = game.players[size_t(index)];
  // Out as the dead are, with no death to score: the frame finds nobody new at 0 health.
  gone->health = 0;
  gone->dead = true;
  gone->held = 0;
  dGeomDisable(gone->geom);
  dBodyDisable(gone->body);
  game.effects.Line("Versus: " + gone->name + " left the match\n");
}

void Respawn(Game& game, int index, const float at[3]) {
  game.players[size_t(index)]->Revive(at);
  game.players[size_t(index)]->shieldUntil = game.matchTicks + kShieldTicks;
  game.versus.scores[index].respawnAt = 0;
  game.versus.scores[index].watching = kNoPlayer;
}

bool VersusFrame(Game& game, const std::vector<int>& died) {
  Versus& versus = game.versus;
  for (int victim : died) {
    const Player* dead = game.players[size_t(victim)];
    const int killer = PlayerIndex(game, dead->killer);
    versus.ScoreKill(victim, killer, game.gameClock);
    // A thrower gone from the match scores nothing, but its name is still known.
    const KilledBy by = dead->killer == dead       ? KilledBy::Self
                        : dead->killWeapon < 0     ? KilledBy::Nothing
                        : dead->killer == nullptr  ? KilledBy::Robot
                                                   : KilledBy::Other;
    const std::string killerName = dead->killer != nullptr ? dead->killer->name : "";
    versus.killLine = KillLineText(by, killerName, dead->name, dead->killWeapon);
    versus.NoteKill(KillNoteText(by, killerName, dead->name), game.gameClock);
    game.effects.Line("Versus: " + versus.killLine + "\n");
  }
  for (int i = 0; i < versus.playerCount && size_t(i) < game.players.size(); ++i) {
    const float due = versus.scores[i].respawnAt;
    if (due == 0 || game.gameClock < due) continue;
    float at[3];
    RespawnPoint(game, i, at);
    Respawn(game, i, at);
    game.effects.Line("Versus: " + game.players[size_t(i)]->name + " is back\n");
  }
  if (!versus.CheckEnd(game.matchTicks)) return false;
  game.effects.Line("Versus: " + game.players[size_t(versus.winner)]->name + " wins\n");
  return true;
}
