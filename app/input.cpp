// Keys, special keys, pointer look and mouse buttons.
#include <GL/freeglut.h>

#include <ctime>
#include <iostream>
#include <string>

#include "app/game.h"
#include "app/key_bindings.h"
#include "app/options_screen.h"
#include "gameplay/player.h"
#include "snapshot/destination.h"
#include "sound/audio.h"
#include "sound/sound_bank.h"

namespace {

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
    } else if (game.menuSelection == kMenuQuit) {
      game.host.exitProcess(0);
    } else if (MenuScreen* screen = game.EntryScreen(game.menuSelection)) {
      screen->Open(game);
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

void TakeSnapshot(Game& game) {
  // The wall clock only names the file; nothing of the match reads it.
  const std::string path = SnapshotPath(game.settings.dataFolder, std::time(nullptr));
  if (path.empty()) {
    std::cerr << "Game: no pictures folder for the snapshot (set XDG_PICTURES_DIR or HOME)" << std::endl;
    return;
  }
  std::cerr << "Saving screen snapshot to: " << path << std::endl;
  game._CaptureImage(path.c_str());
}

// In a lockstep match the local player's actions wait for the next tick: the action's ActionBit,
// 0 for one that does not wait (the snapshot).
uint8_t LockstepBit(KeyAction action) {
  switch (action) {
    case KeyAction::PipeBomb: return kActionWeapon1;
    case KeyAction::Dynamite: return kActionWeapon2;
    case KeyAction::Hover: return kActionHover;
    case KeyAction::Throw: return kActionThrow;
    case KeyAction::SwitchWeapon: return kActionSwapWeapon;
    // The player's own end, as alone: it travels with the input, so every machine sees it on one
    // tick (in versus it scores as the player's own bomb would).
    case KeyAction::SelfKill: return kActionSelfKill;
    default: return 0;
  }
}

// Does what a press of the action's key does at once; false for the held actions and none.
bool PressAction(Game& game, KeyAction action) {
  if (game.lockstep && action != KeyAction::Snapshot) {
    game.localActions |= LockstepBit(action);
    return action != KeyAction::None && !kKeyBindingRows[int(action)].held;
  }
  Player& player = *game.player;
  switch (action) {
    case KeyAction::PipeBomb: player.SelectWeapon(0); return true;
    case KeyAction::Dynamite: player.SelectWeapon(1); return true;
    case KeyAction::Hover: player.ToggleHover(); return true;
    case KeyAction::SelfKill: LoseHealth(game); return true;
    case KeyAction::Throw: player.ThrowBomb(game.camera.yaw, game.camera.pitch); return true;
    case KeyAction::SwitchWeapon: player.SelectWeapon(1 - player.weapon); return true;
    case KeyAction::Snapshot: TakeSnapshot(game); return true;
    default: return false;
  }
}

void PlayingKey(Game& game, unsigned char key) {
  if (key == kEscape || key == 'q') {
    game.LeaveMatch();
    return;
  }
  if (PressAction(game, ActionOfKey(game.settings.keys, key))) return;
  if (!WindowKey(game, key)) game.keyDown[key] = 1;
}

void PlayMenuSound() { FSOUND_PlaySound(FSOUND_FREE, SoundBank::Instance().menuMove); }

// The main menu's entry under the pointer; -1 for none, and for an entry without its screen.
int MenuEntryUnder(const Game& game, int x, int y) {
  const int entry = MenuEntryAt(game.viewWidth, game.viewHeight, x, y);
  return entry >= 0 && entry != kMenuStart && entry != kMenuQuit && game.EntryScreen(entry) == nullptr ? -1 : entry;
}

// In the menus the pointer moves freely, neither turning the look nor warped, and chooses the row
// it comes onto.
void MenuPointer(Game& game, int x, int y) {
  const int wasX = game.menuPointerX, wasY = game.menuPointerY;
  game.menuPointerX = x;
  game.menuPointerY = game.viewHeight - 1 - y;
  if (MenuScreen* screen = game.ShownScreen()) {
    screen->Pointer(game, game.menuPointerX, game.menuPointerY);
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
  if (MenuScreen* screen = game.ShownScreen()) {
    screen->Click(game, game.menuPointerX, game.menuPointerY);
    return;
  }
  const int entry = MenuEntryUnder(game, game.menuPointerX, game.menuPointerY);
  if (entry < 0) return;
  game.menuSelection = entry;
  MenuKey(game, kEnter);
}

}  // namespace

MenuScreen* Game::EntryScreen(int32_t entry) const {
  if (entry == kMenuPlayTogether) return together == &NoMenuScreen() ? nullptr : together;
  if (entry == kMenuOptions) return options;
  if (entry == kMenuPlayWithBots) return withBots;
  return nullptr;
}

MenuScreen* Game::ShownScreen() const {
  for (int32_t entry : {kMenuPlayWithBots, kMenuPlayTogether, kMenuOptions}) {
    MenuScreen* screen = EntryScreen(entry);
    if (screen != nullptr && screen->Showing()) return screen;
  }
  return nullptr;
}

void Game::Keyboard(unsigned char key) {
  switch (state) {
    case GameState::Menu:
      if (MenuScreen* screen = ShownScreen()) {
        screen->Keyboard(*this, key);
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
  if (MenuScreen* screen = ShownScreen()) {
    screen->Special(*this, key);
    return;
  }
  // Down goes to the entry below, Up to the one above; both wrap around. An entry without its
  // screen (all but Start and Quit in a recording's run) is passed over, so that Start and Quit
  // alternate as the recordings' keys expect.
  if (key == GLUT_KEY_UP || key == GLUT_KEY_DOWN) {
    const int32_t step = key == GLUT_KEY_DOWN ? 1 : kMenuEntries - 1;
    do {
      menuSelection = (menuSelection + step) % kMenuEntries;
    } while (menuSelection != kMenuStart && menuSelection != kMenuQuit && EntryScreen(menuSelection) == nullptr);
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
  const bool down = buttonState == GLUT_DOWN;
  bool* const flags[kMouseButtons] = {&leftButtonDown, &middleButtonDown, &rightButtonDown};
  if (button < 0 || button >= kMouseButtons) {
    std::cerr << "Game::mouseButton : unknown button" << std::endl;
    return;
  }
  if (state == GameState::Menu && options != nullptr && options->Showing() && options->Button(*this, button, down)) {
    return;
  }
  const bool wasDown = *flags[button];
  *flags[button] = down;
  const KeyAction action = ActionOfKey(settings.keys, MouseKey(button));
  // A throw happens on a press, not on the release that follows it (nor on a release whose press
  // never came); every other action on the press. Outside a match only the frozen player's throw
  // and weapon switch answer the mouse.
  const bool press = action == KeyAction::Throw ? !wasDown : down;
  const bool anyState = action == KeyAction::Throw || action == KeyAction::SwitchWeapon;
  if (press && player != nullptr && (anyState || state == GameState::Playing)) PressAction(*this, action);
  // In the menus the click acts on the row under the pointer too.
  if (down && button == GLUT_LEFT_BUTTON && state == GameState::Menu) MenuClick(*this);
}

uint8_t Game::ButtonsDown() const {
  return uint8_t((leftButtonDown ? 1 : 0) | (middleButtonDown ? 2 : 0) | (rightButtonDown ? 4 : 0));
}

PlayerInput Game::TakeLocalInput() {
  PlayerInput input;
  input.held = HeldFromKeys(settings.keys, keyDown, ButtonsDown());
  input.actions = localActions;
  // Wrapped here as the encoder wraps it, so that this side runs the very input the other gets.
  input.yaw = WrapAngle(camera.yaw);
  input.pitch = camera.pitch;
  localActions = 0;
  return input;
}
