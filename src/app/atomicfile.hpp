#pragma once
// Replacing a file so that it is either wholly the old one or wholly the new one, even when the
// machine stops halfway: the new contents go to a temporary file in the same folder, reach the
// disk, and take the old name in one rename, which is itself flushed through the folder.
#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace dh::app {

// Writes `contents` as `file`. An existing file keeps its permission bits; a new one gets 0644
// less the umask. On failure the old file is untouched and no temporary file is left behind.
// The error names the file and what failed.
base::Status ReplaceFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace dh::app
