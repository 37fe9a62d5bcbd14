#pragma once
// The menu's Options screen: the volume, the mouse look, full screen, the player's name and the
// key of every action of a match. Each change takes effect at once and is saved at once in the
// settings file.
#include <string>
#include <vector>

#include "app/key_bindings.h"
#include "app/list_screen.h"
#include "render/hud.h"

struct Settings;

// The screen's rows, top to bottom: the fixed ones, one per action of kKeyBindingRows, then these.
enum class OptionRow { Volume, Sensitivity, Invert, FullScreen, Name, Binding, Defaults, Back };
constexpr int kFirstBindingRow = int(OptionRow::Binding);
constexpr int kOptionRows = kFirstBindingRow + kKeyActions + 2;

constexpr int kVolumeStep = 10;             // percent a Left or Right moves the volume
constexpr float kSensitivityStep = 0.1f;    // a Left or Right on the mouse sensitivity
constexpr float kMinMenuSensitivity = 0.1f; // the screen's range (the file takes 0.01..100)
constexpr float kMaxMenuSensitivity = 10.0f;

class OptionsScreen : public ListScreen {
 public:
  void Open(Game& game) override;
  void Keyboard(Game& game, unsigned char key) override;
  void Special(Game& game, int key) override;
  // A mouse button: bound while a binding waits for its key. True when the screen took it.
  bool Button(Game& game, int button, bool down);

  // The row `selection` names.
  OptionRow RowAt(int row) const;
  // The screen's lines: the title, every row, the last change and the help.
  std::vector<ScreenLine> Lines(const Settings& settings) const override;

  bool capturing = false;  // the chosen binding waits for its new key
  std::string name;        // the name as typed; used and saved once valid
  std::string message;     // the last change or refusal, shown under the rows
  bool warning = false;    // `message` says why something was refused

 protected:
  // While a binding waits for its key the choice stays on that binding.
  bool FollowsPointer() const override { return !capturing; }

 private:
  std::string RowText(int row, const Settings& settings) const;
  void Change(Game& game, int direction);
  void Enter(Game& game);
  void Capture(Game& game, int key);
  void RestoreDefaults(Game& game);
  // Tells the player (the screen and the console); `refused` shows it as a warning.
  void Tell(const std::string& text, bool refused);
};
