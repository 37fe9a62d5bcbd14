#include "sound/audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A decoded sample: one OpenAL buffer plus what playing it needs to know.
struct FSOUND_SAMPLE {
  int index = 0;               // sample slot as passed to FSOUND_Sample_Load (0..7 in the game)
  unsigned mode = 0;           // FSOUND_* mode bits as passed
  ALuint buffer = 0;           // 0 while no device is open: the sample then plays as silence
  int channels = 0;            // 1 or 2 after decoding; 3-D samples are always 1
  int frames = 0;              // decoded length in frames
  int rate = 0;                // frames per second
  std::string fileName;        // decoded again for a device opened later
  std::vector<short> pcm;      // decoded 16-bit frames; empty once OpenAL holds its own copy
  bool hasDistances = false;   // set by FSOUND_Sample_SetMinMaxDistance; without: one metre, no maximum
  float minDistance = 0.0f;    // world units of full volume
  float maxDistance = 1.0e9f;  // world units beyond which the volume falls no further
};

namespace {

constexpr float kSpeedOfSoundMetres = 343.3f;  // metres per second, OpenAL's default
// A channel handle carries its channel in the low bits and a play count above, so a handle kept
// after its sound ended cannot move or stop whatever plays on that channel next.
constexpr int kChannelBits = 12;
constexpr int kChannelMask = (1 << kChannelBits) - 1;
constexpr int kMaxChannels = 256;
constexpr int kGenerationLimit = 1 << (31 - kChannelBits);
// Decoding reserves room for at most this many frames from a file's header (a minute at 48 kHz):
// a damaged header cannot claim much, and a longer sound still loads, growing as it is read.
constexpr sf_count_t kMostReservedFrames = 60 * 48000;

struct Channel {
  ALuint source = 0;
  int generation = 0;    // bumped by every FSOUND_PlaySound on this channel
  bool pending = false;  // a 3-D sound waiting for its first position (or FSOUND_Update) to start
  bool placed = false;   // playing a 3-D sample; others stay at the listener whatever they are told
};

struct AudioState {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool efx = false;                  // ALC_EXT_EFX: AL_METERS_PER_UNIT on the listener
  float unitsPerMetre = 1.0f;
  std::vector<Channel> channels;
  std::vector<FSOUND_SAMPLE*> samples;  // every sample ever loaded; they live until the process ends
};

AudioState& State() {
  static AudioState* state = new AudioState();
  return *state;
}

bool Running() { return State().context != nullptr; }

void ApplyDistanceFactor() {
  AudioState& s = State();
  alSpeedOfSound(kSpeedOfSoundMetres * s.unitsPerMetre);
  if (s.efx) alListenerf(AL_METERS_PER_UNIT, 1.0f / s.unitsPerMetre);
}

bool UploadBuffer(FSOUND_SAMPLE* sample) {
  alGetError();
  alGenBuffers(1, &sample->buffer);
  if (alGetError() != AL_NO_ERROR) {
    sample->buffer = 0;
    return false;
  }
  ALenum format = sample->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  alBufferData(sample->buffer, format, sample->pcm.data(), ALsizei(sample->pcm.size() * sizeof(short)), sample->rate);
  // OpenAL copies the frames: ours would only be kept for a device opened later, and that one
  // decodes the file again instead (see Redecode).
  std::vector<short>().swap(sample->pcm);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &sample->buffer);
    sample->buffer = 0;
    return false;
  }
  return true;
}

// The channel a handle names, or null for -1, out-of-range and stale handles.
Channel* ChannelOf(int handle) {
  if (!Running() || handle < 0) return nullptr;
  AudioState& s = State();
  int index = handle & kChannelMask;
  if (index >= int(s.channels.size())) return nullptr;
  Channel& channel = s.channels[index];
  if (channel.generation != (handle >> kChannelBits)) return nullptr;
  return &channel;
}

bool Busy(const Channel& channel) {
  if (channel.pending) return true;
  ALint state = AL_STOPPED;
  alGetSourcei(channel.source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING || state == AL_PAUSED;
}

int PickFreeChannel() {
  AudioState& s = State();
  for (int i = 0; i < int(s.channels.size()); ++i) {
    if (!Busy(s.channels[i])) return i;
  }
  return -1;
}

void Stop(Channel& channel) {
  channel.pending = false;
  alSourceStop(channel.source);
}

// Mono, stereo kept for samples played at the listener, everything else averaged to mono.
bool Decode(const char* fileName, bool mixToMono, FSOUND_SAMPLE* sample) {
  SF_INFO info = {};
  SNDFILE* file = sf_open(fileName, SFM_READ, &info);
  if (!file) return false;
  if (info.channels < 1 || info.samplerate <= 0) {
    sf_close(file);
    return false;
  }
  int inChannels = info.channels;
  int outChannels = (inChannels == 2 && !mixToMono) ? 2 : 1;
  // Read to the end of the data rather than trusting the frame count of the header; the count
  // only sizes the list once, where it is plausible, so that it does not grow by doubling.
  std::vector<short> block(size_t(4096) * inChannels);
  std::vector<short>& pcm = sample->pcm;
  if (info.frames > 0 && info.frames <= kMostReservedFrames) pcm.reserve(size_t(info.frames) * outChannels);
  for (;;) {
    sf_count_t got = sf_readf_short(file, block.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      const short* frame = &block[size_t(f) * inChannels];
      if (outChannels == inChannels) {
        pcm.insert(pcm.end(), frame, frame + inChannels);
        continue;
      }
      long sum = 0;
      for (int c = 0; c < inChannels; ++c) sum += frame[c];
      pcm.push_back(short(sum / inChannels));
    }
  }
  sf_close(file);
  if (pcm.empty()) return false;
  sample->channels = outChannels;
  sample->frames = int(pcm.size() / outChannels);
  sample->rate = info.samplerate;
  return true;
}

// Frames that went to an earlier device are decoded again from the file. A file that no longer
// decodes to the same shape (it changed or went) is not played as something else: the sample
// stays silent.
bool RestorePcm(FSOUND_SAMPLE* sample) {
  if (!sample->pcm.empty()) return true;
  FSOUND_SAMPLE again;
  if (!Decode(sample->fileName.c_str(), (sample->mode & FSOUND_HW3D) != 0, &again)) return false;
  if (again.channels != sample->channels || again.frames != sample->frames || again.rate != sample->rate) {
    return false;
  }
  sample->pcm.swap(again.pcm);
  return true;
}

void StartPlaying(Channel& channel) {
  channel.pending = false;
  alSourcePlay(channel.source);
}

}  // namespace

bool FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned flags) {
  AudioState& s = State();
  if (Running()) return true;
  // OpenAL Soft's own errors would repeat ours; a log level chosen by the user still wins.
  setenv("ALSOFT_LOGLEVEL", "0", 0);
  int count = maxSoftwareChannels < 1 ? 1 : (maxSoftwareChannels > kMaxChannels ? kMaxChannels : maxSoftwareChannels);
  s.device = alcOpenDevice(nullptr);
  if (s.device) {
    // No auxiliary sends: nothing feeds effects, and each of OpenAL's voices would carry them.
    std::vector<ALCint> attributes = {ALC_MONO_SOURCES, count, ALC_STEREO_SOURCES, count, ALC_MAX_AUXILIARY_SENDS, 0};
    if (mixRate > 0) attributes.insert(attributes.end(), {ALC_FREQUENCY, mixRate});
    attributes.push_back(0);
    s.context = alcCreateContext(s.device, attributes.data());
    if (!s.context || !alcMakeContextCurrent(s.context)) {
      if (s.context) alcDestroyContext(s.context);
      s.context = nullptr;
      alcCloseDevice(s.device);
      s.device = nullptr;
    }
  }
  if (!s.context) {
    fprintf(stderr, "Sound: no audio device, playing silently\n");
    fflush(stderr);
    return false;
  }
  s.efx = alcIsExtensionPresent(s.device, "ALC_EXT_EFX");
  // Full volume up to a sample's minimum distance, inverse fall-off beyond it, and no further
  // fall-off past its maximum, so a distant sound stays audible.
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  ApplyDistanceFactor();
  alGetError();
  for (int i = 0; i < count; ++i) {
    Channel channel;
    alGenSources(1, &channel.source);
    if (alGetError() != AL_NO_ERROR) break;
    s.channels.push_back(channel);
  }
  // Samples loaded before the device existed, or decoded for an earlier one, get their buffers now.
  for (FSOUND_SAMPLE* sample : s.samples) {
    if (RestorePcm(sample)) UploadBuffer(sample);
  }
  return true;
}

void FSOUND_Close() {
  AudioState& s = State();
  if (!Running()) return;
  for (Channel& channel : s.channels) {
    alSourceStop(channel.source);
    alDeleteSources(1, &channel.source);
  }
  s.channels.clear();
  for (FSOUND_SAMPLE* sample : s.samples) {
    if (sample->buffer) alDeleteBuffers(1, &sample->buffer);
    sample->buffer = 0;
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s.context);
  alcCloseDevice(s.device);
  s.context = nullptr;
  s.device = nullptr;
}

bool FSOUND_SetSFXMasterVolume(int volume) {
  if (!Running()) return false;
  int clamped = volume < 0 ? 0 : (volume > 255 ? 255 : volume);
  alListenerf(AL_GAIN, float(clamped) / 255.0f);
  return true;
}

void FSOUND_3D_SetDistanceFactor(float unitsPerMetre) {
  if (!(unitsPerMetre > 0.0f)) return;
  State().unitsPerMetre = unitsPerMetre;
  if (Running()) ApplyDistanceFactor();
}

FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* fileName, unsigned mode, int offset, int length) {
  if (!fileName) return nullptr;
  FSOUND_SAMPLE* sample = new FSOUND_SAMPLE();
  sample->index = index;
  sample->mode = mode;
  sample->fileName = fileName;
  // A positioned sample must be mono: OpenAL plays multi-channel buffers without placing them.
  if (!Decode(fileName, (mode & FSOUND_HW3D) != 0, sample) || (Running() && !UploadBuffer(sample))) {
    delete sample;
    return nullptr;
  }
  State().samples.push_back(sample);
  return sample;
}

bool FSOUND_Sample_SetMinMaxDistance(FSOUND_SAMPLE* sample, float minDistance, float maxDistance) {
  if (!sample || !(minDistance >= 0.0f) || !(maxDistance > minDistance)) return false;
  sample->hasDistances = true;
  sample->minDistance = minDistance;
  sample->maxDistance = maxDistance;
  return true;
}

int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample) {
  if (!Running() || !sample || !sample->buffer) return -1;
  AudioState& s = State();
  int index = channel == FSOUND_FREE ? PickFreeChannel() : channel;
  if (index < 0 || index >= int(s.channels.size())) return -1;
  Channel& target = s.channels[index];
  Stop(target);
  target.generation = (target.generation + 1) % kGenerationLimit;
  ALuint source = target.source;
  alSourcei(source, AL_BUFFER, ALint(sample->buffer));
  alSourcei(source, AL_LOOPING, (sample->mode & FSOUND_LOOP_NORMAL) ? AL_TRUE : AL_FALSE);
  alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  bool placed = (sample->mode & FSOUND_HW3D) != 0;
  target.placed = placed;
  alSourcei(source, AL_SOURCE_RELATIVE, placed ? AL_FALSE : AL_TRUE);
  // A sample given no distances is at full volume within one metre of the listener.
  alSourcef(source, AL_REFERENCE_DISTANCE, sample->hasDistances ? sample->minDistance : s.unitsPerMetre);
  alSourcef(source, AL_MAX_DISTANCE, sample->maxDistance);
  alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
  // A placed sound starts once it has a position, so it is never heard from the origin first.
  if (placed) {
    target.pending = true;
  } else {
    StartPlaying(target);
  }
  return (target.generation << kChannelBits) | index;
}

bool FSOUND_StopSound(int channel) {
  if (!Running()) return false;
  if (channel == FSOUND_ALL) {
    for (Channel& each : State().channels) Stop(each);
    return true;
  }
  Channel* target = ChannelOf(channel);
  if (!target) return false;
  Stop(*target);
  return true;
}

bool FSOUND_3D_SetAttributes(int channel, const float* position, const float* velocity) {
  Channel* target = ChannelOf(channel);
  if (!target || !target->placed) return false;
  if (position) alSourcefv(target->source, AL_POSITION, position);
  if (velocity) alSourcefv(target->source, AL_VELOCITY, velocity);
  if (target->pending && position) StartPlaying(*target);
  return true;
}

void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float fx, float fy, float fz,
                                      float tx, float ty, float tz) {
  if (!Running()) return;
  if (position) alListenerfv(AL_POSITION, position);
  if (velocity) alListenerfv(AL_VELOCITY, velocity);
  const float orientation[6] = {fx, fy, fz, tx, ty, tz};
  alListenerfv(AL_ORIENTATION, orientation);
}

void FSOUND_Update() {
  if (!Running()) return;
  // Placed sounds that were never positioned start where they are rather than never.
  for (Channel& channel : State().channels) {
    if (channel.pending) StartPlaying(channel);
  }
}

