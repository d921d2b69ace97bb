// What the player reads and takes, in the real program replaying the start of the demo's route:
// the portrait's text in the box over the picture, and the brass key on the inventory page with
// its icon, name and description. The pictures expected are composed here by the renderer's own
// text and page code from the forged files.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "demodata.hpp"
#include "demogame.hpp"
#include "display.hpp"
#include "fileio/fontsheet.hpp"
#include "fileio/msgtext.hpp"
#include "fileio/rdt.hpp"
#include "formats/png_io.hpp"
#include "game/inventory.hpp"
#include "gui/messagebox.hpp"
#include "program.hpp"
#include "program/menus.hpp"
#include "render/menuinventory.hpp"
#include "render/text.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kFrame = "0.016666666666666666";

// The demo's route replay up to the end of route step `steps` (steps are its "# KEY ..." comment
// lines), then the extra frames given; with the number of frames it holds.
struct Cut {
  std::string Text;
  int Frames = 0;
};
Cut RouteUpTo(int steps, const std::vector<std::string>& extra) {
  std::ifstream in(DH_SOURCE_DIR "/demo/route.replay");
  static const std::regex stepLine("# (Up|Left|Right|Enter|Wait) .*");
  Cut cut;
  std::string line;
  int step = 0;
  bool header = true;
  while (std::getline(in, line)) {
    if (std::regex_match(line, stepLine) && ++step > steps) break;
    cut.Text += line + "\n";
    if (header) {
      header = false;
    } else if (!line.empty() && line[0] != '#') {
      ++cut.Frames;
    }
  }
  for (const std::string& frame : extra) {
    cut.Text += frame + "\n";
    ++cut.Frames;
  }
  return cut;
}

std::vector<std::string> Idle(int frames, const std::string& actions = "") {
  return std::vector<std::string>(static_cast<size_t>(frames), actions.empty() ? kFrame : std::string(kFrame) + " " + actions);
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Pixels of `page` (a 320 x 240 picture stretched over the 1024 x 768 window) inside `area` whose
// colour on screen differs by more than a small tolerance; transparent page pixels are skipped,
// and with `only` so are the pixels `page` has in common with `only` (to judge the text alone).
int Mismatches(const forge::RGBAImage& shot, const render::RGBAPicture& page, render::Rect area, int* compared,
               const render::RGBAPicture* only = nullptr) {
  int bad = 0;
  for (int py = area.MinY; py < area.MaxY; ++py) {
    for (int px = area.MinX; px < area.MaxX; ++px) {
      const render::RGBA c = page.At(px, py);
      if (c.A == 0) continue;
      if (only != nullptr) {
        const render::RGBA o = only->At(px, py);
        if (o.R == c.R && o.G == c.G && o.B == c.B && o.A == c.A) continue;
      }
      ++*compared;
      const int sx = int((px + 0.5) * shot.Width / 320.0), sy = int((py + 0.5) * shot.Height / 240.0);
      const uint8_t* s = &shot.Pixels[(size_t(sy) * size_t(shot.Width) + size_t(sx)) * 4];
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

class e2e_Text : public test::DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto sheet = fileio::LoadFontSheet((game / fileio::datatree::kFontSheet).string());
    ASSERT_TRUE(sheet.ok()) << sheet.error().message;
    font = *sheet;
  }

  // Plays the replay and returns the screenshots taken at the given frames.
  std::vector<forge::RGBAImage> Play(const Cut& cut, const std::vector<int>& shotFrames) {
    std::ofstream(dir->path() / "cut.replay") << cut.Text;
    std::vector<std::string> args = {"--data", game.string(), "--replay", "cut.replay", "--exit-after-replay",
                                     "--vsync", "off", "--max-fps", "0"};
    for (int f : shotFrames) {
      args.push_back("--screenshot-at");
      args.push_back(std::to_string(f) + ":shot" + std::to_string(f) + ".png");
    }
    test::Program program(dir->path(), args);
    EXPECT_EQ(program.Wait(300s), 0) << program.Stderr();
    out = program.Stdout();
    std::vector<forge::RGBAImage> shots;
    for (int f : shotFrames) {
      auto png = forge::LoadPNG((dir->path() / ("shot" + std::to_string(f) + ".png")).string());
      EXPECT_TRUE(png.ok()) << out;
      shots.push_back(png.ok() ? *png : forge::RGBAImage{});
    }
    return shots;
  }

  fileio::FontSheet font;
  std::string out;
};

// Route steps 1-4: west along the hall, north to the portrait, Enter; 2.8 s later the box shows
// the portrait's whole text over the picture.
TEST_F(e2e_Text, ReadingThePortraitShowsItsTextInTheBox) {
  const Cut cut = RouteUpTo(4, {});
  const auto shots = Play(cut, {cut.Frames});
  ASSERT_EQ(shots.size(), 1u);
  ASSERT_GT(shots[0].Width, 0);
  EXPECT_EQ(out.find("Message: "), std::string::npos) << "with a font nothing goes to standard output";

  auto rdt = fileio::LoadRDTFile((game / "data/Pl0/RDP/ROOM1000.RDT").string());
  ASSERT_TRUE(rdt.ok()) << rdt.error().message;
  ASSERT_FALSE(rdt->Messages.empty());
  gui::MessageBox box(gui::TextSpeed{40, true});
  box.Open(rdt->Messages[0], font.Widths);
  render::RGBAPicture overlay = render::NewRGBAPicture(0, 0, 320, 240);
  render::ComposeMessageBox(overlay, box, font);
  const render::Rect area{gui::kMessageBoxLeft, gui::kMessageBoxTop, gui::kMessageBoxRight, gui::kMessageBoxBottom};
  int compared = 0;
  const int bad = Mismatches(shots[0], overlay, area, &compared);
  EXPECT_GT(compared, 10000) << "the box is most of the lower part of the picture";
  EXPECT_LT(bad, compared / 100) << bad << " of " << compared << " box pixels differ";
  // The text itself: the pixels where the box with the text differs from the empty box.
  gui::MessageBox empty(gui::TextSpeed{40, true});
  empty.Open({}, font.Widths);
  render::RGBAPicture frame = render::NewRGBAPicture(0, 0, 320, 240);
  render::ComposeMessageBox(frame, empty, font);
  int textPixels = 0;
  const int badText = Mismatches(shots[0], overlay, area, &textPixels, &frame);
  EXPECT_GT(textPixels, 300) << "the portrait's text has many pixels";
  EXPECT_LT(badText, textPixels / 50) << badText << " of " << textPixels << " text pixels differ";
}

// Route steps 1-14 take the brass key in the study and close the message; Tab opens the
// inventory: the key's icon is in the grid's third square, and one step down of the item cursor
// shows its name and description. (The page moves the cursor once every 0.2 s while a direction
// is held: held for 12 frames of the replay's clock, it moves exactly once.)
TEST_F(e2e_Text, TheTakenKeyIsOnTheInventoryPageWithItsName) {
  const Cut cut = RouteUpTo(14, Join({Idle(30), Idle(1, "inventory"), Idle(40), Idle(12, "menu-down"), Idle(40)}));
  const int onPage = cut.Frames - 53, onKey = cut.Frames;
  const auto shots = Play(cut, {onPage, onKey});
  ASSERT_EQ(shots.size(), 2u);
  ASSERT_GT(shots[1].Width, 0);
  EXPECT_NE(out.find("items 2:18,1:1,4:1,47:1"), std::string::npos) << out;

  game::Inventory items = game::NewInventory();
  items.PickUp(4, 1);
  ASSERT_EQ(items.Slot(2).Id, 4);
  render::RGBAPicture page = program::NewMenuPage();
  program::InventoryStateInput inventory =
      program::NewInventoryStateInput(nullptr, page, fileio::DataTree{game}, items);
  // The grid's third square (slot 2) shows icon 4.
  page.Clear();
  page.WriteSubImage(225, 103, inventory.InventoryItemImages[0], render::itemIconRect(4));
  int compared = 0;
  EXPECT_LT(Mismatches(shots[0], page, {225, 103, 265, 133}, &compared), 12);
  EXPECT_GT(compared, 200);

  auto table = fileio::LoadItemTable((game / fileio::datatree::kItemTable).string());
  ASSERT_TRUE(table.ok()) << table.error().message;
  page.Clear();
  render::buildDescription(page, inventory.InventoryMenuImages);
  const render::RGBAPicture emptyBox = page;
  render::DrawItemDescription(page, font, *table->Name(4), 1, *table->Description(4));
  compared = 0;
  const int bad = Mismatches(shots[1], page, render::kItemDescriptionBox, &compared, &emptyBox);
  EXPECT_GT(compared, 200) << "the name and description have many pixels";
  EXPECT_LT(bad, compared / 50) << bad << " of " << compared << " text pixels differ";
}

}  // namespace
}  // namespace dh
