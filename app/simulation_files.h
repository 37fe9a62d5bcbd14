#pragma once
// The files that steer a match besides the program itself: the arena (collision triangles, crate
// places, waypoints) and the two bomb models (their extents size the bombs' collision boxes). Two
// games whose checksums agree simulate the same match from the same input, so a recording carries
// the checksum it was made with and is refused where the files differ.
#include <cstdint>
#include <string>

// FNV-1a 64 over the arena named by `levelFile`, the pipe bomb model and the dynamite model, in
// that order, each as its bytes followed by its length (u64). A missing model counts as no bytes
// and the length 2^64-1: the game plays without it (its bombs get the smallest box). False with a
// reason when the level file or the arena cannot be read.
bool SimulationChecksum(const char* levelFile, uint64_t* checksum, std::string* error);

// The same checksum over the arena file at `arenaPath` (a level file's first token, or a downloaded
// arena not yet named by any level file) and the two bomb models.
bool SimulationChecksumOfArena(const char* arenaPath, uint64_t* checksum, std::string* error);

// FNV-1a 64 of the arena's bytes alone: what version-1 recordings carry.
bool ArenaChecksum(const char* levelFile, uint64_t* checksum, std::string* error);
