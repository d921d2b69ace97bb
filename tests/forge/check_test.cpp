// `check` on copies of the demo's content, each with one mistake put in: every mistake is found
// with its file and line, and only the ones the game cannot survive are errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "content/check.hpp"

namespace dh::forge {
namespace {

namespace fs = std::filesystem;

const fs::path kDemoContent = fs::path(DH_SOURCE_DIR) / "forge" / "content";

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeText(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A private copy of the demo's sources (rooms, scripts, item table) to break.
class ContentCopy {
 public:
  explicit ContentCopy(const std::string& name)
      : dir_(fs::temp_directory_path() / ("dh-check-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(kDemoContent / "rooms", dir_ / "rooms", fs::copy_options::recursive);
    fs::copy(kDemoContent / "scripts", dir_ / "scripts", fs::copy_options::recursive);
    fs::copy_file(kDemoContent / "items.json", dir_ / "items.json");
  }
  ~ContentCopy() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }

  // Replaces the first `from` in the file (which must be there) with `to`.
  void Replace(const std::string& rel, const std::string& from, const std::string& to) {
    std::string text = readText(dir_ / rel);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << rel;
    text.replace(at, from.size(), to);
    writeText(dir_ / rel, text);
  }

 private:
  fs::path dir_;
};

TEST(forge_Check, DemoContentHasNoFinding) {
  const std::vector<Finding> findings = CheckContent(kDemoContent.string());
  for (const Finding& f : findings) ADD_FAILURE() << f.text;
}

struct BrokenCase {
  const char* name;
  const char* copyOf;  // when set, `file` is first made as a copy of this demo file
  const char* file;  // relative to the content folder
  const char* from;
  const char* to;
  bool error;
  // The expected line, with {C} standing for the content folder as given.
  const char* expected;
};

// Lines of the scripts are those of the demo's files with the change made: a line put right after
// the hall's "init {" is line 8, after the study's line 7.
const BrokenCase kBroken[] = {
    {"door to a missing room", nullptr, "scripts/room1000.dhs", "init {\n",
     "init {\n  door bad { area: 5000, 1000, 100, 100; to: 1:9 }\n", true,
     "{C}/scripts/room1000.dhs:8: door to room 1:9, which no file in {C}/rooms describes"},
    {"arrival inside a wall", nullptr, "scripts/room1000.dhs", "init {\n",
     "init {\n  door bad { area: 5000, 1000, 100, 100; to: 1:2; arrive: -25000, 0, 13600 }\n", true,
     "{C}/scripts/room1000.dhs:8: door to room 1:2 arrives at (-25000, 0, 13600), inside shape \"north wall\" of "
     "{C}/rooms/room1020.json"},
    {"arrival inside a door zone", nullptr, "scripts/room1000.dhs", "init {\n",
     "init {\n  door bad { area: 5000, 1000, 100, 100; to: 1:2; arrive: -18500, 0, 19800 }\n", true,
     "{C}/scripts/room1000.dhs:8: door to room 1:2 arrives at (-18500, 0, 19800), inside the door zone at "
     "{C}/scripts/room1020.dhs:7"},
    {"arrival off the floor", nullptr, "scripts/room1000.dhs", "init {\n",
     "init {\n  door bad { area: 5000, 1000, 100, 100; to: 1:2 }\n", true,
     "{C}/scripts/room1000.dhs:8: door to room 1:2 arrives at (0, 0, 0), outside the floor of {C}/rooms/room1020.json"},
    // The west half's region leaves out the strip x -30000..-29900; the west bookshelf stands on
    // z 16000..21000 of it, so 20 + 50 samples are walkable and unseen.
    {"floor no camera shows", nullptr, "rooms/room1020.json", "[[-30000, 14000], [-24000, 14000], [-24000, 26000], [-30000, 26000]]",
     "[[-29900, 14000], [-24000, 14000], [-24000, 26000], [-29900, 26000]]", false,
     "{C}/rooms/room1020.json:47: warning: walkable floor 0 at (-29950, 14050) is in no camera's region (70 places of 100 x 100)"},
    {"message past the room's list", nullptr, "scripts/room1020.dhs", "init {\n", "init {\n  show 9\n", true,
     "{C}/scripts/room1020.dhs:7: MessageOn shows message 9, but {C}/rooms/room1020.json has 4 messages"},
    {"examine zone past the room's list", nullptr, "scripts/room1020.dhs", "init {\n",
     "init {\n  examine bad { area: -20000, 15000, 500, 500; shows: 7 }\n", true,
     "{C}/scripts/room1020.dhs:7: examine zone shows message 7, but {C}/rooms/room1020.json has 4 messages"},
    {"item type not in the table", nullptr, "scripts/room1020.dhs", "init {\n",
     "init {\n  item bad { area: -20000, 15000, 500, 500; gives: 9; picked: 9 }\n", true,
     "{C}/scripts/room1020.dhs:7: item type 9 is not in {C}/items.json"},
    {"item zone without a model", nullptr, "scripts/room1020.dhs", "init {\n",
     "init {\n  item bad { area: -20000, 15000, 500, 500; gives: 4; picked: 9; model: 5 }\n", true,
     "{C}/scripts/room1020.dhs:7: item zone shows model 5, but {C}/rooms/room1020.json has 2 item models"},
    {"model placed past the room's list", nullptr, "scripts/room1020.dhs", "init {\n", "init {\n  place 2 at 0, 0, 0\n", true,
     "{C}/scripts/room1020.dhs:7: ObjModelSet places item model 2, but {C}/rooms/room1020.json has 2 item models"},
    {"script that does not compile", nullptr, "scripts/room1020.dhs", "function idle0 {\n",
     "function idle0 {\n  frobnicate 1\n", true,
     "{C}/scripts/room1020.dhs:40:3: unknown statement 'frobnicate'\n  frobnicate 1\n  ^"},
    {"assembly inside it that does not assemble", nullptr, "scripts/room1020.dhs", "function idle0 {\n",
     "function idle0 {\n  asm Frobnicate X=1\n", true,
     "{C}/scripts/room1020.dhs:40:7: unknown instruction 'Frobnicate'\n  asm Frobnicate X=1\n      ^"},
    {"room description with a bad shape", nullptr, "rooms/room1020.json", "\"shape\": 6,", "\"shape\": 20,", true,
     "{C}/rooms/room1020.json:36: shape 20 is not a collision shape (0-15)"},
    {"script the room names is missing", nullptr, "rooms/room1020.json", "\"scripts\": \"room1020.dhs\"", "\"scripts\": \"nothere.dhs\"",
     true, "{C}/rooms/room1020.json:66: script \"nothere.dhs\" is not in {C}/scripts"},
    {"rendered background missing", nullptr, "rooms/room1020.json", "\"name\": \"west half\",",
     "\"name\": \"west half\", \"background\": {\"picture\": \"art/west.png\", \"depth\": \"art/west_depth.png\"},", true,
     "{C}/rooms/room1020.json:48: {C}/art/west.png: can't fopen"},
    {"room no door leads to", "rooms/room1020.json", "rooms/room1050.json", "\"room\": 2,", "\"room\": 5,", false,
     "{C}/rooms/room1050.json:4: warning: no door leads to room 1:5: the game never reaches it"},
};

TEST(forge_Check, FindsEachMistakeAtItsLine) {
  for (const BrokenCase& c : kBroken) {
    SCOPED_TRACE(c.name);
    ContentCopy content("case" + std::to_string(&c - kBroken));
    if (c.copyOf) fs::copy_file(content.dir() / c.copyOf, content.dir() / c.file);
    content.Replace(c.file, c.from, c.to);
    const std::string dir = content.dir().string();
    std::string expected = c.expected;
    for (size_t at; (at = expected.find("{C}")) != std::string::npos;) expected.replace(at, 3, dir);

    const std::vector<Finding> findings = CheckContent(dir);
    std::string all;
    bool found = false;
    for (const Finding& f : findings) {
      all += f.text + "\n";
      if (f.text != expected) continue;
      found = true;
      EXPECT_EQ(f.error, c.error) << f.text;
    }
    EXPECT_TRUE(found) << "expected: " << expected << "\nfound:\n" << all;
    EXPECT_EQ(HasErrors(findings), c.error) << all;
  }
}

}  // namespace
}  // namespace dh::forge
