// The menu floor for start-up and memory: what a game of this kind pays before any work of its
// own. The audio device is open with a context (OpenAL's voices come with it), and every frame
// draws a 1024x512 picture as a full-window quad and a lit, textured model of 4096 triangles
// under eight lights (the fixed-function lighting the renderer compiles); nothing of the game.
// tools/bench.sh times its first shown frame and reads the peak resident memory it prints after
// 300 frames, as for the bare window.
#include <AL/al.h>
#include <AL/alc.h>
#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "floor.h"

namespace {

constexpr int kPictureWidth = 1024;
constexpr int kPictureHeight = 512;
constexpr int kModelTextureSize = 256;
constexpr int kSlices = 64;  // the model is a sphere: 2 x 64 x 32 = 4096 triangles
constexpr int kStacks = 32;
constexpr int kLights = 8;
constexpr double kPi = 3.14159265358979323846;

GLuint picture = 0;
GLuint modelTexture = 0;
GLuint model = 0;
float turn = 0;  // degrees

// Stripes over a gradient: a picture with no meaning, of the given size.
std::vector<unsigned char> Pattern(int width, int height) {
  std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
      p[0] = (unsigned char)(x * 255 / width);
      p[1] = (unsigned char)(y * 255 / height);
      p[2] = ((x / 32 + y / 32) % 2) != 0 ? 200 : 60;
      p[3] = 255;
    }
  }
  return pixels;
}

// As the game uploads its pictures: RGBA, linear filtering, mipmaps for model textures.
GLuint MakeTexture(int width, int height, bool mipmaps) {
  const std::vector<unsigned char> pixels = Pattern(width, height);
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  return id;
}

void SphereVertex(int slice, int stack) {
  const double theta = 2 * kPi * slice / kSlices;
  const double phi = kPi * stack / kStacks;
  const float x = float(std::sin(phi) * std::cos(theta));
  const float y = float(std::cos(phi));
  const float z = float(std::sin(phi) * std::sin(theta));
  glTexCoord2f(float(slice) / kSlices, float(stack) / kStacks);
  glNormal3f(x, y, z);
  glVertex3f(x, y, z);
}

// A unit sphere in a display list, as the game compiles its models; faces wound to the outside.
GLuint BuildModel() {
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  for (int stack = 0; stack < kStacks; ++stack) {
    for (int slice = 0; slice < kSlices; ++slice) {
      SphereVertex(slice, stack);
      SphereVertex(slice + 1, stack);
      SphereVertex(slice, stack + 1);
      SphereVertex(slice + 1, stack);
      SphereVertex(slice + 1, stack + 1);
      SphereVertex(slice, stack + 1);
    }
  }
  glEnd();
  glEndList();
  return list;
}

ALCdevice* audioDevice = nullptr;
ALCcontext* audioContext = nullptr;

// Closed at exit, as OpenAL expects of a program that ends.
void CloseAudio() {
  alcMakeContextCurrent(nullptr);
  if (audioContext != nullptr) alcDestroyContext(audioContext);
  if (audioDevice != nullptr) alcCloseDevice(audioDevice);
}

void OpenAudio() {
  audioDevice = alcOpenDevice(nullptr);
  audioContext = audioDevice != nullptr ? alcCreateContext(audioDevice, nullptr) : nullptr;
  if (audioContext == nullptr || !alcMakeContextCurrent(audioContext)) {
    std::fprintf(stderr, "menu floor: no audio device\n");
  }
  std::atexit(CloseAudio);
}

void Init() {
  OpenAudio();
  glClearColor(0, 0, 1, 0);
  glEnable(GL_CULL_FACE);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);
  picture = MakeTexture(kPictureWidth, kPictureHeight, false);
  modelTexture = MakeTexture(kModelTextureSize, kModelTextureSize, true);
  model = BuildModel();
  for (int i = 0; i < kLights; ++i) {
    const GLfloat colour[4] = {0.2f + 0.1f * float(i), 0.9f - 0.1f * float(i), 0.5f, 1};
    glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, colour);
    glLightf(GL_LIGHT0 + i, GL_LINEAR_ATTENUATION, 0.05f);
    glEnable(GL_LIGHT0 + i);
  }
}

void DrawPicture() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, picture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1, 0);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(0, 1);
  glEnd();
}

void DrawModel() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60, 800.0 / 600.0, 1, 500);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Point lights on a ring around the model, placed in eye space.
  for (int i = 0; i < kLights; ++i) {
    const double angle = 2 * kPi * i / kLights;
    const GLfloat position[4] = {float(3 * std::cos(angle)), float(3 * std::sin(angle)), -2, 1};
    glLightfv(GL_LIGHT0 + i, GL_POSITION, position);
  }
  glTranslatef(0, 0, -4);
  glRotatef(turn, 0, 1, 0);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glBindTexture(GL_TEXTURE_2D, modelTexture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glCallList(model);
}

void Draw() {
  DrawPicture();
  DrawModel();
  turn += 1;
}

}  // namespace

int main(int argc, char** argv) {
  RunFloorWindow(argc, argv, "Vexbolt menu floor", Init, Draw);
  return 0;
}
