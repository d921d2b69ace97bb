#pragma once
// The demo game forged into a temporary folder by the forge program of this build, for tests that
// need real data files (menu pictures, rooms, the player model).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dh::test {

inline const char* kForgeProgram = DH_BINARY_DIR "/duskhaven-forge";

// Where CTest's set-up test forged the demo once for the whole test run (tests/CMakeLists.txt).
inline const char* kForgedOnce = DH_BINARY_DIR "/forged-demo";

inline bool ForgeAvailable() { return std::filesystem::exists(kForgeProgram); }

// The tree forged once for this test run, when it is there and no older than the forge program.
inline bool CopyForgedOnce(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path shared = kForgedOnce;
  std::error_code ec;
  const auto forgedAt = fs::last_write_time(shared / "forged", ec);
  if (ec || forgedAt < fs::last_write_time(kForgeProgram, ec) || ec) return false;
  fs::copy(shared / "data", dir / "data", fs::copy_options::recursive, ec);
  if (ec) return false;
  fs::copy_file(shared / "forge.log", dir / "forge.log", fs::copy_options::overwrite_existing, ec);
  return fs::exists(dir / "data/Common/DATP/Tit_bg.adt");
}

// Forges the demo data into dir/data (a copy of the tree forged once for the test run, when there
// is one). Returns false when the forge fails.
inline bool ForgeDemo(const std::filesystem::path& dir) {
  if (CopyForgedOnce(dir)) return true;
  const std::string cmd = std::string(kForgeProgram) + " demo '" + dir.string() + "' >'" + dir.string() +
                          "/forge.log' 2>&1";
  return std::system(cmd.c_str()) == 0 && std::filesystem::exists(dir / "data/Common/DATP/Tit_bg.adt");
}

// The demo data and the two shader files the program reads at start: a folder the real program
// can be started in.
inline bool PrepareGameFolder(const std::filesystem::path& dir) {
  if (!ForgeDemo(dir)) return false;
  std::filesystem::create_directories(dir / "render");
  for (const char* f : {"duskhaven.vert", "duskhaven.frag"}) {
    std::filesystem::copy_file(std::filesystem::path(DH_SOURCE_DIR) / "src/render" / f, dir / "render" / f,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return true;
}

// A private folder under the system temp folder, removed on destruction.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / ("dh_" + name + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs the enclosing scope with the working directory changed (the engine reads data/ relative
// to it).
class ScopedWorkingDir {
 public:
  explicit ScopedWorkingDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedWorkingDir() { std::filesystem::current_path(old_); }
  ScopedWorkingDir(const ScopedWorkingDir&) = delete;
  ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace dh::test
