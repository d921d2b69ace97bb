// The pause page and the options screen on the forged demo's font and pictures, driven by a fake
// keyboard and clock and a program stand-in that records what the screens ask of it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settingstable.hpp"
#include "e2e/demodata.hpp"
#include "program/optionsscreen.hpp"
#include "program/pausescreen.hpp"
#include "support/fakeinput.hpp"

namespace dh::program {
namespace {

using namespace client;

class FakeHost final : public SettingsHost {
 public:
  const app::ProgramOptions& Current() const override { return options; }
  bool FixedByCommandLine(const std::string& name) const override { return name == fixed; }
  void Apply(const app::ProgramOptions& o) override {
    options = o;
    ++applied;
  }
  base::Status Keep(const app::ProgramOptions& before) override {
    keptFrom.push_back(before);
    return base::Status::Ok();
  }
  std::optional<RawPress> TakeRawPress() override {
    std::optional<RawPress> p = press;
    press.reset();
    return p;
  }
  app::ProgramOptions options;
  std::string fixed;
  int applied = 0;
  std::vector<app::ProgramOptions> keptFrom;
  std::optional<RawPress> press;
};

class program_ListScreens : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data";
    dir = std::make_unique<test::TempDir>("listscreens");
    ASSERT_TRUE(test::ForgeDemo(dir->path()));
    data = fileio::DataTree{dir->path()};
    text = LoadGameText(data, {});
    ASSERT_TRUE(text.Font.has_value());
    context.Text = &text;
    const ListScreenSetup setup{nullptr, &page, data, &context};
    states.Register(Screen::Pause, std::make_unique<PauseScreen>(setup));
    auto options = std::make_unique<OptionsScreen>(setup, host);
    optionsScreen = options.get();
    states.Register(Screen::Options, std::move(options));
    for (Screen s : {Screen::MainGame, Screen::Title, Screen::LoadSave}) states.Register(s, [](GameStateManager&) {});
    keys.SetTime(10.0);
    manager = NewGameStateManager(keys);
    manager.UpdateGameState(Screen::Pause);
  }
  // A press and release shorter than a frame, then frames until the debounce has let it act.
  void Tap(Action action) {
    keys.Tap(action);
    for (int i = 0; i < 15; ++i) Frame();
  }
  // Frames until the debounce has let the screen read a raw press.
  void Frames() {
    for (int i = 0; i < 15; ++i) Frame();
  }
  void Frame() {
    keys.Advance(0.02);
    keys.SetFrameSeconds(0.02);
    states.RunFrame(manager);
  }
  int64_t Value(const char* name) const { return app::FindSetting(name)->Get(host.options); }

  std::unique_ptr<test::TempDir> dir;
  fileio::DataTree data;
  GameText text;
  ScreenContext context;
  render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
  FakeHost host;
  OptionsScreen* optionsScreen = nullptr;
  ScreenHandlers states;
  test::FakeInput keys;
  GameStateManager manager;
};

// Pause: Options and back, Quit to title saves first, and the pause key resumes.
TEST_F(program_ListScreens, ThePausePageLeadsWhereItsRowsSay) {
  bool saved = false, quit = false;
  context.SaveGameOnQuit = [&] { saved = true; };
  context.QuitProgram = [&] { quit = true; };
  Frame();
  Tap(ActionMenuDown);
  Tap(ActionConfirm);
  EXPECT_EQ(manager.CurrentState, Screen::Options);
  Tap(ActionMenuBack);
  EXPECT_EQ(manager.CurrentState, Screen::Pause) << "the options go back to where they were opened from";
  for (int i = 0; i < 3; ++i) Tap(ActionMenuDown);
  Tap(ActionConfirm);  // Quit to title
  EXPECT_TRUE(saved);
  EXPECT_EQ(manager.CurrentState, Screen::Title);

  manager.UpdateGameState(Screen::Pause);
  Frame();
  for (int i = 0; i < 4; ++i) Tap(ActionMenuDown);
  Tap(ActionConfirm);  // Quit
  EXPECT_TRUE(quit);

  manager.UpdateGameState(Screen::Pause);
  Frame();
  Tap(ActionPause);
  EXPECT_EQ(manager.CurrentState, Screen::MainGame);
}

// Options: Left and Right step a value and put it in force at once; a value the command line
// fixed stays; leaving keeps what changed.
TEST_F(program_ListScreens, OptionsChangeValuesAtOnceAndKeepThemOnLeaving) {
  host.options.Volume = 100;
  host.fixed = "ambience-volume";
  context.OptionsReturnTo = Screen::Title;
  manager.UpdateGameState(Screen::Options);
  Frame();
  ASSERT_EQ(OptionsScreenSettings().front(), "volume");
  Tap(ActionMenuLeft);
  Tap(ActionMenuLeft);
  EXPECT_EQ(Value("volume"), 80);
  EXPECT_EQ(host.applied, 2);
  Tap(ActionMenuDown);  // ambience volume, fixed
  Tap(ActionMenuLeft);
  EXPECT_EQ(Value("ambience-volume"), 100);
  EXPECT_EQ(host.applied, 2);
  ASSERT_TRUE(host.keptFrom.empty());
  Tap(ActionMenuBack);
  EXPECT_EQ(manager.CurrentState, Screen::Title);
  ASSERT_EQ(host.keptFrom.size(), 1u);
  EXPECT_EQ(host.keptFrom[0].Volume, 100) << "kept against the values the screen was opened with";
}

// Keys and buttons: Enter on an action, then a key: bound; a key another action of the same screen
// has is refused with the reason; F11 is the window's.
TEST_F(program_ListScreens, BindingAKeyIsRefusedWhenItWouldClash) {
  manager.UpdateGameState(Screen::Options);
  Frame();
  for (size_t i = 0; i < OptionsScreenSettings().size(); ++i) Tap(ActionMenuDown);
  Tap(ActionConfirm);
  ASSERT_EQ(optionsScreen->Showing(), OptionsScreen::Page::Controls);
  // The actions in recording order: confirm, menu-up, menu-down, menu-left, menu-right, forward.
  for (int i = 0; i < 5; ++i) Tap(ActionMenuDown);
  Tap(ActionConfirm);
  ASSERT_EQ(optionsScreen->Binding(), std::optional<Action>(ActionPlayerForward));
  host.press = RawPress{Device::Keys, *KeyFromName("I")};
  Frames();
  EXPECT_EQ(host.options.Bindings.Keys.at(ActionPlayerForward), std::vector<int>{*KeyFromName("I")});
  EXPECT_EQ(optionsScreen->View().Help, "I is forward's now.");

  Tap(ActionConfirm);
  host.press = RawPress{Device::Keys, KeyS};  // walking backward in the game
  Frames();
  EXPECT_EQ(host.options.Bindings.Keys.at(ActionPlayerForward), std::vector<int>{*KeyFromName("I")});
  EXPECT_EQ(optionsScreen->View().Help, "S is already backward's in the game: not bound.");

  Tap(ActionConfirm);
  host.press = RawPress{Device::Keys, *KeyFromName("F11")};
  Frames();
  EXPECT_EQ(optionsScreen->View().Help, "F11 switches full screen and cannot be bound.");
}

}  // namespace
}  // namespace dh::program
