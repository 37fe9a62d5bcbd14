#include "snapshot/picture.h"

Picture* pic_alloc(int width, int height, int bytesPerPixel) { return nullptr; }
void FreePicture(Picture* picture) {}
int WritePictureJpeg(const char* fileName, const Picture* picture) { return 0; }
