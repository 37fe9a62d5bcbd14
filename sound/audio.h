#pragma once
// The ten sound operations the game uses: a thin layer over OpenAL Soft, decoding with libsndfile.
// Handles that refer to nothing are accepted silently by every operation.

struct FSOUND_SAMPLE;  // opaque sample handle; null means "failed to load"

constexpr int FSOUND_FREE = -1;  // play on any free channel
constexpr int FSOUND_ALL = -3;   // every channel, for FSOUND_StopSound

// Sample mode bits.
constexpr unsigned FSOUND_LOOP_NORMAL = 0x2;
constexpr unsigned FSOUND_8BITS = 0x8;
constexpr unsigned FSOUND_16BITS = 0x10;
constexpr unsigned FSOUND_MONO = 0x20;
constexpr unsigned FSOUND_STEREO = 0x40;
constexpr unsigned FSOUND_HW3D = 0x1000;

bool FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned flags);
bool FSOUND_SetSFXMasterVolume(int volume);  // 0..255
void FSOUND_3D_SetDistanceFactor(float unitsPerMetre);
FSOUND_SAMPLE* FSOUND_Sample_Load(int index, const char* fileName, unsigned mode, int offset, int length);
// Full volume within the minimum, inverse fall-off beyond it, none past the maximum (world units).
// A 3-D sample never given distances is at full volume within one metre and falls off without end.
bool FSOUND_Sample_SetMinMaxDistance(FSOUND_SAMPLE* sample, float minDistance, float maxDistance);
// The channel handle, or -1 when nothing plays (no device, null sample, every channel busy). A handle
// names one play: once its channel plays something else, the handle refers to nothing. A sample
// with FSOUND_HW3D starts at its first FSOUND_3D_SetAttributes with a position, or at the next
// FSOUND_Update, so it is never heard from anywhere else first.
int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample);
bool FSOUND_StopSound(int channel);
// Null position or velocity leaves that one as it was; channels of samples without FSOUND_HW3D stay
// at the listener.
bool FSOUND_3D_SetAttributes(int channel, const float* position, const float* velocity);
void FSOUND_3D_Listener_SetAttributes(const float* position, const float* velocity, float fx, float fy, float fz,
                                      float tx, float ty, float tz);
void FSOUND_Update();
// Stops every channel and closes the device; samples survive and are uploaded again by the next
// FSOUND_Init, decoded again from their files (one whose file no longer decodes alike stays
// silent). The game never calls it; tests use it to finish a recorded mix.
void FSOUND_Close();
