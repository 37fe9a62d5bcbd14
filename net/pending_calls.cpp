// Temporary: stand-ins for the recorder's calls of a network match, which are declared and being
// written elsewhere; a network match is not recorded with them. Removed when the real calls are
// merged.
#include "app/replay.h"

void RecordLockstepStart(int, int, const std::string[], const RandomState&) {}
void RecordLockstepTick(uint32_t, const PlayerInput[], int) {}
void RecordLockstepEnd(uint64_t) {}
