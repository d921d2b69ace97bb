// The real program over the forged demo data, driven with xdotool and watched through screenshots:
// title menu, special menu, load/save screen, the main game and the inventory.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demodata.hpp"
#include "display.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "program.hpp"
#include "render/rgbapicture.hpp"
#include "render/menuinventory.hpp"
#include "render/menumain.hpp"
#include "render/menusave.hpp"
#include "program/savescreen.hpp"
#include "save/saveslots.hpp"
#include "save/thumbnail.hpp"
#include "support/fakeinput.hpp"
// Last: the X headers it includes define macros (Status, None) that the engine's names would meet.
#include "screenshot.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = test::kShotWidth;
constexpr int kHeight = test::kShotHeight;
using test::Shot;

Shot TakeShot(const fs::path& /*dir*/, const std::string& /*window*/) { return test::TakeShot(); }

// How a composed 320 x 240 page looks on screen: stretched 3.2 times with nearest sampling, each
// 5-bit channel shown as c / 31 of full scale. Counts page pixels whose colour on screen is off by
// more than a small tolerance; transparent page pixels (which show the clear colour) are left out.
int Mismatches(const Shot& shot, const render::RGBAPicture& page) {
  int bad = 0;
  for (int py = 0; py < 240; ++py) {
    for (int px = 0; px < 320; ++px) {
      const render::RGBA c = page.At(px, py);
      if (c.A == 0) continue;
      const int sx = int((px + 0.5) * kWidth / 320.0), sy = int((py + 0.5) * kHeight / 240.0);
      const uint8_t* s = shot.At(sx, sy);
      const int want[3] = {(c.R >> 3) * 255 / 31, (c.G >> 3) * 255 / 31, (c.B >> 3) * 255 / 31};
      for (int k = 0; k < 3; ++k) {
        if (std::abs(int(s[k]) - want[k]) > 12) {
          ++bad;
          break;
        }
      }
    }
  }
  return bad;
}

// Pixels that differ between two screenshots inside a page rectangle.
int Changed(const Shot& a, const Shot& b, render::Rect pageRect) {
  int n = 0;
  for (int y = pageRect.MinY * kHeight / 240; y < pageRect.MaxY * kHeight / 240; ++y)
    for (int x = pageRect.MinX * kWidth / 320; x < pageRect.MaxX * kWidth / 320; ++x)
      if (!std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y))) ++n;
  return n;
}

class e2e_Menus : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data to run on";
    if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
    dir = std::make_unique<test::TempDir>("e2e_menus");
    ASSERT_TRUE(test::PrepareGameFolder(dir->path())) << test::ReadFileText(dir->path() / "forge.log");
    // The pages the program should show, composed here from the same files.
    const fs::path datp = dir->path() / "data/Common/DATP";
    background = LoadBackground(datp / "Tit_bg.adt");
    saveBackground = LoadBackground(datp / "type00.adt");
    auto tims = fileio::LoadTIMImages((datp / "tmojipal.bin").string());
    ASSERT_TRUE(tims.ok());
    for (const auto& t : *tims) glyphs.push_back(render::ConvertPixelsToRGBAPicture(t.PixelData));
    ASSERT_GE(glyphs.size(), 3u);
  }

  static render::RGBAPicture LoadBackground(const fs::path& p) {
    auto adt = fileio::LoadADTFile(p.string());
    EXPECT_TRUE(adt.ok() && !adt->PixelData.empty()) << p;
    if (!adt.ok() || adt->PixelData.empty()) return render::NewRGBAPicture(0, 0, 320, 240);
    return render::ConvertPixelsToRGBAPicture(adt->PixelData);
  }
  render::RGBAPicture Title(int option) {
    render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
    render::composeMainMenu(page, background, glyphs, option);
    return page;
  }
  render::RGBAPicture Special(int option) {
    render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
    render::composeSpecialMenu(page, background, glyphs, option);
    return page;
  }
  // The save screen as its handler composes it for the saves in `folder` (none: nothing saved yet).
  render::RGBAPicture Save(const fs::path& folder = {}) {
    render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
    const fileio::DataTree data{dir->path()};
    program::GameText text = program::LoadGameText(data, {});
    EXPECT_TRUE(text.Font.has_value()) << "the demo has a font";
    app::ProgramOptions options;
    options.SaveDir = (folder.empty() ? dir->path() / "nothing-saved" : folder).string();
    program::GameSaves saves = program::GameSaves::Open(options, data, {});
    program::ScreenContext context;
    context.Text = &text;
    context.Saves = &saves;
    program::SaveScreenInput screen = program::NewSaveScreenInput(nullptr, page, data, context);
    test::FakeInput keys;
    program::GameStateManager manager = program::NewGameStateManager(keys);
    program::handleSaveScreen(screen, manager);
    EXPECT_NE(page.Pix, [&] {
      render::RGBAPicture bare = render::NewRGBAPicture(0, 0, 320, 240);
      render::composeSaveScreen(bare, saveBackground);
      return bare.Pix;
    }()) << "the slots are listed";
    return page;
  }

  template <typename Seen>
  bool WaitFor(Seen seen, double seconds, Shot* last = nullptr) {
    return test::WaitForShot(seen, seconds, last);
  }
  bool Shows(const render::RGBAPicture& page, const Shot& s) { return Mismatches(s, page) <= kTolerated; }
  // The inventory, recognised by its backdrop colour in the bottom right corner, where nothing
  // else is drawn.
  bool InInventory(const Shot& s) {
    render::RGBAPicture backdrop = render::NewRGBAPicture(0, 0, 320, 240);
    backdrop.FillPixels(0, 0, {0, 0, 320, 240}, render::kInventoryBackground);
    const render::Rect corner{300, 230, 320, 240};
    render::RGBAPicture cornerOnly = render::NewRGBAPicture(0, 0, 320, 240);
    cornerOnly.WriteSubImage(corner.MinX, corner.MinY, backdrop, corner);
    return Mismatches(s, cornerOnly) == 0;
  }

  template <typename Seen>
  bool PressUntil(const std::string& key, Seen seen) {
    return test::PressUntilShot(key, seen, 3.0);
  }
  bool PressUntilPage(const std::string& key, const render::RGBAPicture& page) {
    return PressUntil(key, [&](const Shot& s) { return Shows(page, s); });
  }
  // Which of `pages` the screen shows now, or -1.
  int ShownOf(const std::vector<render::RGBAPicture>& pages) {
    Shot s = TakeShot(dir->path(), window);
    if (!s.ok()) return -1;
    for (size_t i = 0; i < pages.size(); ++i)
      if (Shows(pages[i], s)) return static_cast<int>(i);
    return -1;
  }

  // A few page pixels may straddle a screen pixel boundary differently from the sampler here.
  static constexpr int kTolerated = 40;

  std::unique_ptr<test::TempDir> dir;
  std::string window;
  render::RGBAPicture background, saveBackground;
  std::vector<render::RGBAPicture> glyphs;
};

TEST_F(e2e_Menus, TitleSpecialSaveGameAndInventory) {
  test::Program program(dir->path());
  window = test::FindProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << program.Stderr();

  // Title: option 0 bright.
  Shot shot;
  ASSERT_TRUE(WaitFor([&](const Shot& s) { return Shows(Title(0), s); }, 10, &shot))
      << Mismatches(shot, Title(0)) << " pixels off; stderr: " << program.Stderr();
  ASSERT_GT(Mismatches(shot, Title(1)), 4 * kTolerated) << "the title pages cannot be told apart";

  // Down moves the highlight to option 1, again to option 2.
  const std::vector<render::RGBAPicture> titles = {Title(0), Title(1), Title(2), Title(3)};
  EXPECT_TRUE(PressUntilPage("Down", titles[1])) << "showing title page " << ShownOf(titles);
  EXPECT_TRUE(PressUntilPage("Down", titles[2])) << "showing title page " << ShownOf(titles);

  // Enter on option 2 opens the special menu; Down, Enter on its option 1 comes back to the
  // title, which starts on option 0 again.
  const std::vector<render::RGBAPicture> specials = {Special(0), Special(1)};
  ASSERT_TRUE(PressUntilPage("Return", specials[0])) << "showing title page " << ShownOf(titles);
  EXPECT_TRUE(PressUntilPage("Down", specials[1])) << "showing special page " << ShownOf(specials);
  ASSERT_TRUE(PressUntilPage("Return", titles[0])) << "showing title page " << ShownOf(titles);

  // Enter on option 0: the load/save screen; Enter again: back to the title.
  ASSERT_TRUE(PressUntilPage("Return", Save())) << "showing title page " << ShownOf(titles);
  ASSERT_TRUE(PressUntilPage("Return", titles[0])) << "showing title page " << ShownOf(titles);

  // New Game: the title gives way to the room.
  ASSERT_TRUE(PressUntilPage("Down", titles[1])) << "showing title page " << ShownOf(titles);
  EXPECT_TRUE(PressUntil("Return", [&](const Shot& s) { return Mismatches(s, Title(1)) > 20 * kTolerated; }))
      << "still on the title after New Game";
  ASSERT_TRUE(program.Running()) << program.Stderr();

  // Tab: the inventory.
  auto inInventory = [&](const Shot& s) { return InInventory(s); };
  ASSERT_TRUE(PressUntil("Tab", inInventory)) << "no inventory after Tab";

  // The health trace moves between two screenshots while the rest of the left side stands still.
  Shot inv1, inv2;
  ASSERT_TRUE(WaitFor(inInventory, 2, &inv1));
  std::this_thread::sleep_for(700ms);
  ASSERT_TRUE(WaitFor(inInventory, 2, &inv2));
  const render::Rect ecgPanel{70, 31, 150, 80};
  EXPECT_GT(Changed(inv1, inv2, ecgPanel), 0) << "the health trace did not move";
  EXPECT_EQ(Changed(inv1, inv2, {0, 90, 60, 240}), 0) << "the still parts of the page changed";

  // Tab again: back to the game.
  EXPECT_TRUE(PressUntil("Tab", [&](const Shot& s) { return !inInventory(s); })) << "still on the inventory after Tab";

  // Escape ends the program with status 0.
  int status = -1;
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    test::HoldKey("Escape");
    status = program.Wait(3s);
  }
  EXPECT_EQ(status, 0) << program.Stderr();
}

// Quick hands on the title: a 0.1 s tap of Down, then Enter tapped while the first press still
// holds the menu's keys off. Neither press is lost: the cursor moves to New Game and the game
// starts.
TEST_F(e2e_Menus, QuickTapsOfDownThenEnterStartANewGame) {
  test::Program program(dir->path());
  window = test::FindProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << program.Stderr();
  Shot shot;
  ASSERT_TRUE(WaitFor([&](const Shot& s) { return Shows(Title(0), s); }, 10, &shot))
      << Mismatches(shot, Title(0)) << " pixels off; stderr: " << program.Stderr();
  // The title's keys open 0.2 s after it appeared.
  std::this_thread::sleep_for(400ms);
  test::Shell("xdotool mousemove 512 384 keydown Down sleep 0.1 keyup Down keydown Return sleep 0.05 keyup Return");
  const std::string room = "Loaded data/Pl0/RDP/ROOM1000.RDT";
  for (int i = 0; i < 100 && program.Stdout().find(room) == std::string::npos; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(program.Stdout().find(room), std::string::npos) << "no new game; stderr: " << program.Stderr();
  int status = -1;
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    test::HoldKey("Escape");
    status = program.Wait(3s);
  }
  EXPECT_EQ(status, 0) << program.Stderr();
}

// A saved game in slot 1 and a damaged file in slot 2: the save screen lists both as the handler
// composes them, and Enter loads slot 1 (saved last) into its room.
TEST_F(e2e_Menus, TheSaveScreenShowsTheSlotsAndLoadsAGame) {
  auto id = save::DataTreeIdentity(dir->path());
  ASSERT_TRUE(id.ok()) << id.error().Describe();
  auto folder = save::ResolveSaveFolder("", *id, {(dir->path() / "xdg-data").string(), std::nullopt});
  ASSERT_TRUE(folder.ok());
  auto slots = save::SaveSlots::Open(*folder, dir->path(), *id);
  ASSERT_TRUE(slots.ok());
  save::SaveGame game;
  game.RoomId = 2;
  game.CameraId = 1;
  game.PositionX = -23500;
  game.PositionZ = 19700;
  game.Inventory[0] = {4, 1, 0};
  game.PlayTimeSeconds = 754;
  game.SavedAtUnixSeconds = 1'800'000'000;
  game.DataTreeId = *id;
  game.Picture = {save::kThumbnailWidth, save::kThumbnailHeight, {}};
  for (int i = 0; i < save::kThumbnailWidth * save::kThumbnailHeight; ++i) {
    game.Picture.Pixels.push_back(save::ThumbnailPixel(uint8_t(i % 160 * 8 / 5), uint8_t(i / 160 * 2), 90));
  }
  ASSERT_TRUE(slots->Save(1, game).ok());
  std::ofstream(slots->PathOf(2), std::ios::binary) << "DHSAVE cut short";
  game.SavedAtUnixSeconds -= 3600;
  game.RoomId = 0;
  ASSERT_TRUE(slots->Save(save::kAutoSlot, game).ok());
  const render::RGBAPicture listed = Save(*folder);

  test::Program program(dir->path());
  window = test::FindProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << program.Stderr();
  ASSERT_TRUE(WaitFor([&](const Shot& s) { return Shows(Title(0), s); }, 10)) << program.Stderr();
  Shot shot;
  ASSERT_TRUE(PressUntil("Return", [&](const Shot& s) {
    shot = s;
    return Shows(listed, s);
  })) << Mismatches(shot, listed) << " pixels off the listed slots";
  EXPECT_GT(Mismatches(shot, Save()), 4 * kTolerated) << "an empty list would look the same";

  const auto loaded = [&] { return program.Stdout().find("Loaded data/Pl0/RDP/ROOM1020.RDT") != std::string::npos; };
  ASSERT_TRUE(PressUntil("Return", [&](const Shot&) { return loaded(); })) << program.Stdout() << program.Stderr();
  EXPECT_NE(program.Stdout().find("Save loaded: " + slots->PathOf(1).string() + "\n"), std::string::npos)
      << program.Stdout();
  int status = -1;
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    test::HoldKey("Escape");
    status = program.Wait(3s);
  }
  EXPECT_EQ(status, 0) << program.Stderr();
}

}  // namespace
}  // namespace dh

namespace dh {
namespace {

// Every file and folder under data/ with its bytes and modification time.
struct TreeEntry {
  bool folder = false;
  std::string bytes;
  fs::file_time_type modified;
  bool operator==(const TreeEntry&) const = default;
};
std::map<std::string, TreeEntry> Snapshot(const fs::path& root) {
  std::map<std::string, TreeEntry> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    TreeEntry t;
    t.folder = e.is_directory();
    if (!t.folder) t.bytes = test::ReadFileText(e.path());
    t.modified = fs::last_write_time(e.path());
    tree.emplace(fs::relative(e.path(), root).string(), std::move(t));
  }
  return tree;
}

TEST_F(e2e_Menus, PlayingNeverWritesTheDataTree) {
  const fs::path data = dir->path() / "data";
  const auto before = Snapshot(data);
  ASSERT_GT(before.size(), 10u);

  test::Program program(dir->path());
  window = test::FindProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << program.Stderr();
  ASSERT_TRUE(WaitFor([&](const Shot& s) { return Shows(Title(0), s); }, 10)) << program.Stderr();

  // New Game: option 1 of the title.
  ASSERT_TRUE(PressUntilPage("Down", Title(1)));
  ASSERT_TRUE(PressUntil("Return", [&](const Shot& s) { return Mismatches(s, Title(1)) > 20 * kTolerated; }));
  auto printed = [&](const std::string& text, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (program.Stdout().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !program.Running()) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  };
  ASSERT_TRUE(printed("Loaded data/Pl0/RDP/ROOM1000.RDT", 10)) << program.Stdout() << program.Stderr();

  // Walk forward (W) from the start: west along the carpet and through the door to the gallery,
  // about 3.6 s of walking. The key is let go as soon as the next room has loaded.
  test::Shell("xdotool mousemove 512 384 keydown w");
  const bool through = printed("Loaded data/Pl0/RDP/ROOM1010.RDT", 20);
  test::Shell("xdotool keyup w");
  ASSERT_TRUE(through) << program.Stdout() << program.Stderr();

  // The inventory and back.
  auto inInventory = [&](const Shot& s) { return InInventory(s); };
  ASSERT_TRUE(PressUntil("Tab", inInventory)) << "no inventory after Tab";
  ASSERT_TRUE(PressUntil("Tab", [&](const Shot& s) { return !inInventory(s); }));

  int status = -1;
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    test::HoldKey("Escape");
    status = program.Wait(3s);
  }
  ASSERT_EQ(status, 0) << program.Stderr();

  // Same files and folders, same bytes, same modification times.
  const auto after = Snapshot(data);
  for (const auto& [name, entry] : before) {
    auto it = after.find(name);
    if (it == after.end()) {
      ADD_FAILURE() << "data/" << name << " was removed";
      continue;
    }
    EXPECT_EQ(it->second.folder, entry.folder) << "data/" << name;
    EXPECT_TRUE(it->second.bytes == entry.bytes) << "data/" << name << " was changed";
    EXPECT_TRUE(it->second.modified == entry.modified) << "data/" << name << " has a new modification time";
  }
  for (const auto& [name, entry] : after) {
    EXPECT_TRUE(before.count(name)) << "data/" << name << " was added";
  }
}

}  // namespace
}  // namespace dh
