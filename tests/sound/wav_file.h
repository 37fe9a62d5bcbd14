#pragma once
// Fixture sounds for the sound tests, and a reader for the mixes OpenAL Soft's wave back end
// records. That reader trusts no sizes in the header: a mix recorded by a process that was killed
// has its data size never filled in, so the data runs to the end of the file.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/bytes.h"

namespace wavfile {

// A sine tone; with leftOnly, a stereo file whose right channel is silent.
inline bool WriteTone(const std::string& path, int channels, double seconds, bool leftOnly = false, int rate = 44100,
                      double amplitude = 0.5, double frequency = 440.0) {
  SF_INFO info = {};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  int frames = int(seconds * rate);
  std::vector<short> pcm(size_t(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    short value = short(32767.0 * amplitude * std::sin(2.0 * M_PI * frequency * f / rate));
    for (int c = 0; c < channels; ++c) pcm[size_t(f) * channels + c] = (leftOnly && c > 0) ? 0 : value;
  }
  bool ok = sf_writef_short(file, pcm.data(), frames) == frames;
  sf_close(file);
  return ok;
}

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, -1..1

  int Frames() const { return channels ? int(samples.size() / channels) : 0; }
  double Seconds() const { return rate ? double(Frames()) / rate : 0.0; }
  // Largest magnitude on one channel (-1: any) between two times in seconds (end < 0: to the end).
  float Peak(int channel = -1, double start = 0.0, double end = -1.0) const {
    int first = int(start * rate);
    int last = end < 0 ? Frames() : int(end * rate);
    if (first < 0) first = 0;
    if (last > Frames()) last = Frames();
    float peak = 0.0f;
    for (int f = first; f < last; ++f) {
      for (int c = 0; c < channels; ++c) {
        if (channel >= 0 && c != channel) continue;
        float v = std::fabs(samples[size_t(f) * channels + c]);
        if (v > peak) peak = v;
      }
    }
    return peak;
  }
};

inline uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads 8/16/24/32-bit integer or 32-bit float PCM. False when the file is no WAV of those.
inline bool Read(const std::string& path, Wav* wav) {
  std::vector<uint8_t> bytes;
  if (ReadFileBytes(path.c_str(), SIZE_MAX, &bytes) != FileRead::Ok) return false;
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0 || memcmp(&bytes[8], "WAVE", 4) != 0) return false;
  int format = 0, bits = 0;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const unsigned char* chunk = &bytes[pos];
    uint32_t size = Le32(chunk + 4);
    size_t body = pos + 8;
    if (memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && body + 16 <= bytes.size()) {
      format = Le16(&bytes[body]);
      wav->channels = Le16(&bytes[body + 2]);
      wav->rate = int(Le32(&bytes[body + 4]));
      bits = Le16(&bytes[body + 14]);
      if (format == 0xFFFE && size >= 26 && body + 26 <= bytes.size()) format = Le16(&bytes[body + 24]);
    } else if (memcmp(chunk, "data", 4) == 0) {
      int width = bits / 8;
      if (wav->channels <= 0 || width <= 0 || (format != 1 && format != 3)) return false;
      size_t end = (size == 0 || size > bytes.size() - body) ? bytes.size() : body + size;
      for (size_t p = body; p + width <= end; p += width) {
        const unsigned char* s = &bytes[p];
        float v = 0.0f;
        if (format == 3 && width == 4) {
          uint32_t u = Le32(s);
          memcpy(&v, &u, 4);
        } else if (width == 1) {
          v = (int(s[0]) - 128) / 128.0f;
        } else if (width == 2) {
          v = int16_t(Le16(s)) / 32768.0f;
        } else if (width == 3) {
          v = float(int32_t((s[0] << 8) | (s[1] << 16) | (uint32_t(s[2]) << 24)) / 2147483648.0);
        } else if (width == 4) {
          v = float(int32_t(Le32(s)) / 2147483648.0);
        }
        wav->samples.push_back(v);
      }
      return true;
    }
    pos = body + size + (size & 1);
  }
  return false;
}

}  // namespace wavfile
