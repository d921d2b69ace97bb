// The save screen's handler over the forged demo pictures and font, with a save folder of its own,
// driven by a fake keyboard and clock. No window: the page is composed, nothing is drawn.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/demodata.hpp"
#include "program/menus.hpp"
#include "program/savescreen.hpp"
#include "render/menusave.hpp"
#include "save/saveformat.hpp"
#include "support/fakeinput.hpp"

namespace dh::program {
namespace {

namespace fs = std::filesystem;
using client::ActionConfirm;
using client::ActionMenuBack;
using client::ActionMenuDown;
using client::ActionMenuUp;

// The demo data is forged once per test process, at the first Get, and shared by the tests that
// follow. Tests therefore only read the tree and keep their saves in a folder of their own.
class DemoTree {
 public:
  static DemoTree& Get() {
    static DemoTree tree;
    return tree;
  }
  bool ok = false;
  // Stays null when the forge is not available, so ok has to be checked before this is used.
  std::unique_ptr<test::TempDir> dir;

 private:
  DemoTree() {
    if (!test::ForgeAvailable()) return;
    dir = std::make_unique<test::TempDir>("savescreen");
    ok = test::ForgeDemo(dir->path());
  }
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One colour over the whole picture. Saves made by Saved use 0x801f and the saving test uses
// 0x83e0, so a save shows which picture went into it.
save::Thumbnail plainPicture(uint16_t pixel) {
  save::Thumbnail t{save::kThumbnailWidth, save::kThumbnailHeight, {}};
  t.Pixels.assign(static_cast<size_t>(t.Width) * t.Height, pixel);
  return t;
}

class program_SaveScreen : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data";
    DemoTree& tree = DemoTree::Get();
    ASSERT_TRUE(tree.ok) << "forging the demo data failed";
    data = fileio::DataTree{tree.dir->path()};
    text = LoadGameText(data, {});
    ASSERT_TRUE(text.Font.has_value());
    folder = std::make_unique<test::TempDir>(testing::UnitTest::GetInstance()->current_test_info()->name());
    // The screen is built in here, before Session and Text are filled in below. It has to see
    // later changes of the context, which the tests also count on when they set
    // SaveScreenOpensFor.
    OpenSaves(folder->path() / "saves");

    session = NewGameSession();
    context.Session = &session;
    context.Text = &text;
    keys.SetTime(10.0);
    manager = NewGameStateManager(keys);
    manager.CurrentState = Screen::LoadSave;
    // The screen is looked up at each call, so one put in place by a second OpenSaves is the one
    // that runs.
    states.Register(Screen::LoadSave, [&](GameStateManager& m) { handleSaveScreen(screen, m); });
    // Press runs one more frame after the key is let go, and by then the state may have changed to
    // one of these. Their empty handlers leave what the save screen did untouched for the checks.
    for (Screen s : {Screen::Title, Screen::MainGame, Screen::Inventory}) states.Register(s, [](GameStateManager&) {});
  }

  // May be called again to move the saves to another folder: the members are assigned anew but
  // keep their addresses, so the pointers in the context stay valid.
  void OpenSaves(const fs::path& dir) {
    app::ProgramOptions options;
    options.SaveDir = dir.string();
    saves = GameSaves::Open(options, data, {});
    ASSERT_NE(saves.Slots(), nullptr) << saves.Problem();
    // Reads the member at each call, so a test that changes now changes the time of the next save.
    saves.Now = [this] { return now; };
    context.Saves = &saves;
    screen = NewSaveScreenInput(nullptr, page, data, context);
  }

  // A game in progress that differs from a new one in every part a save holds.
  void Play(int64_t variable, int64_t itemCount) {
    session.Game.RoomId = 2;
    session.Game.CameraId = 1;
    session.Game.Player->Position = {-23500.0f, -1800.0f, 19700.0f};
    session.Game.Player->RotationAngle = 90.0f;
    session.ScriptValues.BitArrays[8][3] = 1;
    // The caller's number marks the save: after a load, variable 26 tells which slot it came from.
    session.ScriptValues.SetVariable(26, variable);
    session.ScriptValues.SetVariable(200, -5);  // variable ids are 8-bit
    session.Inventory.PickUp(4, itemCount);
    session.PlayTimeSeconds = 75.5;
  }
  // Play works on the session member, so a new game is swapped in, played and captured, and the
  // running one is swapped back. The session is unchanged afterwards, which lets tests take RoomId
  // 0 as proof that nothing was loaded.
  save::SaveGame Saved(int64_t variable, std::time_t at) {
    GameSession other = NewGameSession();
    std::swap(other, session);
    Play(variable, 1);
    save::SaveGame game = CaptureSaveGame(session, saves.Slots()->GameId(), at, plainPicture(0x801f));
    std::swap(other, session);
    return game;
  }

  // Leaves the clock where it is; a test that needs time to pass calls Tick.
  void Frame() {
    keys.SetFrameSeconds(0.02);
    states.RunFrame(manager);
  }
  void Tick(double seconds) {
    keys.Advance(seconds);
    Frame();
  }
  // A press on its own: held past the debounce, then let go.
  void Press(client::Action action) {
    // 0.25 s is past the 0.2 s delay. The second frame lets the handler see the key up, without
    // which the next press could count as the same one still held.
    keys.Press(action);
    Tick(0.25);
    keys.Release(action);
    Tick(0.01);
  }
  fs::path SlotPath(int slot) const { return saves.Slots()->PathOf(slot); }
  // Composes the background alone and compares every pixel, so true means that no text or list was
  // drawn over it.
  bool PageIsBare() {
    render::RGBAPicture bare = NewMenuPage();
    render::composeSaveScreen(bare, LoadMenuBackground(data, fileio::datatree::kSaveScreenBackground));
    return page.Pix == bare.Pix;
  }

  fileio::DataTree data;
  GameText text;
  std::unique_ptr<test::TempDir> folder;
  GameSaves saves;
  std::time_t now = 1'800'000'000;
  GameSession session;
  ScreenContext context;
  render::RGBAPicture page = NewMenuPage();
  SaveScreenInput screen;
  test::FakeInput keys;
  GameStateManager manager;
  ScreenHandlers states;
};

TEST_F(program_SaveScreen, LoadingListsEverySlotAndLoadsOnlyAUsableOne) {
  // Times 1000 and 2000 make slot 2 the newest, though the autosave comes first in the list.
  ASSERT_TRUE(saves.Slots()->Save(save::kAutoSlot, Saved(1, 1000)).ok());
  const save::SaveGame second = Saved(2, 2000);
  ASSERT_TRUE(saves.Slots()->Save(2, second).ok());
  std::vector<uint8_t> damaged = readBytes(SlotPath(2));
  // An exclusive or changes the byte whatever it held, so the copy differs from a good save by
  // exactly one bit.
  damaged[40] ^= 0x10;
  std::ofstream(SlotPath(3), std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), damaged.size());

  Frame();
  // The autosave and ten numbered slots. With the autosave in row 0, row and slot number are the
  // same here; when saving, row 0 is slot 1.
  ASSERT_EQ(screen.Slots.size(), 11u);
  EXPECT_EQ(screen.Slots[0].State, save::SlotState::Ok);
  EXPECT_EQ(screen.Slots[3].State, save::SlotState::Damaged);
  EXPECT_EQ(screen.Cursor, 2) << "the newest save is chosen";
  EXPECT_FALSE(PageIsBare());

  // Down onto the damaged slot: it says why, and Enter loads nothing.
  Press(ActionMenuDown);
  EXPECT_EQ(screen.Cursor, 3);
  EXPECT_NE(screen.Status.find("Cannot be loaded: damaged"), std::string::npos) << screen.Status;
  Press(ActionConfirm);
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  // rfind from position 0 succeeds only if the text starts with these words; what follows them is
  // left open.
  EXPECT_EQ(screen.Status.rfind("SLOT 3 cannot be loaded: damaged", 0), 0u) << screen.Status;
  EXPECT_EQ(session.Game.RoomId, 0);
  // An empty slot neither.
  Press(ActionMenuDown);
  Press(ActionConfirm);
  EXPECT_EQ(screen.Status, "SLOT 4 is empty.");
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);

  // Back up to slot 2 and load it.
  Press(ActionMenuUp);
  Press(ActionMenuUp);
  testing::internal::CaptureStdout();
  Press(ActionConfirm);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Save loaded: " + SlotPath(2).string() + "\n");
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
  EXPECT_EQ(screen.Mode, SaveScreenMode::Load);
  EXPECT_EQ(session.Game.RoomId, 2);
  // The 2 given to Saved for this slot; the autosave holds 1.
  EXPECT_EQ(session.ScriptValues.Variable(26), 2);
  EXPECT_EQ(session.Inventory.Count(4), 1);
  // Loading only asks for the room. The empty main-game handler loads nothing, so the request and
  // the player's place are still waiting here.
  EXPECT_EQ(session.Game.StateStatus, game::RoomLoadStep::LoadRoom);
  ASSERT_TRUE(session.PlaceAfterRoomLoad.has_value());
  EXPECT_EQ(session.PlaceAfterRoomLoad->Position, (glm::vec3{-23500.0f, -1800.0f, 19700.0f}));
  EXPECT_FALSE(session.NewGame);
  // Listing and loading only read.
  EXPECT_EQ(readBytes(SlotPath(3)), damaged);
}

TEST_F(program_SaveScreen, EnterStillHeldFromTheTitleLoadsNothing) {
  ASSERT_TRUE(saves.Slots()->Save(1, Saved(1, 1000)).ok());
  keys.Press(ActionConfirm);
  Frame();
  // With the next tick this makes 0.6 s, three times the delay, so it is the key never having been
  // let go that holds the load back.
  Tick(0.3);
  Tick(0.3);
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  keys.Release(ActionConfirm);
  // This frame sees Enter up; only after it does a press count.
  Tick(0.01);
  testing::internal::CaptureStdout();
  Press(ActionConfirm);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
}

TEST_F(program_SaveScreen, BackspaceGoesBackToWhereTheScreenWasOpenedFrom) {
  ASSERT_TRUE(saves.Slots()->Save(1, Saved(1, 1000)).ok());
  struct Case {
    SaveScreenMode mode;
    Screen back;
  };
  // The second pass also shows that leaving after a save sets the mode back to Load.
  for (const Case& c : {Case{SaveScreenMode::Load, Screen::Title}, Case{SaveScreenMode::Save, Screen::Inventory}}) {
    manager.UpdateGameState(Screen::LoadSave);
    context.SaveScreenOpensFor = c.mode;
    Frame();
    Press(ActionMenuBack);
    EXPECT_EQ(manager.CurrentState, c.back);
    EXPECT_EQ(screen.Mode, SaveScreenMode::Load) << "the title opens it to load";
  }
  EXPECT_EQ(session.Game.RoomId, 0) << "nothing was loaded";
}

TEST_F(program_SaveScreen, SavingWritesTheGameAndAsksOnceBeforeReplacingASave) {
  Play(7, 1);
  // The menus cover the game, so a save made from here takes the picture kept from its last frame.
  saves.SetLastPicture(plainPicture(0x83e0));
  context.SaveScreenOpensFor = SaveScreenMode::Save;
  Frame();
  ASSERT_EQ(screen.Slots.size(), 10u) << "no autosave slot when saving";
  EXPECT_EQ(screen.Cursor, 0);

  testing::internal::CaptureStdout();
  // The slot is empty, so one Enter writes without asking.
  Press(ActionConfirm);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Game saved: " + SlotPath(1).string() + "\n");
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
  auto written = saves.Slots()->Load(1);
  ASSERT_TRUE(written.ok()) << written.error().Describe();
  // The clock stands still, so a second capture must equal the file in every part, time and
  // picture included.
  EXPECT_EQ(*written, CaptureSaveGame(session, saves.Slots()->GameId(), now, plainPicture(0x83e0)));
  const std::vector<uint8_t> first = readBytes(SlotPath(1));

  // Again onto the same slot: the first Enter asks, Backspace says no, nothing is written.
  session.Inventory.PickUp(3, 2);
  // With the game and the time both changed, any write would give bytes other than those in first,
  // so equal bytes below prove that none took place.
  now += 60;
  manager.UpdateGameState(Screen::LoadSave);
  context.SaveScreenOpensFor = SaveScreenMode::Save;
  Frame();
  EXPECT_EQ(screen.Cursor, 0);
  Press(ActionConfirm);
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  EXPECT_EQ(screen.Status, "Replace the game in SLOT 1? Enter: yes. Backspace: no.");
  // While the question stands, Backspace answers it and does not leave the screen.
  Press(ActionMenuBack);
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  EXPECT_EQ(readBytes(SlotPath(1)), first);
  // Moving away and back also forgets the question.
  Press(ActionConfirm);
  Press(ActionMenuDown);
  Press(ActionMenuUp);
  EXPECT_FALSE(screen.AwaitingConfirmation);
  EXPECT_EQ(readBytes(SlotPath(1)), first);

  // The question was forgotten, so this Enter asks again and only the next one writes.
  Press(ActionConfirm);
  testing::internal::CaptureStdout();
  Press(ActionConfirm);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
  auto replaced = saves.Slots()->Load(1);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(replaced->Inventory[3].Id, 3);
  EXPECT_EQ(replaced->SavedAtUnixSeconds, now);
  EXPECT_EQ(readBytes(base::BackupPathFor(SlotPath(1))), first) << "the previous save is the backup";
}

TEST_F(program_SaveScreen, AnUnreadableFileIsReplacedOnlyWhenThePlayerSaysSoAndIsKept) {
  const std::vector<uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'};
  // An output stream creates no folders, and nothing has been saved yet that would have made this
  // one.
  fs::create_directories(SlotPath(1).parent_path());
  std::ofstream(SlotPath(1), std::ios::binary).write(reinterpret_cast<const char*>(junk.data()), junk.size());
  context.SaveScreenOpensFor = SaveScreenMode::Save;
  Frame();
  Press(ActionConfirm);
  EXPECT_EQ(screen.Status.rfind("SLOT 1 holds a file that cannot be loaded.", 0), 0u) << screen.Status;
  EXPECT_EQ(readBytes(SlotPath(1)), junk);
  testing::internal::CaptureStdout();
  Press(ActionConfirm);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
  EXPECT_TRUE(saves.Slots()->Load(1).ok());
  int keptAside = 0;
  // The end of the kept file's name is not fixed, so the folder is searched for its beginning.
  for (const auto& entry : fs::directory_iterator(SlotPath(1).parent_path())) {
    if (entry.path().filename().string().rfind("slot01.dhsave.unreadable-", 0) == 0) {
      ++keptAside;
      EXPECT_EQ(readBytes(entry.path()), junk);
    }
  }
  EXPECT_EQ(keptAside, 1);
}

TEST_F(program_SaveScreen, AWriteErrorIsShownAndTheGameGoesOn) {
  // A file where the folder should be: nothing can be written there.
  const fs::path blocked = folder->path() / "blocked";
  std::ofstream(blocked) << "";
  // Opening succeeds even on a plain file; the error comes only with the first write.
  OpenSaves(blocked);
  context.SaveScreenOpensFor = SaveScreenMode::Save;
  Frame();
  testing::internal::CaptureStderr();
  Press(ActionConfirm);
  const std::string err = testing::internal::GetCapturedStderr();
  // A failed save keeps the screen open, so the message can be read and the player can leave with
  // Backspace.
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  EXPECT_EQ(screen.Status.rfind("Could not save: ", 0), 0u) << screen.Status;
  EXPECT_NE(err.find("Could not save the game: "), std::string::npos) << err;
  EXPECT_NE(err.find("cannot create the save folder"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_regular_file(blocked));
  Press(ActionMenuBack);
  EXPECT_EQ(manager.CurrentState, Screen::Inventory);
}

TEST_F(program_SaveScreen, WithNothingToLoadOrNoFontEnterGoesBackToTheTitle) {
  struct Case {
    const char* what;
    bool font;
    bool aSave;
  };
  // The order matters: the save written in the second case stays in the folder, so the case
  // without one has to come first.
  for (const Case& c : {Case{"no save at all", true, false}, Case{"no font", false, true}}) {
    SCOPED_TRACE(c.what);
    if (c.aSave) {
      ASSERT_TRUE(saves.Slots()->Save(1, Saved(1, 1000)).ok());
    }
    // Lives for one pass only, so each pass sets Text again before it runs a frame.
    GameText noFont;
    context.Text = c.font ? &text : &noFont;
    manager.UpdateGameState(Screen::LoadSave);
    keys.Press(ActionConfirm);
    Frame();
    EXPECT_EQ(PageIsBare(), !c.font);
    // 0.19 s and then 0.21 s lie on either side of the 0.2 s delay, so rounding in the clock's
    // sums cannot decide the result.
    Tick(0.19);
    EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
    Tick(0.02);
    EXPECT_EQ(manager.CurrentState, Screen::Title) << "Enter held goes back once the delay is over";
    keys.Release(ActionConfirm);
    // In the second case slot 1 holds a good save of room 2, so room 0 shows that Enter did not
    // load it unseen.
    EXPECT_EQ(session.Game.RoomId, 0);
  }
}

}  // namespace
}  // namespace dh::program
