#pragma once
// The arenas the menu offers: the level played first, then every level file of the data folder and
// of the player's own arena folder.
#include <string>
#include <vector>

struct ArenaEntry {
  std::string levelName;  // as the console and a recording name it: the player's own word for the
                          // first entry, the file name in the data folder, the full path otherwise
  std::string path;       // the file Level::Load opens
  std::string title;      // shown under the menu's entries: the level file's words after the
                          // arena's name, else the level file's name without ".level"
};

// $XDG_DATA_HOME/vexbolt/arenas, else ~/.local/share/vexbolt/arenas; a relative XDG_DATA_HOME is
// ignored. Empty when neither variable helps.
std::string PlayerArenaFolder();

// The title of the level file at `path` (see ArenaEntry); `fallback` when the file gives none.
std::string ArenaTitle(const std::string& path, const std::string& fallback);
// The title of the level file at `path` named `levelName`, as the menu shows it: its own, else its
// file name without ".level".
std::string LevelTitle(const std::string& path, const std::string& levelName);

// The first entry, then the "*.level" files of `dataFolder` (named relative to it, opened through
// it) and of `playerFolder` (named by full path), sorted by file name, then by folder (the data
// folder first). A file met twice (the same file by another name) is listed once, where first met.
// A folder that cannot be read adds nothing.
std::vector<ArenaEntry> ListArenas(const std::string& firstName, const std::string& firstPath,
                                   const std::string& dataFolder, const std::string& playerFolder);
