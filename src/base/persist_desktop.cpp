#include "base/persist.hpp"

namespace dh::base {

// The flushed folder is on the disk already.
void PersistFolder(const std::filesystem::path&) {}

}  // namespace dh::base
