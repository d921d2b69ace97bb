// docs/authoring.md followed as written: its `sh guide` blocks run in order in a copy of the
// repository's content, its `json guide-add FILE LIST` blocks are put into the files (at the start
// of the list), its `dhs guide-add FILE init|end` blocks into the scripts (at the end of the init
// block, or of the file), and the room it makes is then entered in the engine through the hall's
// door; its reference names every script instruction. A guide whose steps stop working fails here.
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "authoring.hpp"
#include "display.hpp"
#include "fileio/scd_instructions.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;

const fs::path kGuide = fs::path(DH_SOURCE_DIR) / "docs" / "authoring.md";

struct Step {
  std::string kind;  // "sh", "json" or "dhs"
  std::string file, list;  // json and dhs: where the lines go
  std::string body;
};

std::vector<Step> guideSteps(const std::string& text) {
  std::vector<Step> steps;
  const std::regex block(R"(```(sh guide|(json|dhs) guide-add (\S+) (\S+))\n([\s\S]*?)```)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    steps.push_back({m[2].matched ? m[2].str() : "sh", m[3], m[4], m[5]});
  }
  return steps;
}

// `body` put into a script: before the brace that closes the top-level `init {` block, or at the
// end of the file.
bool addToScript(std::string& text, const std::string& where, const std::string& body) {
  if (where == "end") {
    text += (text.empty() || text.back() == '\n' ? "\n" : "\n\n") + body;
    return true;
  }
  const size_t open = text.find("\ninit {");
  if (open == std::string::npos) return false;
  int depth = 0;
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '#') i = text.find('\n', i);
    if (i == std::string::npos) return false;
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) {
      text.insert(text.rfind('\n', i) + 1, body);
      return true;
    }
  }
  return false;
}

TEST(e2e_Guide, ReferenceNamesEveryInstruction) {
  const std::string guide = test::ReadFileText(kGuide);
  ASSERT_FALSE(guide.empty()) << kGuide;
  for (const auto& e : fileio::kScriptOpcodeList)
    EXPECT_NE(guide.find(fmt::format("`{}`", e.Name)), std::string::npos) << e.Name << " is not in the guide's reference";
}

TEST(e2e_Guide, StepsMakeARoomTheHallLeadsInto) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built";
  if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  test::TempDir dir("guide");
  // The repository as the guide's reader has it, built: its content folder and the two programs.
  fs::create_directories(dir.path() / "forge");
  fs::copy(test::kDemoContent, dir.path() / "demo", fs::copy_options::recursive);
  const std::string path = std::string(DH_BINARY_DIR) + ":" + std::getenv("PATH");

  const std::vector<Step> steps = guideSteps(test::ReadFileText(kGuide));
  ASSERT_GE(steps.size(), 4u) << "the guide's steps are not marked";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.body);
    if (step.kind == "dhs") {
      std::string text = test::ReadFileText(dir.path() / step.file);
      ASSERT_TRUE(addToScript(text, step.list, step.body)) << step.file << " has no " << step.list;
      test::writeText(dir.path() / step.file, text);
      continue;
    }
    if (step.kind == "json") {
      std::string text = test::ReadFileText(dir.path() / step.file);
      const std::string open = "\"" + step.list + "\": [";
      const size_t at = text.find(open);
      ASSERT_NE(at, std::string::npos) << step.file << " has no " << open;
      text.insert(at + open.size(), "\n    " + step.body.substr(0, step.body.find_last_not_of('\n') + 1));
      test::writeText(dir.path() / step.file, text);
      continue;
    }
    test::writeText(dir.path() / "step.sh", "set -e\n" + step.body);
    const std::string log = (dir.path() / "step.log").string();
    const int status = std::system(
        ("cd '" + dir.path().string() + "' && PATH='" + path + "' bash step.sh >'" + log + "' 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadFileText(log);
    // check has nothing to say about the guide's room: no FILE:LINE: finding, not even a warning.
    const std::string output = test::ReadFileText(log);
    EXPECT_FALSE(std::regex_search(output, std::regex(R"(:\d+: )"))) << output;
  }

  const fs::path content = dir.path() / "my-game", game = dir.path() / "my-game-out";
  ASSERT_TRUE(fs::exists(game / "data/Pl0/RDP/ROOM1030.RDT"));
  EXPECT_NE(test::ReadFileText(content / "rooms/room1030.json").find("\"crate\""), std::string::npos);

  // Where the guide says the door is: on the first room's east wall (its floor ends at x 22800),
  // level with a new game's start at (18800, -3160), behind the player.
  const test::HallDoor door = test::FindHallDoor(content, 3);
  ASSERT_TRUE(door.found);
  EXPECT_EQ(door.corner.x + door.size.x, 22800);
  EXPECT_LT(door.corner.y, -3160);
  EXPECT_GT(door.corner.y + door.size.y, -3160);

  const std::string end = test::WalkThroughHallDoor(game, door);
  EXPECT_NE(end.find("room data/Pl0/RDP/ROOM1030.RDT"), std::string::npos) << end;

  // The language chapter's key and note are in the room file the build wrote.
  std::string scripts;
  ASSERT_EQ(test::forge(dir.path(), "disasm my-game-out/data/Pl0/RDP/ROOM1030.RDT --lang --content my-game", &scripts), 0)
      << scripts;
  EXPECT_NE(scripts.find("gives: brass_key; picked: lumber_key_taken; model: key"), std::string::npos) << scripts;
  EXPECT_NE(scripts.find("while not lumber_key_taken {"), std::string::npos) << scripts;
  EXPECT_NE(scripts.find("as examine { shows: note }"), std::string::npos) << scripts;
}

}  // namespace
}  // namespace dh
