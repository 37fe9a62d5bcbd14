// The player's settings: the command line, the settings file, their precedence and the data folder.
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Every field, so a table compares whole records.
std::string Describe(const Settings& s) {
  // Numbers go through the stream's default format, so floats compare to six significant digits
  // and flags print as 0 or 1. The key bindings are not in this text; the key binding test
  // compares them itself. A field left out here could differ without a table noticing.
  std::ostringstream out;
  out << "fullscreen=" << s.fullscreen << " mute=" << s.mute << " sensitivity=" << s.mouseSensitivity
      << " invert=" << s.invertMouse << " volume=" << s.volume << " data='" << s.dataFolder << "' level='"
      << s.levelFile << "' host=" << s.hostGame << " join='" << s.joinAddress << "':" << s.joinPort
      << " port=" << s.port << " name='" << s.playerName << "' help=" << s.help << " version=" << s.version
      << " versus=" << s.versus.on << " robots=" << s.versus.robots << " score=" << s.versus.scoreLimit
      << " time=" << s.versus.timeLimit << " frameMs=" << s.fixedFrameMs << " bots=" << s.bots
      << " botSkills=" << BotSkillsText(s.botSkills);
  return out.str();
}

// Runs the parser on an argument vector shaped like the one main receives: the program name first,
// a null pointer last. The list is taken by value because argv needs writable characters that the
// caller's table must not lose.
CommandLine Parse(std::vector<std::string> args, Settings& settings, std::string& error) {
  args.insert(args.begin(), "vexbolt");
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must not grow or shrink from here until
  // the parser returns; that is why the program name is inserted first.
  for (std::string& arg : args) argv.push_back(arg.data());
  // C and C++ promise that argv[argc] is null, and a parser may rely on it. The count passed below
  // comes from args and leaves this entry out.
  argv.push_back(nullptr);
  return ParseCommandLine(int(args.size()), argv.data(), settings, error);
}

// A case states just its differences from a default Settings, so an option that also disturbs an
// unrelated field fails the comparison. The table covers both value forms ("--volume 30" and
// "--volume=0"), the range ends, the last of two equal options winning, the first of two level
// names winning, and "--" turning a dashed word into a level name.
TEST(SettingsCommandLine, GoodCommandLines) {
  struct Case {
    std::vector<std::string> args;
    CommandLine result;
    std::function<void(Settings&)> expect;  // changes from the defaults
  };
  const Case cases[] = {
      {{}, CommandLine::Play, [](Settings&) {}},
      {{"my.level"}, CommandLine::Play, [](Settings& s) { s.levelFile = "my.level"; }},
      {{"a.level", "b.level"}, CommandLine::Play, [](Settings& s) { s.levelFile = "a.level"; }},
      {{"--fullscreen", "--mute", "--volume", "30", "--mouse-sensitivity", "2.5", "--invert-mouse", "x.level"},
       CommandLine::Play,
       [](Settings& s) {
         s.fullscreen = s.mute = s.invertMouse = true;
         s.volume = 30;
         s.mouseSensitivity = 2.5f;
         s.levelFile = "x.level";
       }},
      {{"x.level", "--volume=0", "--mouse-sensitivity=0.01"}, CommandLine::Play,
       [](Settings& s) { s.levelFile = "x.level", s.volume = 0, s.mouseSensitivity = 0.01f; }},
      {{"--volume", "100", "--mouse-sensitivity", "100"}, CommandLine::Play,
       [](Settings& s) { s.volume = 100, s.mouseSensitivity = 100; }},
      {{"--data", "/opt/game", "--", "--odd.level"}, CommandLine::Play,
       [](Settings& s) { s.dataFolder = "/opt/game", s.levelFile = "--odd.level"; }},
      // GLUT's own options stay for glutInit, with their values.
      {{"-display", ":5", "-iconic", "-geometry", "640x480", "lvl"}, CommandLine::Play,
       [](Settings& s) { s.levelFile = "lvl"; }},
      {{"-"}, CommandLine::Play, [](Settings& s) { s.levelFile = "-"; }},
      {{"--help", "--bogus-after-help-is-still-checked=no"}, CommandLine::Error, [](Settings& s) { s.help = true; }},
      {{"x.level", "--help"}, CommandLine::Help, [](Settings& s) { s.levelFile = "x.level", s.help = true; }},
      {{"--version"}, CommandLine::Version, [](Settings& s) { s.version = true; }},
      {{"--host", "arena.level", "--port", "4000", "--name", "Ann B"}, CommandLine::Play,
       [](Settings& s) { s.hostGame = true, s.levelFile = "arena.level", s.port = 4000, s.playerName = "Ann B"; }},
      {{"--join", "192.168.1.5"}, CommandLine::Play, [](Settings& s) { s.joinAddress = "192.168.1.5"; }},
      {{"--join=box.lan:65535"}, CommandLine::Play, [](Settings& s) { s.joinAddress = "box.lan", s.joinPort = 65535; }},
      {{"--host", "--versus", "--score-limit", "1", "--time-limit", "86400", "--robots", "off"}, CommandLine::Play,
       [](Settings& s) {
         // --versus switches the mode on by itself, and the values after it are the ends of their
         // ranges: 1 is the lowest score limit and 86400 the longest time limit accepted.
         s.hostGame = s.versus.on = true;
         s.versus.robots = false;
         s.versus.scoreLimit = 1;
         s.versus.timeLimit = 86400;
       }},
      {{"--mode", "versus", "--mode=co-op", "--score-limit=999"}, CommandLine::Play,
       [](Settings& s) { s.versus.scoreLimit = 999; }},
      {{"--fixed-frame-ms", "16", "--fixed-frame-ms=100", "x.level"}, CommandLine::Play,
       [](Settings& s) { s.fixedFrameMs = 100, s.levelFile = "x.level"; }},
      {{"--fixed-frame-ms", "1"}, CommandLine::Play, [](Settings& s) { s.fixedFrameMs = 1; }},
      {{"--bots", "3", "--bot-skill", "hard", "--mode", "versus"}, CommandLine::Play,
       [](Settings& s) { s.bots = 3, s.botSkills = {BotSkill::Hard}, s.versus.on = true; }},
      {{"--bots=1", "--bot-skill=easy"}, CommandLine::Play, [](Settings& s) { s.bots = 1, s.botSkills = {BotSkill::Easy}; }},
      {{"--bot-skill", "hard,easy"}, CommandLine::Play, [](Settings& s) { s.botSkills = {BotSkill::Hard, BotSkill::Easy}; }},
  };
  // Both records start from the defaults; the parser changes one and the case's function the
  // other, and then their texts must agree.
  for (const Case& c : cases) {
    Settings got, want;
    std::string error;
    c.expect(want);
    std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(Parse(c.args, got, error), c.result) << what << " " << error;
    // After an error the settings are left uncompared, so what the parser had already stored by
    // then is not pinned down. The --help case with a bad option after it shows that the error
    // outranks the help request.
    if (c.result != CommandLine::Error) {
      EXPECT_EQ(Describe(got), Describe(want)) << what;
    }
    // The error text is filled exactly when the result is Error; Help and Version leave it empty
    // just as Play does.
    EXPECT_EQ(error.empty(), c.result != CommandLine::Error) << what;
  }
}

// The whole message is compared, because it must name the option, repeat the value as typed and
// show what is allowed. Many values sit one step outside a range: 101 for the volume, 65536 for
// the port, 4 for the bots, 0 and 1000 for the score limit. Others are numbers with extras, such
// as "5x", "+80" and "16.5", which must not be read in part.
TEST(SettingsCommandLine, BadCommandLinesNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x", "a.level"}, "unknown option -x"},
      {{"--Mute"}, "unknown option --Mute"},
      {{"--volume"}, "--volume needs a value (0..100)"},
      {{"--volume", "101"}, "bad value \"101\" for --volume (0..100)"},
      {{"--volume", "-1"}, "bad value \"-1\" for --volume (0..100)"},
      {{"--volume", "5x"}, "bad value \"5x\" for --volume (0..100)"},
      {{"--volume="}, "bad value \"\" for --volume (0..100)"},
      {{"--volume", "99999999999999999999"}, "bad value \"99999999999999999999\" for --volume (0..100)"},
      {{"--mouse-sensitivity", "0"}, "bad value \"0\" for --mouse-sensitivity (X)"},
      {{"--mouse-sensitivity", "nan"}, "bad value \"nan\" for --mouse-sensitivity (X)"},
      {{"--mouse-sensitivity", "inf"}, "bad value \"inf\" for --mouse-sensitivity (X)"},
      {{"--mouse-sensitivity", "1e9"}, "bad value \"1e9\" for --mouse-sensitivity (X)"},
      {{"--mute=yes"}, "--mute takes no value"},
      {{"--data", ""}, "bad value \"\" for --data (DIR)"},
      {{"--host", "--join", "h"}, "--host and --join cannot be given together"},
      {{"--join", "h:0"}, "bad value \"h:0\" for --join (ADDRESS[:PORT])"},
      {{"--join", "h:"}, "bad value \"h:\" for --join (ADDRESS[:PORT])"},
      {{"--join", ":5"}, "bad value \":5\" for --join (ADDRESS[:PORT])"},
      {{"--port", "65536"}, "bad value \"65536\" for --port (N)"},
      {{"--bots", "4"}, "bad value \"4\" for --bots (0..3)"},
      {{"--bots", "-1"}, "bad value \"-1\" for --bots (0..3)"},
      {{"--bot-skill", "expert"}, "bad value \"expert\" for --bot-skill (easy|normal|hard[,...])"},
      {{"--port", "+80"}, "bad value \"+80\" for --port (N)"},
      {{"--name", "sixteen letters!"}, "bad value \"sixteen letters!\" for --name (NAME)"},
      {{"--name", "tab\there"}, "bad value \"tab\there\" for --name (NAME)"},
      {{"--versus=yes"}, "--versus takes no value"},
      {{"--mode", "deathmatch"}, "bad value \"deathmatch\" for --mode (co-op|versus)"},
      {{"--score-limit", "0"}, "bad value \"0\" for --score-limit (1..999)"},
      {{"--score-limit", "1000"}, "bad value \"1000\" for --score-limit (1..999)"},
      {{"--time-limit", "86401"}, "bad value \"86401\" for --time-limit (SECONDS)"},
      {{"--time-limit", "+5"}, "bad value \"+5\" for --time-limit (SECONDS)"},
      {{"--robots", "some"}, "bad value \"some\" for --robots (on|off)"},
      {{"--fixed-frame-ms", "0"}, "bad value \"0\" for --fixed-frame-ms (N)"},
      {{"--fixed-frame-ms", "101"}, "bad value \"101\" for --fixed-frame-ms (N)"},
      {{"--fixed-frame-ms", "16.5"}, "bad value \"16.5\" for --fixed-frame-ms (N)"},
  };
  for (const Case& c : cases) {
    Settings settings;
    std::string error;
    EXPECT_EQ(Parse(c.args, settings, error), CommandLine::Error) << testing::PrintToString(c.args);
    // One side is a std::string, so this compares the characters and not the pointers.
    EXPECT_EQ(error, c.error);
  }
}

// Feeds single lines to the parser with no file involved. Blank lines and comments succeed and
// change nothing, and a trailing comment or carriage return is cut from the value. Options such as
// data, help, versus and host are unknown here although the command line takes them; versus play
// is chosen with "mode = versus" instead.
TEST(SettingsFileLines, GoodAndBadLines) {
  struct Case {
    const char* line;
    const char* error;  // null for a good line
    // Empty for a bad line. Calling an empty std::function throws, so the loop calls it just for
    // the good lines.
    std::function<void(Settings&)> expect;
  };
  const Case cases[] = {
      {"", nullptr, [](Settings&) {}},
      {"   \t", nullptr, [](Settings&) {}},
      {"# volume = 3", nullptr, [](Settings&) {}},
      {"volume = 40", nullptr, [](Settings& s) { s.volume = 40; }},
      {"  volume=40   # quieter\r", nullptr, [](Settings& s) { s.volume = 40; }},
      {"mute = yes", nullptr, [](Settings& s) { s.mute = true; }},
      {"fullscreen = 1", nullptr, [](Settings& s) { s.fullscreen = true; }},
      {"invert-mouse = on", nullptr, [](Settings& s) { s.invertMouse = true; }},
      {"mute = false", nullptr, [](Settings&) {}},
      {"mouse-sensitivity = 0.5", nullptr, [](Settings& s) { s.mouseSensitivity = 0.5f; }},
      {"port = 30000", nullptr, [](Settings& s) { s.port = 30000; }},
      {"name = Zed", nullptr, [](Settings& s) { s.playerName = "Zed"; }},
      {"mode = versus", nullptr, [](Settings& s) { s.versus.on = true; }},
      {"score-limit = 5", nullptr, [](Settings& s) { s.versus.scoreLimit = 5; }},
      {"time-limit = 120", nullptr, [](Settings& s) { s.versus.timeLimit = 120; }},
      {"robots = off", nullptr, [](Settings& s) { s.versus.robots = false; }},
      {"bots = 2", nullptr, [](Settings& s) { s.bots = 2; }},
      {"bot-skill = hard", nullptr, [](Settings& s) { s.botSkills = {BotSkill::Hard}; }},
      {"bot-skill = easy,normal,hard", nullptr,
       [](Settings& s) { s.botSkills = {BotSkill::Easy, BotSkill::Normal, BotSkill::Hard}; }},
      {"bot-skill = Hard", "bad value \"Hard\" for bot-skill (easy|normal|hard[,...])", nullptr},
      {"bot-skill = easy,", "bad value \"easy,\" for bot-skill (easy|normal|hard[,...])", nullptr},
      {"bot-skill = easy,easy,easy,easy", "bad value \"easy,easy,easy,easy\" for bot-skill (easy|normal|hard[,...])", nullptr},
      {"versus = true", "unknown setting \"versus\"", nullptr},
      {"host = true", "unknown setting \"host\"", nullptr},
      {"volume", "expected \"name = value\"", nullptr},
      {"volume =", "bad value \"\" for volume (0..100)", nullptr},
      {"volume = 200", "bad value \"200\" for volume (0..100)", nullptr},
      {"mute = maybe", "bad value \"maybe\" for mute (true or false)", nullptr},
      {"loud = 3", "unknown setting \"loud\"", nullptr},
      {"= 3", "unknown setting \"\"", nullptr},
      {"data = /tmp", "unknown setting \"data\"", nullptr},
      {"help = true", "unknown setting \"help\"", nullptr},
      {"fixed-frame-ms = 16", "unknown setting \"fixed-frame-ms\"", nullptr},
      {"--volume = 3", "unknown setting \"--volume\"", nullptr},
  };
  for (const Case& c : cases) {
    Settings got, want;
    std::string error;
    // The return value must agree with the table: true exactly where no error is expected.
    EXPECT_EQ(ApplySettingsLine(c.line, got, error), c.error == nullptr) << c.line;
    if (c.error == nullptr) {
      c.expect(want);
      EXPECT_EQ(Describe(got), Describe(want)) << c.line;
      // A good line leaves the error text untouched, so it is still the empty string it started
      // as.
      EXPECT_EQ(error, "");
    } else {
      EXPECT_EQ(error, c.error) << c.line;
    }
  }
}

// Gives a test a temporary folder to write in and puts the working directory back afterwards,
// since a test here moves the whole process with chdir.
class SettingsFiles : public testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test writes to paths built
    // from an empty folder name.
    ASSERT_FALSE(folder.path.empty());
    dir = folder.path;
    // Remembered before the test body runs, as the tests that follow in the same process expect to
    // start from the same place.
    ASSERT_NE(getcwd(startFolder, sizeof(startFolder)), nullptr);
  }
  void TearDown() override {
    // GoogleTest calls TearDown before the fixture's members are destroyed, so the process has
    // left the temporary folder by the time TempFolder removes it.
    ASSERT_EQ(chdir(startFolder), 0);
  }
  // Returns the full path so that the call can be handed straight to Read. The name may contain
  // folders, which are made first.
  std::string Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + name).parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone reads it. Binary mode keeps carriage returns and zero bytes as given.
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
    return dir + "/" + name;
  }
  // Reads the file into defaults; returns what it printed.
  std::string Read(const std::string& path, Settings& settings) {
    // Capturing must be ended by GetCapturedStderr before the next capture starts, so nothing
    // between the two may return early.
    CaptureStderr();
    ReadSettingsFile(path, settings);
    return GetCapturedStderr();
  }

  TempFolder folder{"vexbolt-settings"};  // removed with everything in it when the test ends

  std::string dir;
  // Filled by getcwd in SetUp and used by TearDown; the tests leave it alone.
  char startFolder[PATH_MAX];
};

// Precedence comes from the order of the calls: the file is read into the settings first, then the
// command line is parsed into the same record. The volume goes from 40 to 70 and the sensitivity
// from 3 to 1, while mute, which the command line does not mention, keeps the file's value.
TEST_F(SettingsFiles, CommandLineWinsOverTheFile) {
  Settings settings;
  // The last line has no line end on purpose; it must still be read.
  EXPECT_EQ(Read(Write("settings.conf", "# mine\nvolume = 40\nmute = true\n\nmouse-sensitivity = 3"), settings), "");
  std::string error;
  ASSERT_EQ(Parse({"--volume", "70", "--mouse-sensitivity", "1"}, settings, error), CommandLine::Play);
  EXPECT_EQ(settings.volume, 70);
  EXPECT_TRUE(settings.mute);
  EXPECT_EQ(settings.mouseSensitivity, 1.0f);
}

TEST_F(SettingsFiles, ByteOrderMarkStartsNoSetting) {
  Settings settings;
  // The hex escape ends at BF because the next letter, v, is no hex digit. A setting starting with
  // a letter from a to f would be drawn into the escape, and the string would have to be split
  // there.
  EXPECT_EQ(Read(Write("bom.conf", "\xEF\xBB\xBFvolume = 40\nmute = true\n"), settings), "");
  EXPECT_EQ(settings.volume, 40);
  EXPECT_TRUE(settings.mute);
  // Only at the very start: further on it is part of a line like any other bytes.
  Settings later;
  std::string printed = Read(Write("bom2.conf", "mute = true\n\xEF\xBB\xBFvolume = 40\n"), later);
  EXPECT_NE(printed.find("bom2.conf:2: unknown setting"), std::string::npos) << printed;
}

// A file is taken whole or not at all where ordinary settings are concerned: bad.conf has two good
// lines before its bad one, and neither may survive.
TEST_F(SettingsFiles, BadOrUnreadableFileGivesOneLineAndTheDefaults) {
  std::filesystem::create_directories(dir + "/folder.conf");
  // Opening a FIFO for reading waits for a writer: read, it would hold the start-up forever.
  ASSERT_EQ(mkfifo((dir + "/fifo.conf").c_str(), 0600), 0);
  // The message is the part after "settings file " and may stop early; the check below asks just
  // that the output begins with it.
  struct Case {
    std::string path;
    std::string message;
  };
  // The binary text needs its length spelled out, because a plain C string would end at its zero
  // byte: 11 bytes for the first line and 3 after it make 14. The long file holds 70000 bytes,
  // above the limit of 65536, and is one big comment, so nothing but its size can be the reason to
  // refuse it.
  const Case cases[] = {
      {Write("bad.conf", "volume = 40\nmute = true\nvolume = loud\nfullscreen = true\n"),
       dir + "/bad.conf:3: bad value \"loud\" for volume (0..100)"},
      {Write("binary.conf", std::string("volume = 4\n\0\x01\xff", 14)), dir + "/binary.conf:2: expected"},
      {Write("long.conf", std::string(70000, '#')), dir + "/long.conf: larger than 64 KiB"},
      {dir + "/folder.conf", dir + "/folder.conf: it is a folder"},
      {dir + "/fifo.conf", dir + "/fifo.conf: it is not a regular file"},
      {"/dev/zero", "/dev/zero: it is not a regular file"},
  };
  for (const Case& c : cases) {
    Settings settings;
    std::string printed = Read(c.path, settings);
    // Searching backwards from position 0 can match nowhere but at the start, so this is a "begins
    // with" test.
    EXPECT_EQ(printed.rfind("vexbolt: settings file " + c.message, 0), 0u) << printed;
    EXPECT_NE(printed.find("; starting with the defaults\n"), std::string::npos) << printed;
    // However many things are wrong with a file, the player sees one line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(Describe(settings), Describe(Settings())) << c.path;
  }
  // No file is no problem, and says nothing.
  Settings settings;
  EXPECT_EQ(Read(dir + "/missing.conf", settings), "");
  // An empty path is what SettingsFilePath gives when it finds no folder, so it has to be as quiet
  // as a missing file.
  EXPECT_EQ(Read("", settings), "");
  EXPECT_EQ(Describe(settings), Describe(Settings()));
}

// XDG_CONFIG_HOME counts when it holds an absolute path; a relative one is passed over for HOME,
// the same as when it is unset. With neither variable the path is empty. The checks are EXPECTs,
// so a failure does not skip the restoring at the end.
TEST_F(SettingsFiles, FileIsFoundThroughXdgConfigHomeElseHome) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied before the first setenv, which may overwrite or free what getenv pointed to. After this
  // the two pointers serve just to tell whether the variable was set.
  std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(SettingsFilePath(), "/cfg/vexbolt/settings.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1);
  EXPECT_EQ(SettingsFilePath(), "/home/player/.config/vexbolt/settings.conf");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(SettingsFilePath(), "/home/player/.config/vexbolt/settings.conf");
  unsetenv("HOME");
  EXPECT_EQ(SettingsFilePath(), "");
  // A variable that was not set is removed again instead of being set to an empty text, since the
  // two are different states.
  savedXdg ? setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

// The player names a level relative to where the game was started, but the game then moves into
// the data folder. So the test gives both folders a level and checks that the name still leads to
// the right one after the move.
TEST_F(SettingsFiles, DataFolderBecomesTheWorkingDirectoryAndKeepsTheLevelFound) {
  Write("data/sample.level", "resources/arena.3ds\n");
  Write("start/mine.level", "resources/arena.3ds\n");
  ASSERT_EQ(chdir((dir + "/start").c_str()), 0);
  char real[PATH_MAX];
  // The temporary folder may be reached through a symbolic link, while getcwd reports the path
  // with links resolved. The expected paths must therefore be built from the resolved form.
  ASSERT_NE(realpath(dir.c_str(), real), nullptr);
  const std::string realDir = real;

  struct Case {
    const char* level;
    std::string wantLevel;
  };
  const Case cases[] = {
      {"mine.level", realDir + "/start/mine.level"},  // found where the player started
      {"sample.level", "sample.level"},               // not there: the data folder's
      {"/abs/x.level", "/abs/x.level"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // EnterDataFolder moves the process, so without this the second case would start in the data
    // folder and "../data/" and "mine.level" would mean something else.
    ASSERT_EQ(chdir((dir + "/start").c_str()), 0);
    Settings settings;
    // Relative and with a slash at the end, to show that the stored folder becomes absolute and
    // loses the slash.
    settings.dataFolder = "../data/";
    settings.levelFile = c.level;
    ASSERT_TRUE(EnterDataFolder(settings));
    EXPECT_EQ(settings.dataFolder, realDir + "/data");
    EXPECT_EQ(settings.levelFile, c.level);  // kept as given: a recording names it so
    // Asked after the move: "mine.level" must come back as a full path into the start folder,
    // whereas "sample.level" stays relative because it is found from the new working directory.
    EXPECT_EQ(LevelPath(settings, settings.levelFile), c.wantLevel);
    // The buffer is used again here, which is why its first content was copied into realDir.
    ASSERT_NE(getcwd(real, sizeof(real)), nullptr);
    EXPECT_EQ(std::string(real), realDir + "/data");
  }

  Settings missing;
  missing.dataFolder = dir + "/nowhere";
  CaptureStderr();
  // The folder does not exist, so the call reports false together with the system's own reason for
  // the failure.
  EXPECT_FALSE(EnterDataFolder(missing));
  EXPECT_EQ(GetCapturedStderr(),
            "vexbolt: cannot play in the data folder " + dir + "/nowhere: No such file or directory\n");
}

// The percentage is scaled to 0..255 and rounded to the nearest whole number: 50 gives 127.5 and
// so 128, and 1 gives 2.55 and so 3. Mute gives 0 even at full volume.
TEST(SettingsVolume, MasterVolumeFromPercentAndMute) {
  struct Case {
    int volume;
    bool mute;
    int master;
  };
  const Case cases[] = {{100, false, 255}, {50, false, 128}, {1, false, 3}, {0, false, 0}, {100, true, 0}};
  for (const Case& c : cases) {
    Settings settings;
    settings.volume = c.volume;
    settings.mute = c.mute;
    EXPECT_EQ(MasterVolume(settings), c.master) << c.volume << " " << c.mute;
  }
}

TEST(SettingsUsage, ListsEveryOption) {
  std::string usage = UsageText();
  for (const char* option : {"--fullscreen", "--mute", "--volume 0..100", "--mouse-sensitivity X",
                             "--invert-mouse", "--data DIR", "--help", "--version", "settings.conf",
                             "--record FILE", "--play FILE", "--timedemo FILE", "--timedemo-json", "--synctest FILE",
                             "--synctest-frames K", "--host", "--fixed-frame-ms N",
                             "--join ADDRESS[:PORT]", "--port N", "--name NAME", "29517"}) {
    // A plain search for the text, so it pins an option's wording together with its value's
    // placeholder but not where it stands in the help.
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

// The help's list of the options the settings file refuses is exactly those it refuses, so an
// option added to the command line alone is named there too.
TEST(SettingsUsage, NamesJustTheOptionsTheFileRefuses) {
  const std::string usage = UsageText();
  const size_t from = usage.find("(all but ");
  ASSERT_NE(from, std::string::npos);
  // The text up to the closing bracket, with a comma added so that the last name ends like the
  // ones before it.
  const std::string listed = usage.substr(from, usage.find(')', from) - from) + ",";
  // Stops before the recordings section, whose options are not part of this comparison. Were that
  // heading missing, find would give npos and the whole text would be searched.
  std::istringstream lines(usage.substr(0, usage.find("\nRecordings:")));
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    // An option's line is known by its two spaces and two dashes; continuation lines and prose are
    // passed over.
    if (line.rfind("  --", 0) != 0) continue;
    // Cuts the name from after the dashes to the next space: "  --volume 0..100" gives "volume".
    // With no space in the line, the length is huge and substr stops at the line's end.
    const std::string name = line.substr(4, line.find(' ', 4) - 4);
    ++options;
    Settings settings;
    std::string error;
    // The value 1 suits some settings and not others, and that does not matter: a known setting
    // complains of a bad value, and just "unknown setting" counts as a refusal.
    ApplySettingsLine(name + " = 1", settings, error);
    const bool refused = error == "unknown setting \"" + name + "\"";
    // The space in front and the comma or space behind make the match a whole name, so a longer
    // option starting with the same letters does not count. The space behind allows for a value's
    // placeholder after the name.
    const bool named = listed.find(" --" + name + ",") != std::string::npos || listed.find(" --" + name + " ") != std::string::npos;
    EXPECT_EQ(named, refused) << "--" << name;
  }
  // Should the layout of the help change so that no line matches, the loop would check nothing and
  // pass; this makes that case fail.
  EXPECT_GT(options, 10) << "the help's options were not found";
}

// Each refusal of options that keep time their own ways, and what goes with what.
TEST(SettingsTogether, RefusesWhatKeepsTimeAnotherWay) {
  // An empty join address means not joining, 0 means no fixed frame time, and an empty refusal
  // means the combination is allowed. Hosting and joining at once is missing from the table
  // because the command line parser refuses it itself.
  struct Case {
    bool host;
    const char* join;
    int32_t fixedFrameMs;
    bool playBack;
    const char* refusal;
  } cases[] = {
      {false, "", 0, false, ""},
      {true, "", 0, false, ""},
      {false, "", 16, false, ""},
      {false, "", 0, true, ""},
      {true, "", 0, true, "a recording plays on one machine: --play, --timedemo and --synctest go without --host and --join"},
      {false, "h", 0, true, "a recording plays on one machine: --play, --timedemo and --synctest go without --host and --join"},
      {true, "", 16, false, "--fixed-frame-ms plays alone: it goes without --host and --join"},
      {false, "h", 16, false, "--fixed-frame-ms plays alone: it goes without --host and --join"},
      {false, "", 16, true, "a recording plays on its own clock: --fixed-frame-ms goes without --play, --timedemo and --synctest"},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.hostGame = c.host;
    settings.joinAddress = c.join;
    settings.fixedFrameMs = c.fixedFrameMs;
    EXPECT_EQ(RefusedTogether(settings, c.playBack), c.refusal)
        << c.host << " '" << c.join << "' " << c.fixedFrameMs << " " << c.playBack;
  }
}

}  // namespace

// The menu saves the player's name: the setting's line is replaced where it stands, a second copy
// of it dropped, every other line and comment kept; a missing file and folder are made. What is
// written reads back as the setting.
TEST_F(SettingsFiles, SaveSettingReplacesItsLineAndKeepsTheRest) {
  struct Case {
    const char* what;
    const char* before;  // null: no file
    const char* after;
  } cases[] = {
      {"no file yet", nullptr, "name = Zoe\n"},
      {"appended", "# mine\nvolume = 40", "# mine\nvolume = 40\nname = Zoe\n"},
      {"replaced in place, copies dropped", "name = Al\nmute = yes # quiet\n name=Bo\n",
       "name = Zoe\nmute = yes # quiet\n"},
      {"a comment naming it stays", "# name = Al\n", "# name = Al\nname = Zoe\n"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to the failures below it, since the checks themselves do not print it.
    SCOPED_TRACE(c.what);
    // The case's name doubles as its folder, so no case sees another's file, and the first one
    // starts with neither the file nor its folders.
    const std::string path = dir + "/" + c.what + "/vexbolt/settings.conf";
    // For a null text nothing is created, not even the folder, which leaves SaveSetting to make
    // both.
    if (c.before != nullptr) Write(std::string(c.what) + "/vexbolt/settings.conf", c.before);
    ASSERT_TRUE(SaveSetting(path, "name", "Zoe"));
    std::ifstream in(path, std::ios::binary);
    // The extra brackets round the first iterator are needed: without them the line would declare
    // a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, c.after);
    Settings read;
    // Reading back must be silent too, which shows that the saved file holds no line the reader
    // objects to.
    EXPECT_EQ(Read(path, read), "");
    EXPECT_EQ(read.playerName, "Zoe");
  }
}

// Bindings saved one by one read back as the whole table; a bad binding in the file costs only its
// own line, and of two actions on one key the moved one goes back to its default.
TEST_F(SettingsFiles, KeyBindingsRoundTripAndBadOnesCostOnlyThemselves) {
  // The folder "saved" does not exist yet; the first save has to make it.
  const std::string path = dir + "/saved/settings.conf";
  KeyBindings saved;
  saved.key[int(KeyAction::Forward)] = 'i';
  // This key and the next two cannot stand in the file as plain characters: a mouse button has no
  // character, a space would be trimmed away and '#' would start a comment. They test that the
  // writer and the reader agree on names for them.
  saved.key[int(KeyAction::Throw)] = MouseKey(1);
  saved.key[int(KeyAction::Scoreboard)] = ' ';
  saved.key[int(KeyAction::PipeBomb)] = '#';
  saved.key[int(KeyAction::Hover)] = 'Z';
  // The saves go one after another into the same file, so each must leave the lines of the earlier
  // ones intact for the whole table to read back.
  for (int i = 0; i < kKeyActions; ++i) ASSERT_TRUE(SaveKeyBinding(path, saved, KeyAction(i)));
  Settings read;
  EXPECT_EQ(Read(path, read), "");
  for (int i = 0; i < kKeyActions; ++i) EXPECT_EQ(read.keys.key[i], saved.key[i]) << kKeyBindingRows[i].settingName;

  // A bad key leaves its binding alone and the volume of 30 on the next line still counts, but a
  // bad volume throws away the whole file, the good key included. The swap of s and w passes
  // without a message, so clashes are judged after the last line: judged at once, Forward on s
  // would clash with Back's default s. Forward on p does clash with Self-destruct and returns to
  // w.
  struct Case {
    const char* file;
    int forward, back;  // the keys read
    int volume;
    const char* printed;  // a part of what it printed; "" for nothing
  } cases[] = {
      {"key-forward = q\nvolume = 30\n", 'w', 's', 30,
       "bad.conf:1: bad key \"q\" for key-forward (a printable character but q, f and g; tab, space, hash, "
       "mouse-left, mouse-middle or mouse-right); the binding stays as it was\n"},
      {"key-jump = x\nvolume = 30", 'w', 's', 30, "bad.conf:1: unknown key binding \"key-jump\"; the binding stays"},
      {"key-forward =\nvolume = 30", 'w', 's', 30, "bad key \"\" for key-forward"},
      {"key-forward = wasd\nvolume = 30", 'w', 's', 30, "bad key \"wasd\""},
      {"key-forward = p\nvolume = 30", 'w', 's', 30,
       "bad.conf: P is bound to both Move forward and Self-destruct; Move forward keeps W\n"},
      {"key-forward = s\nkey-back = w\n", 's', 'w', 100, ""},
      {"key-forward = i\nvolume = 300\n", 'w', 's', 100, "starting with the defaults"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Settings settings;
    const std::string printed = Read(Write("bad.conf", c.file), settings);
    EXPECT_EQ(settings.keys.key[int(KeyAction::Forward)], c.forward);
    EXPECT_EQ(settings.keys.key[int(KeyAction::Back)], c.back);
    EXPECT_EQ(settings.volume, c.volume);
    // The empty text needs its own check, because searching for it would succeed in whatever was
    // printed.
    if (*c.printed == '\0') {
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
      EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    }
  }
}

// A settings file that cannot be written (its folder is a file) gives one line and false.
TEST_F(SettingsFiles, SaveSettingThatCannotWriteSaysSo) {
  // A plain file stands where the path needs a folder, so the folder can neither be made nor
  // entered. Unlike taking away write permission, this also stops a test run as root.
  Write("blocked", "not a folder");
  CaptureStderr();
  EXPECT_FALSE(SaveSetting(dir + "/blocked/settings.conf", "name", "Zoe"));
  const std::string said = GetCapturedStderr();
  // The wording is left open here; what is checked is that the player gets exactly one line.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
