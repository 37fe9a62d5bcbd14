#include "snapshot/destination.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/game.h"

namespace {

// Makes `folder` and its missing parents; true when it exists as a folder afterwards.
bool MakeFolders(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return std::filesystem::is_directory(folder, ignored);
}

}  // namespace

std::string PicturesFolder(const char* xdgPictures, const char* home) {
  auto withoutTrailingSlashes = [](std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  };
  if (xdgPictures != nullptr && xdgPictures[0] == '/') return withoutTrailingSlashes(xdgPictures);
  if (home != nullptr && home[0] == '/') {
    std::string base = withoutTrailingSlashes(home);
    return (base == "/" ? "" : base) + "/Pictures";
  }
  return "";
}

std::string SnapshotPath(const std::string& dataFolder) {
  const std::string here = dataFolder.empty() ? kSnapshotFileName : dataFolder + "/" + kSnapshotFileName;
  if (access(".", W_OK) == 0) return here;
  const std::string pictures = PicturesFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"));
  if (pictures.empty() || !MakeFolders(pictures) || access(pictures.c_str(), W_OK) != 0) return here;
  return pictures + "/" + kSnapshotFileName;
}
