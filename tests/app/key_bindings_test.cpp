// The key binding table: its defaults, binding and refusing, and the keys' settings-file names.
#include "app/key_bindings.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>

#include "app/player_input.h"

namespace {

// The keys the game has always had do what they always did, and nothing else is bound.
TEST(KeyBindings, DefaultsAreTheGamesKeys) {
  // The one place the default bindings are spelled out for this test. The loop below takes a key
  // missing from this table to be unbound, so a new default binding needs a row here too.
  const struct {
    int key;
    KeyAction action;
  } keys[] = {{'w', KeyAction::Forward},       {'s', KeyAction::Back},
              {'a', KeyAction::StrafeLeft},    {'d', KeyAction::StrafeRight},
              {MouseKey(GLUT_LEFT_BUTTON), KeyAction::Throw},
              {MouseKey(GLUT_RIGHT_BUTTON), KeyAction::SwitchWeapon},
              {'1', KeyAction::PipeBomb},      {'2', KeyAction::Dynamite},
              {'z', KeyAction::Hover},         {'p', KeyAction::SelfKill},
              {'c', KeyAction::Snapshot},      {'\t', KeyAction::Scoreboard}};
  const KeyBindings plain;
  // Covers the character codes first and then the mouse buttons, which are numbered on from
  // kMouseKeyBase, so a stray default on either kind of key fails.
  for (int key = 0; key < kMouseKeyBase + kMouseButtons; ++key) {
    KeyAction want = KeyAction::None;
    for (const auto& k : keys) {
      if (k.key == key) want = k.action;
    }
    EXPECT_EQ(ActionOfKey(plain, key), want) << KeyLabel(key);
  }
  EXPECT_EQ(ActionOfKey(plain, 'W'), KeyAction::None) << "upper case moves nothing, as before";

  uint8_t keyDown[256] = {};
  // The held 'W' must add no bit of its own: w and d alone account for the two expected.
  keyDown['w'] = keyDown['d'] = keyDown['W'] = 1;
  EXPECT_EQ(HeldFromKeys(plain, keyDown, 0), kHoldForward | kHoldRight);
}

TEST(KeyBindings, BindingRefusesKeptUnbindableAndTakenKeys) {
  const struct {
    KeyAction action;
    int key;
    const char* error;  // null: bound
  } cases[] = {
      {KeyAction::Snapshot, 'p', "P is already bound to Self-destruct"},
      {KeyAction::Throw, MouseKey(GLUT_RIGHT_BUTTON), "Right button is already bound to Switch weapon"},
      {KeyAction::Forward, 'q', "Q is kept for leaving the match"},
      {KeyAction::Forward, 27, "Escape is kept for leaving the match"},
      {KeyAction::Forward, 13, "Enter is kept for choosing in the menus"},
      {KeyAction::Forward, 'f', "F is kept for full screen"},
      {KeyAction::Forward, 8, "key 8 cannot be bound"},
      {KeyAction::Forward, MouseKey(3), "key 259 cannot be bound"},  // the wheel
      {KeyAction::Forward, 'w', nullptr},                            // its own key again
      {KeyAction::Forward, 'W', nullptr},
      {KeyAction::Snapshot, MouseKey(GLUT_MIDDLE_BUTTON), nullptr},
      {KeyAction::Hover, ' ', nullptr},
  };
  for (const auto& c : cases) {
    // Each case starts from the default bindings again, so a key bound by one row cannot make a
    // later row's key count as taken.
    KeyBindings keys;
    const KeyBindings before = keys;
    std::string error;
    EXPECT_EQ(BindKey(keys, c.action, c.key, error), c.error == nullptr) << KeyLabel(c.key);
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
      // The whole table is compared, not just the entry of c.action, because a refusal must leave
      // the other actions' keys alone as well.
      for (int i = 0; i < kKeyActions; ++i) EXPECT_EQ(keys.key[i], before.key[i]) << "a refusal changed the table";
    } else {
      EXPECT_EQ(ActionOfKey(keys, c.key), c.action);
    }
  }
  // A key freed by one action may go to another.
  KeyBindings keys;
  std::string error;
  // The order matters: P belongs to SelfKill by default, and Snapshot is refused it, as in the
  // first case above, until SelfKill has moved to K.
  ASSERT_TRUE(BindKey(keys, KeyAction::SelfKill, 'k', error));
  EXPECT_TRUE(BindKey(keys, KeyAction::Snapshot, 'p', error)) << error;
}

// Every bindable key has a settings-file name that reads back as that key; other texts name none.
TEST(KeyBindings, SettingTextsReadBack) {
  KeyBindings none;
  // With every action unbound no key is refused as taken. Under the defaults 's', for one, would
  // be refused to Forward and drop out of the count.
  for (int& key : none.key) key = kNoKey;
  int bindable = 0;
  // Runs two past the last mouse button, so that a button accepted beyond the range would raise
  // the count.
  for (int key = 0; key < kMouseKeyBase + kMouseButtons + 2; ++key) {
    KeyBindings keys = none;
    std::string error;
    if (!BindKey(keys, KeyAction::Forward, key, error)) continue;
    ++bindable;
    const std::string text = KeySettingText(key);
    EXPECT_EQ(KeyFromSettingText(text), key) << "\"" << text << "\"";
    // The '#' key is itself bindable, so its text has to name it without using the character.
    EXPECT_EQ(text.find('#'), std::string::npos) << "a comment in the file";
  }
  // Character codes 32 to 126 are the 95 printable ones, upper case included: 95 - 3 + 1 + 3 = 96.
  EXPECT_EQ(bindable, 95 - 3 + 1 + 3) << "printable but q, f, g; tab; three buttons";
  // The space key can be bound, yet a lone space names no key, so its settings text is something
  // else.
  for (const char* text : {"", "q", "f", "g", "ww", "mouse-4", "TAB", " "}) {
    EXPECT_EQ(KeyFromSettingText(text), kNoKey) << "\"" << text << "\"";
  }
}

TEST(KeyBindings, SharedKeysAreSetApartKeepingTheDefaults) {
  KeyBindings keys;
  // Written straight into the table, since BindKey would refuse a taken key. SelfKill holds P by
  // default and keeps it, so Forward goes back to W.
  keys.key[int(KeyAction::Forward)] = 'p';                                                   // Self-destruct's
  // Neither action has K by default, so the default cannot decide: PipeBomb keeps K and Snapshot
  // returns to C.
  keys.key[int(KeyAction::PipeBomb)] = keys.key[int(KeyAction::Snapshot)] = 'k';             // both moved
  std::string lines;
  // False reports that shared keys were found; the table has been put right by then, with one line
  // written for each clash.
  EXPECT_FALSE(KeepBindingsApart(keys, lines));
  const KeyBindings plain;
  EXPECT_EQ(keys.key[int(KeyAction::Forward)], 'w');
  EXPECT_EQ(keys.key[int(KeyAction::SelfKill)], 'p');
  EXPECT_EQ(keys.key[int(KeyAction::PipeBomb)], 'k');
  EXPECT_EQ(keys.key[int(KeyAction::Snapshot)], 'c');
  EXPECT_EQ(lines,
            "P is bound to both Move forward and Self-destruct; Move forward keeps W\n"
            "K is bound to both Pipe bomb and Snapshot; Snapshot keeps C\n");
  lines.clear();
  // A second pass over the repaired table finds nothing shared: the keys handed back did not cause
  // new clashes.
  EXPECT_TRUE(KeepBindingsApart(keys, lines));
  EXPECT_EQ(lines, "");
}

}  // namespace
