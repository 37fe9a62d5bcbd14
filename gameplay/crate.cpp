// Crates: box bodies at the level's crate places, sharing one texture.
#include "gameplay/crate.h"

#include <GL/gl.h>

#include "app/game.h"  // a layer up: the world played on is the Game's, which holds the run-time state
#include "render/texture.h"

Texture* crateTexture = nullptr;

void Crate::Init(const float position[3], float x, float y, float z, float totalMass) {
  size[0] = x;
  size[1] = z;
  size[2] = y;
  CreateBoxBody(position, totalMass, x, y, z);  // the record's own mass block stays zeroed
  // Loaded once per match; a failed load leaves an empty texture and is not retried.
  if (crateTexture) return;
  crateTexture = new Texture();
  if (!crateTexture->Load("textures/crate.tif")) return;
  crateTexture->Upload(true);
  crateTexture->ReleasePixels();  // GL holds the image from here on
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  Texture::SetMaxAnisotropy();
}
