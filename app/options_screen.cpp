/*
 * Runs the Options screen: keys, pointer buttons and arrows change `game.settings` directly, and
 * the handler that makes a change also applies and saves it. Control splits on `capturing`: while
 * a binding waits, input goes to Capture or is refused; otherwise it moves `selection`, changes
 * the chosen row or closes the screen. RowAt turns a row number into its kind, and changing,
 * entering and drawing rows go through it, so they agree on the layout. Outcomes worth telling go
 * through Tell into `message`, which Lines puts under the rows.
 */
#include "app/options_screen.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/game.h"
#include "app/settings.h"
#include "app/text_entry.h"
#include "sound/audio.h"
#include "sound/sound_bank.h"

namespace {


const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string SensitivityText(float factor) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", double(factor));
  return text;
}

// Saves one setting; false, with the line SaveSetting wrote, when it could not.
bool Save(const std::string& name, const std::string& value) {
  const std::string path = SettingsFilePath();
  // No settings file path counts as success: the change then holds in memory alone, and the player
  // gets no warning about it.
  return path.empty() || SaveSetting(path, name, value);
}

bool SaveBinding(const KeyBindings& keys, KeyAction action) {
  const std::string path = SettingsFilePath();
  return path.empty() || SaveKeyBinding(path, keys, action);
}

void ApplyVolume(const Settings& settings) {
  SoundBank& bank = SoundBank::Instance();
  bank.masterVolume = MasterVolume(settings);
  FSOUND_SetSFXMasterVolume(bank.masterVolume);
}

void ApplyFullScreen(Game& game) {
  if (game.settings.fullscreen) {
    game.host.fullScreen();
  } else {
    game.host.reshapeWindow(800, 600);  // as the window key "g" does
  }
}

}  // namespace

// The fixed rows are cast straight to OptionRow, so the enum must list them in screen order with
// Binding right after. Rows from 5 on are bindings, kKeyActions of them; the next one is Defaults,
// and whatever lies past it reads as Back.
OptionRow OptionsScreen::RowAt(int row) const {
  if (row < kFirstBindingRow) return OptionRow(row);
  if (row < kFirstBindingRow + kKeyActions) return OptionRow::Binding;
  return row == kFirstBindingRow + kKeyActions ? OptionRow::Defaults : OptionRow::Back;
}

void OptionsScreen::Open(Game& game) {
  open = true;
  selection = 0;
  capturing = false;
  name = game.settings.playerName;
  message.clear();
  layout = ScreenLayout();
  Refresh(game);
}

// The text stays on the screen until Up or Down, a started or cancelled capture, or the next Open
// clears it, or another Tell replaces it.
void OptionsScreen::Tell(const std::string& text, bool refused) {
  message = text;
  warning = refused;
  std::cerr << "Options: " << text << std::endl;
}

// The order of the tests matters. A waiting binding comes first, so Escape ends the wait and not
// the screen, and q or Enter can be offered as a key. The name row comes before the q test, or
// typing a q would end the program.
void OptionsScreen::Keyboard(Game& game, unsigned char key) {
  if (capturing) {
    if (key == kEscape) {
      capturing = false;
      message.clear();
      return;
    }
    Capture(game, key);
    return;
  }
  if (key == kEscape) {
    open = false;
    return;
  }
  if (RowAt(selection) == OptionRow::Name) {
    // The name row takes every printable key, q included.
    if (TypeKey(name, key, kMaxPlayerNameLength) && ValidPlayerName(name)) {
      // Reached only with a valid name: a half-typed or empty one stays in `name` for display
      // while the settings keep the last valid one.
      game.settings.playerName = name;
      if (!Save("name", name)) Tell("Your name could not be saved", true);
    }
    return;
  }
  if (key == 'q') {
    game.host.exitProcess(0);
  } else if (key == kEnter) {
    Enter(game);
  }
}

void OptionsScreen::Special(Game& game, int key) {
  if (capturing) {
    // The wait goes on after this refusal, so the player can press another key at once.
    Tell("That key cannot be bound", true);
    return;
  }
  if (key == GLUT_KEY_UP || key == GLUT_KEY_DOWN) {
    // Up adds kOptionRows - 1 instead of subtracting 1, because the remainder of a negative number
    // would be negative: from row 0 it gives the last row, and Down from the last row gives 0.
    selection = (selection + (key == GLUT_KEY_DOWN ? 1 : kOptionRows - 1)) % kOptionRows;
    message.clear();
  } else if (key == GLUT_KEY_LEFT || key == GLUT_KEY_RIGHT) {
    Change(game, key == GLUT_KEY_RIGHT ? 1 : -1);
  }
}

// While a binding waits, a release is taken too but binds nothing; only the press reaches Capture.
bool OptionsScreen::Button(Game& game, int button, bool down) {
  if (!capturing) return false;
  if (down) Capture(game, MouseKey(button));
  return true;
}

// Left and Right: the volume and the sensitivity a step, a switch over.
void OptionsScreen::Change(Game& game, int direction) {
  Settings& settings = game.settings;
  switch (RowAt(selection)) {
    case OptionRow::Volume:
      // A value off the steps' grid is not rounded, just limited: 95 goes up to 100, and 5 goes
      // down to 0.
      settings.volume = std::clamp(settings.volume + direction * kVolumeStep, 0, 100);
      ApplyVolume(settings);
      if (!Save("volume", std::to_string(settings.volume))) Tell("The volume could not be saved", true);
      return;
    case OptionRow::Sensitivity: {
      // Kept on the steps' grid, so that the file holds what the screen shows.
      const float stepped = std::round((settings.mouseSensitivity + float(direction) * kSensitivityStep) * 10.0f) / 10.0f;
      // A step from 1.23 upwards gives 1.33, rounded to 1.3. A value the file set beyond the
      // screen's range, such as 50, drops to 10 at the first step either way.
      settings.mouseSensitivity = std::clamp(stepped, kMinMenuSensitivity, kMaxMenuSensitivity);
      if (!Save("mouse-sensitivity", SensitivityText(settings.mouseSensitivity))) {
        Tell("The mouse sensitivity could not be saved", true);
      }
      return;
    }
    case OptionRow::Invert:
    case OptionRow::FullScreen:
      // A switch has two positions, so Left and Right both flip it and the direction is ignored.
      Enter(game);
      return;
    default:
      return;
  }
}

void OptionsScreen::Enter(Game& game) {
  Settings& settings = game.settings;
  const int row = selection;
  switch (RowAt(row)) {
    case OptionRow::Invert:
      settings.invertMouse = !settings.invertMouse;
      if (!Save("invert-mouse", settings.invertMouse ? "true" : "false")) Tell("Invert mouse could not be saved", true);
      return;
    case OptionRow::FullScreen:
      settings.fullscreen = !settings.fullscreen;
      ApplyFullScreen(game);
      if (!Save("fullscreen", settings.fullscreen ? "true" : "false")) Tell("Full screen could not be saved", true);
      return;
    case OptionRow::Binding:
      // Only starts the wait; the binding changes when Capture accepts a later key or button.
      capturing = true;
      message.clear();
      return;
    case OptionRow::Defaults:
      RestoreDefaults(game);
      return;
    case OptionRow::Back:
      open = false;
      return;
    default:
      return;
  }
}

// Needs `selection` on a binding row, since the action is its distance from the first one. That
// holds because neither the arrows nor the pointer move the choice during a wait. A refused key
// returns with `capturing` still set.
void OptionsScreen::Capture(Game& game, int key) {
  const KeyAction action = KeyAction(selection - kFirstBindingRow);
  std::string error;
  if (!BindKey(game.settings.keys, action, key, error)) {
    Tell(error, true);
    return;
  }
  capturing = false;
  const bool saved = SaveBinding(game.settings.keys, action);
  // Indexes the table by action, while RowText indexes it by row and reads the action stored
  // there. Both name the same binding only while kKeyBindingRows is in KeyAction order.
  Tell(std::string(kKeyBindingRows[int(action)].label) + " is now " + KeyLabel(key) +
           (saved ? "" : " (the settings file could not be written)"),
       !saved);
}

void OptionsScreen::RestoreDefaults(Game& game) {
  const Settings plain;
  Settings& settings = game.settings;
  // Read before the defaults overwrite it, so that a game already in a window does not have that
  // window resized.
  const bool leaveFullScreen = settings.fullscreen;
  settings.volume = plain.volume;
  settings.mouseSensitivity = plain.mouseSensitivity;
  settings.invertMouse = plain.invertMouse;
  settings.fullscreen = plain.fullscreen;
  settings.keys = plain.keys;
  ApplyVolume(settings);
  if (leaveFullScreen) ApplyFullScreen(game);
  // Saving stops at the first failure: settings written before it stay in the file, and in memory
  // every default already holds. The literal "false" values must agree with the defaults in
  // Settings.
  bool saved = Save("volume", std::to_string(settings.volume)) &&
               Save("mouse-sensitivity", SensitivityText(settings.mouseSensitivity)) &&
               Save("invert-mouse", "false") && Save("fullscreen", "false");
  for (int i = 0; i < kKeyActions && saved; ++i) saved = SaveBinding(settings.keys, KeyAction(i));
  Tell(saved ? "Every option is back at its default (your name is kept)" : "The defaults could not be saved", !saved);
}

std::string OptionsScreen::RowText(int row, const Settings& settings) const {
  switch (RowAt(row)) {
    case OptionRow::Volume:
      return "Volume: " + std::to_string(settings.volume) + "%" + (settings.mute ? " (muted by --mute)" : "");
    case OptionRow::Sensitivity: return "Mouse sensitivity: " + SensitivityText(settings.mouseSensitivity);
    case OptionRow::Invert: return std::string("Invert mouse: ") + OnOff(settings.invertMouse);
    case OptionRow::FullScreen: return std::string("Full screen: ") + OnOff(settings.fullscreen);
    case OptionRow::Name: {
      const bool editing = row == selection;
      // Until a name is typed, the row shows the one the game plays under.
      return "Name: " + (name.empty() ? PlayerNameInUse(settings) : name) + (editing ? "_" : "");
    }
    case OptionRow::Binding: {
      const KeyBindingRow& binding = kKeyBindingRows[row - kFirstBindingRow];
      const std::string key = KeyLabel(settings.keys.key[int(binding.action)]);
      // Shows the old key during the wait, as the binding is untouched until a new one is
      // accepted.
      if (capturing && row == selection) return std::string(binding.label) + ": press a key (Escape keeps " + key + ")";
      return std::string(binding.label) + ": " + key;
    }
    case OptionRow::Defaults: return "Defaults";
    case OptionRow::Back: return "Back";
  }
  return "";
}

// The message goes after the rows, so row r is entry r + 1 of the list whether or not there is
// one.
std::vector<ScreenLine> OptionsScreen::Lines(const Settings& settings) const {
  std::vector<ScreenLine> lines = {{"Options", ScreenLineStyle::Title}};
  for (int row = 0; row < kOptionRows; ++row) {
    lines.push_back({RowText(row, settings), row == selection ? ScreenLineStyle::Chosen : ScreenLineStyle::Entry});
  }
  if (!message.empty()) lines.push_back({message, warning ? ScreenLineStyle::Warning : ScreenLineStyle::Note});
  lines.push_back({capturing ? "Press the new key or mouse button; Escape keeps the old one"
                             : "Up / Down to choose, Left / Right to change, Enter to set a key, Escape to go back",
                   ScreenLineStyle::Note});
  return lines;
}

