#include <GL/gl.h>

#include <iostream>

#include "app/game.h"
#include "snapshot/picture.h"

bool Game::_CaptureImage(const char* fileName) {
  if (fileName == nullptr) {
    std::cerr << "Game::_CaptureImage : Tried to save into NULL filename" << std::endl;
    return false;
  }
  // Draw the current state first, so the back buffer holds what the player sees, whatever
  // happened to it since the last swap. A drawn menu frame advances the spin; this extra
  // drawing must leave the game as it was.
  const float spinAngle = hud.spinAngle;
  DrawFrame();
  hud.spinAngle = spinAngle;
  Picture* picture = pic_alloc(windowWidth, windowHeight, 3);
  int ok = 0;
  if (picture != nullptr) {
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);  // rows of 3-byte pixels are packed without padding
    glReadBuffer(GL_BACK);
    const size_t rowBytes = size_t{windowWidth} * 3;
    // Window row 0 is the bottom; the picture stores the top row first.
    for (int n = windowHeight - 1; n >= 0; --n) {
      glReadPixels(0, windowHeight - 1 - n, windowWidth, 1, GL_RGB, GL_UNSIGNED_BYTE,
                   picture->pixels + rowBytes * n);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    ok = WritePictureJpeg(fileName, picture);
    FreePicture(picture);
  }
  if (!ok) std::cerr << "Game::_CaptureImage : Error writing image " << fileName << std::endl;
  return ok != 0;
}
