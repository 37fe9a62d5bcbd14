// The eight samples of the sound bank, synthesized: 44100 Hz, 16-bit, mono, peaks just below full
// scale. Loops are built from partials whose periods divide the loop length, so they repeat
// without a click.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "render/camera.h"
#include "tools/content/content.h"

namespace {

constexpr int kRate = 44100;

enum class Container { Wav, Mp3 };

// ---- Parameters ---------------------------------------------------------------------------------

struct SoundParams {
  const char* file;
  Container container;
  float seconds;
  float peakDb;  // peak level after normalising (MP3 a little lower: the codec overshoots)
  bool loop;     // loops get no fade at their ends
};

const SoundParams kExplosion{"explosion_vorlen.mp3", Container::Mp3, 2.8f, -3.0f, false};
const SoundParams kBoxHit{"grenad01.wav", Container::Wav, 0.5f, -1.0f, false};
const SoundParams kBeep{"beep.wav", Container::Wav, 0.16f, -1.0f, false};
const SoundParams kHover{"robot_loop2mono.wav", Container::Wav, 2.0f, -1.0f, true};
const SoundParams kDeath{"robot_die_mono.wav", Container::Wav, 1.7f, -1.0f, false};
const SoundParams kPowerup{"powerup.mp3", Container::Mp3, 1.0f, -1.5f, false};
const SoundParams kClock{"clock.wav", Container::Wav, 1.0f, -1.0f, true};
const SoundParams kBlip{"Bounce2.wav", Container::Wav, 0.1f, -1.0f, false};

struct HoverParams {
  float hum = 55.0f;           // Hz; every frequency below is a multiple of 1 / loop length
  float whine = 440.0f, whineBeat = 441.0f;
  float wobble = 2.0f;         // amplitude wobble, Hz
  int airPartials = 160;       // random partials standing in for rushing air
};
const HoverParams kHoverSound;

const float kChime[] = {523.25f, 659.25f, 783.99f, 1046.5f, 1318.5f};  // C5 E5 G5 C6 E6

// ---- Helpers ------------------------------------------------------------------------------------

class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed) {}
  float Uniform() {  // 0..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return float(state_ & 0xFFFFFF) / float(0xFFFFFF);
  }
  float Signed() { return Uniform() * 2 - 1; }

 private:
  uint32_t state_;
};

using Buffer = std::vector<float>;

Buffer Make(const SoundParams& p) { return Buffer(size_t(std::lround(p.seconds * kRate)), 0.0f); }

float Time(size_t i) { return float(i) / kRate; }

// One-pole low-pass coefficient for a cutoff in Hz.
float LowPassK(float hz) { return 1.0f - std::exp(-kTwoPi * hz / kRate); }

void Finish(Buffer& b, const SoundParams& p) {
  if (!p.loop) {
    size_t fade = std::min(b.size() / 4, size_t(kRate / 500));  // 2 ms
    for (size_t i = 0; i < fade; ++i) {
      float k = float(i) / fade;
      b[i] *= k;
      b[b.size() - 1 - i] *= k;
    }
  }
  float peak = 0;
  for (float v : b) peak = std::max(peak, std::fabs(v));
  if (peak <= 0) return;
  float gain = std::pow(10.0f, p.peakDb / 20.0f) / peak;
  for (float& v : b) v *= gain;
}

bool Write(const std::string& dir, const SoundParams& p, Buffer b) {
  Finish(b, p);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = p.container == Container::Wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16)
                                              : (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  std::string path = dir + "/sounds/" + p.file;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (f == nullptr) {
    std::fprintf(stderr, "content: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  if (p.container == Container::Mp3) {
    double best = 0.0;  // highest bit rate: keeps the decoded peaks close to the source
    sf_command(f, SFC_SET_COMPRESSION_LEVEL, &best, sizeof(best));
  }
  bool ok = sf_write_float(f, b.data(), sf_count_t(b.size())) == sf_count_t(b.size());
  ok = sf_close(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "content: failed to write %s\n", path.c_str());
  return ok;
}

// ---- Sounds -------------------------------------------------------------------------------------

// A deep blast: a falling sub thump, filtered noise whose brightness dies away, a long rumble and
// crackle, soft-clipped so that it sounds heavy.
Buffer Explosion() {
  Buffer b = Make(kExplosion);
  Rng rng(0xB00Au);
  float bright = 0, rumble = 0, rumble2 = 0, phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i);
    float attack = std::min(1.0f, t / 0.004f);
    float freq = 30.0f + 45.0f * std::exp(-t / 0.25f);
    phase += kTwoPi * freq / kRate;
    float thump = std::sin(phase) * std::exp(-t / 0.45f) * 1.2f;
    bright += LowPassK(250.0f + 3500.0f * std::exp(-t / 0.18f)) * (rng.Signed() - bright);
    float blast = bright * std::exp(-t / 0.55f) * 1.6f;
    rumble += LowPassK(140.0f) * (rng.Signed() - rumble);
    rumble2 += LowPassK(60.0f) * (rumble - rumble2);
    float tail = rumble2 * 9.0f * std::exp(-t / 1.0f);
    float crackle = (t < 1.2f && rng.Uniform() > 0.9985f) ? rng.Signed() * std::exp(-t / 0.5f) : 0.0f;
    float v = attack * (thump + blast + tail) + crackle;
    b[i] = std::tanh(v * 1.4f);
  }
  return b;
}

// A crate knock: a short low body, a hollow wooden resonance and a dull click.
Buffer BoxHit() {
  Buffer b = Make(kBoxHit);
  Rng rng(0xB0C5u);
  float noise = 0, phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i);
    phase += kTwoPi * (60.0f + 40.0f * std::exp(-t / 0.03f)) / kRate;
    float body = std::sin(phase) * std::exp(-t / 0.09f);
    float wood = std::sin(kTwoPi * 330.0f * t) * std::exp(-t / 0.04f) * 0.5f +
                 std::sin(kTwoPi * 517.0f * t) * std::exp(-t / 0.025f) * 0.3f;
    noise += LowPassK(900.0f) * (rng.Signed() - noise);
    float click = noise * std::exp(-t / 0.012f) * 2.0f;
    b[i] = std::min(1.0f, t / 0.001f) * (body + wood + click);
  }
  return b;
}

// The pipe bomb's bounce: a bright electronic beep with a slight downward bend.
Buffer Beep() {
  Buffer b = Make(kBeep);
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i);
    phase += kTwoPi * (1480.0f - 120.0f * t / kBeep.seconds) / kRate;
    float env = std::min(1.0f, t / 0.003f) * (t < 0.09f ? 1.0f : std::exp(-(t - 0.09f) / 0.018f));
    b[i] = env * (std::sin(phase) + 0.25f * std::sin(3 * phase) + 0.1f * std::sin(5 * phase));
  }
  return b;
}

// The robots' hover: a low hum with harmonics, a beating turbine whine and rushing air, all
// periodic in the loop length.
Buffer Hover() {
  Buffer b = Make(kHover);
  const HoverParams& h = kHoverSound;
  Rng rng(0x40EEu);
  float loopHz = 1.0f / kHover.seconds;
  std::vector<float> airFreq, airPhase, airAmp;
  for (int k = 0; k < h.airPartials; ++k) {
    float f = std::round((250.0f + 2500.0f * rng.Uniform()) / loopHz) * loopHz;
    airFreq.push_back(f);
    airPhase.push_back(kTwoPi * rng.Uniform());
    airAmp.push_back(0.06f * 300.0f / f);
  }
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i);
    float wobble = 1.0f + 0.25f * std::sin(kTwoPi * h.wobble * t);
    float hum = 0;
    for (int k = 1; k <= 6; ++k) hum += std::sin(kTwoPi * h.hum * k * t + k) / float(k);
    float whine = 0.18f * (std::sin(kTwoPi * h.whine * t) + std::sin(kTwoPi * h.whineBeat * t));
    float air = 0;
    for (size_t k = 0; k < airFreq.size(); ++k) air += airAmp[k] * std::sin(kTwoPi * airFreq[k] * t + airPhase[k]);
    b[i] = wobble * (0.6f * hum + whine) + air;
  }
  return b;
}

// A robot failing: a buzzing tone falling away with growing vibrato and sparks, then the crash.
Buffer Death() {
  Buffer b = Make(kDeath);
  Rng rng(0xDEADu);
  float phase = 0, tone = 0, crash = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i);
    float freq = 40.0f + 300.0f * std::exp(-t / 0.45f);
    freq *= 1.0f + 0.08f * t * std::sin(kTwoPi * 9.0f * t);
    phase += freq / kRate;
    phase -= std::floor(phase);
    float saw = 2.0f * phase - 1.0f;
    tone += LowPassK(1800.0f) * (saw - tone);
    float env = std::min(1.0f, t / 0.005f) * std::exp(-t / 0.7f);
    float sparks = (t < 1.0f && rng.Uniform() > 0.996f) ? rng.Signed() * 0.8f : 0.0f;
    float crashT = t - 1.05f;
    crash += LowPassK(700.0f) * (rng.Signed() - crash);
    float crashPart = crashT > 0 ? crash * 3.0f * std::exp(-crashT / 0.15f) * std::min(1.0f, crashT / 0.002f) : 0;
    float thud = crashT > 0 ? std::sin(kTwoPi * 70.0f * crashT) * std::exp(-crashT / 0.12f) : 0;
    b[i] = env * tone + sparks + crashPart + thud;
  }
  return b;
}

// A pickup: a rising arpeggio of bell tones with a little shimmer.
Buffer Powerup() {
  Buffer b = Make(kPowerup);
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i), v = 0;
    for (size_t n = 0; n < sizeof(kChime) / sizeof(kChime[0]); ++n) {
      float s = t - 0.07f * n;
      if (s < 0) continue;
      float f = kChime[n];
      float env = std::min(1.0f, s / 0.004f) * std::exp(-s / 0.3f);
      float shimmer = 1.0f + 0.004f * std::sin(kTwoPi * 6.0f * s);
      v += env * (std::sin(kTwoPi * f * s * shimmer) + 0.35f * std::sin(kTwoPi * 2.0f * f * s) +
                  0.12f * std::sin(kTwoPi * 3.01f * f * s));
    }
    b[i] = v;
  }
  return b;
}

// The fuse clock: a tick and a lower tock per second; both die away before the loop turns.
Buffer Clock() {
  Buffer b = Make(kClock);
  Rng rng(0xC10Cu);
  auto click = [&](float s, float pitch) {
    if (s < 0) return 0.0f;
    float env = std::min(1.0f, s / 0.0005f) * std::exp(-s / 0.008f);
    return env * (std::sin(kTwoPi * pitch * s) + 0.5f * std::sin(kTwoPi * pitch * 2.37f * s) +
                  0.3f * rng.Signed() * std::exp(-s / 0.002f));
  };
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i);
    b[i] = click(t - 0.01f, 2600.0f) + 0.85f * click(t - 0.51f, 1900.0f);
  }
  return b;
}

// The menu blip: a quick upward glide.
Buffer Blip() {
  Buffer b = Make(kBlip);
  float phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    float t = Time(i);
    phase += kTwoPi * (880.0f + 440.0f * std::min(1.0f, t / 0.04f)) / kRate;
    float env = std::min(1.0f, t / 0.003f) * std::exp(-t / 0.035f);
    b[i] = env * (std::sin(phase) + 0.2f * std::sin(2 * phase));
  }
  return b;
}

}  // namespace

bool GenerateSounds(const std::string& dir) {
  struct Entry {
    const SoundParams& params;
    std::function<Buffer()> make;
  };
  const Entry entries[] = {{kExplosion, Explosion}, {kBoxHit, BoxHit}, {kBeep, Beep},       {kHover, Hover},
                           {kDeath, Death},         {kPowerup, Powerup}, {kClock, Clock}, {kBlip, Blip}};
  bool ok = true;
  for (const Entry& e : entries) ok = Write(dir, e.params, e.make()) && ok;
  return ok;
}
