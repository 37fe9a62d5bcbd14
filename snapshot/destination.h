#pragma once
// Where the "c" key saves its picture.
#include <string>

// "snapshot.jpg" in the working directory when that folder takes files (named by its full path
// when the game plays in a data folder, `dataFolder` non-empty), else in the player's pictures
// folder, made when missing. When neither takes it, the working directory's name, whose writing
// then fails with the usual message.
std::string SnapshotPath(const std::string& dataFolder);

// The player's pictures folder: $XDG_PICTURES_DIR (`xdgPictures`) when set to an absolute path,
// else `home`/Pictures; empty when neither is known.
std::string PicturesFolder(const char* xdgPictures, const char* home);
