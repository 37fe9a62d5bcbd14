#include "snapshot/destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/game.h"

namespace {

// Makes `folder` and its missing parents; true when it exists as a folder afterwards.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0755);
  }
  mkdir(folder.c_str(), 0755);
  struct stat st;
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
