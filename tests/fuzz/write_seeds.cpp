// Writes a few small 3DS files into the folder given as the only argument: seeds for the
// reader's fuzz target, each reaching a different part of the chunk table.
#include <string>

#include "tools/writer3ds.h"

namespace {

SceneDesc TexturedQuad() {
  SceneDesc scene;
  MaterialDesc material;
  material.name = "Quad";
  material.textureFile = "quad.tif";
  scene.materials.push_back(material);
  MeshDesc mesh;
  mesh.name = "Quad";
  mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  mesh.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
  mesh.faces = {0, 1, 2, 0, 2, 3};
  // One mask for each face; 1 and 2 share no bit, so the two triangles are not smoothed together.
  mesh.smoothing = {1, 2};
  // Must repeat the name given to the material above.
  mesh.material = "Quad";
  scene.meshes.push_back(mesh);
  LightDesc light;
  light.name = "Light01";
  scene.lights.push_back(light);
  return scene;
}

// A material with every map kind, a spotlight with ranges and a camera.
std::vector<uint8_t> EveryChunk() {
  // Each End closes the latest Begin still open, so the two must balance: one End too few or too
  // many would put the chunks that follow under the wrong parent.
  ChunkWriter w;
  w.Begin(0x4D4D);
  w.Begin(0x3D3D);
  w.Begin(0xAFFF);
  w.Begin(0xA000);
  w.String("All");
  w.End();
  w.Begin(0xA010);
  w.Begin(0x0011);
  w.U8(255), w.U8(128), w.U8(0);
  w.End();
  w.End();
  w.Begin(0xA040);
  w.Begin(0x0031);
  w.Float(0.5f);
  w.End();
  w.End();
  w.Begin(0xA085);
  w.End();
  for (uint16_t map : {0xA200, 0xA33A, 0xA210, 0xA230, 0xA204}) {
    w.Begin(map);
    w.Begin(0x0030);
    w.U16(50);
    w.End();
    w.Begin(0xA300);
    w.String("map.tif");
    w.End();
    for (uint16_t f : {0xA354, 0xA356, 0xA358, 0xA35A, 0xA35C}) {
      w.Begin(f);
      w.Float(2.0f);
      w.End();
    }
    w.End();
  }
  w.Begin(0xA220);
  w.Begin(0x0030);
  w.U16(30);
  w.End();
  w.Begin(0xA300);
  w.String("");
  w.End();
  w.End();
  w.End();
  w.Begin(0x4000);
  w.String("Spot");
  w.Begin(0x4600);
  w.Float(1), w.Float(2), w.Float(3);
  w.Begin(0x0012);
  w.U8(10), w.U8(20), w.U8(30);
  w.End();
  w.Begin(0x4610);
  for (int i = 0; i < 5; ++i) w.Float(float(i));
  w.End();
  w.Begin(0x4659);
  w.Float(5);
  w.End();
  w.Begin(0x465A);
  w.Float(50);
  w.End();
  w.End();
  // Closes the spotlight's object, so the camera's 0x4000 becomes its sibling and not its child.
  w.End();
  w.Begin(0x4000);
  w.String("Camera01");
  w.Begin(0x4700);
  for (int i = 0; i < 8; ++i) w.Float(float(i + 1));
  w.Begin(0x4720);
  w.Float(1), w.Float(100);
  w.End();
  w.End();
  w.End();
  w.End();
  w.End();
  return w.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  std::string folder = argv[1];
  bool ok = Write3ds(folder + "/seed-quad.3ds", TexturedQuad());
  ChunkWriter every;
  // A second writer takes over the finished bytes only to use its WriteFile.
  every.bytes = EveryChunk();
  // The call stands left of the && so that this file is written even when the one before failed.
  ok = every.WriteFile(folder + "/seed-every-chunk.3ds") && ok;
  SceneDesc cube;
  MeshDesc mesh;
  mesh.name = "Cube";
  mesh.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
  mesh.faces = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
  // Two faces make one side and share a bit that no other side has, so each side is smoothed
  // within itself while the cube's edges stay sharp.
  mesh.smoothing = {1, 1, 2, 2, 4, 4, 8, 8, 16, 16, 32, 32};
  cube.meshes.push_back(mesh);
  ok = Write3ds(folder + "/seed-cube.3ds", cube) && ok;
  return ok ? 0 : 1;
}
