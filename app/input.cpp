// Keys, special keys, pointer look and mouse buttons.
#include <GL/freeglut.h>

#include <ctime>
#include <iostream>
#include <string>

#include "app/game.h"
#include "gameplay/player.h"
#include "snapshot/destination.h"
#include "sound/audio.h"
#include "sound/sound_bank.h"

namespace {

constexpr unsigned char kEnter = 13;
constexpr unsigned char kEscape = 27;
constexpr double kRadiansPerPixel = 1.0 / 150.0;
// Compared in double, as the look is computed.
constexpr double kPitchLimit = kLookPitchLimit;

// Keys that work in the menu and in a match alike; true when the key was one of them.
bool WindowKey(Game& game, unsigned char key) {
  if (key == 'f') {
    game.effects.Say(EffectKind::FullScreen);
    return true;
  }
  if (key == 'g') {
    game.effects.Window(EffectKind::ReshapeWindow, 800, 600);
    return true;
  }
  return false;
}

void MenuKey(Game& game, unsigned char key) {
  if (key == kEnter) {
    if (game.menuSelection == kMenuStart) {
      game.state = GameState::Playing;
      game.mode->MatchStarted(game);
      game.StartMatch();
    } else if (game.menuSelection == kMenuPlayTogether) {
      if (game.together != nullptr) game.together->Open(game);
    } else {
      game.host.exitProcess(0);
    }
  } else if (key == kEscape || key == 'q') {
    game.host.exitProcess(0);
  } else {
    WindowKey(game, key);
  }
}

void LoseHealth(Game& game) {
  Player* player = game.player;
  if (player->health == 0) return;
  player->health -= 100;
  if (player->health < 0) player->health = 0;
  if (player->isLocal) game.hud.targetHealth = player->health;
}

// In a lockstep match the local player's actions wait for the next tick: true when `key` is one of
// them, gathered into localActions.
bool GatherAction(Game& game, unsigned char key) {
  switch (key) {
    case '1': game.localActions |= kActionWeapon1; return true;
    case '2': game.localActions |= kActionWeapon2; return true;
    case 'z': game.localActions |= kActionHover; return true;
    case 'p':
      // In versus a player may end itself, as its own bomb would; in co-op it is no cheat.
      if (game.versus.on) game.localActions |= kActionSelfKill;
      return true;
    default: return false;
  }
}

void PlayingKey(Game& game, unsigned char key) {
  if (game.lockstep && GatherAction(game, key)) return;
  switch (key) {
    case kEscape:
    case 'q':
      game.LeaveMatch();
      return;
    case '1':
      game.player->SelectWeapon(0);
      return;
    case '2':
      game.player->SelectWeapon(1);
      return;
    case 'c': {
      // The wall clock only names the file; nothing of the match reads it.
      const std::string path = SnapshotPath(game.settings.dataFolder, std::time(nullptr));
      if (path.empty()) {
        std::cerr << "Game: no pictures folder for the snapshot (set XDG_PICTURES_DIR or HOME)" << std::endl;
        return;
      }
      std::cerr << "Saving screen snapshot to: " << path << std::endl;
      game._CaptureImage(path.c_str());
      return;
    }
    case 'p':
      LoseHealth(game);
      return;
    case 'z':
      game.player->ToggleHover();
      return;
    default:
      if (!WindowKey(game, key)) game.keyDown[key] = 1;
  }
}

void PlayMenuSound() { FSOUND_PlaySound(FSOUND_FREE, SoundBank::Instance().menuMove); }

bool ScreenShows(const Game& game) { return game.together != nullptr && game.together->Showing(); }

// The main menu's entry under the pointer; -1 for none, and for Play together without its screens.
int MenuEntryUnder(const Game& game, int x, int y) {
  const int entry = MenuEntryAt(game.viewWidth, game.viewHeight, x, y);
  return entry == kMenuPlayTogether && game.together == nullptr ? -1 : entry;
}

// In the menus the pointer moves freely, neither turning the look nor warped, and chooses the row
// it comes onto.
void MenuPointer(Game& game, int x, int y) {
  const int wasX = game.menuPointerX, wasY = game.menuPointerY;
  game.menuPointerX = x;
  game.menuPointerY = game.viewHeight - 1 - y;
  if (ScreenShows(game)) {
    game.together->Pointer(game, game.menuPointerX, game.menuPointerY);
    return;
  }
  // Onto an entry, not along it: a key's choice stands while the pointer rests or moves on its plate.
  const int entry = MenuEntryUnder(game, game.menuPointerX, game.menuPointerY);
  if (entry < 0 || (wasX >= 0 && entry == MenuEntryUnder(game, wasX, wasY))) return;
  if (entry != game.menuSelection) PlayMenuSound();
  game.menuSelection = entry;
}

// A left click in the menus: Enter on the entry or row under the pointer.
void MenuClick(Game& game) {
  if (game.menuPointerX < 0) return;
  if (ScreenShows(game)) {
    game.together->Click(game, game.menuPointerX, game.menuPointerY);
    return;
  }
  const int entry = MenuEntryUnder(game, game.menuPointerX, game.menuPointerY);
  if (entry < 0) return;
  game.menuSelection = entry;
  MenuKey(game, kEnter);
}

}  // namespace

void Game::Keyboard(unsigned char key) {
  switch (state) {
    case GameState::Menu:
      if (together != nullptr && together->Showing()) {
        together->Keyboard(*this, key);
      } else {
        MenuKey(*this, key);
      }
      return;
    case GameState::End:
      if (key == kEnter) state = GameState::Menu;
      return;
    case GameState::Playing:
      PlayingKey(*this, key);
      return;
  }
}

void Game::KeyUp(unsigned char key) { keyDown[key] = 0; }

void Game::SpecialKey(int key) {
  if (state != GameState::Menu) return;
  if (together != nullptr && together->Showing()) {
    together->Special(*this, key);
    return;
  }
  // Down goes to the entry below, Up to the one above; both wrap around. Without Play together
  // screens (a recording's run) its entry is passed over, so that Start and Quit alternate as the
  // recordings' keys expect.
  if (key == GLUT_KEY_UP || key == GLUT_KEY_DOWN) {
    const int32_t step = key == GLUT_KEY_DOWN ? 1 : kMenuEntries - 1;
    menuSelection = (menuSelection + step) % kMenuEntries;
    if (menuSelection == kMenuPlayTogether && together == nullptr) {
      menuSelection = (menuSelection + step) % kMenuEntries;
    }
    PlayMenuSound();
  } else if ((key == GLUT_KEY_LEFT || key == GLUT_KEY_RIGHT) && arenas.size() > 1) {
    // With one arena there is nothing to choose: the keys do nothing, as before there were more.
    const size_t count = arenas.size();
    arenaChoice = (arenaChoice + (key == GLUT_KEY_RIGHT ? 1 : count - 1)) % count;
    PlayMenuSound();
  }
}

void Game::PassiveMotion(int x, int y) {
  if (state == GameState::Menu) {
    MenuPointer(*this, x, y);
    return;
  }
  int cx = windowWidth / 2;
  int cy = windowHeight / 2;
  int dx = x - cx;
  int dy = y - cy;
  if (dx == 0 && dy == 0) return;  // the event caused by our own warp

  // A factor of exactly 1 leaves every product as it was without the setting.
  const double lookScale = settings.mouseSensitivity;
  const double pitchScale = settings.invertMouse ? -lookScale : lookScale;
  const float yaw = WrapAngle(float(camera.yaw + dx * kRadiansPerPixel * lookScale));
  float pitch = float(camera.pitch - dy * kRadiansPerPixel * pitchScale);
  if (pitch > kPitchLimit) pitch = kLookPitchLimit;
  if (pitch < -kPitchLimit) pitch = -kLookPitchLimit;
  camera.yaw = yaw;
  camera.pitch = pitch;
  effects.Window(EffectKind::WarpPointer, cx, cy);
}

void Game::mouseButton(int button, int buttonState) {
  bool down = buttonState == GLUT_DOWN;
  switch (button) {
    case GLUT_LEFT_BUTTON:
      if (!leftButtonDown && player != nullptr) {
        if (lockstep) {
          localActions |= kActionThrow;
        } else {
          player->ThrowBomb(camera.yaw, camera.pitch);
        }
      }
      leftButtonDown = down;
      // In the menus the click acts on the row under the pointer too.
      if (down && state == GameState::Menu) MenuClick(*this);
      return;
    case GLUT_MIDDLE_BUTTON:
      middleButtonDown = down;
      return;
    case GLUT_RIGHT_BUTTON:
      rightButtonDown = down;
      if (down && player != nullptr) {
        if (lockstep) {
          localActions |= kActionSwapWeapon;
        } else {
          player->SelectWeapon(1 - player->weapon);
        }
      }
      return;
    default:
      std::cerr << "Game::mouseButton : unknown button" << std::endl;
  }
}

PlayerInput Game::TakeLocalInput() {
  PlayerInput input;
  input.held = HeldFromKeys(keyDown);
  input.actions = localActions;
  // Wrapped here as the encoder wraps it, so that this side runs the very input the other gets.
  input.yaw = WrapAngle(camera.yaw);
  input.pitch = camera.pitch;
  localActions = 0;
  return input;
}
