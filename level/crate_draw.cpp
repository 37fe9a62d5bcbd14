// One crate: a textured unit cube scaled to the crate's sides at its geometry's pose.
#include <GL/gl.h>

#include "gameplay/body_transform.h"  // a layer up: a crate is drawn where its body stands
#include "gameplay/crate.h"  // a layer up: the level places its crates, which play as bodies
#include "render/texture.h"

namespace {

// Texture coordinates, then a position on a cube centred on the origin. Corners lie at 0.5 either
// way, so a side scaled by 2 runs from -1 to 1.
struct CrateCorner {
  GLfloat s, t;
  GLfloat x, y, z;
};

struct CrateFace {
  GLint normal[3];
  CrateCorner corners[4];
};

// Counter-clockwise seen from outside, as back-face culling needs.
const CrateFace kCrateFaces[] = {
    {{-1, 0, 0},
     {{0, 0, -0.5f, -0.5f, -0.5f}, {1, 0, -0.5f, -0.5f, 0.5f}, {1, 1, -0.5f, 0.5f, 0.5f}, {0, 1, -0.5f, 0.5f, -0.5f}}},
    {{1, 0, 0},
     {{0, 1, 0.5f, 0.5f, -0.5f}, {1, 1, 0.5f, 0.5f, 0.5f}, {1, 0, 0.5f, -0.5f, 0.5f}, {0, 0, 0.5f, -0.5f, -0.5f}}},
    {{0, 0, 1},
     {{0, 0, -0.5f, -0.5f, 0.5f}, {1, 0, 0.5f, -0.5f, 0.5f}, {1, 1, 0.5f, 0.5f, 0.5f}, {0, 1, -0.5f, 0.5f, 0.5f}}},
    {{0, 0, -1},
     {{0, 1, -0.5f, 0.5f, -0.5f}, {1, 1, 0.5f, 0.5f, -0.5f}, {1, 0, 0.5f, -0.5f, -0.5f}, {0, 0, -0.5f, -0.5f, -0.5f}}},
    {{0, 1, 0},
     {{0, 0, -0.5f, 0.5f, 0.5f}, {1, 0, 0.5f, 0.5f, 0.5f}, {1, 1, 0.5f, 0.5f, -0.5f}, {0, 1, -0.5f, 0.5f, -0.5f}}},
    {{0, -1, 0},
     {{0, 1, -0.5f, -0.5f, -0.5f}, {1, 1, 0.5f, -0.5f, -0.5f}, {1, 0, 0.5f, -0.5f, 0.5f}, {0, 0, -0.5f, -0.5f, 0.5f}}},
};

// White diffuse and ambient leave the crate's colour to the lights and the texture.
const GLfloat kCrateDiffuse[4] = {1, 1, 1, 1};
const GLfloat kCrateAmbient[4] = {1, 1, 1, 1};
const GLfloat kCrateSpecular[4] = {0.3f, 0.3f, 0.3f, 1};
const GLfloat kCrateShininess = 10;

}  // namespace

// Needs a current GL context. The matrix is restored at the end, but the material, the bound
// texture and the texture environment stay as set here.
void Crate::Draw() const {
  glMatrixMode(GL_MODELVIEW);
  float m[16];
  GeomMatrix(geom, m);
  // Pose first, scale second: GL applies the last one to the vertices first, so the crate is
  // stretched along its own axes and then turned and moved. The other order would skew a turned
  // crate.
  glPushMatrix();
  glMultMatrixf(m);
  // size is stored x, z, y.
  glScalef(size[0], size[2], size[1]);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kCrateDiffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kCrateAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, kCrateSpecular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, kCrateShininess);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_LIGHTING);
  // Level::DestroyCrates sets the shared texture to null; binding 0 then selects GL's default
  // texture.
  glBindTexture(GL_TEXTURE_2D, crateTexture ? crateTexture->textureId : 0);
  // Modulate multiplies the texture by the lit colour, so shading shows on the crate.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBegin(GL_QUADS);
  for (const CrateFace& face : kCrateFaces) {
    glNormal3i(face.normal[0], face.normal[1], face.normal[2]);
    for (const CrateCorner& c : face.corners) {
      glTexCoord2f(c.s, c.t);
      glVertex3f(c.x, c.y, c.z);
    }
  }
  glEnd();
  // Both are switched off for whatever is drawn next, even if they were on before the call.
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glPopMatrix();
}
