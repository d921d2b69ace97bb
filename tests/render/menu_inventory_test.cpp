#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "render/menuinventory.hpp"
#include "render/menuplayerhealth.hpp"

namespace dh::render {
namespace {

RGBAPicture Coded(int width, int height, uint8_t tag) {
  RGBAPicture img = NewRGBAPicture(0, 0, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.Set(x, y, {uint8_t(x), uint8_t(y), tag, 255});
  return img;
}

RGBA Scaled(RGBA c, double r, double g, double b) {
  return {uint8_t(std::floor(c.R * r)), uint8_t(std::floor(c.G * g)), uint8_t(std::floor(c.B * b)), c.A};
}

struct render_InventoryPage : testing::Test {
  std::vector<RGBAPicture> menuImages;
  std::vector<RGBAPicture> itemImages;
  gui::InventoryMenu menu = gui::NewInventoryMenu();
  MenuAnimationState anim;
  std::array<InventoryItem, kInventorySlots> items{};
  RGBAPicture page = NewRGBAPicture(0, 0, 320, 240);

  render_InventoryPage() {
    for (int i = 0; i < 6; ++i) menuImages.push_back(Coded(256, 256, uint8_t(10 + 10 * i)));
    for (int i = 0; i < 3; ++i) itemImages.push_back(Coded(256, 256, uint8_t(100 + 10 * i)));
    items[0] = {2, 18, 1};
    items[1] = {1, 1, 0};
    items[10] = {47, 1, 0};
  }
  void Compose(double seconds) { composeInventoryImage(page, menuImages, itemImages, menu, seconds, anim, items); }
};

TEST_F(render_InventoryPage, FirstFrameShowsTheItemScreenWithTheCursorOnSlotZero) {
  Compose(0);
  // Cursor box at (223, 71) at the reset pulse level 50/128.
  const double level = 50.0 / 128.0;
  EXPECT_EQ(page.At(223, 71), Scaled(menuImages[3].At(0, 30), level, level, level));
  EXPECT_EQ(page.At(223 + 43, 71 + 33), Scaled(menuImages[3].At(43, 63), level, level, level));
  // Tab 2 is tinted red, the others dim.
  EXPECT_EQ(page.At(210, 17), Scaled(menuImages[5].At(0, 20), 1.0, 0.5, 0.5));
  EXPECT_EQ(page.At(112, 17), Scaled(menuImages[5].At(0, 0), 0.4, 0.4, 0.4));
  EXPECT_EQ(page.At(161 + 46, 17 + 9), Scaled(menuImages[5].At(46, 19), 0.4, 0.4, 0.4));
  EXPECT_EQ(page.At(259, 17), Scaled(menuImages[5].At(0, 30), 0.4, 0.4, 0.4));
  // Tab frames sit between the tabs.
  EXPECT_EQ(page.At(111, 16), menuImages[0].At(3, 164));
  EXPECT_EQ(page.At(160, 16), menuImages[0].At(3, 164));
  EXPECT_EQ(page.At(258, 16), menuImages[0].At(3, 164));
}

TEST_F(render_InventoryPage, TopMenuShowsNoCursorAndAWhiteTab) {
  menu.SetCursorTopMenu();
  Compose(0);
  EXPECT_EQ(page.At(210, 17), menuImages[5].At(0, 20));
  // Where the cursor's corner would be, the slot-0 icon's surroundings show instead: the page
  // there matches the page composed on the item screen with the cursor drawn elsewhere.
  gui::InventoryMenu onReserved = gui::NewInventoryMenu();
  onReserved.Status_InventoryMainCursor = gui::kReservedItemSlot;
  RGBAPicture other = NewRGBAPicture(0, 0, 320, 240);
  MenuAnimationState a2;
  composeInventoryImage(other, menuImages, itemImages, onReserved, 0, a2, items);
  for (int y = 71; y < 105; ++y)
    for (int x = 223; x < 267; ++x) ASSERT_EQ(page.At(x, y), other.At(x, y)) << x << "," << y;
  EXPECT_NE(page.At(263, 33), other.At(263, 33));  // the reserved-slot cursor box
}

TEST_F(render_InventoryPage, IconsComeFromTheSheetCellOfEachItemType) {
  menu.SetCursorTopMenu();  // keep the cursor box off the icons
  Compose(0);
  const RGBAPicture& sheet = itemImages[0];
  EXPECT_EQ(page.At(225, 73), sheet.At(80, 0));       // type 2 in slot 0
  EXPECT_EQ(page.At(225 + 39, 73 + 29), sheet.At(119, 29));
  EXPECT_EQ(page.At(265, 73), sheet.At(40, 0));       // type 1 in slot 1
  EXPECT_EQ(page.At(265, 35), sheet.At(200, 210));    // type 47 in the reserved slot
  EXPECT_EQ(page.At(265 + 39, 35 + 29), sheet.At(239, 239));
  EXPECT_EQ(page.At(225, 163), sheet.At(0, 0));       // empty slot 6 shows type 0
  EXPECT_EQ(page.At(172, 35), itemImages[2].At(40, 90));
  EXPECT_EQ((itemIconRect(47).MinX), 200);
  EXPECT_EQ((itemIconRect(47).MinY), 210);
  EXPECT_EQ((itemIconRect(65535).MinY), 327660) << "row 10922 of the sheet, 30 pixels a row";
  // A number no item zone can name (from a file) has no icon: an empty rectangle, and no
  // arithmetic past an int on the way.
  for (int64_t id : {int64_t{600000000}, int64_t{65536}, int64_t{-1}, std::numeric_limits<int64_t>::max(),
                     std::numeric_limits<int64_t>::min()}) {
    const Rect r = itemIconRect(id);
    EXPECT_TRUE(r.MaxX <= r.MinX || r.MaxY <= r.MinY) << id;
  }
}

TEST_F(render_InventoryPage, CursorFollowsTheSlotAndPulsesEvery30Milliseconds) {
  struct Case {
    int64_t slot;
    int x, y;
  };
  for (const Case& c : {Case{0, 223, 71}, Case{5, 263, 131}, Case{6, 223, 161}, Case{10, 263, 33}}) {
    menu.Status_InventoryMainCursor = c.slot;
    Compose(0);
    const double f = menu.GetCursorBlinkBrightnessFactor();
    EXPECT_EQ(page.At(c.x, c.y), Scaled(menuImages[3].At(0, 30), f, f, f)) << c.slot;
  }

  // 50 ms frames: one pulse step a frame. 10 ms frames: one every third frame. A long frame is
  // still one step.
  struct Timing {
    double seconds;
    int frames;
    int64_t level;
  };
  for (const Timing& t : {Timing{0.050, 4, 62}, Timing{0.010, 9, 59}, Timing{0.010, 8, 56}, Timing{1.0, 2, 56}}) {
    menu = gui::NewInventoryMenu();
    anim = {};
    for (int i = 0; i < t.frames; ++i) Compose(t.seconds);
    EXPECT_EQ(menu.Status_BlinkTimer0, t.level) << t.seconds << " x " << t.frames;
  }

  // On the top menu the pulse stands still, though the counter keeps running.
  menu = gui::NewInventoryMenu();
  menu.SetCursorTopMenu();
  anim = {};
  Compose(0.1);
  EXPECT_EQ(menu.Status_BlinkTimer0, 50);
}

TEST_F(render_InventoryPage, TooFewImagesEndTheProgramNamingTheArchive) {
  base::ScopedFatalThrow guard;
  struct Case {
    size_t menuCount, itemCount;
    const char* file;
  };
  for (const Case& c : {Case{5, 3, "data/Common/DATP/st0_pl.tim"}, Case{6, 2, "data/Common/DATP/itemall.bin"}}) {
    menuImages.resize(c.menuCount, Coded(1, 1, 1));
    itemImages.resize(c.itemCount, Coded(1, 1, 1));
    try {
      Compose(0);
      FAIL() << c.file;
    } catch (const base::FatalError& e) {
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
  }
}

// ---- Health trace ----

struct render_HealthECG : testing::Test {
  std::vector<RGBAPicture> menuImages;
  const RGBA bg{5, 5, 31, 255};
  render_HealthECG() {
    for (int i = 0; i < 6; ++i) menuImages.push_back(Coded(256, 256, uint8_t(10 + 10 * i)));
  }
  RGBAPicture Panel(int64_t position) {
    RGBAPicture page = NewRGBAPicture(0, 0, 320, 240);
    MenuAnimationState a;
    a.EcgPosition = position;
    buildHealthECG(page, menuImages, bg, a);
    return page;
  }
  // Pixels that differ from the panel with no trace (position 120).
  std::vector<std::pair<int, int>> TracePixels(const RGBAPicture& page) {
    const RGBAPicture empty = Panel(120);
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        if (page.At(x, y) != empty.At(x, y)) out.push_back({x, y});
    return out;
  }
};

TEST_F(render_HealthECG, HeadAloneAtPositionZero) {
  const RGBAPicture page = Panel(0);
  EXPECT_EQ(TracePixels(page), (std::vector<std::pair<int, int>>{{70, 46}}));
  EXPECT_EQ(page.At(70, 46), (RGBA{20, 255, 20, 255}));
}

TEST_F(render_HealthECG, TrailFadesOver32Columns) {
  const RGBAPicture page = Panel(40);
  int minX = 999, maxX = -1;
  for (auto [x, y] : TracePixels(page)) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
  }
  EXPECT_EQ(minX, 79);
  EXPECT_EQ(maxX, 110);
  // Column 9 (31 steps behind the head): waveform (15, 0) -> row 46.
  EXPECT_EQ(page.At(79, 46), (RGBA{0, 7, 0, 255}));
  // The head at column 40: Fine waveform entry 40 is (18, 0).
  EXPECT_EQ(page.At(110, 49), (RGBA{20, 255, 20, 255}));
  // Column 22 (18 behind): entry (8, 8) draws rows 39..47.
  const RGBA c22{2, 255 - 18 * 8, 2, 255};
  for (int y = 39; y <= 47; ++y) EXPECT_EQ(page.At(92, y), c22) << y;
  EXPECT_NE(page.At(92, 38), c22);
  EXPECT_NE(page.At(92, 48), c22);
}

TEST_F(render_HealthECG, NoTraceLateInTheSweepButBackdropAndLabelRemain) {
  const RGBAPicture page = Panel(120);
  EXPECT_EQ(page.At(60, 29), menuImages[0].At(0, 92));
  EXPECT_EQ(page.At(105, 54), menuImages[4].At(0, 0));
  EXPECT_EQ(page.At(148, 64), menuImages[4].At(43, 10));
  EXPECT_EQ(TracePixels(Panel(111)).size(), 0u);
  EXPECT_FALSE(TracePixels(Panel(110)).empty());  // tail end of column 79
  // The lower right corner is cut on a diagonal in the background colour.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(page.At(129 - i, 68 + i), bg) << i;
    EXPECT_EQ(page.At(158, 68 + i), bg) << i;
    EXPECT_EQ(page.At(128 - i, 68 + i), menuImages[0].At(128 - i - 60, 92 + 68 + i - 29)) << i;
  }
}

TEST_F(render_HealthECG, AdvancesOneStepPer30MillisecondsAtMost) {
  RGBAPicture page = NewRGBAPicture(0, 0, 320, 240);
  struct Case {
    int64_t from;
    double millis;
    int64_t to;
    double left;
  };
  for (const Case& c : {Case{0, 29.9, 0, 29.9}, Case{0, 30, 1, 0}, Case{5, 500, 6, 0}, Case{127, 30, 0, 0}}) {
    MenuAnimationState a;
    a.EcgPosition = c.from;
    a.HealthMillis = c.millis;
    buildHealthECG(page, menuImages, bg, a);
    EXPECT_EQ(a.EcgPosition, c.to) << c.from << " " << c.millis;
    EXPECT_DOUBLE_EQ(a.HealthMillis, c.left);
  }
}

TEST(render_HealthECGRecords, FiveConditionsWithTheirColoursAndWaves) {
  base::ScopedFatalThrow guard;  // a waveform typed with the wrong column count would end here
  const auto& r = healthECGRecords();
  struct Colour {
    int64_t r, g, b, rf, gf, bf;
  };
  const Colour colours[] = {{20, 255, 20, 1, 8, 1},   {255, 255, 20, 8, 8, 1}, {255, 80, 20, 8, 4, 1},
                            {255, 20, 20, 8, 1, 1},   {255, 20, 255, 8, 1, 8}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r[i].Red, colours[i].r);
    EXPECT_EQ(r[i].Green, colours[i].g);
    EXPECT_EQ(r[i].Blue, colours[i].b);
    EXPECT_EQ(r[i].RedFade, colours[i].rf);
    EXPECT_EQ(r[i].GreenFade, colours[i].gf);
    EXPECT_EQ(r[i].BlueFade, colours[i].bf);
    EXPECT_EQ(r[i].Waveform[0].LineY, 15);
    EXPECT_EQ(r[i].Waveform[79].LineY, 15);
    EXPECT_EQ(r[i].Waveform[79].LineHeight, 0);
  }
  // Spot checks on each record's peaks.
  auto at = [&](int rec, int col) { return std::pair{r[rec].Waveform[col].LineY, r[rec].Waveform[col].LineHeight}; };
  EXPECT_EQ(at(0, 24), (std::pair<int64_t, int64_t>{4, 0}));
  EXPECT_EQ(at(0, 47), (std::pair<int64_t, int64_t>{15, 0}));
  EXPECT_EQ(at(0, 46), (std::pair<int64_t, int64_t>{14, 1}));
  EXPECT_EQ(at(1, 24), (std::pair<int64_t, int64_t>{5, 0}));
  EXPECT_EQ(at(2, 28), (std::pair<int64_t, int64_t>{9, 0}));
  EXPECT_EQ(at(3, 33), (std::pair<int64_t, int64_t>{9, 0}));
  EXPECT_EQ(at(4, 35), (std::pair<int64_t, int64_t>{15, 10}));
  EXPECT_EQ(at(4, 64), (std::pair<int64_t, int64_t>{17, 2}));
}

}  // namespace
}  // namespace dh::render
