// The menu's arena list: which level files it offers, in which order, under which names.
#include "level/arena_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/scoped_env.h"
#include "tests/temp_folder.h"

namespace {

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// call reads it. Writing to the same path again replaces the old text.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// ListArenas puts the given first level at the top whatever its name, then adds the folders'
// levels sorted by file name. Duplicates are recognised by the file itself and not by the spelling
// of its path.
TEST(ArenaList, OrderFirstEntryAndDuplicates) {
  TempFolder data("vexbolt-data");
  TempFolder own("vexbolt-own");
  ASSERT_FALSE(data.path.empty());
  ASSERT_FALSE(own.path.empty());
  for (const char* name : {"sample.level", "pit.level", "foundry.level", "crossroads.level"}) {
    WriteText(data.File(name), "resources/x.3ds\n");
  }
  // Three entries that must not be listed: a wrong suffix, a bare suffix, and below them a folder
  // with a level's name.
  WriteText(data.File("notes.txt"), "not a level\n");
  WriteText(data.File(".level"), "no name before the suffix\n");
  ASSERT_EQ(mkdir(data.File("folder.level").c_str(), 0755), 0);
  // The player's pit.level is a separate file with the same name as one in the data folder, so
  // both stay in the list.
  for (const char* name : {"pit.level", "alley.level"}) WriteText(own.File(name), "resources/x.3ds\n");
  // The same file by another name is one arena.
  ASSERT_EQ(symlink(data.File("pit.level").c_str(), data.File("zz-link.level").c_str()), 0);

  const std::string d = data.path + "/";
  const std::string o = own.path + "/";
  struct Case {
    const char* what;
    std::string firstName, firstPath, dataFolder, ownFolder;
    std::vector<std::string> names;  // levelName of each entry, in order
  };
  // Entries from the player's folder carry their full path as levelName but are sorted by file
  // name alone: alley.level comes before crossroads.level, and the two pit.level files end up side
  // by side.
  const Case cases[] = {
      {"the sample first, then the data folder by file name", "sample.level", d + "sample.level", data.path, "",
       {"sample.level", "crossroads.level", "foundry.level", "pit.level"}},
      {"a level from the command line first, listed once", "pit.level", d + "pit.level", data.path, "",
       {"pit.level", "crossroads.level", "foundry.level", "sample.level"}},
      {"a level given by another path to the same file", "../x/pit.level", d + "./pit.level", data.path, "",
       {"../x/pit.level", "crossroads.level", "foundry.level", "sample.level"}},
      {"the player's own by full path, sorted in by file name, data folder first on a tie", "sample.level",
       d + "sample.level", data.path, own.path,
       {"sample.level", o + "alley.level", "crossroads.level", "foundry.level", "pit.level", o + "pit.level"}},
      {"a first level found nowhere still comes first", "gone.level", d + "gone.level", data.path, "",
       {"gone.level", "crossroads.level", "foundry.level", "pit.level", "sample.level"}},
      {"folders that cannot be read add nothing", "sample.level", d + "sample.level", d + "missing", o + "missing",
       {"sample.level"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ArenaEntry> arenas = ListArenas(c.firstName, c.firstPath, c.dataFolder, c.ownFolder);
    std::vector<std::string> names;
    for (const ArenaEntry& arena : arenas) names.push_back(arena.levelName);
    EXPECT_EQ(names, c.names);
    ASSERT_FALSE(arenas.empty());
    // The first path is kept as it was given, even when it contains "./" or leads to no file.
    EXPECT_EQ(arenas[0].path, c.firstPath);
    // Every entry after the first opens the file it names.
    for (size_t i = 1; i < arenas.size(); ++i) {
      EXPECT_EQ(access(arenas[i].path.c_str(), R_OK), 0) << arenas[i].path;
    }
  }
}

// The title is what follows the first word on the first line that is not blank. Later lines are
// not searched, so "Second line" is no title.
TEST(ArenaList, TitleFromTheLevelFile) {
  TempFolder folder;
  const std::string path = folder.File("hall.level");
  struct Case {
    const char* what;
    std::string text;
    std::string title;
  };
  // Bytes that cannot be drawn are replaced one by one, so two of them become two question marks.
  const Case cases[] = {
      {"the words after the arena's file", "resources/hall.3ds Example Hall\n", "Example Hall"},
      {"after a blank first line, blanks trimmed", "\n  resources/hall.3ds \t Foundry  \r\n", "Foundry"},
      {"only the arena's file", "resources/hall.3ds\nSecond line\n", "fallback"},
      {"an empty file", "", "fallback"},
      {"cut to forty characters", "a.3ds " + std::string(60, 'x') + "\n", std::string(40, 'x')},
      {"bytes the font cannot draw", "a.3ds Pit\x01\xff\n", "Pit??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(path, c.text);
    EXPECT_EQ(ArenaTitle(path, "fallback"), c.title);
  }
  // A file that cannot be opened gives the fallback too, not an error.
  EXPECT_EQ(ArenaTitle(folder.File("missing.level"), "fallback"), "fallback");
  // Without a title in the file an entry is called by its file name.
  WriteText(path, "resources/hall.3ds\n");
  // Empty folder names add nothing, so the list holds just the first level, and its title is the
  // file name without the suffix.
  EXPECT_EQ(ListArenas("hall.level", path, "", "")[0].title, "hall");
}

// An absolute XDG_DATA_HOME wins; otherwise the folder is built from HOME. With neither the result
// is empty, which ListArenas takes as no folder.
TEST(ArenaList, PlayerFolderFromTheEnvironment) {
  struct Case {
    const char* what;
    const char* xdgDataHome;
    const char* home;
    std::string folder;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME", "/data", "/home/p", "/data/vexbolt/arenas"},
      {"a relative XDG_DATA_HOME is ignored", "data", "/home/p", "/home/p/.local/share/vexbolt/arenas"},
      {"no XDG_DATA_HOME", nullptr, "/home/p", "/home/p/.local/share/vexbolt/arenas"},
      {"neither", nullptr, nullptr, ""},
      {"an empty HOME", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both variables are set for each case, as a value left over from the real environment would
    // change the answer. The objects are named so that they live until PlayerArenaFolder has been
    // called.
    ScopedEnv data("XDG_DATA_HOME", c.xdgDataHome);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(PlayerArenaFolder(), c.folder);
  }
}

}  // namespace
