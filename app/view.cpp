// The game's view: whom the camera follows, from where, and the window's size it draws for.
#include <ode/ode.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>

#include "app/game.h"
#include "gameplay/player.h"

namespace {

constexpr float kWatchBehind = 30.0f;  // a dead player's view: this far behind the one it watches
constexpr float kWatchAbove = 15.0f;   // and this far above
// The watching eye keeps this far short of the arena's surface between it and the one watched,
// past the view's near plane, so that no wall is seen from inside.
constexpr float kWatchWallGap = 3.0f;

}  // namespace

Player* Game::WatchedPlayer() const {
  if (player == nullptr || !player->dead) return nullptr;
  // In versus a killed player watches its killer while it lives.
  const int killer = versus.on ? versus.scores[localPlayer].watching : kNoPlayer;
  if (killer != kNoPlayer && size_t(killer) < players.size() && !players[size_t(killer)]->dead) {
    return players[size_t(killer)];
  }
  for (Player* each : players) {
    if (!each->dead) return each;
  }
  return nullptr;
}

std::string Game::ShieldNotice() const {
  if (player == nullptr || player->dead || !player->Shielded()) return "";
  const uint32_t left = (player->shieldUntil - matchTicks + kTicksPerSecond - 1) / kTicksPerSecond;
  return "Shielded (" + std::to_string(left) + " s)";
}

bool Game::NameTagShown(const Player& other) const {
  if (!versus.on) return true;
  const float eye[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
  float tag[3];
  other.NameTagPoint(tag);
  const float reach = level.ClearReach(eye, tag);
  const float dx = tag[0] - eye[0], dy = tag[1] - eye[1], dz = tag[2] - eye[2];
  return reach >= std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Game::UpdateCamera() {
  if (const Player* watched = WatchedPlayer()) {
    // Behind and above the watched player, along its look on the ground, looking at it.
    const dReal* p = dBodyGetPosition(watched->body);
    const Vec3 d = LookDirection(watched->yaw, 0);
    camera.center = Vec3{float(p[0]), float(p[1]), float(p[2])};
    const float from[3] = {camera.center.x, camera.center.y, camera.center.z};
    const float wanted[3] = {from[0] - d.x * kWatchBehind, from[1] + kWatchAbove, from[2] - d.z * kWatchBehind};
    const float full = std::sqrt(kWatchBehind * kWatchBehind + kWatchAbove * kWatchAbove);
    // Drawn in from behind a wall, toward the one watched.
    const float share = std::max(level.ClearReach(from, wanted) - kWatchWallGap, 0.0f) / full;
    camera.eye = Vec3{from[0] + (wanted[0] - from[0]) * share, from[1] + (wanted[1] - from[1]) * share,
                      from[2] + (wanted[2] - from[2]) * share};
    camera.shake *= 0.9f;
    return;
  }
  if (player == nullptr || player->body == nullptr) return;
  const dReal* p = dBodyGetPosition(player->body);
  camera.eye = Vec3{float(p[0]), float(p[1]), float(p[2])};
  Vec3 d = LookDirection(camera.yaw, camera.pitch);
  camera.center = Vec3{camera.eye.x + d.x, camera.eye.y + d.y, camera.eye.z + d.z};
  camera.shake *= 0.9f;
}

namespace {

// A window of 5 pixels or less either way is refused with a line; the previous size stays.
bool WindowSizeOk(int width, int height) {
  if (width > 5 && height > 5) return true;
  std::cerr << "Game::Reshape - bad window size: " << width << ", " << height << std::endl;
  return false;
}

}  // namespace

void Game::Reshape(int width, int height) {
  if (ReshapeMatch(width, height)) ReshapeView(width, height);
}

bool Game::ReshapeMatch(int width, int height) {
  if (!WindowSizeOk(width, height)) return false;
  windowWidth = uint16_t(width);
  windowHeight = uint16_t(height);
  return true;
}

void Game::ReshapeView(int width, int height) {
  if (!WindowSizeOk(width, height)) return;
  viewWidth = uint16_t(width);
  viewHeight = uint16_t(height);
  camera.aspect = float(width) / float(height);
  assert(camera.aspect > 0 && "aspect > 0");
}
