#pragma once
// Where the "c" key saves its picture.
#include <ctime>
#include <string>

constexpr const char* kSnapshotFileName = "snapshot.jpg";  // a snapshot's name, in whichever folder

// Without a data folder (`dataFolder` empty, the game plays in its working directory):
// "snapshot.jpg" there when that folder takes files, else in the player's pictures folder, made
// when missing; when neither takes it, the working directory's name, whose writing then fails
// with the usual message.
// With one (--data, the installed game): always a new file in the pictures folder, made when
// missing, named for the local time `now` (NewSnapshotName), so no earlier picture is replaced and
// nothing is written into the game's own data; empty when no pictures folder is known (neither
// $XDG_PICTURES_DIR nor $HOME).
std::string SnapshotPath(const std::string& dataFolder, std::time_t now);

// What the pictures folder is looked up from; a null pointer is an unset variable.
struct PicturesEnvironment {
  const char* xdgPictures;    // $XDG_PICTURES_DIR
  const char* xdgConfigHome;  // $XDG_CONFIG_HOME, the folder of user-dirs.dirs
  const char* home;           // $HOME
};

// The process's own environment.
PicturesEnvironment CurrentPicturesEnvironment();

// The player's pictures folder: $XDG_PICTURES_DIR when absolute, else the XDG_PICTURES_DIR line
// of $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), else ~/Pictures; empty when
// none of them is known.
std::string PicturesFolder(const PicturesEnvironment& environment);

// "vexbolt-YYYYMMDD-HHMMSS.jpg" for the local time `now` in `folder`, or, when a file of that name
// is there, the first free one of "vexbolt-YYYYMMDD-HHMMSS-2.jpg", "-3", ...
std::string NewSnapshotName(const std::string& folder, std::time_t now);
