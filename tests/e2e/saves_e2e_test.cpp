// Saving and loading in the real program over the forged demo: the demo's route played up to the
// key, saved from the inventory, the program ended and started again with --load; the autosave
// left by the doors on the way; and saves that cannot be loaded.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "demodata.hpp"
#include "demogame.hpp"
#include "display.hpp"
#include "program.hpp"
#include "save/saveformat.hpp"
#include "save/saveslots.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Program;
using test::ReadFileText;

constexpr const char* kFrame = "0.016666666666666666";

// Frames of a recording: `count` frames holding `actions` (none: nothing held).
void frames(std::string& replay, int count, const std::string& actions = "") {
  for (int i = 0; i < count; ++i) replay += std::string(kFrame) + (actions.empty() ? "" : " " + actions) + "\n";
}

// The demo's route up to and including its step `steps` (counted as route.txt counts them).
std::string routeUpToStep(int steps) {
  std::istringstream route(ReadFileText(DH_SOURCE_DIR "/demo/route.replay"));
  const std::regex step("# (Up|Down|Left|Right|Enter|Wait) .*");
  std::string out, line;
  int seen = 0;
  while (std::getline(route, line)) {
    if (std::regex_match(line, step) && ++seen > steps) break;
    out += line + "\n";
  }
  return out;
}

// From the game: open the inventory, go to its top menu's FILE tab, Enter, then on the save screen
// `down` times Down and Enter. The inventory moves its cursor once every fifth of a second for
// whatever is held then, so every key is held for several moves and the way is chosen so that
// extra moves change nothing: Right to the grid's last slot, Up out of the grid onto the top menu,
// Left to its first tab.
std::string saveFromTheInventory(int down) {
  std::string r;
  frames(r, 20);
  frames(r, 1, "inventory");
  frames(r, 20);
  frames(r, 130, "menu-right");
  frames(r, 130, "menu-up");
  frames(r, 80, "menu-left");
  frames(r, 20, "confirm");
  frames(r, 20);
  for (int i = 0; i < down; ++i) {
    frames(r, 1, "menu-down");
    frames(r, 14);
  }
  frames(r, 1, "confirm");
  frames(r, 20);
  return r;
}

std::string lastMatch(const std::string& text, const std::string& re) {
  std::string last;
  const std::regex r(re);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), r); it != std::sregex_iterator(); ++it) last = (*it)[1];
  return last;
}

class e2e_Saves : public test::DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto id = save::DataTreeIdentity(game);
    ASSERT_TRUE(id.ok());
    // Where the programs started in dir/ keep their saves (tests/e2e/program.hpp).
    auto slots = save::SaveSlots::Open(dir->path() / "xdg-data" / "duskhaven" / "saves" / *id, game, *id);
    ASSERT_TRUE(slots.ok());
    saves = std::make_unique<save::SaveSlots>(std::move(*slots));
  }

  // Runs a recording to its end in dir/ and returns the program's output; `extra` are more options.
  std::string Play(const std::string& replay, const std::vector<std::string>& extra = {}, int expectStatus = 0) {
    std::ofstream(dir->path() / "play.replay") << "duskhaven-replay 1\n0\n" << replay;
    std::vector<std::string> args = {"--data", game.string(), "--replay", "play.replay", "--exit-after-replay",
                                     "--vsync", "off", "--max-fps", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    Program program(dir->path(), args);
    EXPECT_EQ(program.Wait(300s), expectStatus) << program.Stderr();
    stderrText = program.Stderr();
    return program.Stdout();
  }

  std::unique_ptr<save::SaveSlots> saves;
  std::string stderrText;
};

// The route's first fourteen steps read the portrait, go through the north door to the study and
// take the brass key (type 4).
TEST_F(e2e_Saves, ASavedGameComesBackWithTheKeyAfterTheProgramEnds) {
  std::string played = routeUpToStep(14);
  played = played.substr(played.find("\n0\n") + 3);  // the header is Play's
  const std::string out = Play(played + saveFromTheInventory(0));
  EXPECT_NE(out.find("Game saved: " + saves->PathOf(1).string() + "\n"), std::string::npos) << out;
  const std::string end = lastMatch(out, "Replay finished frame \\d+ state \\d+ (room .*)\n");
  ASSERT_NE(end.find(" items 2:18,1:1,4:1,"), std::string::npos) << end;
  auto slot1 = saves->Load(1);
  ASSERT_TRUE(slot1.ok()) << slot1.error().Describe();
  EXPECT_EQ(slot1->RoomId, 2);
  EXPECT_EQ(slot1->Picture.Width, save::kThumbnailWidth);

  // The autosave is where the door to the study put the player, and no player slot but slot 1 was
  // written.
  auto autosave = saves->Load(save::kAutoSlot);
  ASSERT_TRUE(autosave.ok()) << autosave.error().Describe();
  EXPECT_EQ(autosave->RoomId, 2);
  const std::string arrival = lastMatch(out, "New player position =  \\[(.*)\\]\n");
  EXPECT_EQ(arrival, fmt::format("{} {} {}", autosave->PositionX, autosave->PositionY, autosave->PositionZ));
  EXPECT_EQ(std::count_if(autosave->Inventory.begin(), autosave->Inventory.end(),
                          [](const save::InventorySlot& s) { return s.Id == 4; }),
            0)
      << "the key was taken after the study was entered";
  for (int slot = 2; slot <= save::kPlayerSlotCount; ++slot) EXPECT_FALSE(fs::exists(saves->PathOf(slot))) << slot;

  // A new run straight into slot 1: the same room, camera, place and inventory; saved again into
  // slot 2, it holds the same flags (the gallery gate's among them). Variables may differ: the
  // room starts afresh, and the study's script counts its seconds in one from its start.
  std::string again;
  frames(again, 30);
  const std::string loadedOut = Play(again + saveFromTheInventory(1), {"--load", "1"});
  EXPECT_EQ(loadedOut.find("Loaded data/Pl0/RDP/ROOM1000.RDT"), std::string::npos) << "no title, no new game";
  EXPECT_NE(loadedOut.find("Loaded data/Pl0/RDP/ROOM1020.RDT\n"), std::string::npos) << loadedOut;
  EXPECT_EQ(lastMatch(loadedOut, "Replay finished frame \\d+ state \\d+ (room .*)\n"), end);
  auto slot2 = saves->Load(2);
  ASSERT_TRUE(slot2.ok()) << slot2.error().Describe() << loadedOut;
  EXPECT_EQ(slot2->BitArrays, slot1->BitArrays);
  const auto picked = slot1->BitArrays.find(8);  // the taken items' flags: the key stays taken
  ASSERT_NE(picked, slot1->BitArrays.end());
  EXPECT_TRUE(std::any_of(picked->second.begin(), picked->second.end(), [](const auto& bit) { return bit.second == 1; }));
  EXPECT_EQ(slot2->Inventory, slot1->Inventory);
  EXPECT_GT(slot2->PlayTimeSeconds, slot1->PlayTimeSeconds);
  // Loading is no room entry: the autosave stayed as the door left it.
  auto autosaveAfter = saves->Load(save::kAutoSlot);
  ASSERT_TRUE(autosaveAfter.ok());
  EXPECT_EQ(*autosaveAfter, *autosave);

  // --load auto starts where the autosave is.
  std::string still;
  frames(still, 5);
  const std::string autoOut = Play(still, {"--load", "auto"});
  EXPECT_NE(lastMatch(autoOut, "Replay finished frame \\d+ state 1 (room .*)\n")
                .find(fmt::format("room data/Pl0/RDP/ROOM1020.RDT camera {} position {} {} {} ", autosave->CameraId,
                                  autosave->PositionX, autosave->PositionY, autosave->PositionZ)),
            std::string::npos)
      << autoOut;
}

// Escape in the middle of a room ends the program as ever, but first the autosave takes the game as
// it stands: loading it goes on from where the player was, not from the room's entry.
TEST_F(e2e_Saves, EscapeMidRoomAutosavesWhereThePlayerStands) {
  {
    Program program(dir->path(), {"--data", game.string(), "--start-room", "1:0", "--at", "18000,0,-3160,90",
                                  "--mute", "--overlays", "off"});
    const std::string loaded = "Loaded data/Pl0/RDP/ROOM1000.RDT";
    for (int i = 0; i < 200 && program.Stdout().find(loaded) == std::string::npos; ++i) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(program.Stdout().find(loaded), std::string::npos) << program.Stderr();
    std::this_thread::sleep_for(500ms);
    // Forward for a second: the player walks away from where the room was entered.
    test::Shell("xdotool mousemove 512 384 keydown w sleep 1 keyup w sleep 0.3 keydown Escape sleep 0.3 keyup Escape");
    ASSERT_EQ(program.Wait(20s), 0) << program.Stderr();
  }
  auto autosave = saves->Load(save::kAutoSlot);
  ASSERT_TRUE(autosave.ok()) << autosave.error().Describe();
  EXPECT_EQ(autosave->RoomId, 0);
  EXPECT_GT(std::hypot(autosave->PositionX - 18000.0f, autosave->PositionZ + 3160.0f), 500.0f)
      << "the autosave is where the player walked to: " << autosave->PositionX << " " << autosave->PositionZ;
  EXPECT_GT(autosave->PlayTimeSeconds, 1.0);

  // --load auto: the game goes on there.
  std::string still;
  frames(still, 5);
  const std::string out = Play(still, {"--load", "auto"});
  EXPECT_NE(out.find(fmt::format("room data/Pl0/RDP/ROOM1000.RDT camera {} position {} {} {} ", autosave->CameraId,
                                 autosave->PositionX, autosave->PositionY, autosave->PositionZ)),
            std::string::npos)
      << out;
  // A replay never saves on quitting: the autosave is the one Escape wrote.
  auto after = saves->Load(save::kAutoSlot);
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(*after, *autosave);
}

TEST_F(e2e_Saves, WithoutTheAutosaveNothingIsWritten) {
  std::string played = routeUpToStep(10);  // through the north door into the study
  played = played.substr(played.find("\n0\n") + 3);
  const std::string out = Play(played, {"--no-autosave"});
  ASSERT_NE(out.find("Loaded data/Pl0/RDP/ROOM1020.RDT"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(saves->Folder())) << "no save folder was made";
}

// A slot that is empty, damaged or from a newer version ends the program with a line saying so.
TEST_F(e2e_Saves, LoadingASaveThatCannotBeLoadedEndsWithWhy) {
  save::SaveGame game;
  game.DataTreeId = saves->GameId();
  ASSERT_TRUE(saves->Save(3, game).ok());
  std::vector<uint8_t> bytes = save::EncodeSaveGame(game);
  bytes[bytes.size() / 2] ^= 1;
  std::ofstream(saves->PathOf(4), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::vector<uint8_t> before = bytes;

  struct Case {
    std::string slot;
    std::string message;
  };
  for (const Case& c : {Case{"4", "Cannot load the save in slot 4: " + saves->PathOf(4).string() + ": damaged"},
                        Case{"5", "Cannot load the save in slot 5: " + saves->PathOf(5).string() + ": no save"},
                        Case{"auto", "Cannot load the autosave: " + saves->PathOf(save::kAutoSlot).string() + ": no save"}}) {
    std::string still;
    frames(still, 5);
    const std::string out = Play(still, {"--load", c.slot}, 1);
    EXPECT_EQ(out.find("Replay finished"), std::string::npos) << c.slot;
    EXPECT_TRUE(std::regex_search(stderrText, std::regex(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )")));
    EXPECT_NE(stderrText.find(c.message), std::string::npos) << stderrText;
  }
  std::ifstream in(saves->PathOf(4), std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), before)
      << "never written";
}

}  // namespace
}  // namespace dh
