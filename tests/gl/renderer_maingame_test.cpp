// The main-game bundle's start-up loads, run in a scratch working directory.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/dataroot.hpp"
#include "base/log.hpp"
#include "gamestate.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;

TEST(gl_MainGameBundle, UnreadablePlayerModelEndsTheProgramNamingIt) {
  const fs::path dir = fs::temp_directory_path() / ("dh_r1_maingame_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data/Pl0/PLD");
  // Four bytes: not even the model's offset table.
  std::ofstream(dir / "data/Pl0/PLD/PL00.PLD", std::ios::binary) << "PLD!";

  render::RenderDef renderDef;
  std::string message;
  {
    test::ScopedDataRoot root(dir);
    base::ScopedFatalThrow guard;
    try {
      NewMainGameRender(renderDef);
    } catch (const base::FatalError& e) {
      message = e.what();
    }
  }
  fs::remove_all(dir);
  EXPECT_EQ(message.rfind("Error loading player model: ", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("Error loading player model: ").size()) << "the reader's error is missing";
}

}  // namespace
}  // namespace dh
