#include "snapshot/destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>


namespace {

// Makes `folder` and its missing parents; true when it exists as a folder afterwards.
bool MakeFolders(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return std::filesystem::is_directory(folder, ignored);
}

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string WithoutTrailingSlashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// `name` inside `folder`, without doubling the slash of the root folder.
std::string Join(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

// The value of an XDG_PICTURES_DIR="..." line as a folder: "$HOME/x" under `home`, "/x" as is;
// empty for any other line, and for "$HOME..." when `home` is unknown (empty).
std::string PicturesLineFolder(const std::string& line, const std::string& home) {
  const std::string key = "XDG_PICTURES_DIR=\"";
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line.compare(start, key.size(), key) != 0) return "";
  std::string value;
  size_t i = start + key.size();
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) ++i;  // the file quotes as the shell does
    value += line[i];
  }
  if (i == line.size()) return "";  // no closing quote
  const std::string homeVariable = "$HOME";
  if (value.compare(0, homeVariable.size(), homeVariable) == 0) {
    const std::string rest = value.substr(homeVariable.size());
    if (home.empty() || (!rest.empty() && rest[0] != '/')) return "";
    value = rest.find_first_not_of('/') == std::string::npos ? home : Join(home, rest.substr(1));
  }
  return !value.empty() && value[0] == '/' ? WithoutTrailingSlashes(value) : "";
}

// The folder named by the last XDG_PICTURES_DIR line of the user-dirs file; empty when none.
std::string UserDirsPicturesFolder(const std::string& fileName, const std::string& home) {
  std::error_code error;
  // Only a plain file is read: a FIFO there would block the snapshot forever.
  if (!std::filesystem::is_regular_file(fileName, error)) return "";
  std::ifstream file(fileName);
  std::string folder;
  std::string line;
  while (std::getline(file, line)) {
    std::string named = PicturesLineFolder(line, home);
    if (!named.empty()) folder = named;
  }
  return folder;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;  // a dangling link counts: writing would follow it
}

}  // namespace

PicturesEnvironment CurrentPicturesEnvironment() {
  return PicturesEnvironment{std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")};
}

std::string PicturesFolder(const PicturesEnvironment& environment) {
  if (IsAbsolute(environment.xdgPictures)) return WithoutTrailingSlashes(environment.xdgPictures);
  const std::string home = IsAbsolute(environment.home) ? WithoutTrailingSlashes(environment.home) : "";
  // A relative XDG_CONFIG_HOME is ignored, as desktop programs do.
  const std::string configFolder = IsAbsolute(environment.xdgConfigHome) ? environment.xdgConfigHome
                                   : home.empty()                        ? ""
                                                                         : Join(home, ".config");
  if (!configFolder.empty()) {
    const std::string named = UserDirsPicturesFolder(Join(configFolder, "user-dirs.dirs"), home);
    if (!named.empty()) return named;
  }
  return home.empty() ? "" : Join(home, "Pictures");
}

std::string NewSnapshotName(const std::string& folder, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "vexbolt-%Y%m%d-%H%M%S", &local);
  std::string path = Join(folder, std::string(stamp) + ".jpg");
  // Bounded: a folder holding thousands of this second's pictures gets the last name tried, replaced.
  for (int suffix = 2; suffix <= 9999 && Exists(path); ++suffix) {
    path = Join(folder, std::string(stamp) + "-" + std::to_string(suffix) + ".jpg");
  }
  return path;
}

std::string SnapshotPath(const std::string& dataFolder, std::time_t now) {
  if (dataFolder.empty() && access(".", W_OK) == 0) return kSnapshotFileName;
  const std::string pictures = PicturesFolder(CurrentPicturesEnvironment());
  if (!dataFolder.empty()) {
    // Never the data folder: no player looks there, and the next install or removal takes it.
    // A folder that cannot be made leaves a name there whose writing fails with the usual message.
    if (pictures.empty()) return "";
    MakeFolders(pictures);
    return NewSnapshotName(pictures, now);
  }
  if (pictures.empty() || !MakeFolders(pictures) || access(pictures.c_str(), W_OK) != 0) return kSnapshotFileName;
  return Join(pictures, kSnapshotFileName);
}
