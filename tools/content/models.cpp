// The four entity models and the other player's drone. Each is built around the origin in world
// axes (y up); the bombs lie along x, the robot looks toward -x, the drone toward +x (a player's
// look at yaw 0). Bomb collision boxes are the models' extents, so the
// bombs are kept close to symmetric about the origin.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/content/content.h"
#include "tools/content/geometry.h"
#include "tools/writer3ds.h"

namespace {

// ---- Parameters ---------------------------------------------------------------------------------

struct PipeBombParams {
  float halfLength = 1.42f, radius = 0.44f;  // the pipe
  float capLength = 0.38f, capRadius = 0.58f;  // hexagonal end caps, corner radius
  float tapeAt = 0.55f, tapeWidth = 0.16f;
};
const PipeBombParams kPipe;

struct DynamiteParams {
  float halfLength = 1.5f, radius = 0.5f, capInset = 0.12f, capRadius = 0.4f;
  float fuseLength = 0.32f, fuseRadius = 0.06f;
};
const DynamiteParams kDynamite;

// The robot fills its 10 x 9.5 x 10 collision box (x, y, z) and faces -x.
struct RobotParams {
  float halfX = 5.0f, halfY = 4.75f, halfZ = 5.0f;
};
const RobotParams kRobot;

struct CrossParams {
  float halfSpan = 1.75f, halfWidth = 0.62f, halfDepth = 0.32f;  // white backing
  float inset = 0.22f, faceDepth = 0.5f;                          // red front plus
};
const CrossParams kCross;

// The other player's drone fits in the player's sphere (radius 5) and faces +x.
struct DroneParams {
  float hullRadius = 4.0f, rimHalf = 0.4f, capHalf = 1.0f, capRadius = 2.5f;
  float rotorAt = 2.6f, rotorRadius = 1.1f;
};
const DroneParams kDrone;

MaterialDesc Material(const char* name, float r, float g, float b, int shininess, const char* texture = "",
                      float specular = 0.3f) {
  MaterialDesc m;
  m.name = name;
  const float diffuse[3] = {r, g, b};
  for (int i = 0; i < 3; ++i) {
    m.diffuse[i] = diffuse[i];
    m.ambient[i] = diffuse[i] * 0.6f;
    m.specular[i] = specular;
  }
  m.shininessPercent = shininess;
  m.textureFile = texture;
  return m;
}

bool Save(const std::string& dir, const char* file, const std::vector<MaterialDesc>& materials,
          const std::vector<MeshBuilder>& meshes) {
  SceneDesc scene;
  scene.materials = materials;
  for (const MeshBuilder& m : meshes) scene.meshes.push_back(m.ToDesc());
  std::string path = dir + "/resources/" + file;
  bool ok = Write3ds(path, scene);
  if (!ok) std::fprintf(stderr, "content: cannot write %s\n", path.c_str());
  return ok;
}

const Frame kAlongX = FrameAlong({0, 0, 0}, {1, 0, 0});

// ---- Pipe bomb ----------------------------------------------------------------------------------

bool PipeBomb(const std::string& dir) {
  const PipeBombParams& p = kPipe;
  MeshBuilder pipe("PipeBody", "PipeSteel"), caps("PipeCaps", "CapIron"), tape("PipeTape", "BlackTape"),
      timer("PipeTimer", "TimerBox"), led("PipeLed", "LedRed");
  pipe.Lathe(kAlongX, {{-p.halfLength, p.radius}, {p.halfLength, p.radius}}, 16, false);
  float capEnd = p.halfLength + p.capLength - 0.06f;
  for (float side : {-1.0f, 1.0f}) {
    float inner = side * (p.halfLength - 0.06f), outer = side * capEnd;
    float lo = std::min(inner, outer), hi = std::max(inner, outer);
    caps.Lathe(kAlongX, {{lo, p.capRadius}, {hi, p.capRadius}}, 6, true);
    caps.Disc(kAlongX, hi, p.capRadius, 6, true);
    caps.Disc(kAlongX, lo, p.capRadius, 6, false);
    float t0 = side * p.tapeAt - p.tapeWidth * 0.5f;
    tape.Lathe(kAlongX, {{t0, p.radius + 0.02f}, {t0 + p.tapeWidth, p.radius + 0.02f}}, 16, false);
  }
  // A small timer strapped on top, with its red light.
  timer.Box({-0.32f, p.radius - 0.06f, -0.22f}, {0.32f, p.radius + 0.16f, 0.22f}, 1, 1);
  led.Box({0.08f, p.radius + 0.16f, -0.06f}, {0.2f, p.radius + 0.22f, 0.06f}, 1, 1, 8);
  std::vector<MaterialDesc> materials = {Material("PipeSteel", 0.6f, 0.62f, 0.66f, 60, "", 0.7f),
                                         Material("CapIron", 0.34f, 0.34f, 0.37f, 40, "", 0.5f),
                                         Material("BlackTape", 0.06f, 0.06f, 0.07f, 10),
                                         Material("TimerBox", 0.12f, 0.32f, 0.14f, 30),
                                         Material("LedRed", 1.0f, 0.15f, 0.1f, 80, "", 0.9f)};
  return Save(dir, "pipebomb.3ds", materials, {pipe, caps, tape, timer, led});
}

// ---- Dynamite -----------------------------------------------------------------------------------

bool Dynamite(const std::string& dir) {
  const DynamiteParams& d = kDynamite;
  MeshBuilder wrap("StickWrap", "StickPaper"), caps("StickEnds", "StickEnds"), fuse("StickFuse", "Fuse"),
      spark("StickSpark", "Spark");
  wrap.Lathe(kAlongX, {{-d.halfLength, d.radius}, {d.halfLength, d.radius}}, 20, false);
  // Crimped paper ends: a short taper closed by a disc.
  caps.Lathe(kAlongX, {{d.halfLength, d.radius}, {d.halfLength + d.capInset, d.capRadius}}, 20, false);
  caps.Disc(kAlongX, d.halfLength + d.capInset, d.capRadius, 20, true);
  caps.Lathe(kAlongX, {{-d.halfLength - d.capInset, d.capRadius}, {-d.halfLength, d.radius}}, 20, false);
  caps.Disc(kAlongX, -d.halfLength - d.capInset, d.capRadius, 20, false);
  // The fuse leaves the right end and bends up a little.
  V3 start{d.halfLength + d.capInset, 0, 0};
  Frame bent = FrameAlong(start, {1, 0.55f, 0});
  fuse.Lathe(bent, {{0, d.fuseRadius}, {d.fuseLength, d.fuseRadius}}, 8, false);
  fuse.Disc(bent, d.fuseLength, d.fuseRadius, 8, true);
  V3 tip = start + bent.axis * d.fuseLength;
  spark.Box(tip - V3{0.07f, 0.07f, 0.07f}, tip + V3{0.07f, 0.07f, 0.07f}, 1, 1);
  std::vector<MaterialDesc> materials = {Material("StickPaper", 1.0f, 1.0f, 1.0f, 15, texfile::kDynamite, 0.15f),
                                         Material("StickEnds", 0.85f, 0.74f, 0.52f, 10),
                                         Material("Fuse", 0.85f, 0.82f, 0.75f, 5),
                                         Material("Spark", 1.0f, 0.8f, 0.25f, 90, "", 0.9f)};
  return Save(dir, "dynamite.3ds", materials, {wrap, caps, fuse, spark});
}

// ---- Robot --------------------------------------------------------------------------------------

bool Robot(const std::string& dir) {
  const RobotParams& r = kRobot;
  MeshBuilder hull("RobotHull", "RobotHull"), dark("RobotFrame", "RobotFrame"), visor("RobotVisor", "Visor"),
      eye("RobotEye", "EyeRed"), pupil("RobotPupil", "EyeCore"), jets("RobotJets", "JetGlow");
  // Body: a textured hull with a darker crown and a rear engine block.
  hull.Box({-4.0f, -2.4f, -3.4f}, {3.8f, 2.9f, 3.4f}, 2, 4);
  Frame upY = FrameAlong({0, 0, 0}, {0, 1, 0});
  dark.Lathe(upY, {{2.9f, 3.0f}, {3.7f, 2.5f}, {4.0f, 1.6f}}, 10, true);
  dark.Disc(upY, 4.0f, 1.6f, 10, true);
  dark.Box({3.8f, -1.6f, -2.2f}, {r.halfX, 1.8f, 2.2f}, 2, 4);
  // Antenna to the top of the box.
  Frame mast = FrameAlong({1.2f, 3.9f, 1.2f}, {0, 1, 0});
  dark.Lathe(mast, {{0, 0.12f}, {r.halfY - 3.9f - 0.2f, 0.12f}}, 6, false);
  eye.Box({1.05f, r.halfY - 0.25f, 1.05f}, {1.35f, r.halfY, 1.35f}, 1, 1);
  // Side engine pods reach the box's z faces.
  for (float side : {-1.0f, 1.0f}) {
    float podZ = side * (r.halfZ - 0.85f);
    Frame pod = FrameAlong({0, -0.3f, podZ}, {1, 0, 0});
    dark.Lathe(pod, {{-3.6f, 0.45f}, {-3.0f, 0.85f}, {3.0f, 0.85f}, {3.5f, 0.6f}}, 12, false);
    dark.Disc(pod, -3.6f, 0.45f, 12, false);
    jets.Disc(pod, 3.5f, 0.6f, 12, true);
    dark.Box({-1.5f, -0.7f, std::min(side * 3.4f, podZ)}, {1.5f, 0.1f, std::max(side * 3.4f, podZ)}, 2, 4,
             side > 0 ? 32 : 16);
  }
  // Face: a dark visor on the -x side with one red eye reaching the box's front.
  visor.Box({-4.5f, -0.6f, -2.9f}, {-4.0f, 2.3f, 2.9f}, 2, 4, 1);
  Frame look = FrameAlong({-4.5f, 0.85f, 0}, {-1, 0, 0});
  eye.Lathe(look, {{0, 1.15f}, {0.3f, 1.0f}}, 16, false);
  eye.Disc(look, 0.3f, 1.0f, 16, true);
  pupil.Lathe(look, {{0.3f, 0.45f}, {r.halfX - 4.5f, 0.4f}}, 12, false);
  pupil.Disc(look, r.halfX - 4.5f, 0.4f, 12, true);
  // Hover thruster underneath, down to the box's floor.
  dark.Lathe(upY, {{-r.halfY + 0.4f, 1.5f}, {-3.2f, 2.2f}, {-2.4f, 2.6f}}, 12, false);
  jets.Disc(upY, -r.halfY + 0.4f, 1.5f, 12, false);
  Frame down = FrameAlong({0, 0, 0}, {0, -1, 0});
  jets.Lathe(down, {{r.halfY - 0.4f, 1.0f}, {r.halfY, 0.7f}}, 12, false);
  jets.Disc(down, r.halfY, 0.7f, 12, true);
  std::vector<MaterialDesc> materials = {Material("RobotHull", 1.0f, 0.68f, 0.2f, 35, texfile::kRobot, 0.4f),
                                         Material("RobotFrame", 0.22f, 0.23f, 0.26f, 45, "", 0.5f),
                                         Material("Visor", 0.04f, 0.05f, 0.08f, 90, "", 0.9f),
                                         Material("EyeRed", 1.0f, 0.08f, 0.04f, 70, "", 0.8f),
                                         Material("EyeCore", 1.0f, 0.85f, 0.6f, 90, "", 1.0f),
                                         Material("JetGlow", 0.35f, 0.85f, 1.0f, 60, "", 0.8f)};
  return Save(dir, "robot.3ds", materials, {hull, dark, visor, eye, pupil, jets});
}

// ---- Health cross -------------------------------------------------------------------------------

// A plus sign in the x-y plane as three boxes; the arms leave out the faces hidden in the bar.
void Plus(MeshBuilder& m, float halfSpan, float halfWidth, float halfDepth) {
  m.Box({-halfWidth, -halfSpan, -halfDepth}, {halfWidth, halfSpan, halfDepth}, 1, 1);
  m.Box({-halfSpan, -halfWidth, -halfDepth}, {-halfWidth, halfWidth, halfDepth}, 1, 1, 1);
  m.Box({halfWidth, -halfWidth, -halfDepth}, {halfSpan, halfWidth, halfDepth}, 1, 1, 2);
}

bool HealthCross(const std::string& dir) {
  const CrossParams& c = kCross;
  MeshBuilder backing("CrossBack", "CrossWhite"), front("CrossFront", "CrossRed");
  Plus(backing, c.halfSpan, c.halfWidth, c.halfDepth);
  Plus(front, c.halfSpan - c.inset, c.halfWidth - c.inset, c.faceDepth);
  std::vector<MaterialDesc> materials = {Material("CrossWhite", 0.95f, 0.95f, 0.95f, 40),
                                         Material("CrossRed", 0.95f, 0.06f, 0.05f, 70, "", 0.6f)};
  return Save(dir, "healthcross.3ds", materials, {backing, front});
}

// ---- Drone --------------------------------------------------------------------------------------

bool Drone(const std::string& dir) {
  const DroneParams& d = kDrone;
  MeshBuilder shell("DroneShell", "DroneShell"), frame("DroneFrame", "DroneFrame"), eye("DroneEye", "DroneEye"),
      glow("DroneGlow", "DroneGlow");
  // A saucer: a rim between two shallow cones, a canopy on top.
  Frame upY = FrameAlong({0, 0, 0}, {0, 1, 0});
  shell.Lathe(upY, {{-d.capHalf, d.capRadius}, {-d.rimHalf, d.hullRadius}, {d.rimHalf, d.hullRadius},
                    {d.capHalf, d.capRadius}}, 20, false);
  shell.Disc(upY, -d.capHalf, d.capRadius, 20, false);
  frame.Lathe(upY, {{d.capHalf, 1.6f}, {1.8f, 0.9f}}, 16, false);
  frame.Disc(upY, 1.8f, 0.9f, 16, true);
  // Four rotor rings over the rim.
  for (float x : {-d.rotorAt, d.rotorAt}) {
    for (float z : {-d.rotorAt, d.rotorAt}) {
      Frame rotor = FrameAlong({x, d.rimHalf, z}, {0, 1, 0});
      frame.Lathe(rotor, {{0, d.rotorRadius}, {0.3f, d.rotorRadius}}, 12, true);
      glow.Disc(rotor, 0.3f, d.rotorRadius, 12, true);
    }
  }
  // The eye at the front shows where the player looks.
  eye.Box({d.hullRadius - 0.4f, -0.3f, -0.8f}, {d.hullRadius + 0.4f, 0.5f, 0.8f}, 1, 1);
  Frame down = FrameAlong({0, 0, 0}, {0, -1, 0});
  glow.Lathe(down, {{d.capHalf, 1.2f}, {d.capHalf + 0.3f, 0.9f}}, 12, false);
  glow.Disc(down, d.capHalf + 0.3f, 0.9f, 12, true);
  std::vector<MaterialDesc> materials = {Material("DroneShell", 0.2f, 0.85f, 0.4f, 50, "", 0.6f),
                                         Material("DroneFrame", 0.16f, 0.2f, 0.22f, 45, "", 0.5f),
                                         Material("DroneEye", 0.85f, 0.95f, 1.0f, 90, "", 1.0f),
                                         Material("DroneGlow", 0.5f, 1.0f, 0.7f, 60, "", 0.8f)};
  return Save(dir, "drone.3ds", materials, {shell, frame, eye, glow});
}

}  // namespace

bool GenerateModels(const std::string& dir) {
  bool ok = PipeBomb(dir);
  ok = Dynamite(dir) && ok;
  ok = Robot(dir) && ok;
  ok = HealthCross(dir) && ok;
  ok = Drone(dir) && ok;
  return ok;
}
