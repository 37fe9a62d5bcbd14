/*
 * Turns the settings file and the command line into one Settings, and writes single settings back
 * to the file. LoadSettings keeps the order: the file first, the command line over it, so that the
 * later write to a field wins, then the change into the data folder. Both readers look a name up
 * in kOptions and hand the value's text to that row's setter, which stores it only when it is
 * good; key bindings, known to the file alone, go through ApplyBinding. Saving rereads the file
 * and replaces one setting's line. The usage text is built from the same tables, so a new row
 * shows up there by itself.
 */
#include "app/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "app/host.h"

namespace {

// A file of exactly this size is still read; ReadSettingsText refuses one byte more.
constexpr size_t kMaxSettingsFileBytes = 64 * 1024;  // a settings file is a handful of lines

// Matches whole words in lower case only, so "True" is refused. `out` keeps its value when no word
// matches, which lets the setters pass a field of Settings directly.
bool ParseSwitch(const char* value, bool& out) {
  struct Word {
    const char* text;
    bool on;
  };
  const Word words[] = {{"true", true}, {"yes", true}, {"on", true},  {"1", true},
                        {"false", false}, {"no", false}, {"off", false}, {"0", false}};
  for (const Word& word : words) {
    if (std::strcmp(value, word.text) == 0) {
      out = word.on;
      return true;
    }
  }
  return false;
}

bool SetFullscreen(Settings& s, const char* value) { return ParseSwitch(value, s.fullscreen); }
bool SetMute(Settings& s, const char* value) { return ParseSwitch(value, s.mute); }
bool SetInvertMouse(Settings& s, const char* value) { return ParseSwitch(value, s.invertMouse); }

// The whole text must be one number: `end` at the start means no digits, `end` before the
// terminator means something follows, as in "2x". NaN needs the isfinite test, since both range
// comparisons are false for it.
bool SetMouseSensitivity(Settings& s, const char* value) {
  char* end = nullptr;
  // strtof sets errno on a range error but does not clear it on success, so an old error would
  // otherwise refuse a good value. The whole-number parsers below clear it for the same reason.
  errno = 0;
  float factor = std::strtof(value, &end);
  if (end == value || *end != '\0' || errno != 0 || !std::isfinite(factor)) return false;
  if (factor < 0.01f || factor > 100.0f) return false;
  s.mouseSensitivity = factor;
  return true;
}

bool SetVolume(Settings& s, const char* value) {
  char* end = nullptr;
  errno = 0;
  long percent = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || errno != 0 || percent < 0 || percent > 100) return false;
  s.volume = int(percent);
  return true;
}

// An empty folder means "none given" in Settings, so "--data=" is refused rather than quietly
// ignored.
bool SetDataFolder(Settings& s, const char* value) {
  if (*value == '\0') return false;
  s.dataFolder = value;
  return true;
}

bool SetHostGame(Settings& s, const char* value) { return ParseSwitch(value, s.hostGame); }

// A port number 1..65535, digits only.
bool ParsePort(const char* value, uint16_t& out) {
  char* end = nullptr;
  errno = 0;
  long port = std::strtol(value, &end, 10);
  // strtol itself would take a leading "+", hence the test of the first character; a minus sign
  // already fails the lower bound. The range is checked on the long, before the cast to 16 bits
  // could wrap 65536 to 0.
  if (end == value || *end != '\0' || errno != 0 || port < 1 || port > 65535 || value[0] == '+') return false;
  out = uint16_t(port);
  return true;
}

bool SetPort(Settings& s, const char* value) { return ParsePort(value, s.port); }

// Writes both join fields together: without a port in the value joinPort becomes 0, which stands
// for the port of --port.
bool SetJoin(Settings& s, const char* value) { return ParseJoinAddress(value, s.joinAddress, s.joinPort); }

// Refuses an empty name, since an empty playerName means that none was set and PlayerNameInUse
// then gives the default.
bool SetPlayerName(Settings& s, const char* value) {
  if (!ValidPlayerName(value)) return false;
  s.playerName = value;
  return true;
}

// The lower bound is 2 because the host counts as one of the players.
bool SetMaxPlayers(Settings& s, const char* value) {
  char* end = nullptr;
  errno = 0;
  const long count = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || errno != 0 || count < 2 || count > kMaxPlayers) return false;
  s.maxPlayers = int(count);
  return true;
}

// A whole number min..max, digits only.
bool ParseCount(const char* value, long min, long max, int32_t& out) {
  char* end = nullptr;
  errno = 0;
  const long count = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || errno != 0 || count < min || count > max || value[0] == '+') return false;
  out = int32_t(count);
  return true;
}

// Writes the same field as SetVersus, so the last one given decides: "--versus --mode co-op" ends
// in co-op.
bool SetMode(Settings& s, const char* value) {
  const bool versus = std::strcmp(value, "versus") == 0;
  if (!versus && std::strcmp(value, "co-op") != 0) return false;
  s.versus.on = versus;
  return true;
}

bool SetVersus(Settings& s, const char* value) { return ParseSwitch(value, s.versus.on); }
bool SetRobots(Settings& s, const char* value) { return ParseSwitch(value, s.versus.robots); }
bool SetScoreLimit(Settings& s, const char* value) { return ParseCount(value, 1, kMaxScoreLimit, s.versus.scoreLimit); }
bool SetTimeLimit(Settings& s, const char* value) { return ParseCount(value, 1, kMaxTimeLimit, s.versus.timeLimit); }

// Zero is allowed here, unlike for the limits above: it means playing alone, and lets the command
// line undo a number from the file.
bool SetBots(Settings& s, const char* value) { return ParseCount(value, 0, kMaxBots, s.bots); }
bool SetBotSkill(Settings& s, const char* value) { return ParseBotSkills(value, &s.botSkills); }

// The default of -1 (rollback) lies outside the range, so it is reached only by leaving the
// setting out; 0 already asks for lockstep.
bool SetInputDelay(Settings& s, const char* value) { return ParseCount(value, 0, 8, s.inputDelay); }

// Zero is refused because it stands for real time in Settings, which is what a run without the
// option gets.
bool SetFixedFrameMs(Settings& s, const char* value) { return ParseCount(value, 1, kMaxFixedFrameMs, s.fixedFrameMs); }

// Only raises a flag; ParseCommandLine acts on it once every argument has been read.
bool SetHelp(Settings& s, const char* value) { return ParseSwitch(value, s.help); }
bool SetVersion(Settings& s, const char* value) { return ParseSwitch(value, s.version); }

// Every setting of the game. A new one is one row here and one field of Settings.
const SettingOption kOptions[] = {
    {"fullscreen", nullptr, true, SetFullscreen, "start in full screen (\"f\" and \"g\" still switch)"},
    {"mute", nullptr, true, SetMute, "play no sound"},
    {"volume", "0..100", true, SetVolume, "sound volume in percent (default 100)"},
    {"mouse-sensitivity", "X", true, SetMouseSensitivity, "factor on the mouse look, 0.01..100 (default 1)"},
    {"invert-mouse", nullptr, true, SetInvertMouse, "moving the mouse up looks down"},
    {"data", "DIR", false, SetDataFolder, "play in DIR, which holds the game's data (default: here)"},
    {"host", nullptr, false, SetHostGame, "host a match on LEVELFILE; up to three other players join"},
    {"join", "ADDRESS[:PORT]", false, SetJoin, "join the match hosted at ADDRESS, or the one of an invite code such as K7QM-3XPA"},
    {"max-players", "2..4", true, SetMaxPlayers, "the most players a hosted match takes, the host included (default 4)"},
    {"mode", "co-op|versus", true, SetMode, "a hosted match's mode: all against the robots, or each against all (default co-op)"},
    {"versus", nullptr, false, SetVersus, "host a versus match (--mode versus)"},
    {"score-limit", "1..999", true, SetScoreLimit, "versus: the score that wins (default 10)"},
    {"time-limit", "SECONDS", true, SetTimeLimit, "versus: the match's length, 1..86400 (default 300)"},
    {"robots", "on|off", true, SetRobots, "versus: robots hunt everyone, or none spawn (default on)"},
    {"bots", "0..3", true, SetBots,
     "Start plays with this many bots, under --mode and its limits (default 0: alone; not with --host or --join)"},
    {"bot-skill", "easy|normal|hard[,...]", true, SetBotSkill,
     "how the bots play: one skill for all, or one for each bot in turn (default normal)"},
    {"input-delay", "0..8", true, SetInputDelay,
     "network matches wait for every input, this many ticks late (default: guess and correct)"},
    {"port", "N", true, SetPort, "UDP port to host on or join (default 29517)"},
    {"name", "NAME", true, SetPlayerName, "your name as the other player sees it (1..15 characters)"},
    {"fixed-frame-ms", "N", false, SetFixedFrameMs,
     "tests: each frame moves the match clock on by N ms (1..100), however long it took; one player only"},
    {"help", nullptr, false, SetHelp, "print this help and exit"},
    {"version", nullptr, false, SetVersion, "print the version and exit"},
};

// The options glutInit takes out of the command line itself, and whether each takes a value.
struct ToolkitOption {
  // Kept with its single dash, since FindToolkitOption compares it with the whole argument.
  const char* name;
  bool takesValue;
};
const ToolkitOption kToolkitOptions[] = {{"-display", true}, {"-geometry", true}, {"-direct", false},
                                         {"-indirect", false}, {"-iconic", false}, {"-gldebug", false},
                                         {"-sync", false}};

// Strips the carriage return too, so a file with CRLF line ends reads like any other. For "  w \r"
// the first and last non-blank are both at index 2, which leaves "w". Text of blanks alone returns
// early, as there is no first character to count from.
std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Names must match in full; there are no abbreviations. The pointer is into the constant table, or
// null when the name is unknown.
const SettingOption* FindOption(const std::string& name) {
  for (const SettingOption& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Binding names live in their own table, so FindOption does not know them and "--key-forward" is
// an unknown option on the command line.
const KeyBindingRow* FindBinding(const std::string& name) {
  for (const KeyBindingRow& row : kKeyBindingRows) {
    if (name == row.settingName) return &row;
  }
  return nullptr;
}

// Tests the prefix only: "key-nonsense" counts as a binding, so a misspelt one costs its own line
// and not the whole file.
bool IsBindingName(const std::string& name) { return name.compare(0, 4, "key-") == 0; }

// The setting's name of a "name = value" line; empty for a comment, a blank or a line without "=".
std::string LineName(const std::string& line) {
  // Cuts the line the same way as ApplySettingsLine. The two must agree, or SaveSetting would miss
  // the line that the reader takes the setting from.
  const std::string text = Trim(line.substr(0, line.find('#')));
  const size_t equals = text.find('=');
  return equals == std::string::npos ? "" : Trim(text.substr(0, equals));
}

// "key-forward = w": binds the action, whatever else has the key.
bool ApplyBinding(const std::string& name, const std::string& value, KeyBindings& keys, std::string& error) {
  const KeyBindingRow* row = FindBinding(name);
  if (row == nullptr) {
    error = "unknown key binding \"" + name + "\"";
    return false;
  }
  const int key = KeyFromSettingText(value);
  if (key == kNoKey) {
    error = "bad key \"" + value + "\" for " + name +
            " (a printable character but q, f and g; tab, space, hash, mouse-left, mouse-middle or mouse-right)";
    return false;
  }
  // Two actions may share a key from here until ReadSettingsFile has read the last line. Settling
  // it per line would make a swap of two keys depend on the order of its lines.
  keys.key[int(row->action)] = key;
  return true;
}

const ToolkitOption* FindToolkitOption(const char* arg) {
  for (const ToolkitOption& option : kToolkitOptions) {
    if (std::strcmp(arg, option.name) == 0) return &option;
  }
  return nullptr;
}


// One "--name", "--name VALUE" or "--name=VALUE" at argv[i]; moves i past what it used.
bool ParseOption(int argc, char** argv, int& i, Settings& settings, std::string& error) {
  // Skips the two dashes; the caller has checked that they are there.
  std::string name = argv[i] + 2;
  const char* value = nullptr;
  size_t equals = name.find('=');
  if (equals != std::string::npos) {
    // Points into argv itself, past the "=": for "--port=5000" the "=" is at index 4 of the name,
    // so the value starts at 2 + 4 + 1. The name is cut only afterwards. A value may hold further
    // "=" signs, as just the first one splits.
    value = argv[i] + 2 + equals + 1;
    name.resize(equals);
  }
  const SettingOption* option = FindOption(name);
  if (option == nullptr) {
    error = std::string("unknown option ") + argv[i];
    return false;
  }
  if (option->valueName == nullptr) {
    // A switch can only be turned on here: even "--mute=false" is refused. Turning one off is done
    // in the settings file.
    if (value != nullptr) {
      error = "--" + name + " takes no value";
      return false;
    }
    value = "true";
  } else if (value == nullptr) {
    if (i + 1 >= argc) {
      error = "--" + name + " needs a value (" + option->valueName + ")";
      return false;
    }
    // The next argument is taken whatever it looks like, even one starting with a dash. Moving `i`
    // keeps the caller's loop from reading the value again as an argument of its own.
    value = argv[++i];
  }
  // The message below adds valueName, which is null for a switch. A switch does not get that far:
  // it was given "true", and the setters of all rows without a valueName accept that.
  if (!option->set(settings, value)) {
    error = "bad value \"" + std::string(value) + "\" for --" + name + " (" + option->valueName + ")";
    return false;
  }
  return true;
}

// Compared as a pointer, not as text, so callers must test against this very constant.
const char* const kNoSettingsFile = "";  // ReadSettingsText's answer for a missing file
const std::string kByteOrderMark = "\xEF\xBB\xBF";

// The whole settings file into `text`: null when read, kNoSettingsFile when there is none, else
// the problem to report. Only a regular file is read: a FIFO or a device there would block the
// start or never end, so it is opened without waiting and refused.
const char* ReadSettingsText(const std::string& path, std::string& text) {
  // Without O_NONBLOCK, opening a FIFO that nobody writes to would hang here, before its type can
  // be checked.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kNoSettingsFile : std::strerror(errno);
  struct stat st;
  const char* problem = nullptr;
  // Asks about the open descriptor and not the path, so the file that is checked is the one that
  // is read.
  if (fstat(fd, &st) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    problem = "it is a folder";
  } else if (!S_ISREG(st.st_mode)) {
    problem = "it is not a regular file";
  }
  char buffer[4096];
  while (problem == nullptr) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    // A signal cut the read short before any data came; that is no error, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = "cannot read it";
    if (n <= 0) break;
    text.append(buffer, size_t(n));
    // Checked after each block, so a file that grows while it is read is stopped too, at most one
    // buffer past the limit. `text` then holds a part of the file, which callers must not use.
    if (text.size() > kMaxSettingsFileBytes) problem = "larger than 64 KiB";
  }
  close(fd);
  return problem;
}

}  // namespace

// Splits at the first colon: "den:4000" gives "den" and 4000, "den" alone gives port 0. "den:"
// fails on the empty port, and "den:1:2" fails because "1:2" is not a number. The port goes into a
// local first, so both outputs stay as they were until everything has passed.
bool ParseJoinAddress(const std::string& text, std::string& address, uint16_t& port) {
  const size_t colon = text.find(':');
  uint16_t parsed = 0;
  if (colon != std::string::npos && !ParsePort(text.c_str() + colon + 1, parsed)) return false;
  if (colon == 0 || text.empty()) return false;
  address = text.substr(0, colon);
  port = parsed;
  return true;
}

std::string PlayerNameInUse(const Settings& settings) {
  return settings.playerName.empty() ? kDefaultPlayerName : settings.playerName;
}

bool ValidPlayerName(const std::string& name) {
  if (name.empty() || name.size() > kMaxPlayerNameLength) return false;
  for (char c : name) {
    // Refuses bytes above 0x7f whether char is signed or not: they are either negative, and so
    // below 0x20, or above 0x7e.
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

// Expects `error` to be empty on entry, since an empty one is how it tells that ParseOption gave
// no message. Settings read before a bad argument stay in `settings`.
CommandLine ParseCommandLine(int argc, char** argv, Settings& settings, std::string& error) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A lone "-" counts as plain, and so does everything after "--", which allows a level file
    // whose name starts with a dash.
    bool plain = optionsEnded || arg[0] != '-' || arg[1] == '\0';
    if (plain) {
      // Only the first plain argument counts, as it always has.
      if (settings.levelFile.empty()) settings.levelFile = arg;
    } else if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (const ToolkitOption* toolkit = FindToolkitOption(arg)) {
      // Steps over the value, or the "800x600" of "-geometry 800x600" would be taken for the level
      // file.
      if (toolkit->takesValue) ++i;
    } else if (arg[1] != '-' || !ParseOption(argc, argv, i, settings, error)) {
      // The message is still empty when the argument had a single dash, because ParseOption was
      // then not called.
      if (error.empty()) error = std::string("unknown option ") + arg;
      return CommandLine::Error;
    }
  }
  // Comes after the loop, so a bad argument anywhere wins over --help, and --help wins over
  // --version and over --host with --join.
  if (settings.help) return CommandLine::Help;
  if (settings.version) return CommandLine::Version;
  if (settings.hostGame && !settings.joinAddress.empty()) {
    error = "--host and --join cannot be given together";
    return CommandLine::Error;
  }
  return CommandLine::Play;
}

// May store into `settings` right away; ReadSettingsFile passes a copy for that reason.
bool ApplySettingsLine(const std::string& line, Settings& settings, std::string& error) {
  // Everything from "#" on is dropped before the line is split, even inside a value, so the "#"
  // key has to be written as "hash".
  std::string text = Trim(line.substr(0, line.find('#')));
  if (text.empty()) return true;
  size_t equals = text.find('=');
  if (equals == std::string::npos) {
    error = "expected \"name = value\"";
    return false;
  }
  std::string name = Trim(text.substr(0, equals));
  std::string value = Trim(text.substr(equals + 1));
  if (IsBindingName(name)) return ApplyBinding(name, value, settings.keys, error);
  const SettingOption* option = FindOption(name);
  // A command-line option such as "host" gets the same answer as a name that does not exist.
  if (option == nullptr || !option->inFile) {
    error = "unknown setting \"" + name + "\"";
    return false;
  }
  const char* expected = option->valueName != nullptr ? option->valueName : "true or false";
  // An empty value is refused for every setting here, before its setter sees it.
  if (value.empty() || !option->set(settings, value.c_str())) {
    error = "bad value \"" + value + "\" for " + name + " (" + expected + ")";
    return false;
  }
  return true;
}

void ReadSettingsFile(const std::string& path, Settings& settings) {
  if (path.empty()) return;
  std::string text;
  const char* problem = ReadSettingsText(path, text);
  if (problem == kNoSettingsFile) return;
  if (problem != nullptr) {
    std::cerr << "vexbolt: settings file " << path << ": " << problem << "; starting with the defaults"
              << std::endl;
    return;
  }
  // Editors on some systems start a UTF-8 file with a byte-order mark; it belongs to no line.
  if (text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) text.erase(0, kByteOrderMark.size());
  // Applied to a copy: a bad line leaves every setting at its default.
  Settings read = settings;
  // A last line without a newline ends at the text's size; lineStart then goes one past it and the
  // loop stops. Blank lines are counted as well, so the number in a message is the line's number
  // in the file.
  size_t lineStart = 0;
  for (int lineNumber = 1; lineStart < text.size(); ++lineNumber) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    std::string error;
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    if (!ApplySettingsLine(line, read, error)) {
      // A bad binding costs only itself; any other bad line the whole file.
      const bool binding = IsBindingName(LineName(line));
      std::cerr << "vexbolt: settings file " << path << ":" << lineNumber << ": " << error
                << (binding ? "; the binding stays as it was" : "; starting with the defaults") << std::endl;
      // Leaves without copying `read` back, which also drops the good lines and bindings read so
      // far.
      if (!binding) return;
    }
    lineStart = lineEnd + 1;
  }
  std::string clashes;
  // Has to wait for the last line: only then is it known which keys two actions really share.
  KeepBindingsApart(read.keys, clashes);
  // Prints one message per line of `clashes`. Each must end in a newline, because `end` is used
  // without a test for "not found".
  for (size_t start = 0; start < clashes.size();) {
    const size_t end = clashes.find('\n', start);
    std::cerr << "vexbolt: settings file " << path << ": " << clashes.substr(start, end - start) << std::endl;
    start = end + 1;
  }
  settings = read;
}

// Rebuilds the whole file in memory. With "volume = 50 # quiet" and a new value of 80 the line
// becomes "volume = 80": a comment on the setting's own line goes with it. A missing file leaves
// `text` empty, so the result is just the new line.
bool SaveSetting(const std::string& path, const std::string& name, const std::string& value) {
  std::string text;
  const char* problem = ReadSettingsText(path, text);
  // Stops on a file that exists but cannot be read, since writing now would replace its contents
  // with this one line.
  if (problem != nullptr && problem != kNoSettingsFile) {
    std::cerr << "vexbolt: settings file " << path << ": " << problem << "; " << name << " not saved" << std::endl;
    return false;
  }
  // The player's own lines and comments stay; the setting's line is replaced where it was.
  std::string written;
  bool placed = false;
  for (size_t lineStart = 0; lineStart < text.size();) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const std::string line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (LineName(line) == name) {
      // If the setting stands there several times, the first line takes the new value and the
      // others are dropped; a later one left in place would win at the next read.
      if (!placed) written += name + " = " + value + "\n";
      placed = true;
      continue;
    }
    written += line + "\n";
  }
  if (!placed) written += name + " = " + value + "\n";
  std::error_code ignored;
  // A failure needs no report of its own: opening the file below then fails and gives the message.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // Written aside and renamed over, so that a game ending halfway leaves the old file whole.
  const std::string aside = path + ".new";
  FILE* file = std::fopen(aside.c_str(), "wb");
  bool ok = file != nullptr && std::fwrite(written.data(), 1, written.size(), file) == written.size();
  // fclose writes out what is still buffered, so a full disk may show only here. It stands before
  // `ok` in the condition so that the file is closed even after a failed write.
  if (file != nullptr) ok = std::fclose(file) == 0 && ok;
  // The new file lies in the same folder, so the rename stays within one file system and replaces
  // the old file in one step.
  ok = ok && std::rename(aside.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::cerr << "vexbolt: cannot write the settings file " << path << ": " << std::strerror(errno) << std::endl;
    std::remove(aside.c_str());
  }
  return ok;
}

bool SaveRules(const VersusRules& rules) {
  const std::string path = SettingsFilePath();
  if (path.empty()) return true;
  // Each line is tried, whatever the one before did.
  bool saved = SaveSetting(path, "mode", rules.on ? "versus" : "co-op");
  // The call stands left of `saved`: the other way round, && would skip it after an earlier
  // failure.
  saved = SaveSetting(path, "robots", rules.robots ? "on" : "off") && saved;
  saved = SaveSetting(path, "score-limit", std::to_string(rules.scoreLimit)) && saved;
  return SaveSetting(path, "time-limit", std::to_string(rules.timeLimit)) && saved;
}

// Uses the action as an index into kKeyBindingRows, so the rows must stand in the order of
// KeyAction.
bool SaveKeyBinding(const std::string& path, const KeyBindings& keys, KeyAction action) {
  return SaveSetting(path, kKeyBindingRows[int(action)].settingName, KeySettingText(keys.key[int(action)]));
}

// Run once, before relative paths are opened: it changes the working directory of the whole
// process.
bool EnterDataFolder(Settings& settings) {
  if (settings.dataFolder.empty()) return true;
  char here[PATH_MAX];
  // Must come before chdir. If it fails, startFolder stays empty and LevelPath looks in the data
  // folder alone.
  if (getcwd(here, sizeof(here)) != nullptr) settings.startFolder = here;
  char resolved[PATH_MAX];
  // realpath resolves a relative folder against the place the game was started from, so it too has
  // to run before the change.
  if (realpath(settings.dataFolder.c_str(), resolved) == nullptr || chdir(resolved) != 0) {
    std::cerr << "vexbolt: cannot play in the data folder " << settings.dataFolder << ": " << std::strerror(errno)
              << std::endl;
    return false;
  }
  settings.dataFolder = resolved;
  return true;
}

// Started in /games with --data /data, "my.level" gives /games/my.level if that exists, else
// "my.level", which opens in /data. Without a start folder the working directory has not changed
// and the name already fits.
std::string LevelPath(const Settings& settings, const std::string& levelName) {
  if (settings.startFolder.empty() || levelName.empty() || levelName[0] == '/') return levelName;
  const std::string started = settings.startFolder + "/" + levelName;
  return access(started.c_str(), F_OK) == 0 ? started : levelName;
}

std::string SettingsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as desktop programs do.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/vexbolt/settings.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/vexbolt/settings.conf";
  return "";
}

namespace {

// The options the settings file does not take, for the help: "--data, --host and --help".
std::string CommandLineOnly() {
  // Gathered from the table's inFile flags, so the help stays in step with what ApplySettingsLine
  // accepts.
  std::vector<std::string> names;
  for (const SettingOption& option : kOptions) {
    if (!option.inFile) names.push_back(std::string("--") + option.name);
  }
  return NameList(names);
}

}  // namespace

std::string UsageText() {
  std::string text =
      "Usage: vexbolt [OPTION]... [LEVELFILE]\n"
      "Plays the arena of LEVELFILE (default sample.level, found in the data folder).\n"
      "\n";
  // One option per line, its help in a column.
  auto line = [&text](std::string left, const char* help, size_t column = 26) {
    // Pads to the column, but keeps at least one blank when the left part is too long: "  --mute"
    // grows from 8 to 26 characters, while a left part of 36 becomes 37 and its help starts
    // further right.
    left.resize(left.size() < column ? column : left.size() + 1, ' ');
    text += left + help + "\n";
  };
  for (const SettingOption& option : kOptions) {
    std::string left = std::string("  --") + option.name;
    if (option.valueName != nullptr) left += std::string(" ") + option.valueName;
    line(left, option.help);
  }
  // Taken from the command line before the settings (TakeReplayOptions); at most one FILE flag.
  text += "\nRecordings:\n";
  line("  --record FILE", "play as usual and write every match of the run to FILE");
  line("  --play FILE", "replay FILE in the window at its recorded pace");
  line("  --timedemo FILE", "replay FILE as fast as frames can be drawn and print the frame times");
  line("  --timedemo-json", "with --timedemo: print the frame times as a JSON object");
  line("  --synctest FILE", "replay FILE at full speed; after each frame, play the next K twice from a saved");
  line("", "match and report the first frame that differs (status 1)");
  line("  --synctest-frames K", "with --synctest: frames played twice after each, 1 to 64 (default 1)");
  text +=
      "\nTwo players on a network: both choose Play together in the menu, or one runs vexbolt --host,\n"
      "the other vexbolt --join ADDRESS; the host's UDP port (default 29517) must be open to the\n"
      "other player.\n";
  text += "\nThe same settings (all but " + CommandLineOnly() +
          ")\n"
          "may be given one per line as \"name = value\" in $XDG_CONFIG_HOME/vexbolt/settings.conf (else\n"
          "~/.config/vexbolt/settings.conf); switches take true or false there. The command line wins over\n"
          "the file. The keys of a match are bound there, or in the menu's Options:\n";
  // The column is wider here because each row shows a name, " = " and the default key; these are
  // the defaults, not the player's own bindings.
  for (const KeyBindingRow& row : kKeyBindingRows) {
    line(std::string("  ") + row.settingName + " = " + KeySettingText(row.defaultKey), row.label, 36);
  }
  return text;
}

// The added 50 rounds to the nearest whole step: 50 percent gives 12800 / 100 = 128, and 100
// percent gives 25550 / 100 = 255. Muting leaves `volume` itself alone.
int MasterVolume(const Settings& settings) { return settings.mute ? 0 : (settings.volume * 255 + 50) / 100; }

int LoadSettings(int argc, char** argv, Settings& settings) {
  ReadSettingsFile(SettingsFilePath(), settings);
  std::string error;
  switch (ParseCommandLine(argc, argv, settings, error)) {
    case CommandLine::Help:
      std::cout << UsageText();
      return 0;
    case CommandLine::Version:
      std::cout << "vexbolt " << VEXBOLT_VERSION << std::endl;
      return 0;
    case CommandLine::Error:
      // Usage errors exit with 2 and go to the error stream, while the help that was asked for
      // goes to standard output with 0.
      std::cerr << "vexbolt: " << error << "\n" << UsageText() << std::flush;
      return 2;
    case CommandLine::Play:
      break;
  }
  // Comes last, so --help and --version work even with a data folder that cannot be entered; such
  // a folder ends a normal run with status 1.
  return EnterDataFolder(settings) ? -1 : 1;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  // The last name gets " and ", those between get a comma: for three names the separators are "",
  // ", " and " and ". The test for the first comes first, so a single name stands alone and no
  // names give an empty text.
  for (size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return list;
}

bool WantsNetworkGame(const Settings& settings) { return settings.hostGame || !settings.joinAddress.empty(); }

std::string RefusedTogether(const Settings& settings, bool playBack) {
  const bool network = WantsNetworkGame(settings);
  // Tested before the clock, so with all three given the player reads about the network and the
  // recording first.
  if (network && playBack) return "a recording plays on one machine: --play, --timedemo and --synctest go without --host and --join";
  // A network match keeps time with the other machines, a recording with its own: neither can run
  // on the test clock.
  if (settings.fixedFrameMs == 0) return "";
  if (network) return "--fixed-frame-ms plays alone: it goes without --host and --join";
  if (playBack) return "a recording plays on its own clock: --fixed-frame-ms goes without --play, --timedemo and --synctest";
  return "";
}
