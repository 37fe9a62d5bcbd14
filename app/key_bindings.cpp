/*
 * Ties keys and mouse buttons to actions through one int code each, with a single code held per
 * action. A press is looked up from key to action by ActionOfKey, while held movement is read from
 * action to key by ActionHeld. The two agree only while no two actions share a key, so BindKey
 * refuses a taken key and KeepBindingsApart undoes clashes already present.
 */
#include "app/key_bindings.h"

#include <GL/freeglut.h>

#include "app/player_input.h"

namespace {

constexpr int kTab = '\t';
constexpr int kEnterKey = 13;
constexpr int kEscapeKey = 27;

// Keys with a name of their own; any other printable key is itself.
struct NamedKey {
  int key;
  const char* setting;
  const char* label;
};
const NamedKey kNamedKeys[] = {
    {kTab, "tab", "Tab"},
    {' ', "space", "Space"},
    {'#', "hash", "#"},
    {MouseKey(GLUT_LEFT_BUTTON), "mouse-left", "Left button"},
    {MouseKey(GLUT_MIDDLE_BUTTON), "mouse-middle", "Middle button"},
    {MouseKey(GLUT_RIGHT_BUTTON), "mouse-right", "Right button"},
};

// Keys the menus and the window keep whatever the bindings say.
struct KeptKey {
  int key;
  const char* use;
};
// PlayingKey tests Escape and 'q' ahead of the bindings, so an action put there would not fire in
// a match; it tests 'f' and 'g' after them, so a press action there would take the key from the
// window.
const KeptKey kKeptKeys[] = {{kEnterKey, "choosing in the menus"},
                             {kEscapeKey, "leaving the match"},
                             {'q', "leaving the match"},
                             {'f', "full screen"},
                             {'g', "the window size"}};

bool Printable(int key) { return key >= 0x20 && key <= 0x7e; }

const NamedKey* FindNamed(int key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return &named;
  }
  return nullptr;
}

const char* KeptUse(int key) {
  for (const KeptKey& kept : kKeptKeys) {
    if (kept.key == key) return kept.use;
  }
  return nullptr;
}

// Tab passes by its name though it is not printable. Case counts: 'f' is kept, 'F' is free.
bool Bindable(int key) { return FindNamed(key) != nullptr || (Printable(key) && KeptUse(key) == nullptr); }

// Codes 0 to 255 index the array; higher ones become a bit number, so kMouseKeyBase + 1 tests mask
// 2, the middle button in Game::ButtonsDown.
bool KeyDown(int key, const uint8_t keyDown[256], uint8_t buttonsDown) {
  if (key >= 0 && key < 256) return keyDown[key] != 0;
  const int button = key - kMouseKeyBase;
  return button >= 0 && button < kMouseButtons && (buttonsDown >> button & 1) != 0;
}

}  // namespace

// Rows must stand in KeyAction's order, since the action's number is used as the index here and in
// PressAction.
const KeyBindingRow kKeyBindingRows[kKeyActions] = {
    {KeyAction::Forward, "key-forward", 'w', "Move forward", true},
    {KeyAction::Back, "key-back", 's', "Move back", true},
    {KeyAction::StrafeLeft, "key-strafe-left", 'a', "Strafe left", true},
    {KeyAction::StrafeRight, "key-strafe-right", 'd', "Strafe right", true},
    {KeyAction::Throw, "key-throw", MouseKey(GLUT_LEFT_BUTTON), "Throw", false},
    {KeyAction::SwitchWeapon, "key-switch-weapon", MouseKey(GLUT_RIGHT_BUTTON), "Switch weapon", false},
    {KeyAction::PipeBomb, "key-pipe-bomb", '1', "Pipe bomb", false},
    {KeyAction::Dynamite, "key-dynamite", '2', "Dynamite", false},
    {KeyAction::Hover, "key-hover", 'z', "Hover height", false},
    {KeyAction::SelfKill, "key-self-destruct", 'p', "Self-destruct", false},
    {KeyAction::Snapshot, "key-snapshot", 'c', "Snapshot", false},
    {KeyAction::Scoreboard, "key-scoreboard", kTab, "Scoreboard", true},
};

KeyBindings::KeyBindings() {
  for (const KeyBindingRow& row : kKeyBindingRows) key[int(row.action)] = row.defaultKey;
}

// If two actions share a key, the lower-numbered one wins and the other never sees the press.
KeyAction ActionOfKey(const KeyBindings& keys, int key) {
  for (int i = 0; i < kKeyActions; ++i) {
    if (keys.key[i] == key) return KeyAction(i);
  }
  return KeyAction::None;
}

std::string KeyLabel(int key) {
  if (const NamedKey* named = FindNamed(key)) return named->label;
  if (key >= 'a' && key <= 'z') return std::string(1, char(key - 'a' + 'A'));
  // Upper case is a code of its own: 'w' shows as "W", 'W' as "Shift+W".
  if (key >= 'A' && key <= 'Z') return std::string("Shift+") + char(key);
  if (Printable(key)) return std::string(1, char(key));
  return "key " + std::to_string(key);
}

std::string KeySettingText(int key) {
  if (const NamedKey* named = FindNamed(key)) return named->setting;
  return std::string(1, char(key));
}

int KeyFromSettingText(const std::string& text) {
  for (const NamedKey& named : kNamedKeys) {
    if (text == named.setting) return named.key;
  }
  // A key with a name has only its name: " " and "#" never reach here from a settings line.
  const int key = text.size() == 1 ? (unsigned char)text[0] : kNoKey;
  if (key != kNoKey && FindNamed(key) == nullptr && Bindable(key)) return key;
  return kNoKey;
}

// A refusal sets the error and leaves the bindings untouched. Kept keys are tested first so that
// the message can give their use, and binding an action to the key it already has succeeds.
bool BindKey(KeyBindings& keys, KeyAction action, int key, std::string& error) {
  if (const char* use = KeptUse(key)) {
    error = (key == kEnterKey ? std::string("Enter") : key == kEscapeKey ? std::string("Escape") : KeyLabel(key)) +
            " is kept for " + use;
    return false;
  }
  if (!Bindable(key)) {
    error = KeyLabel(key) + " cannot be bound";
    return false;
  }
  const KeyAction other = ActionOfKey(keys, key);
  if (other != KeyAction::None && other != action) {
    error = KeyLabel(key) + " is already bound to " + kKeyBindingRows[int(other)].label;
    return false;
  }
  keys.key[int(action)] = key;
  return true;
}

bool KeepBindingsApart(KeyBindings& keys, std::string& lines) {
  bool apart = true;
  // Each pass puts one action back at its default; defaults never clash, so this ends.
  for (bool clash = true; clash;) {
    clash = false;
    for (int i = 0; i < kKeyActions && !clash; ++i) {
      for (int j = i + 1; j < kKeyActions && !clash; ++j) {
        if (keys.key[i] != keys.key[j]) continue;
        // Two actions on one key cannot both be at their defaults, so the one sent back always
        // moves. With Forward on 's' and Back at its default 's', Forward returns to 'w'; if
        // another action holds 'w', the next pass finds that clash.
        const int back = keys.key[j] != kKeyBindingRows[j].defaultKey ? j : i;
        lines += KeyLabel(keys.key[i]) + " is bound to both " + kKeyBindingRows[i].label + " and " +
                 kKeyBindingRows[j].label + "; " + kKeyBindingRows[back].label + " keeps " +
                 KeyLabel(kKeyBindingRows[back].defaultKey) + "\n";
        keys.key[back] = kKeyBindingRows[back].defaultKey;
        clash = true;
        apart = false;
      }
    }
  }
  return apart;
}

bool ActionHeld(const KeyBindings& keys, KeyAction action, const uint8_t keyDown[256], uint8_t buttonsDown) {
  return KeyDown(keys.key[int(action)], keyDown, buttonsDown);
}

// Opposite directions may both be set; Scoreboard, though held, has no bit here.
uint8_t HeldFromKeys(const KeyBindings& keys, const uint8_t keyDown[256], uint8_t buttonsDown) {
  const struct {
    KeyAction action;
    uint8_t bit;
  } moves[] = {{KeyAction::Forward, kHoldForward},
               {KeyAction::Back, kHoldBack},
               {KeyAction::StrafeLeft, kHoldLeft},
               {KeyAction::StrafeRight, kHoldRight}};
  uint8_t held = 0;
  for (const auto& move : moves) {
    if (ActionHeld(keys, move.action, keyDown, buttonsDown)) held |= move.bit;
  }
  return held;
}
