#pragma once
// `duskhaven-forge build CONTENT OUT`: forges a content folder into OUT/data like `demo`, but
// only what changed since the last build into the same OUT. OUT/.forge-build/ keeps what that
// needs: manifest.json (per room, a checksum and size of every input file: the description, its
// two scripts, its rendered backgrounds; the same for the item table) and each camera's forged
// background entry, so that the background archive can be put together again without painting
// the rooms that did not change. A file whose bytes come out the same is not written again.
#include <string>
#include <vector>

#include "base/result.hpp"

namespace dh::forge {

inline constexpr const char* kBuildStateDir = ".forge-build";

struct BuildReport {
  std::vector<std::string> roomsForged;  // room description names whose inputs changed
  std::vector<std::string> filesWritten;  // relative to OUT
  bool commonForged = false;              // player, menus, font, item table
};

// Checks nothing: callers run CheckContent first.
base::Result<BuildReport> BuildContent(const std::string& contentDir, const std::string& outDir);

// The subcommand: check, build, one line per written file and a summary.
int BuildCommand(const std::vector<std::string>& args);

}  // namespace dh::forge
