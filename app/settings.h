#pragma once
// The player's settings: the command line and the settings file. None changes the game when not
// given; the command line wins over the file.
#include <cstdint>
#include <string>
#include <vector>

#include "app/key_bindings.h"
#include "app/player_input.h"
#include "gameplay/bot.h"
#include "gameplay/versus.h"

constexpr uint16_t kDefaultNetworkPort = 29517;  // the network game's UDP port when none is given
constexpr size_t kMaxPlayerNameLength = 15;      // what the other player's screen has room for
constexpr const char* kDefaultPlayerName = "Player";  // the name of a player who set none

struct Settings {
  bool fullscreen = false;        // full screen once the window exists
  bool mute = false;              // no sound at all (samples still load)
  float mouseSensitivity = 1.0f;  // factor on the pointer look; 0.01..100
  bool invertMouse = false;       // moving the pointer up looks down
  int volume = 100;               // percent of full volume, 0..100
  KeyBindings keys;               // the key of each action of a match; settings file only ("key-forward = w")
  std::string dataFolder;         // folder to play in (--data); empty: the working directory
  std::string startFolder;        // where the player started, once the game has changed into the
                                  // data folder; empty: the game plays where it started
  std::string levelFile;          // the first plain argument; empty: none given
  bool hostGame = false;          // --host: wait for a second player on the network
  std::string joinAddress;        // --join: the host to play with; empty: none
  uint16_t joinPort = 0;          // the port given with --join ADDRESS:PORT; 0: `port`
  uint16_t port = kDefaultNetworkPort;  // the UDP port to host on, or to join without one given
  std::string playerName;         // shown to the other players; empty: kDefaultPlayerName
  int maxPlayers = kMaxPlayers;   // the most players a hosted match takes, the host included; 2..kMaxPlayers
  VersusRules versus;             // a hosted match's mode and limits; a match alone is never versus
  int32_t inputDelay = -1;        // network matches: lockstep with this many ticks of input delay
                                  // (0..8); -1: rollback, with a delay chosen from the round trip
  int32_t bots = 0;               // --bots: Start plays with this many bots (0..kMaxBots); 0: alone
  // --bot-skill: how they play, each bot its own in bot order (1..kMaxBots); bots past the list
  // play its last. Play with bots keeps its choice here, one per bot it chose.
  std::vector<BotSkill> botSkills = {BotSkill::Normal};
  int32_t fixedFrameMs = 0;       // --fixed-frame-ms: each frame moves the clock on by this much
                                  // (1..kMaxFixedFrameMs), a single-player run's test clock; 0: real time
  bool help = false;              // print the usage and end
  bool version = false;           // print the version and end
};

// One setting: "--name" on the command line, "name = value" in the settings file.
struct SettingOption {
  const char* name;
  const char* valueName;  // null for a switch, which takes no value on the command line
  bool inFile;            // may be given in the settings file
  bool (*set)(Settings& settings, const char* value);  // false when the value is bad
  const char* help;
};

enum class CommandLine { Play, Help, Version, Error };

// Reads the options and the level file into `settings`; on Error `error` says what was wrong.
// A "--" ends the options. GLUT's own options are left for glutInit.
CommandLine ParseCommandLine(int argc, char** argv, Settings& settings, std::string& error);

// Applies one line of a settings file (key = value, # comments, blank lines); false with `error`
// set when the line is bad. A key binding ("key-forward = w") is bound without asking whether
// another action has that key: ReadSettingsFile keeps the file's bindings apart once it is read.
bool ApplySettingsLine(const std::string& line, Settings& settings, std::string& error);

// ADDRESS or ADDRESS:PORT (an address holds no colon: names and dotted addresses); `port` is 0
// when none is given. False, leaving both as they were, for an empty address or a bad port.
bool ParseJoinAddress(const std::string& text, std::string& address, uint16_t& port);

// 1..kMaxPlayerNameLength printable ASCII characters.
bool ValidPlayerName(const std::string& name);
// The name the game plays under: the settings' own, else kDefaultPlayerName.
std::string PlayerNameInUse(const Settings& settings);

// Sets "name = value" in the settings file at `path` (made, with its folder, if missing): the
// setting's line is replaced where it stands, every other line kept. False after one line on the
// error stream when the file cannot be read or written.
bool SaveSetting(const std::string& path, const std::string& name, const std::string& value);

// Reads a settings file into `settings`. A missing file changes nothing; an unreadable or bad one
// gives one line naming the file (and the line) on the error stream and leaves `settings` as it was.
// A bad key binding only costs its own line: it gets one line and the binding stays as it was, and
// of two actions given one key, one keeps its default (KeepBindingsApart).
void ReadSettingsFile(const std::string& path, Settings& settings);

// $XDG_CONFIG_HOME/vexbolt/settings.conf, else ~/.config/vexbolt/settings.conf; empty when
// neither variable is set.
std::string SettingsFilePath();

// The mode and limits into the settings file (SettingsFilePath), so that the next game plays the
// same; false when they could not all be saved. No file: nothing to save, true.
bool SaveRules(const VersusRules& rules);

// The settings file's "key-..." line of `action` with its key, as SaveSetting takes it.
bool SaveKeyBinding(const std::string& path, const KeyBindings& keys, KeyAction action);

// The full usage text for --help and for command-line errors.
std::string UsageText();

// 0..255 for the audio library's master volume: `volume` percent, or 0 when muted.
int MasterVolume(const Settings& settings);

// With a data folder: makes it absolute and changes into it, the game's working directory from
// then on, and keeps the folder the player started in. False, with a line on the error stream,
// when the folder cannot be entered.
bool EnterDataFolder(Settings& settings);

// The file a level name opens: a relative name found where the player started means that file,
// whatever the length of its full path; any other name is opened as it is, from the data folder.
// So the name as the player gave it stays short and plays from wherever it is found.
std::string LevelPath(const Settings& settings, const std::string& levelName);

// Everything main needs before the window: the settings file, then the command line over it,
// then the data folder. Returns -1 to play on, else the exit status once the help, the version or
// a command-line error (with the usage) has been printed.
int LoadSettings(int argc, char** argv, Settings& settings);

// "A and B", "A, B and C": names for a line (the help's, the network game's).
std::string NameList(const std::vector<std::string>& names);

// True when the settings ask for a network game (--host or --join).
bool WantsNetworkGame(const Settings& settings);

// Of the run's options, what goes ill together beyond the command line's own checks: a network
// game, a recording played back (`playBack`: --play, --timedemo, --synctest) and the test clock
// (--fixed-frame-ms) each keep time their own way. The refusal for the player; empty: none.
std::string RefusedTogether(const Settings& settings, bool playBack);
