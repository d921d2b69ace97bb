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

const fs::path kDemoContent = fs::path(DH_SOURCE_DIR) / "demo";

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
    for (const char* sub : {"rooms", "scripts", "icons", "models"}) fs::copy(kDemoContent / sub, dir_ / sub, fs::copy_options::recursive);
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
  // The mistake is the only finding: nothing that follows from it is reported again.
  bool alone = false;
  // A second change to the same file, when the case needs one.
  const char* from2 = nullptr;
  const char* to2 = nullptr;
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
    // A copy of the study under another number, with a script of its own (the study's holds an
    // item zone, and two rooms may not share an item's picked flag).
    {"room no door leads to", "rooms/room1020.json", "rooms/room1050.json", "\"room\": 2,", "\"room\": 5,", false,
     "{C}/rooms/room1050.json:4: warning: no door leads to room 1:5: the game never reaches it", true,
     "\"scripts\": \"room1020.dhs\"", "\"scripts\": \"empty.dhs\""},
    // Cameras: the west half's camera moved north of the study's floor (z 14000..26000) still
    // sees its floor; turned to look north-east it sees none of it.
    {"camera outside the room", nullptr, "rooms/room1020.json", "\"from\": [-19000, -3300, 15000]", "\"from\": [-19000, -3300, 9000]",
     false,
     "{C}/rooms/room1020.json:48: warning: camera \"west half\" stands at (-19000, 9000), outside the room's floor (-30000 to "
     "-18000, 14000 to 26000): what it shows is seen through a wall"},
    {"camera that sees none of its floor", nullptr, "rooms/room1020.json", "\"to\": [-26500, -300, 22000]",
     "\"to\": [-10000, -300, 0]", true,
     "{C}/rooms/room1020.json:48: camera \"west half\" sees none of the floor its regions give it: the player walking there is "
     "never in the picture"},
    {"unknown look", nullptr, "rooms/room1020.json", "\"kind\": \"pillar\"", "\"kind\": \"pilar\"", true,
     "{C}/rooms/room1020.json:36: unknown look \"pilar\" (the forge paints wall, block, rail, prism, pillar, table, fountain, "
     "crate, ramp, plate, gate or none)",
     true},
    // The study's bank: wood and carpet steps, then the clock: three programs.
    {"sound the bank lacks", nullptr, "scripts/room1020.dhs", "init {\n", "init {\n  play 7\n", true,
     "{C}/scripts/room1020.dhs:7: play (SeOn) names sound program 7, but the sound bank of {C}/rooms/room1020.json has 3 programs"},
    {"ambience the bank lacks", nullptr, "scripts/room1020.dhs", "init {\n", "init {\n  ambience 5 on\n", true,
     "{C}/scripts/room1020.dhs:7: ambience (SceBgmControl) names sound program 5, but the sound bank of {C}/rooms/room1020.json "
     "has 3 programs"},
    {"shape past the room's list", nullptr, "scripts/room1020.dhs", "init {\n", "init {\n  remove shape 40\n", true,
     "{C}/scripts/room1020.dhs:7: remove shape (ScaIdSet) removes shape 40, but {C}/rooms/room1020.json has 9 shapes"},
    {"camera past the room's list", nullptr, "scripts/room1020.dhs", "init {\n", "init {\n  cut to 5\n", true,
     "{C}/scripts/room1020.dhs:7: cut to (CutChg) camera 5, but {C}/rooms/room1020.json has 2 cameras"},
    {"picked flag of another room's item", nullptr, "scripts/room1020.dhs", "init {\n",
     "init {\n  item dup { area: -20000, 15000, 500, 500; gives: 4; picked: hall_emerald_taken; model: 0 }\n", true,
     "{C}/scripts/room1020.dhs:7: item zone's picked flag 8:0 is also that of the item zone at {C}/scripts/room1000.dhs:19: "
     "taking one item would take both"},
    // Mistakes that only putting the room file together finds, at the line they are on.
    {"unknown item model", nullptr, "rooms/room1020.json", "\"itemModels\": [\"key\", \"book\"]",
     "\"itemModels\": [\"key\", \"book\", \"vase\"]", true,
     "{C}/rooms/room1020.json:53: unknown item model \"vase\" (the forge has gem, key, gate and book, or a .gltf or .glb file)"},
    {"message too long", nullptr, "rooms/room1020.json", "The wax is still warm.", "One\\nTwo\\nThree\\nFour", true,
     "{C}/rooms/room1020.json:57: message 1 takes 4 lines of the message box, at most 3: \"A candle stub on the desk. One\nTwo\n"
     "Three\nFour\""},
    {"character the font lacks", nullptr, "rooms/room1020.json", "The wax is still warm.", "Wax & wick.", true,
     "{C}/rooms/room1020.json:57: message \"A candle stub on the desk. Wax & wick.\" has a character the game's text table lacks: "
     "'&'"},
    {"character beyond ASCII, shown whole", nullptr, "rooms/room1020.json", "The wax is still warm.", "Café.", true,
     "{C}/rooms/room1020.json:57: message \"A candle stub on the desk. Café.\" has a character the game's text table lacks: 'é'"},
    // JSON mistakes: said in plain words at the line of the mistake, and the doors into the room
    // are not reported as doors to a missing room.
    {"comma before a closing bracket", nullptr, "rooms/room1020.json", "playing.\"}\n", "playing.\"},\n", true,
     "{C}/rooms/room1020.json:59: a comma before the closing ]: the last entry of a list or object has none", true},
    {"comma missing", nullptr, "rooms/room1020.json", "\"name\": \"Study\",", "\"name\": \"Study\"", true,
     "{C}/rooms/room1020.json:2: a comma is missing after this line's entry, before the next one", true},
    {"room field that is not the file's", nullptr, "rooms/room1020.json", "\"room\": 2,", "\"room\": 6,", true,
     "{C}/rooms/room1020.json:4: the file's name is that of room 1:2, but its \"stage\" and \"room\" say 1:6: name it "
     "room1060.json or change them",
     true},
};

TEST(forge_Check, FindsEachMistakeAtItsLine) {
  for (const BrokenCase& c : kBroken) {
    SCOPED_TRACE(c.name);
    ContentCopy content("case" + std::to_string(&c - kBroken));
    if (c.copyOf) fs::copy_file(content.dir() / c.copyOf, content.dir() / c.file);
    content.Replace(c.file, c.from, c.to);
    if (c.from2) content.Replace(c.file, c.from2, c.to2);
    writeText(content.dir() / "scripts/empty.dhs", "init {\n}\n");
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
    if (c.alone) EXPECT_EQ(findings.size(), 1u) << all;
    for (const Finding& f : findings) EXPECT_EQ(f.text.find(":0:"), std::string::npos) << f.text;
  }
}

}  // namespace
}  // namespace dh::forge
