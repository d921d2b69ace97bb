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

// What ends the start-up (run with the fatal end turned into an exception), with PL00.PLD holding
// `model`, or missing when it is null.
fs::path scratchDir() { return fs::temp_directory_path() / ("dh_r1_maingame_" + std::to_string(getpid())); }

std::string startupFatal(const char* model) {
  const fs::path dir = scratchDir();
  fs::remove_all(dir);
  fs::create_directories(dir / "data/Pl0/PLD");
  if (model != nullptr) std::ofstream(dir / "data/Pl0/PLD/PL00.PLD", std::ios::binary) << model;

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
  return message;
}

TEST(program_MainGameBundle, UnreadablePlayerModelEndsTheProgramNamingIt) {
  // Four bytes: not even the model's offset table.
  const std::string message = startupFatal("PLD!");
  EXPECT_EQ(message.rfind("Error loading player model: ", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("Error loading player model: ").size()) << "the reader's error is missing";
}

// The reader's own line for a missing model ends the program as it stands, without the words put
// in front of a read error.
TEST(program_MainGameBundle, MissingPlayerModelEndsTheProgramWithTheReadersLine) {
  EXPECT_EQ(startupFatal(nullptr), "PLD file doesn't exist:" + (scratchDir() / "data/Pl0/PLD/PL00.PLD").string());
}

}  // namespace
}  // namespace dh::program
