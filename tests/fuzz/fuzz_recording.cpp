// libFuzzer driver: any bytes given as a recording are either refused with a reason or read into
// records that the replay can feed to the game as they are.
#include <cstdint>
#include <string>

#include "app/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Recording recording;
  std::string error;
  if (!ParseRecording(data, size, &recording, &error)) {
    if (error.empty() || error.find('\n') != std::string::npos) __builtin_trap();
    return 0;
  }
  if (recording.levelFileName.empty()) __builtin_trap();
  for (const Record& record : recording.records) {
    if (record.kind == RecordKind::Match &&
        (record.a < 0 || size_t(record.a) >= recording.matchStarts.size() ||
         !ValidRandomState(recording.matchStarts[size_t(record.a)]))) {
      __builtin_trap();
    }
  }
  return 0;
}
