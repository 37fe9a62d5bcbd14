#pragma once
// Which key or mouse button does each action of a match. One table names every action with its
// settings-file name, its default (the keys the game has always had) and its label; the input
// handling, the settings file and the options screen all read it.
#include <cstdint>
#include <string>

enum class KeyAction : int32_t {
  Forward,
  Back,
  StrafeLeft,
  StrafeRight,
  Throw,
  SwitchWeapon,
  PipeBomb,
  Dynamite,
  Hover,
  SelfKill,
  Snapshot,
  Scoreboard,
  None,  // no action: also the count of the ones above
};
constexpr int kKeyActions = int(KeyAction::None);

// A key code: 0..255 the toolkit's character codes; kMouseKeyBase + a GLUT button for a mouse button.
constexpr int kMouseKeyBase = 256;
constexpr int kMouseButtons = 3;  // left, middle, right
constexpr int kNoKey = -1;

struct KeyBindingRow {
  KeyAction action;
  const char* settingName;  // "key-forward = w" in the settings file
  int defaultKey;
  const char* label;        // "Forward", as the options screen and the messages name it
  bool held;                // read while held each frame (movement, the scoreboard), not acted on at a press
};
extern const KeyBindingRow kKeyBindingRows[kKeyActions];

struct KeyBindings {
  KeyBindings();
  int key[kKeyActions];  // the key of each action, by KeyAction; every one bindable, no two alike
};

inline int MouseKey(int button) { return kMouseKeyBase + button; }

// The action bound to `key`; KeyAction::None when none is.
KeyAction ActionOfKey(const KeyBindings& keys, int key);
// The key as the player reads it: "W", "Shift+W", "Tab", "Space", "Left button".
std::string KeyLabel(int key);
// The key as the settings file writes it: "w", "W", "tab", "space", "hash" ("#" starts a comment),
// "mouse-left".
std::string KeySettingText(int key);
// The reverse of KeySettingText; kNoKey for a text that names no bindable key.
int KeyFromSettingText(const std::string& text);
// Binds `action` to `key`. False, with the player's reason in `error` and the table as it was,
// when the key is kept for the menus and the window, cannot be bound, or does another action
// ("P is already bound to Snapshot").
bool BindKey(KeyBindings& keys, KeyAction action, int key, std::string& error);
// Where two actions share a key (a settings file's doing), the one not at its default goes back to
// it, the later of two; one line each in `lines`. True when the table was already apart.
bool KeepBindingsApart(KeyBindings& keys, std::string& lines);

// Whether the action's key is held: `keyDown` for a key, bit b of `buttonsDown` for mouse button b.
bool ActionHeld(const KeyBindings& keys, KeyAction action, const uint8_t keyDown[256], uint8_t buttonsDown);
// The HeldBit set of the movement actions held.
uint8_t HeldFromKeys(const KeyBindings& keys, const uint8_t keyDown[256], uint8_t buttonsDown);
