#include "gameplay/bot.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/game.h"  // a layer up: a bot reads the match the Game holds, as its eyes and ears allow
#include "gameplay/pickup.h"
#include "gameplay/player.h"
#include "gameplay/random.h"
#include "gameplay/robot.h"
#include "render/camera.h"

namespace {

constexpr float kFieldOfView = 1.4f;        // radians either side of the look, ground plane
constexpr float kHearBlast = 500.0f;        // world units
constexpr float kHearBounce = 200.0f;
constexpr float kNoticeBomb = 60.0f;        // a live bomb this near is noticed wherever it lies
constexpr float kDangerDynamite = 45.0f;    // a live stick this near is fled
constexpr float kDangerPipeBomb = 35.0f;    // likewise a pipe bomb that has started bouncing
constexpr float kMemorySeconds = 4.0f;      // a sighting or a sound is followed this long
constexpr float kArrived = 14.0f;           // ground distance at which a point is reached
constexpr float kRouteSeconds = 0.5f;       // the detour waypoint is chosen again this often
constexpr int kRouteCandidates = 8;         // nearest waypoints tried as a detour
constexpr int kWanderCandidates = 4;        // nearest visible waypoints a wanderer picks among
constexpr float kWeaveSeconds = 1.4f;
constexpr float kMinThrow = 22.0f;          // closer throws would hurt the thrower
constexpr float kDynamiteReach = 45.0f;     // dynamite for a target this close ...
constexpr float kDynamiteBelow = 10.0f;     // ... or lower than the bot by this, within kDynamiteDrop
constexpr float kDynamiteDrop = 100.0f;
constexpr float kLeadShare = 0.8f;          // a damped mover covers about this much of v * t
constexpr float kHurt = 50.0f;              // health under which health pickups are sought
constexpr int32_t kShortAmmo = 4;           // ammunition under which ammunition is sought
constexpr float kStillRadius = 10.0f;       // moving less than this ...
constexpr float kStillSeconds = 2.0f;       // ... for this long makes a bot break out
constexpr float kUnstickSeconds = 1.5f;
constexpr int kUnstickTries = 6;
constexpr float kUnstickRoom = 40.0f;
constexpr float kBackOffSpread = 0.8f;      // radians either side of straight back       // world units free ahead of a heading to break out along
constexpr float kCooldown = 2.0f;           // a player's throw cooldown

// The throw as the physics makes it: 20 units of force for one step of 6 ticks' frame time on a
// bomb of mass 0.1 (a speed of 20), from 10 units ahead of the thrower, under gravity -1.5.
constexpr float kWorldStep = 6.0f / float(kTicksPerSecond);
constexpr float kThrowSpeed = 20.0f;
constexpr float kThrowLead = 10.0f;
constexpr float kGravity = -1.5f;
constexpr int kMaxFlight = 600;
constexpr float kLowestPitch = -1.0f;
constexpr float kHighestPitch = 0.75f;      // below the farthest throw's: the low arc rises with it
constexpr int kAimSteps = 14;

float Random01() { return float(NextRandom() % 10001) / 10000.0f; }

float Distance(const float a[3], const float b[3]) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Ground(const float a[3], const float b[3]) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

void Read(const dReal* from, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = float(from[i]);
}

bool Clear(const float from[3], const float to[3]) {
  const dReal a[3] = {from[0], from[1], from[2]};
  const dReal b[3] = {to[0], to[1], to[2]};
  return !ArenaBetween(a, b, Distance(from, to));
}

float YawTo(const float from[3], const float to[3]) { return std::atan2(to[2] - from[2], to[0] - from[0]); }

// What the bot is after this tick.
struct Plan {
  bool moves = false;
  float goal[3] = {};       // where it goes, when it moves
  bool flees = false;       // `away` is the direction to run, not a goal
  float away = 0;
  bool looks = false;       // looks at `look` rather than where it goes
  float look[3] = {};
};

// The body of the match's thing `index` that the bot fights: a player in versus, a robot in co-op.
dBodyID FoeBody(const Game& game, const Bot& bot, int index) {
  if (game.versus.on) {
    if (index < 0 || size_t(index) >= game.players.size() || index == bot.player) return nullptr;
    const Player* other = game.players[size_t(index)];
    return other->dead ? nullptr : other->body;
  }
  if (index < 0 || size_t(index) >= game.robots.size()) return nullptr;
  const Robot* robot = game.robots[size_t(index)];
  return robot->state == RobotState::Dead ? nullptr : robot->body;
}

int FoeCount(const Game& game) { return int(game.versus.on ? game.players.size() : game.robots.size()); }

// True when `at` lies within sight and the field of view of the look, with nothing in between.
bool InView(const Player& self, const BotSkillTraits& traits, const float eye[3], const float at[3]) {
  const float distance = Distance(eye, at);
  if (distance > traits.sightRange) return false;
  if (std::fabs(WrapAngle(YawTo(eye, at) - self.yaw)) > kFieldOfView) return false;
  return Clear(eye, at);
}

// The nearest foe in view (the one already fought first, while it stays in view); kNoBotTarget.
int LookForFoe(const Game& game, const Bot& bot, const Player& self, const float eye[3]) {
  const BotSkillTraits& traits = SkillTraits(bot.skill);
  if (dBodyID body = FoeBody(game, bot, bot.target)) {
    float at[3];
    Read(dBodyGetPosition(body), at);
    if (InView(self, traits, eye, at)) return bot.target;
  }
  int best = kNoBotTarget;
  float bestDistance = 0;
  for (int i = 0; i < FoeCount(game); ++i) {
    dBodyID body = FoeBody(game, bot, i);
    if (body == nullptr || i == bot.target) continue;
    float at[3];
    Read(dBodyGetPosition(body), at);
    const float distance = Distance(eye, at);
    if (best != kNoBotTarget && distance >= bestDistance) continue;
    if (!InView(self, traits, eye, at)) continue;
    best = i;
    bestDistance = distance;
  }
  return best;
}

// Blasts and bounces of others' bombs within earshot; the nearest live bomb that threatens it.
void Listen(const Game& game, Bot& bot, const Player& self, const float eye[3], const dReal** danger) {
  float nearest = 0;
  auto hear = [&](const BombList lists[kWeaponSlots]) {
    for (int slot = 0; slot < kWeaponSlots; ++slot) {
      for (const Bomb* bomb : lists[slot]) {
        if (bomb->body == nullptr || bomb->state == BombState::Finished) continue;
        const dReal* q = dBodyGetPosition(bomb->body);
        float at[3];
        Read(q, at);
        const float distance = Distance(eye, at);
        const bool bouncing = bomb->type == int32_t(BombType::PipeBomb) && bomb->contactCount > 0;
        const bool own = bomb->thrower == &self;
        if (!own && ((bomb->state == BombState::Exploding && distance < kHearBlast) ||
                     (bomb->state == BombState::Live && bouncing && distance < kHearBounce))) {
          std::copy(at, at + 3, bot.heard);
          bot.heardAt = Game::Instance().gameClock;
        }
        if (bomb->state != BombState::Live || distance > kNoticeBomb) continue;
        const bool dynamite = bomb->type == int32_t(BombType::Dynamite);
        const float reach = dynamite ? kDangerDynamite : bouncing ? kDangerPipeBomb : 0;
        if (distance < reach && (*danger == nullptr || distance < nearest)) {
          nearest = distance;
          *danger = q;
        }
      }
    }
  };
  for (const Player* each : game.players) hear(each->bombs);
  for (const Robot* each : game.robots) hear(each->bombs);
}

// The nearest pickup of a kind in `wanted` (bit per PickupKind) the bot sees; null for none.
const Pickup* WantedPickup(const Game& game, const Bot& bot, const float eye[3], unsigned wanted) {
  const Pickup* best = nullptr;
  float bestDistance = SkillTraits(bot.skill).sightRange;
  for (const Pickup* pickup : game.pickups) {
    if (((wanted >> pickup->pickupKind) & 1u) == 0 || pickup->body == nullptr) continue;
    float at[3];
    Read(dBodyGetPosition(pickup->body), at);
    const float distance = Distance(eye, at);
    if (distance < bestDistance && Clear(eye, at)) {
      best = pickup;
      bestDistance = distance;
    }
  }
  return best;
}

unsigned WantedKinds(const Player& self) {
  unsigned wanted = 0;
  if (float(self.health) < kHurt) wanted |= 1u << int(PickupKind::Health);
  if (self.ammo[0] < kShortAmmo) wanted |= 1u << int(PickupKind::PipeBombAmmo);
  if (self.ammo[1] < kShortAmmo) wanted |= 1u << int(PickupKind::DynamiteAmmo);
  return wanted;
}

// A waypoint to wander to next: one of the nearest it sees, by the generator; any when none.
int NextWanderPoint(const Game& game, const Bot& bot, const float eye[3]) {
  const std::vector<WayPoint*>& points = game.level.wayPoints;
  if (points.empty()) return -1;
  std::vector<std::pair<float, int>> byDistance;
  for (size_t i = 0; i < points.size(); ++i) {
    if (int(i) == bot.wayPoint || int(i) == bot.lastWayPoint) continue;
    const float at[3] = {points[i]->x, eye[1], points[i]->z};
    byDistance.push_back({Ground(eye, at), int(i)});
  }
  std::sort(byDistance.begin(), byDistance.end());
  int seen[kWanderCandidates];
  int count = 0;
  for (const auto& [distance, index] : byDistance) {
    if (count == kWanderCandidates || distance > SkillTraits(bot.skill).sightRange) break;
    const float at[3] = {points[size_t(index)]->x, eye[1], points[size_t(index)]->z};
    if (distance > kArrived && Clear(eye, at)) seen[count++] = index;
  }
  if (count > 0) return seen[NextRandom() % count];
  return int(NextRandom() % points.size());
}

// The direction to go for `goal`: straight when nothing stands between, else by the waypoint in
// view that makes the shortest way round, chosen again now and then.
float WayTo(const Game& game, Bot& bot, const float eye[3], const float goal[3]) {
  const float level[3] = {goal[0], eye[1], goal[2]};
  if (Clear(eye, level)) return YawTo(eye, level);
  const std::vector<WayPoint*>& points = game.level.wayPoints;
  const float clock = game.gameClock;
  if (bot.wayPoint < 0 || size_t(bot.wayPoint) >= points.size() || clock - bot.routeAt > kRouteSeconds) {
    bot.routeAt = clock;
    std::vector<std::pair<float, int>> byDistance;
    for (size_t i = 0; i < points.size(); ++i) {
      const float at[3] = {points[i]->x, eye[1], points[i]->z};
      const float distance = Ground(eye, at);
      if (distance > kArrived) byDistance.push_back({distance, int(i)});
    }
    std::sort(byDistance.begin(), byDistance.end());
    int best = -1;
    float bestWay = 0;
    for (size_t n = 0; n < byDistance.size() && n < size_t(kRouteCandidates); ++n) {
      const WayPoint* point = points[size_t(byDistance[n].second)];
      const float at[3] = {point->x, eye[1], point->z};
      const float way = byDistance[n].first + Ground(at, level);
      if ((best < 0 || way < bestWay) && Clear(eye, at)) {
        best = byDistance[n].second;
        bestWay = way;
      }
    }
    if (best >= 0) bot.wayPoint = best;
  }
  if (bot.wayPoint < 0 || size_t(bot.wayPoint) >= points.size()) return YawTo(eye, level);
  const float at[3] = {points[size_t(bot.wayPoint)]->x, eye[1], points[size_t(bot.wayPoint)]->z};
  return YawTo(eye, at);
}

// The movement keys that drive nearest to `direction` while looking along `yaw`.
uint8_t HeldToward(float direction, float yaw) {
  static const uint8_t kSectors[8] = {kHoldForward,           kHoldForward | kHoldRight, kHoldRight,
                                      kHoldBack | kHoldRight, kHoldBack,                 kHoldBack | kHoldLeft,
                                      kHoldLeft,              kHoldForward | kHoldLeft};
  const float eighth = kPi / 4;
  int sector = int(std::lround(WrapAngle(direction - yaw) / eighth));
  sector = ((sector % 8) + 8) % 8;
  return kSectors[sector];
}

// The throw at `foe` from `eye`: weapon, yaw and pitch with the skill's lead and error. False when
// there is no throw worth making.
bool AimAt(Bot& bot, const Player& self, const float eye[3], dBodyID foe, PlayerInput& input) {
  const BotSkillTraits& traits = SkillTraits(bot.skill);
  float at[3];
  Read(dBodyGetPosition(foe), at);
  const float ground = Ground(eye, at);
  if (ground < kMinThrow) return false;
  const bool below = eye[1] - at[1] > kDynamiteBelow && ground < kDynamiteDrop;
  int weapon = (ground < kDynamiteReach || below) && self.ammo[1] > 0 ? 1 : self.ammo[0] > 0 ? 0 : 1;
  if (self.ammo[weapon] <= 0) return false;
  float pitch = 0;
  int flight = 0;
  if (!ThrowPitch(eye, at, &pitch, &flight)) return false;
  if (traits.leads) {
    const dReal* v = dBodyGetLinearVel(foe);
    const float t = float(flight) * kWorldStep * kLeadShare;
    const float led[3] = {at[0] + float(v[0]) * t, at[1], at[2] + float(v[2]) * t};
    float ledPitch = 0;
    if (ThrowPitch(eye, led, &ledPitch, &flight)) {
      std::copy(led, led + 3, at);
      pitch = ledPitch;
    }
  }
  input.yaw = WrapAngle(YawTo(eye, at) + (Random01() * 2 - 1) * traits.aimError);
  input.pitch = std::clamp(pitch + (Random01() * 2 - 1) * traits.aimError, -kLookPitchLimit, kLookPitchLimit);
  if (weapon != self.weapon) input.actions |= weapon == 0 ? kActionWeapon1 : kActionWeapon2;
  input.actions |= kActionThrow;
  return true;
}

// Breaks out when the bot has stayed in one place: a new heading for a while and a new waypoint.
// Contacts hold fast (no sliding), so a bot wedged against something gets free back the way it
// came first, then along a heading with room ahead.
void WatchStill(const Game& game, Bot& bot, const float eye[3], float heading) {
  const float clock = game.gameClock;
  if (Distance(eye, bot.stillPos) > kStillRadius) {
    std::copy(eye, eye + 3, bot.stillPos);
    bot.stillSince = clock;
    return;
  }
  if (clock - bot.stillSince < kStillSeconds) return;
  bot.stillSince = clock;
  bot.unstickUntil = clock + kUnstickSeconds;
  for (int tried = 0; tried < kUnstickTries; ++tried) {
    bot.unstickYaw = tried == 0 ? WrapAngle(heading + kPi + (Random01() * 2 - 1) * kBackOffSpread)
                                : (Random01() * 2 - 1) * kPi;
    const float ahead[3] = {eye[0] + kUnstickRoom * std::cos(bot.unstickYaw), eye[1],
                            eye[2] + kUnstickRoom * std::sin(bot.unstickYaw)};
    if (Clear(eye, ahead)) break;
  }
  bot.lastWayPoint = bot.wayPoint;
  bot.wayPoint = game.level.wayPoints.empty() ? -1 : int(NextRandom() % game.level.wayPoints.size());
  bot.routeAt = clock;
}

}  // namespace

uint32_t BotPlayerMask(const std::vector<Bot>& bots) {
  uint32_t mask = 0;
  for (const Bot& bot : bots) mask |= 1u << bot.player;
  return mask;
}


bool ThrowPitch(const float origin[3], const float target[3], float* pitch, int* flight) {
  const float yaw = YawTo(origin, target);
  const float ground = Ground(origin, target);
  // The bomb's height when it has come `ground` across, and the ticks that took; false when it
  // falls away below the target first.
  auto heightAt = [&](float p, float* height, int* ticks) {
    const Vec3 d = LookDirection(yaw, p);
    const float across = std::hypot(d.x, d.z);
    float x = kThrowLead * across, y = origin[1] + kThrowLead * d.y;
    float vx = kThrowSpeed * across, vy = kThrowSpeed * d.y;
    for (int tick = 1; tick <= kMaxFlight; ++tick) {
      vy += kGravity * kWorldStep;
      const float lastX = x, lastY = y;
      x += vx * kWorldStep;
      y += vy * kWorldStep;
      if (x >= ground) {
        const float share = vx > 0 ? (ground - lastX) / (x - lastX) : 0;
        *height = lastY + (y - lastY) * share;
        *ticks = tick;
        return true;
      }
      if (vy < 0 && y < target[1] - kThrowLead) return false;
    }
    return false;
  };
  float height = 0;
  int ticks = 0;
  if (!heightAt(kHighestPitch, &height, &ticks) || height < target[1]) return false;
  float low = kLowestPitch, high = kHighestPitch;
  for (int step = 0; step < kAimSteps; ++step) {
    const float middle = (low + high) / 2;
    if (heightAt(middle, &height, &ticks) && height >= target[1]) {
      high = middle;
    } else {
      low = middle;
    }
  }
  heightAt(high, &height, &ticks);
  *pitch = high;
  *flight = ticks;
  return true;
}

PlayerInput BotInput(Game& game, Bot& bot) {
  PlayerInput input;
  if (bot.player < 0 || size_t(bot.player) >= game.players.size()) return input;
  const Player& self = *game.players[size_t(bot.player)];
  input.yaw = self.yaw;
  input.pitch = 0;
  if (self.dead || self.body == nullptr) {
    bot.target = kNoBotTarget;
    bot.stillSince = game.gameClock;
    return input;
  }
  const BotSkillTraits& traits = SkillTraits(bot.skill);
  const float clock = game.gameClock;
  float eye[3];
  Read(dBodyGetPosition(self.body), eye);

  const int foe = LookForFoe(game, bot, self, eye);
  if (foe != bot.target) bot.targetSince = clock;
  bot.target = foe;
  const float* danger = nullptr;
  const dReal* dangerAt = nullptr;
  Listen(game, bot, self, eye, &dangerAt);
  float dangerPoint[3];
  if (dangerAt != nullptr) {
    Read(dangerAt, dangerPoint);
    danger = dangerPoint;
  }

  Plan plan;
  dBodyID foeBody = FoeBody(game, bot, foe);
  float foeAt[3] = {};
  if (foeBody != nullptr) {
    Read(dBodyGetPosition(foeBody), foeAt);
    std::copy(foeAt, foeAt + 3, bot.seen);
    bot.seenAt = clock;
    plan.looks = true;
    std::copy(foeAt, foeAt + 3, plan.look);
  }
  const unsigned wanted = WantedKinds(self);
  const Pickup* pickup = wanted != 0 ? WantedPickup(game, bot, eye, wanted) : nullptr;

  if (danger != nullptr && traits.dodges) {
    plan.moves = plan.flees = true;
    plan.away = YawTo(danger, eye);
  } else if (pickup != nullptr && (foeBody == nullptr || float(self.health) < kHurt)) {
    plan.moves = true;
    Read(dBodyGetPosition(pickup->body), plan.goal);
  } else if (foeBody != nullptr) {
    const float ground = Ground(eye, foeAt);
    if (ground > traits.farthest) {
      plan.moves = true;
      std::copy(foeAt, foeAt + 3, plan.goal);
    } else if (ground < traits.nearest) {
      plan.moves = plan.flees = true;
      plan.away = YawTo(foeAt, eye);
    } else if (!traits.dodges) {
      // Walks straight at the foe, the easiest of marks.
      plan.moves = true;
      std::copy(foeAt, foeAt + 3, plan.goal);
    } else {
      // Sidesteps, turning at moments the foe cannot tell.
      if (clock >= bot.weaveUntil) {
        bot.weave = -bot.weave;
        bot.weaveUntil = clock + kWeaveSeconds * (0.5f + Random01());
      }
      plan.moves = plan.flees = true;
      plan.away = YawTo(eye, foeAt) + float(bot.weave) * kPi / 2;
    }
  } else if (bot.seenAt >= 0 && clock - bot.seenAt < kMemorySeconds && Ground(eye, bot.seen) > kArrived) {
    plan.moves = true;
    std::copy(bot.seen, bot.seen + 3, plan.goal);
  } else if (bot.heardAt >= 0 && clock - bot.heardAt < kMemorySeconds && Ground(eye, bot.heard) > kArrived) {
    plan.moves = plan.looks = true;
    std::copy(bot.heard, bot.heard + 3, plan.goal);
    std::copy(bot.heard, bot.heard + 3, plan.look);
  } else {
    bot.seenAt = bot.heardAt = -1;
    const std::vector<WayPoint*>& points = game.level.wayPoints;
    const bool known = bot.wayPoint >= 0 && size_t(bot.wayPoint) < points.size();
    const float at[3] = {known ? points[size_t(bot.wayPoint)]->x : 0, eye[1], known ? points[size_t(bot.wayPoint)]->z : 0};
    if (!known || Ground(eye, at) < kArrived) {
      const int next = NextWanderPoint(game, bot, eye);
      bot.lastWayPoint = bot.wayPoint;
      bot.wayPoint = next;
      bot.routeAt = clock;
    }
    if (bot.wayPoint >= 0) {
      plan.moves = true;
      const WayPoint* point = points[size_t(bot.wayPoint)];
      const float goal[3] = {point->x, eye[1], point->z};
      std::copy(goal, goal + 3, plan.goal);
    }
  }

  float direction = self.yaw;
  if (plan.moves) direction = plan.flees ? plan.away : WayTo(game, bot, eye, plan.goal);
  WatchStill(game, bot, eye, direction);
  if (clock < bot.unstickUntil) {
    plan.moves = true;
    direction = bot.unstickYaw;
  }
  input.yaw = WrapAngle(plan.looks ? YawTo(eye, plan.look) : direction);
  if (foeBody != nullptr && clock - bot.targetSince >= traits.reaction && clock - self.lastThrowTime >= kCooldown) {
    AimAt(bot, self, eye, foeBody, input);
  }
  if (plan.moves) input.held = HeldToward(direction, input.yaw);
  return input;
}
