#pragma once
// After a file was written and its folder flushed: whatever else the platform needs for the
// folder to outlive the program. Nothing on the desktop; in the browser the files live in memory
// and are copied to the page's IndexedDB (persist_web.cpp, web/prejs.js).
#include <filesystem>

namespace dh::base {

void PersistFolder(const std::filesystem::path& folder);

}  // namespace dh::base
