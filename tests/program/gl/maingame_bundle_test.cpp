// The main-game bundle's start-up loads, from a scratch data tree.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "program/maingame.hpp"

namespace dh::program {
namespace {

namespace fs = std::filesystem;

TEST(program_MainGameBundle, UnreadablePlayerModelEndsTheProgramNamingIt) {
  const fs::path dir = fs::temp_directory_path() / ("dh_r1_maingame_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data/Pl0/PLD");
  // Four bytes: not even the model's offset table.
  std::ofstream(dir / "data/Pl0/PLD/PL00.PLD", std::ios::binary) << "PLD!";

  render::RenderDef renderDef;
  std::string message;
  {
    base::ScopedFatalThrow guard;
    try {
      NewMainGameRender(renderDef, fileio::DataTree{dir});
    } catch (const base::FatalError& e) {
      message = e.what();
    }
  }
  fs::remove_all(dir);
  EXPECT_EQ(message.rfind("Error loading player model: ", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("Error loading player model: ").size()) << "the reader's error is missing";
}

}  // namespace
}  // namespace dh::program
