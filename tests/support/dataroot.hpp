#pragma once
// Runs the enclosing scope with the engine's data root pointed at a folder holding data/.
#include <filesystem>

#include "fileio/datatree.hpp"

namespace dh::test {

class ScopedDataRoot {
 public:
  explicit ScopedDataRoot(const std::filesystem::path& root) : old_(fileio::DataRoot()) { fileio::SetDataRoot(root); }
  ~ScopedDataRoot() { fileio::SetDataRoot(old_); }
  ScopedDataRoot(const ScopedDataRoot&) = delete;
  ScopedDataRoot& operator=(const ScopedDataRoot&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace dh::test
