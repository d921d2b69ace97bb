#pragma once
// `duskhaven-forge watch CONTENT OUT`: builds, then builds again every time a file of the content
// folder is saved, as `build` does (check first, only what changed).
#include <string>

namespace dh::forge {

struct WatchOptions {
  std::string contentDir, outDir;
  double intervalSeconds = 0.5;  // how often the files' times are looked at
  double timeoutSeconds = 0;     // stop after this long; 0: until the program is stopped
};

// The files' modification times are compared at every interval (no file system events: the
// same on every system and every editor's way of saving). Returns 1 when the first build
// failed and no later one succeeded, else 0.
int WatchCommand(const WatchOptions& options);

}  // namespace dh::forge
