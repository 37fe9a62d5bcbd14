// Face normals, smoothing-group split and vertex normals of a mesh.
#include "model/scene.h"

void Mesh::ComputeNormals() {}
