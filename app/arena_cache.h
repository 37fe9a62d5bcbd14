#pragma once
// The guests' cache of the arenas they downloaded, a folder per simulation checksum shared by the
// guests of one machine, and the lookup of an arena by its checksum among the player's level files
// and the cache (a guest joining, a recorded network match played back).
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

struct Settings;

constexpr const char* kArenaFile = "arena.3ds";   // the downloaded arena's name in its cache folder

// $XDG_CACHE_HOME/vexbolt/arenas, else ~/.cache/vexbolt/arenas; a relative XDG_CACHE_HOME is
// ignored. Empty when neither variable helps.
std::string ArenaCacheFolder();

// The folder of one arena in the cache: its checksum in 16 hex digits.
std::string CachedArenaFolder(const std::string& cacheFolder, uint64_t checksum);

// The level file of an arena of this simulation checksum the guest has: the first of `candidates`
// (level file paths, the menu's arenas) that matches, else a level file of the cache's folder for
// it that matches (the cache swept first). Empty when there is none.
std::string FindArena(const std::vector<std::string>& candidates, const std::string& cacheFolder, uint64_t checksum);

// The ending of the temporary files of download number `count` of process `pid`, which names the
// process by its id and its start: ".part-PID-START-COUNT" (START 0 when /proc cannot tell).
std::string DownloadTempSuffix(pid_t pid, uint32_t count);

// Removes from every arena folder of the cache the temporary files of downloads whose process has
// ended (killed, or the machine stopped): files of the names downloads give, regular, this user's,
// whose writer's id is free or taken by a later process. Links, folders, other users' files and
// other names stay; no link is followed.
void SweepArenaCache(const std::string& cacheFolder);

// The host's level name as a file name of the cache: its last component, of letters, digits,
// '.', '_' and '-' only, not hidden, ending in ".level" (so never the arena's own name).
std::string SafeLevelFile(const std::string& levelName);

// The level files an arena wanted by its checksum (a host's, a recorded network match's) may be
// in: the one named `first`, as LevelPath finds it, then the menu's other arenas.
std::vector<std::string> ArenaCandidates(const std::string& first, const Settings& settings);
