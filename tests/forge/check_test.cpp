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
// "func init" is line 3.
const BrokenCase kBroken[] = {
    {"door to a missing room", nullptr, "scripts/room1000_init.s", "func init\n",
     "func init\n  DoorAotSet Aot=20 Id=1 X=5000 Z=1000 Width=100 Depth=100 Stage=0 Room=9\n", true,
     "{C}/scripts/room1000_init.s:3: door to room 1:9, which no file in {C}/rooms describes"},
    {"arrival inside a wall", nullptr, "scripts/room1000_init.s", "func init\n",
     "func init\n  DoorAotSet Aot=20 Id=1 X=5000 Z=1000 Width=100 Depth=100 NextX=-25000 NextZ=13600 Stage=0 Room=2\n", true,
     "{C}/scripts/room1000_init.s:3: door to room 1:2 arrives at (-25000, 0, 13600), inside shape \"north wall\" of "
     "{C}/rooms/room1020.json"},
    {"arrival inside a door zone", nullptr, "scripts/room1000_init.s", "func init\n",
     "func init\n  DoorAotSet Aot=20 Id=1 X=5000 Z=1000 Width=100 Depth=100 NextX=-18500 NextZ=19800 Stage=0 Room=2\n", true,
     "{C}/scripts/room1000_init.s:3: door to room 1:2 arrives at (-18500, 0, 19800), inside the door zone at "
     "{C}/scripts/room1020_init.s:3"},
    {"arrival off the floor", nullptr, "scripts/room1000_init.s", "func init\n",
     "func init\n  DoorAotSet Aot=20 Id=1 X=5000 Z=1000 Width=100 Depth=100 NextX=0 NextZ=0 Stage=0 Room=2\n", true,
     "{C}/scripts/room1000_init.s:3: door to room 1:2 arrives at (0, 0, 0), outside the floor of {C}/rooms/room1020.json"},
    // The west half's region leaves out the strip x -30000..-29900; the west bookshelf stands on
    // z 16000..21000 of it, so 20 + 50 samples are walkable and unseen.
    {"floor no camera shows", nullptr, "rooms/room1020.json", "[[-30000, 14000], [-24000, 14000], [-24000, 26000], [-30000, 26000]]",
     "[[-29900, 14000], [-24000, 14000], [-24000, 26000], [-29900, 26000]]", false,
     "{C}/rooms/room1020.json:47: warning: walkable floor 0 at (-29950, 14050) is in no camera's region (70 places of 100 x 100)"},
    {"message past the room's list", nullptr, "scripts/room1020_init.s", "func init\n", "func init\n  MessageOn Message=9\n", true,
     "{C}/scripts/room1020_init.s:3: MessageOn shows message 9, but {C}/rooms/room1020.json has 4 messages"},
    {"examine zone past the room's list", nullptr, "scripts/room1020_init.s", "func init\n",
     "func init\n  AotSet Aot=30 Id=4 X=-20000 Z=15000 Width=500 Depth=500 Data=7,0,0,0,0,0\n", true,
     "{C}/scripts/room1020_init.s:3: examine zone shows message 7, but {C}/rooms/room1020.json has 4 messages"},
    {"item type not in the table", nullptr, "scripts/room1020_init.s", "func init\n",
     "func init\n  ItemAotSet Aot=31 Id=2 X=-20000 Z=15000 Width=500 Depth=500 ItemId=9 Amount=1 ItemPickedIndex=9\n", true,
     "{C}/scripts/room1020_init.s:3: item type 9 is not in {C}/items.json"},
    {"item zone without a model", nullptr, "scripts/room1020_init.s", "func init\n",
     "func init\n  ItemAotSet Aot=31 Id=2 X=-20000 Z=15000 Width=500 Depth=500 ItemId=4 Amount=1 Md1ModelId=5\n", true,
     "{C}/scripts/room1020_init.s:3: item zone shows model 5, but {C}/rooms/room1020.json has 2 item models"},
    {"model placed past the room's list", nullptr, "scripts/room1020_init.s", "func init\n",
     "func init\n  ObjModelSet ObjectIndex=2\n", true,
     "{C}/scripts/room1020_init.s:3: ObjModelSet places item model 2, but {C}/rooms/room1020.json has 2 item models"},
    {"script that does not assemble", nullptr, "scripts/room1020_main.s", "func idle0\n", "func idle0\n  Frobnicate X=1\n", true,
     "{C}/scripts/room1020_main.s:3: unknown instruction 'Frobnicate'"},
    {"room description with a bad shape", nullptr, "rooms/room1020.json", "\"shape\": 6,", "\"shape\": 20,", true,
     "{C}/rooms/room1020.json:36: shape 20 is not a collision shape (0-15)"},
    {"script the room names is missing", nullptr, "rooms/room1020.json", "\"main\": \"room1020_main.s\"", "\"main\": \"nothere.s\"",
     true, "{C}/rooms/room1020.json:66: script \"nothere.s\" is not in {C}/scripts"},
    {"rendered background missing", nullptr, "rooms/room1020.json", "\"name\": \"west half\",",
     "\"name\": \"west half\", \"background\": {\"picture\": \"art/west.png\", \"depth\": \"art/west_depth.png\"},", true,
     "{C}/rooms/room1020.json:48: {C}/art/west.png: can't fopen"},
    {"character inside a shape", nullptr, "rooms/room1010.json", "\"pos\": [-9800, 0, -5300]", "\"pos\": [-13000, 0, -6500]",
     true, "{C}/rooms/room1010.json:93: character 0 at (-13000, 0, -6500) is inside shape \"fountain\""},
    {"character off the floor", nullptr, "rooms/room1010.json", "\"pos\": [-9800, 0, -5300]", "\"pos\": [-5000, 0, -5300]",
     true, "{C}/rooms/room1010.json:93: character 0 at (-5000, 0, -5300) is outside the floor of the room"},
    {"character on the upper level off its outlines", nullptr, "rooms/room1010.json", "\"pos\": [-9800, 0, -5300]",
     "\"pos\": [-9800, -1800, -5300]", true,
     "{C}/rooms/room1010.json:93: character 0 at (-9800, -1800, -5300) is outside the floor of the room"},
    {"character of a model the forge does not make", nullptr, "rooms/room1010.json", "\"model\": \"lantern-bearer\"",
     "\"model\": 9", true,
     "{C}/rooms/room1010.json:93: character 0 at (-9800, 0, -5300) wears model 9, which the forge does not make (it "
     "makes 1 lantern-bearer)"},
    {"character sound the room lacks", nullptr, "rooms/room1010.json", "\"sound\": 1}", "\"sound\": 3}", true,
     "{C}/rooms/room1010.json:93: character 0 at (-9800, 0, -5300) makes sound 3: program 2 of the room's character "
     "sounds, which has 2"},
    {"character model name unknown", nullptr, "rooms/room1010.json", "\"model\": \"lantern-bearer\"", "\"model\": \"ghost\"",
     true, "{C}/rooms/room1010.json:93: unknown character model \"ghost\""},
    {"script placing a character without a model", nullptr, "scripts/room1010_init.s", "func init\n",
     "func init\n  SceEmSet Id=3 ModelType=4 X=-9000 Z=-6000\n", true,
     "{C}/scripts/room1010_init.s:3: character 3 at (-9000, 0, -6000) wears model 4, which the forge does not make (it "
     "makes 1 lantern-bearer)"},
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
