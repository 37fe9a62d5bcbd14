#include "sound/audio.h"

bool FSOUND_Init(int, int, unsigned) { return false; }
bool FSOUND_SetSFXMasterVolume(int) { return false; }
void FSOUND_3D_SetDistanceFactor(float) {}
FSOUND_SAMPLE* FSOUND_Sample_Load(int, const char*, unsigned, int, int) { return nullptr; }
bool FSOUND_Sample_SetMinMaxDistance(FSOUND_SAMPLE*, float, float) { return false; }
int FSOUND_PlaySound(int, FSOUND_SAMPLE*) { return -1; }
bool FSOUND_StopSound(int) { return false; }
bool FSOUND_3D_SetAttributes(int, const float*, const float*) { return false; }
void FSOUND_3D_Listener_SetAttributes(const float*, const float*, float, float, float, float, float, float) {}
void FSOUND_Update() {}
