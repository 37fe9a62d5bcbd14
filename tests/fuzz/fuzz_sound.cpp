// libFuzzer driver for FSOUND_Sample_Load on OpenAL Soft's null device. The audio layer keeps
// every sample until the process ends, so it is compiled in here whole, which lets each run
// release what it loaded and keeps the fuzzer's memory flat.
#include "sound/audio.cpp"  // NOLINT: the driver needs the layer's private state

#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ALSOFT_DRIVERS", "null", 0);
  FSOUND_Init(44100, 32, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchPath("sound", ".snd");
  if (!WriteFuzzInput(path, data, size)) return 0;
  // Both ways the bank loads samples: placed (mixed to mono) and at the listener.
  for (unsigned mode : {FSOUND_HW3D, FSOUND_LOOP_NORMAL}) {
    FSOUND_SAMPLE* sample = FSOUND_Sample_Load(0, path.c_str(), mode, 0, 0);
    if (sample == nullptr) continue;
    if (sample->channels < 1 || sample->channels > 2 || sample->rate <= 0 || sample->frames <= 0) __builtin_trap();
    if ((mode & FSOUND_HW3D) && sample->channels != 1) __builtin_trap();
    // Frames are kept only until OpenAL holds its own copy.
    const size_t kept = sample->buffer != 0 ? 0 : size_t(sample->frames) * size_t(sample->channels);
    if (sample->pcm.size() != kept) __builtin_trap();
    AudioState& s = State();
    if (s.samples.empty() || s.samples.back() != sample) __builtin_trap();
    s.samples.pop_back();
    if (sample->buffer) alDeleteBuffers(1, &sample->buffer);
    delete sample;
  }
  return 0;
}
