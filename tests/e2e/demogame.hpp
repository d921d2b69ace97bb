#pragma once
// The fixture of the end-to-end tests that play the demo: a private display, a folder of the
// test's own and the demo data forged into its game/ folder (the data alone: the shaders come
// from the build, as they do for an installed engine). Tests without a forge or a display skip.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "demodata.hpp"
#include "display.hpp"
#include "program.hpp"

namespace dh::test {

class DemoGameTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data to run on";
    if (!PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
    dir = std::make_unique<TempDir>(testing::UnitTest::GetInstance()->current_test_info()->name());
    game = dir->path() / "game";
    std::filesystem::create_directories(game);
    ASSERT_TRUE(ForgeDemo(game)) << ReadFileText(game / "forge.log");
  }

  std::unique_ptr<TempDir> dir;
  std::filesystem::path game;
};

}  // namespace dh::test
