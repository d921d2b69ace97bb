#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/paths.hpp"

namespace dh::app {
namespace {

namespace fs = std::filesystem;

TEST(app_Paths, ShadersComeFromTheFirstFolderHoldingBothFiles) {
  const fs::path root = fs::temp_directory_path() / ("dh_app_paths_" + std::to_string(getpid()));
  fs::remove_all(root);
  for (const char* d : {"empty", "half", "full", "later"}) fs::create_directories(root / d);
  std::ofstream(root / "half" / kVertexShaderName) << "x";
  for (const char* d : {"full", "later"}) {
    std::ofstream(root / d / kVertexShaderName) << "x";
    std::ofstream(root / d / kFragmentShaderName) << "x";
  }
  EXPECT_EQ(FindShaderDir({root / "missing", root / "empty", root / "half", root / "full", root / "later"}),
            root / "full");
  EXPECT_EQ(FindShaderDir({root / "empty", root / "half"}), std::nullopt);
  fs::remove_all(root);
}

TEST(app_Paths, TheDataFolderComesFirstThenTheInstallBesideTheProgram) {
  const auto dirs = ShaderSearchPath("/opt/dh/bin", fileio::DataTree{});
  ASSERT_GE(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], fs::path("render"));
  EXPECT_EQ(dirs[1], fs::path("/opt/dh/bin/../share/duskhaven/render"));
  // The build's own copy is the last resort, so a program built here runs from any folder.
  EXPECT_TRUE(FindShaderDir({dirs.back()}).has_value()) << dirs.back();
  // With the data somewhere else, its render/ folder is still the first place looked.
  EXPECT_EQ(ShaderSearchPath("/opt/dh/bin", fileio::DataTree{"/games/demo"})[0], fs::path("/games/demo/render"));
}

}  // namespace
}  // namespace dh::app
