// The arena each frame: light positions, the arena's display list, the crates.
#include <GL/gl.h>

#include "gameplay/crate.h"  // a layer up: the level places its crates, which play as bodies
#include "level/level.h"

void Level::Draw() const {
  glEnable(GL_LIGHTING);
  // Sent with the camera's view current, so the lights stay put in the world.
  for (int i = 0; i < lightCount; ++i) glLightfv(GL_LIGHT0 + i, GL_POSITION, lightPositions[i]);
  glScalef(model.scale, model.scale, model.scale);
  glCallList(model.displayList);
  for (const Crate* crate : crates) crate->Draw();
}
