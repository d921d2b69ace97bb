// The real program over the forged demo data, driven with xdotool and watched through screenshots:
// title menu, special menu, load/save screen, the main game and the inventory.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "demodata.hpp"
#include "display.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "program.hpp"
#include "render/image16bit.hpp"
#include "render/menuinventory.hpp"
#include "render/menumain.hpp"
#include "render/menusave.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The window's pixels, 8-bit RGB.
struct Shot {
  std::vector<uint8_t> rgb;
  bool ok() const { return rgb.size() == size_t(kWidth) * kHeight * 3; }
  const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * kWidth + x) * 3]; }
};

Shot TakeShot(const fs::path& dir, const std::string& window) {
  // The window sits at the screen's origin without a window manager; take it from the root as it
  // is shown, cut to the window.
  const fs::path file = dir / "shot.rgb";
  test::Shell("import -window root -crop " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
              "+0+0 -depth 8 rgb:'" + file.string() + "' 2>/dev/null");
  (void)window;
  Shot s;
  const std::string bytes = test::ReadFileText(file);
  s.rgb.assign(bytes.begin(), bytes.end());
  return s;
}

// How a composed 320 x 240 page looks on screen: stretched 3.2 times with nearest sampling, each
// 5-bit channel shown as c / 31 of full scale. Counts page pixels whose colour on screen is off by
// more than a small tolerance; transparent page pixels (which show the clear colour) are left out.
int Mismatches(const Shot& shot, const render::Image16Bit& page) {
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
    ASSERT_TRUE(test::ForgeDemo(dir->path())) << test::ReadFileText(dir->path() / "forge.log");
    fs::create_directories(dir->path() / "render");
    for (const char* f : {"duskhaven.vert", "duskhaven.frag"}) {
      fs::copy_file(fs::path(DH_SOURCE_DIR) / "src/render" / f, dir->path() / "render" / f);
    }
    // The pages the program should show, composed here from the same files.
    const fs::path datp = dir->path() / "data/Common/DATP";
    background = LoadBackground(datp / "Tit_bg.adt");
    saveBackground = LoadBackground(datp / "type00.adt");
    auto tims = fileio::LoadTIMImages((datp / "tmojipal.bin").string());
    ASSERT_TRUE(tims.ok());
    for (const auto& t : *tims) glyphs.push_back(render::ConvertPixelsToImage16Bit(t.PixelData));
    ASSERT_GE(glyphs.size(), 3u);
  }

  static render::Image16Bit LoadBackground(const fs::path& p) {
    auto adt = fileio::LoadADTFile(p.string());
    EXPECT_TRUE(adt.ok() && !adt->PixelData.empty()) << p;
    if (!adt.ok() || adt->PixelData.empty()) return render::NewImage16Bit(0, 0, 320, 240);
    return render::ConvertPixelsToImage16Bit(adt->PixelData);
  }
  render::Image16Bit Title(int option) {
    render::Image16Bit page = render::NewImage16Bit(0, 0, 320, 240);
    render::composeMainMenu(page, background, glyphs, option);
    return page;
  }
  render::Image16Bit Special(int option) {
    render::Image16Bit page = render::NewImage16Bit(0, 0, 320, 240);
    render::composeSpecialMenu(page, background, glyphs, option);
    return page;
  }
  render::Image16Bit Save() {
    render::Image16Bit page = render::NewImage16Bit(0, 0, 320, 240);
    render::composeSaveScreen(page, saveBackground);
    return page;
  }

  // Waits (up to 5 s) until the screen shows `page` closely; returns the last mismatch count.
  int WaitForPage(const render::Image16Bit& page, Shot* last = nullptr) {
    int best = std::numeric_limits<int>::max();
    for (int i = 0; i < 25; ++i) {
      Shot s = TakeShot(dir->path(), window);
      if (s.ok()) {
        best = Mismatches(s, page);
        if (last) *last = s;
        if (best <= kTolerated) return best;
      }
      std::this_thread::sleep_for(200ms);
    }
    return best;
  }
  // Between key presses, so that each press falls into a fresh debounce window.
  void Settle() { std::this_thread::sleep_for(400ms); }

  // A few page pixels may straddle a screen pixel boundary differently from the sampler here.
  static constexpr int kTolerated = 40;

  std::unique_ptr<test::TempDir> dir;
  std::string window;
  render::Image16Bit background, saveBackground;
  std::vector<render::Image16Bit> glyphs;
};

TEST_F(e2e_Menus, TitleSpecialSaveGameAndInventory) {
  test::Program program(dir->path());
  window = test::FindProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window; stderr: " << program.Stderr();

  // Title: option 0 bright.
  Shot shot;
  EXPECT_LE(WaitForPage(Title(0), &shot), kTolerated) << program.Stderr();
  EXPECT_GT(Mismatches(shot, Title(1)), 4 * kTolerated) << "the title pages cannot be told apart";

  // Down moves the highlight to option 1, again to option 2.
  Settle();
  test::HoldKey("Down");
  EXPECT_LE(WaitForPage(Title(1)), kTolerated);
  Settle();
  test::HoldKey("Down");
  EXPECT_LE(WaitForPage(Title(2)), kTolerated);

  // Enter on option 2 opens the special menu; Down, Enter on its option 1 comes back to the
  // title, which starts on option 0 again.
  Settle();
  test::HoldKey("Return");
  EXPECT_LE(WaitForPage(Special(0)), kTolerated);
  Settle();
  test::HoldKey("Down");
  EXPECT_LE(WaitForPage(Special(1)), kTolerated);
  Settle();
  test::HoldKey("Return");
  EXPECT_LE(WaitForPage(Title(0)), kTolerated);

  // Enter on option 0: the load/save screen; Enter again: back to the title.
  Settle();
  test::HoldKey("Return");
  EXPECT_LE(WaitForPage(Save()), kTolerated);
  Settle();
  test::HoldKey("Return");
  EXPECT_LE(WaitForPage(Title(0)), kTolerated);

  // New Game.
  Settle();
  test::HoldKey("Down");
  EXPECT_LE(WaitForPage(Title(1)), kTolerated);
  Settle();
  test::HoldKey("Return");
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(program.Running()) << program.Stderr();
  Shot game = TakeShot(dir->path(), window);
  ASSERT_TRUE(game.ok());
  EXPECT_GT(Mismatches(game, Title(1)), 20 * kTolerated) << "still on the title after New Game";

  // Tab: the inventory. Its backdrop colour fills the bottom right corner, and the health trace
  // moves between two screenshots.
  Settle();
  test::HoldKey("Tab");
  std::this_thread::sleep_for(500ms);
  Shot inv1 = TakeShot(dir->path(), window);
  std::this_thread::sleep_for(700ms);
  Shot inv2 = TakeShot(dir->path(), window);
  ASSERT_TRUE(inv1.ok() && inv2.ok());
  render::Image16Bit backdrop = render::NewImage16Bit(0, 0, 320, 240);
  backdrop.FillPixels(0, 0, {0, 0, 320, 240}, render::kInventoryBackground);
  const render::Rect corner{300, 230, 320, 240};
  render::Image16Bit cornerOnly = render::NewImage16Bit(0, 0, 320, 240);
  cornerOnly.WriteSubImage(corner.MinX, corner.MinY, backdrop, corner);
  EXPECT_EQ(Mismatches(inv1, cornerOnly), 0) << "no inventory backdrop after Tab";
  const render::Rect ecgPanel{70, 31, 150, 80};
  EXPECT_GT(Changed(inv1, inv2, ecgPanel), 0) << "the health trace did not move";
  EXPECT_EQ(Changed(inv1, inv2, {0, 90, 60, 240}), 0) << "the still parts of the page changed";

  // Tab again: back to the game.
  Settle();
  test::HoldKey("Tab");
  std::this_thread::sleep_for(500ms);
  Shot back = TakeShot(dir->path(), window);
  ASSERT_TRUE(back.ok());
  EXPECT_GT(Mismatches(back, cornerOnly), 0) << "still on the inventory after Tab";

  test::HoldKey("Escape");
  EXPECT_EQ(program.Wait(20s), 0) << program.Stderr();
}

}  // namespace
}  // namespace dh
