// Tool for the end-to-end sound tests.
//   wav_probe peak FILE [START END]   prints "peak P left L right R seconds S" for the mix (times in seconds)
//   wav_probe tone FILE [SECONDS]     writes a mono 16-bit test tone
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wav_file.h"

int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "tone") == 0) {
    double seconds = argc >= 4 ? atof(argv[3]) : 0.5;
    if (!wavfile::WriteTone(argv[2], 1, seconds)) {
      fprintf(stderr, "wav_probe: cannot write %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if (argc >= 3 && strcmp(argv[1], "peak") == 0) {
    wavfile::Wav wav;
    if (!wavfile::Read(argv[2], &wav)) {
      fprintf(stderr, "wav_probe: %s is no readable WAV file\n", argv[2]);
      return 1;
    }
    double start = argc >= 5 ? atof(argv[3]) : 0.0;
    double end = argc >= 5 ? atof(argv[4]) : -1.0;
    printf("peak %.6f left %.6f right %.6f seconds %.3f\n", wav.Peak(-1, start, end), wav.Peak(0, start, end),
           wav.Peak(wav.channels > 1 ? 1 : 0, start, end), wav.Seconds());
    return 0;
  }
  fprintf(stderr, "usage: wav_probe peak FILE [START END] | wav_probe tone FILE [SECONDS]\n");
  return 2;
}
