#pragma once
// The content generator's parts; each lays its files out under the run folder given.
#include <string>

bool GenerateTextures(const std::string& runDir);
bool GenerateSounds(const std::string& runDir);
bool GenerateModels(const std::string& runDir);
bool GenerateArena(const std::string& runDir);
// The desktop icon at 48, 128 and 256 pixels: vexbolt-SIZE.png in `iconDir`.
bool GenerateIcons(const std::string& iconDir);

// Material texture files (under textures/), shared by the texture painter and the models that name
// them; a 3DS map name holds at most 19 characters.
namespace texfile {
constexpr const char* kFloor = "floor_tiles.tif";
constexpr const char* kWall = "wall_panels.tif";
constexpr const char* kTrim = "hazard_trim.tif";
constexpr const char* kConcrete = "concrete.tif";
constexpr const char* kPlate = "metal_plate.tif";
constexpr const char* kCeiling = "ceiling.tif";
constexpr const char* kDynamite = "dynamite_wrap.tif";
constexpr const char* kRobot = "robot_hull.tif";
}  // namespace texfile
