// The four menu screens' handlers on the forged demo pictures, driven by a fake keyboard and
// clock. No window: the handlers are given no renderer, so they compose the page and draw nothing.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "client/idlewait.hpp"
#include "e2e/demodata.hpp"
#include "program/menus.hpp"
#include "program/savescreen.hpp"
#include "render/menuinventory.hpp"
#include "render/menumain.hpp"
#include "render/menusave.hpp"
#include "render/surface2d.hpp"
#include "support/fakeinput.hpp"

namespace dh::program {
namespace {

using client::ActionConfirm;
using client::ActionInventory;
using client::ActionMenuDown;
using client::ActionMenuLeft;
using client::ActionMenuRight;
using client::ActionMenuUp;

// Forged once for the whole program; every test runs inside it.
class DemoEnvironment {
 public:
  static DemoEnvironment& Get() {
    static DemoEnvironment env;
    return env;
  }
  bool ok = false;
  std::unique_ptr<test::TempDir> dir;

 private:
  DemoEnvironment() {
    if (!test::ForgeAvailable()) return;
    dir = std::make_unique<test::TempDir>("menustate");
    ok = test::ForgeDemo(dir->path());
  }
};

class program_MenuScreens : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data";
    auto& env = DemoEnvironment::Get();
    ASSERT_TRUE(env.ok) << "forging the demo data failed";
    data = fileio::DataTree{env.dir->path()};
    title = NewMenuStateInput(nullptr, page, data, 4);
    special = NewMenuStateInput(nullptr, page, data, 2);
    keys.SetTime(10.0);
    manager = NewGameStateManager(keys);
    states.Register(Screen::Title, [&](GameStateManager& m) { handleMainMenu(title, m); });
    states.Register(Screen::Special, [&](GameStateManager& m) { handleSpecialMenu(special, m); });
    // The save screen with the game's font and a save folder that holds nothing.
    text = LoadGameText(data, {});
    app::ProgramOptions options;
    options.SaveDir = (env.dir->path() / "no-saves").string();
    saves = GameSaves::Open(options, data, {});
    context.Text = &text;
    context.Saves = &saves;
    saveScreen = NewSaveScreenInput(nullptr, page, data, context);
    states.Register(Screen::LoadSave, [&](GameStateManager& m) { handleSaveScreen(saveScreen, m); });
    states.Register(Screen::Inventory, [&](GameStateManager& m) { handleInventory(inventory, m); });
    states.Register(Screen::MainGame, [](GameStateManager&) {});
  }

  // One main-loop pass of whichever menu screen is current, at the current fake time, for a frame
  // of the given length. The main game is not driven here.
  void Frame(double seconds = 0.02) {
    keys.SetFrameSeconds(seconds);
    states.RunFrame(manager);
  }
  void Tick(double seconds) {
    keys.Advance(seconds);
    Frame(seconds);
  }
  render::RGBAPicture TitlePage(int64_t option) {
    render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
    render::composeMainMenu(page, title.MenuBackground, title.MenuImages, option);
    return page;
  }
  bool ScreenIs(const render::RGBAPicture& expected) { return page.Pix == expected.Pix; }

  test::FakeInput keys;
  GameStateManager manager;
  // The menu screens' handlers, registered once as the program does; the main game is a no-op.
  ScreenHandlers states;
  fileio::DataTree data;
  // The page the handlers compose into, as the program's.
  render::RGBAPicture page = NewMenuPage();
  game::Inventory items = game::NewInventory();
  MenuStateInput title;
  MenuStateInput special;
  InventoryStateInput inventory;
  GameText text;
  ScreenContext context;
  GameSaves saves;
  SaveScreenInput saveScreen;
};

TEST_F(program_MenuScreens, TitleSetupLoadsThePicturesAndShowsOptionZero) {
  title.Menu.CurrentOption = 2;  // where an earlier visit left it
  Frame();
  EXPECT_TRUE(manager.StateInitialized);
  EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, 10.0);
  EXPECT_EQ(title.Menu.CurrentOption, 0);
  EXPECT_EQ(title.MenuBackground.GetWidth(), 320);
  EXPECT_EQ(title.MenuBackground.GetHeight(), 240);
  EXPECT_GE(title.MenuImages.size(), 3u);
  EXPECT_TRUE(ScreenIs(TitlePage(0)));
  EXPECT_FALSE(ScreenIs(TitlePage(1)));  // the highlight is visible in the forged glyphs
}

TEST_F(program_MenuScreens, EnterHeldFromTheFirstFrameWaitsForTheDelayThenOpensTheSaveScreen) {
  keys.Press(ActionConfirm);
  Frame();
  Tick(0.1);
  Tick(0.09);
  EXPECT_EQ(manager.CurrentState, Screen::Title);
  Tick(0.02);
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  EXPECT_FALSE(manager.StateInitialized);

  // Still held: the save screen sets up, then blocks for its own 0.2 s before going back.
  Tick(0.02);
  EXPECT_TRUE(manager.StateInitialized);
  EXPECT_FALSE(ScreenIs(TitlePage(0)));
  Tick(0.15);
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  Tick(0.07);
  EXPECT_EQ(manager.CurrentState, Screen::Title);
}

TEST_F(program_MenuScreens, HeldDownMovesOneOptionPerDelayAndRecomposes) {
  Frame();
  keys.Press(ActionMenuDown);
  Tick(0.21);
  EXPECT_EQ(title.Menu.CurrentOption, 1);
  EXPECT_TRUE(ScreenIs(TitlePage(1)));
  Tick(0.1);
  EXPECT_EQ(title.Menu.CurrentOption, 1);
  Tick(0.12);
  EXPECT_EQ(title.Menu.CurrentOption, 2);
  Tick(0.21);
  Tick(0.21);
  EXPECT_EQ(title.Menu.CurrentOption, 3);  // stops at the end
  EXPECT_TRUE(ScreenIs(TitlePage(3)));
  EXPECT_EQ(manager.CurrentState, Screen::Title);
}

TEST_F(program_MenuScreens, EnterOnTheLastTitleOptionDoesNothingAndKeepsTheDebounceOpen) {
  Frame();
  title.Menu.CurrentOption = 3;
  keys.Press(ActionConfirm);
  Tick(0.3);
  const double stamp = manager.Debounce.LastTimeChangeState;
  EXPECT_EQ(manager.CurrentState, Screen::Title);
  EXPECT_DOUBLE_EQ(stamp, 10.0);
  // The next key is taken at once.
  keys.Release(ActionConfirm);
  keys.Press(ActionMenuUp);
  Tick(0.01);
  EXPECT_EQ(title.Menu.CurrentOption, 2);
}

TEST_F(program_MenuScreens, TitleOptionsLeadToTheirStatesAndReentryStartsOnOptionZero) {
  struct Case {
    int64_t option;
    Screen state;
  };
  for (const Case& c : {Case{0, Screen::LoadSave}, Case{1, Screen::MainGame}, Case{2, Screen::Special}}) {
    manager.UpdateGameState(Screen::Title);
    keys.ReleaseAll();
    Frame();
    title.Menu.CurrentOption = c.option;
    keys.Press(ActionConfirm);
    Tick(0.25);
    EXPECT_EQ(manager.CurrentState, c.state) << c.option;
    EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, keys.GetCurrentTime());
    EXPECT_FALSE(title.Menu.OptionSelected);
  }
  manager.UpdateGameState(Screen::Title);
  keys.ReleaseAll();
  Frame();
  EXPECT_EQ(title.Menu.CurrentOption, 0);
  EXPECT_TRUE(ScreenIs(TitlePage(0)));
}

TEST_F(program_MenuScreens, SpecialMenuReturnsToTheTitleOnlyFromItsSecondOption) {
  manager.UpdateGameState(Screen::Special);
  Frame();
  render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
  render::composeSpecialMenu(page, special.MenuBackground, special.MenuImages, 0);
  EXPECT_TRUE(ScreenIs(page));

  keys.Press(ActionConfirm);
  Tick(0.25);
  EXPECT_EQ(manager.CurrentState, Screen::Special);
  keys.Release(ActionConfirm);
  keys.Press(ActionMenuDown);
  Tick(0.01);
  EXPECT_EQ(special.Menu.CurrentOption, 1);
  keys.Release(ActionMenuDown);
  keys.Press(ActionConfirm);
  Tick(0.1);
  EXPECT_EQ(manager.CurrentState, Screen::Special);  // debounce from the move
  Tick(0.12);
  EXPECT_EQ(manager.CurrentState, Screen::Title);
}

class program_InventoryScreen : public program_MenuScreens {
 protected:
  void SetUp() override {
    program_MenuScreens::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    inventory = NewInventoryStateInput(nullptr, page, data, items);
    manager.UpdateGameState(Screen::Inventory);
  }
};

TEST_F(program_InventoryScreen, EntryResetsTheCursorAndTabReturnsAfterTheDelay) {
  inventory.InventoryMenu.Status_InventoryMainCursor = 5;
  inventory.InventoryMenu.SetCursorTopMenu();
  keys.Press(ActionInventory);
  Frame();
  EXPECT_TRUE(inventory.InventoryMenu.IsEditingItemScreen());
  EXPECT_EQ(inventory.InventoryMenu.Status_InventoryMainCursor, 0);
  Tick(0.19);
  EXPECT_EQ(manager.CurrentState, Screen::Inventory);
  Tick(0.02);
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
}

TEST_F(program_InventoryScreen, TabAndEnterTogetherLeaveWithoutActingOnEnter) {
  Frame();
  inventory.InventoryMenu.SetCursorTopMenu();  // Enter here would re-enter the item screen
  keys.Press(ActionInventory);
  keys.Press(ActionConfirm);
  Tick(0.21);
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
  EXPECT_TRUE(inventory.InventoryMenu.IsCursorOnTopMenu());
}

TEST_F(program_InventoryScreen, EnterOnTheTopMenu) {
  Frame();
  gui::InventoryMenu& menu = inventory.InventoryMenu;
  // Up from slot 1 twice leaves the grid; each step waits for the poll.
  menu.Status_InventoryMainCursor = 1;
  keys.Press(ActionMenuUp);
  Tick(0.21);
  EXPECT_TRUE(menu.IsCursorOnReservedItem());
  Tick(0.21);
  EXPECT_TRUE(menu.IsCursorOnTopMenu());
  EXPECT_EQ(menu.Status_InventoryMainCursor, 0);
  keys.Release(ActionMenuUp);

  // Enter on option 2 goes back into the grid on slot 0.
  keys.Press(ActionConfirm);
  Tick(0.21);
  EXPECT_TRUE(menu.IsEditingItemScreen());
  EXPECT_EQ(menu.Status_InventoryMainCursor, 0);
  EXPECT_EQ(manager.CurrentState, Screen::Inventory);
  keys.Release(ActionConfirm);

  // Options 0 and 1 do nothing; Enter still restarts the debounce.
  menu.SetCursorTopMenu();
  menu.Status_MenuCursor0 = 1;
  keys.Press(ActionConfirm);
  Tick(0.21);
  EXPECT_TRUE(menu.IsCursorOnTopMenu());
  EXPECT_EQ(manager.CurrentState, Screen::Inventory);
  EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, keys.GetCurrentTime());

  // The exit option leaves for the main game.
  menu.Status_MenuCursor0 = 3;
  Tick(0.21);
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
}

TEST_F(program_InventoryScreen, TheFileTabOpensTheSaveScreenToSave) {
  inventory.Context = &context;
  Frame();
  gui::InventoryMenu& menu = inventory.InventoryMenu;
  menu.SetCursorTopMenu();
  menu.Status_MenuCursor0 = 0;
  keys.Press(ActionConfirm);
  Tick(0.21);
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  EXPECT_EQ(context.SaveScreenOpensFor, SaveScreenMode::Save);
  EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, keys.GetCurrentTime());
}

TEST_F(program_InventoryScreen, NavigationIsAFixedRatePoll) {
  Frame();
  gui::InventoryMenu& menu = inventory.InventoryMenu;
  // A tap inside the current window, let go before the poll, moves the cursor once at the poll.
  keys.Press(ActionMenuRight);
  Tick(0.1);
  keys.Release(ActionMenuRight);
  Tick(0.11);
  EXPECT_EQ(menu.Status_InventoryMainCursor, 1);
  // The poll restarts the window even with no key held.
  EXPECT_DOUBLE_EQ(manager.Debounce.LastTimeChangeState, keys.GetCurrentTime());
  Tick(0.21);
  EXPECT_EQ(menu.Status_InventoryMainCursor, 1) << "the tap was spent at the first poll";
  keys.Press(ActionMenuDown);
  Tick(0.21);
  Tick(0.21);
  EXPECT_EQ(menu.Status_InventoryMainCursor, 5);
  keys.Release(ActionMenuDown);
  keys.Press(ActionMenuLeft);
  Tick(0.21);
  EXPECT_EQ(menu.Status_InventoryMainCursor, 4);
}

TEST_F(program_InventoryScreen, PageIsRecomposedEveryFrame) {
  Frame(0);
  const render::RGBAPicture first = page;
  // 1.5 s later the health trace and the cursor pulse have both moved on.
  for (int i = 0; i < 50; ++i) Tick(0.03);
  EXPECT_NE(page.Pix, first.Pix);
}

// A still menu lets the program sleep until input; any frame that changed something (set-up, a
// move whose page shows only from the next frame, a new screen) has the next frame drawn at once.
TEST_F(program_MenuScreens, StillScreensSleepUntilInputButNotAfterAChange) {
  client::IdleWait idle;
  manager.Idle = &idle;
  auto sleepAfter = [&](double seconds) {
    Tick(seconds);
    return idle.TakeSleep(keys.GetCurrentTime(), false, false);
  };
  EXPECT_EQ(sleepAfter(0), 0.0) << "set-up frame";
  EXPECT_EQ(sleepAfter(0.02), client::kUntilInput) << "title, debounce still closed";
  EXPECT_EQ(sleepAfter(0.3), client::kUntilInput) << "title, nothing held";
  keys.Press(ActionMenuDown);
  EXPECT_EQ(sleepAfter(0.02), 0.0) << "option moved: the new page is drawn next frame";
  EXPECT_TRUE(ScreenIs(TitlePage(1)));
  keys.Release(ActionMenuDown);
  EXPECT_EQ(sleepAfter(0.02), client::kUntilInput) << "the moved page shown";

  title.Menu.CurrentOption = 0;
  keys.Press(ActionConfirm);
  EXPECT_EQ(sleepAfter(0.3), 0.0) << "to the save screen";
  EXPECT_EQ(manager.CurrentState, Screen::LoadSave);
  keys.Release(ActionConfirm);
  EXPECT_EQ(sleepAfter(0.02), 0.0) << "save screen set-up";
  EXPECT_EQ(sleepAfter(0.02), client::kUntilInput) << "save screen";
  keys.Press(ActionConfirm);
  EXPECT_EQ(sleepAfter(0.3), 0.0) << "back to the title";
  EXPECT_EQ(manager.CurrentState, Screen::Title);

  // The inventory moves on its own: it never asks to sleep.
  keys.Release(ActionConfirm);
  inventory = NewInventoryStateInput(nullptr, page, data, items);
  manager.UpdateGameState(Screen::Inventory);
  sleepAfter(0.02);
  EXPECT_EQ(sleepAfter(0.3), 0.0) << "inventory";
}

}  // namespace
}  // namespace dh::program
