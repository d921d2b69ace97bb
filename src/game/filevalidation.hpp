#pragma once
// Start-up check that the game's data tree is present under the data root.
#include <optional>
#include <string>

#include "fileio/datatree.hpp"

namespace dh::game {

struct PathExistsResult {
  bool Exists = false;
  // Set only when the file system failed for a reason other than the path being absent
  // (permission denied, a symbolic-link loop, ...).
  std::optional<std::string> Error;
};

// True when the file system can describe the path; false with no error when it does not exist.
PathExistsResult PathExists(const std::string& path);

// Checks the five required folders in order, then the two region folders, printing
// "Folder <f> exists and has <n> files" for each. Returns only when all are present; the first
// missing or unreadable folder ends the program through the fatal logger.
void ValidateFilesExist(const fileio::DataTree& data);

}  // namespace dh::game
