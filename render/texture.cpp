#include "render/texture.h"

Texture::~Texture() { delete[] pixels; }

bool Texture::Load(const char* fileName) { return false; }

bool Texture::Upload(bool buildMipmaps) { return true; }

void Texture::SetMaxAnisotropy() {}
