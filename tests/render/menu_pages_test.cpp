/*
 * Composes the title menu, the special menu and the save screen onto a 320 x 240 page and compares
 * the result with the images it was made from. A source pixel's colour encodes its position and
 * its image, so a few exact comparisons show which part of a sheet landed where and how bright it
 * is. The fixture supplies the background, the glyph sheets and the page; a test composes first
 * and then reads the page. The save screen's text is checked with a made-up block font, mostly by
 * counting pixels that differ from the background.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "render/menumain.hpp"
#include "render/menusave.hpp"

namespace dh::render {
namespace {

// Pixels that tell where they came from: red = x, green = y, blue = tag (never 0).
RGBAPicture Coded(int width, int height, uint8_t tag) {
  RGBAPicture img = NewRGBAPicture(0, 0, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.Set(x, y, {uint8_t(x), uint8_t(y), tag, 255});
  return img;
}

// Rounds down, which the exact comparisons depend on: green 29 at 0.3 is 8.7 and becomes 8. Alpha
// is kept, so a dimmed pixel stays opaque.
RGBA Scaled(RGBA c, double f) {
  return {uint8_t(std::floor(c.R * f)), uint8_t(std::floor(c.G * f)), uint8_t(std::floor(c.B * f)), c.A};
}

// GoogleTest builds a new fixture for each test, so a test may alter the glyphs or the page
// without affecting the next one.
struct render_MenuPages : testing::Test {
  // Red is x cut to 8 bits, so columns 256 to 319 repeat the reds 0 to 63; two pixels 256 columns
  // apart in one row look alike.
  RGBAPicture background = Coded(320, 240, 200);
  std::vector<RGBAPicture> glyphs = {Coded(256, 256, 10), Coded(128, 128, 20), Coded(128, 128, 30)};
  RGBAPicture page = NewRGBAPicture(0, 0, 320, 240);

  // Checks that the block's top-left and bottom-right pixels came from the source corners.
  void ExpectPiece(const RGBAPicture& src, Rect r, int x, int y, double brightness) {
    // Max edges are exclusive, hence the extra 1. Label {70, 29, 176, 42} placed at (114, 134)
    // gives w = 105 and h = 12, so page pixel (219, 146) must match source pixel (175, 41).
    const int w = r.MaxX - r.MinX - 1, h = r.MaxY - r.MinY - 1;
    EXPECT_EQ(page.At(x, y), Scaled(src.At(r.MinX, r.MinY), brightness)) << "at " << x << "," << y;
    EXPECT_EQ(page.At(x + w, y + h), Scaled(src.At(r.MaxX - 1, r.MaxY - 1), brightness))
        << "at " << x + w << "," << y + h;
  }
  // The logo is four pieces that join up: 18 + 128 = 146, 146 + 128 = 274 and 31 + 47 = 78. It
  // keeps full brightness whatever option is selected.
  void ExpectLogo() {
    ExpectPiece(glyphs[1], {0, 0, 128, 81}, 18, 30, 1.0);
    ExpectPiece(glyphs[1], {0, 81, 128, 128}, 146, 31, 1.0);
    ExpectPiece(glyphs[2], {0, 0, 128, 34}, 146, 78, 1.0);
    ExpectPiece(glyphs[2], {0, 34, 46, 116}, 274, 31, 1.0);
  }
};

TEST_F(render_MenuPages, TitleMenuHighlightsOnlyTheSelectedOption) {
  // Entry i of labels is the option's rectangle in glyph sheet 0, and entry i of at is its
  // top-left corner on the page, so the two tables must stay in the same order.
  const Rect labels[] = {{70, 29, 176, 42}, {54, 17, 201, 29}, {94, 96, 168, 110}, {88, 43, 162, 57}};
  const int at[][2] = {{114, 134}, {95, 154}, {130, 174}, {125, 194}};
  for (int selected = 0; selected < 4; ++selected) {
    SCOPED_TRACE(selected);
    composeMainMenu(page, background, glyphs, selected);
    for (int i = 0; i < 4; ++i) ExpectPiece(glyphs[0], labels[i], at[i][0], at[i][1], i == selected ? 1.0 : 0.3);
    ExpectLogo();
    EXPECT_EQ(page.At(0, 0), background.At(0, 0));
    EXPECT_EQ(page.At(319, 239), background.At(319, 239));
    EXPECT_EQ(page.At(113, 134), background.At(113, 134));  // just left of option 0
  }
}

TEST_F(render_MenuPages, ComposingAgainClearsTheEarlierHighlight) {
  composeMainMenu(page, background, glyphs, 2);
  composeMainMenu(page, background, glyphs, 0);
  RGBAPicture fresh = NewRGBAPicture(0, 0, 320, 240);
  composeMainMenu(fresh, background, glyphs, 0);
  EXPECT_EQ(page.Pix, fresh.Pix);

  // Whatever was on the page before is gone, also where the background is transparent.
  RGBAPicture holey = background;
  // This pixel has alpha 0. Blending the background over the old page would leave the (1, 1, 1)
  // fill showing here, so the expected RGBA{} proves that old content is replaced.
  holey.Set(5, 5, {});
  page.FillPixels(0, 0, {0, 0, 320, 240}, {1, 1, 1, 255});
  composeSaveScreen(page, holey);
  EXPECT_EQ(page.At(5, 5), RGBA{});
  EXPECT_EQ(page.At(6, 5), holey.At(6, 5));
}

TEST_F(render_MenuPages, TransparentGlyphPixelsShowTheBackground) {
  // Source pixel (70, 29) is the top-left corner of option 0's label and lands at (114, 134). Its
  // right neighbour stays opaque and shows that the label itself was still drawn.
  glyphs[0].Set(70, 29, {0, 0, 0, 0});
  composeMainMenu(page, background, glyphs, 0);
  EXPECT_EQ(page.At(114, 134), background.At(114, 134));
  EXPECT_EQ(page.At(115, 134), glyphs[0].At(71, 29));
}

TEST_F(render_MenuPages, SpecialMenuHeadingStaysDim) {
  for (int selected = 0; selected < 2; ++selected) {
    SCOPED_TRACE(selected);
    composeSpecialMenu(page, background, glyphs, selected);
    // The heading uses the same sheet rectangle as option 2 of the title menu, but its brightness
    // does not depend on the selection.
    ExpectPiece(glyphs[0], {94, 96, 168, 110}, 125, 134, 0.3);
    ExpectPiece(glyphs[0], {169, 96, 244, 110}, 120, 154, selected == 0 ? 1.0 : 0.3);
    ExpectPiece(glyphs[0], {105, 124, 150, 138}, 135, 174, selected == 1 ? 1.0 : 0.3);
    ExpectLogo();
    EXPECT_EQ(page.At(125, 194), background.At(125, 194));  // no fourth row
  }
}

TEST_F(render_MenuPages, SaveScreenIsItsBackgroundAlone) {
  composeSaveScreen(page, background);
  EXPECT_EQ(page.Pix, background.Pix);
}

// Every glyph a 4 x 8 block of white ink, the space blank.
fileio::FontSheet BlockFont() {
  fileio::FontSheet font;
  // Starts at 1 because glyph 0 is the space. The ink begins at the cell's top-left pixel, so the
  // first pixel of a text lies exactly at the position where the text is placed.
  for (int g = 1; g < fileio::kFontGlyphs; ++g) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 4; ++x) font.Cells[size_t(g)][size_t(y * fileio::kFontCellWidth + x)] = 0x7FFF;
    font.Widths[size_t(g)] = 4;
  }
  font.Widths[0] = fileio::kFontBlankWidth;
  return font;
}

// Pixels of the page inside the rectangle that are not the background's.
int Drawn(const RGBAPicture& page, const RGBAPicture& background, Rect r) {
  // A pixel painted in the background's own colour is not counted, so 0 means that the area looks
  // untouched.
  int n = 0;
  for (int y = r.MinY; y < r.MaxY; ++y)
    for (int x = r.MinX; x < r.MaxX; ++x) n += !(page.At(x, y) == background.At(x, y));
  return n;
}

TEST_F(render_MenuPages, SaveScreenListsTheSlotsBesideTheSelectedOnesPicture) {
  const fileio::FontSheet font = BlockFont();
  RGBAPicture picture = NewRGBAPicture(0, 0, 160, 120);
  picture.FillPixels(0, 0, {0, 0, 160, 120}, {248, 0, 0, 255});
  // With a single blue quarter, a picture mirrored either way would put red in the bottom right
  // corner and fail the corner checks below.
  picture.FillPixels(80, 60, {0, 0, 80, 60}, {0, 0, 248, 255});  // bottom right quarter blue
  SaveScreenView view;
  view.Rows = {{"AUTO", "ROOM 100 00:01:00"}, {"SLOT 1", "empty"}, {"SLOT 2", "damaged"}};
  view.Selected = 1;
  // The view holds a plain pointer, so picture has to outlive the compose calls that use it.
  view.Picture = &picture;
  view.Details = {"ROOM 100"};
  view.Status = "Enter: save here. Backspace: back.";
  composeSaveScreen(page, background, view, font);

  auto rowBand = [](int row, int minX, int maxX) {
    const int y = kSaveRowTop + row * kSaveRowStep;
    return Rect{minX, y, maxX, y + fileio::kFontLineHeight};
  };
  // The selected row sits on its bar, in full brightness; the others are on the background.
  EXPECT_EQ(page.At(kSaveListRight, kSaveRowTop + kSaveRowStep + 9), kSaveSelectedBar);
  EXPECT_EQ(page.At(kSaveRowLeft, kSaveRowTop + kSaveRowStep), kSaveSelectedColour);
  EXPECT_EQ(page.At(kSaveRowLeft, kSaveRowTop), kSaveRowColour);
  EXPECT_EQ(page.At(kSaveRowTextLeft, kSaveRowTop + 2 * kSaveRowStep), kSaveRowColour);
  for (int row = 0; row < 3; ++row) EXPECT_GT(Drawn(page, background, rowBand(row, kSaveRowLeft, kSaveListRight)), 0) << row;
  EXPECT_EQ(Drawn(page, background, rowBand(3, kSaveRowLeft, kSaveListRight)), 0) << "no fourth row";
  // Text never runs into the picture.
  EXPECT_EQ(Drawn(page, background, {kSaveListRight + 1, kSaveRowTop + 2 * kSaveRowStep + 1, kSavePictureLeft - 1,
                                     kSaveStatus.MinY}),
            0);

  // The picture shrunk into its box, the right way round.
  EXPECT_EQ(page.At(kSavePictureLeft, kSavePictureTop), (RGBA{248, 0, 0, 255}));
  EXPECT_EQ(page.At(kSavePictureLeft + kSavePictureWidth - 1, kSavePictureTop + kSavePictureHeight - 1),
            (RGBA{0, 0, 248, 255}));
  // Last column of the left half, first row of the lower half: it must be pure red, with no blue
  // mixed in from the next quarter.
  EXPECT_EQ(page.At(kSavePictureLeft + kSavePictureWidth / 2 - 1, kSavePictureTop + kSavePictureHeight / 2),
            (RGBA{248, 0, 0, 255}));
  // The columns just outside the box on both sides must be equal. Background pixels there would
  // differ in red, so equality means that both belong to an edge of one colour.
  EXPECT_EQ(page.At(kSavePictureLeft + kSavePictureWidth, kSavePictureTop + 10),
            page.At(kSavePictureLeft - 1, kSavePictureTop + 10))
      << "the box's edge";
  EXPECT_GT(Drawn(page, background, {kSavePictureLeft, kSaveDetailTop, kSaveFrame.MaxX, kSaveDetailTop + 10}), 0);

  // The status line wraps inside its box and stays there.
  EXPECT_GT(Drawn(page, background, {kSaveStatus.MinX, kSaveStatus.MinY, kSaveStatus.MaxX, kSaveStatus.MinY + 10}), 0);
  // One unbroken word of 400 letters, 4 pixels each, needs at least 1600 pixels, five page widths.
  // It has no spaces to break at, and what does not fit must not spill below or to the right of
  // the box.
  view.Status = std::string(400, 'W');
  composeSaveScreen(page, background, view, font);
  EXPECT_EQ(Drawn(page, background, {0, kSaveStatus.MaxY, 320, 240}), 0);
  EXPECT_EQ(Drawn(page, background, {kSaveStatus.MaxX, kSaveStatus.MinY, 320, kSaveStatus.MaxY}), 0);

  // Without a picture the box is empty; the page outside the frame is the background.
  view.Picture = nullptr;
  composeSaveScreen(page, background, view, font);
  // Background pixels 30 apart would differ, so equal colours mean a plain fill.
  EXPECT_EQ(page.At(kSavePictureLeft, kSavePictureTop), page.At(kSavePictureLeft + 30, kSavePictureTop + 30));
  EXPECT_EQ(Drawn(page, background, {0, 0, 320, kSaveFrame.MinY - 2}), 0);
  EXPECT_EQ(Drawn(page, background, {0, 0, kSaveFrame.MinX - 2, 240}), 0);
}

TEST_F(render_MenuPages, TooFewGlyphImagesEndTheProgramNamingTheArchive) {
  // While the guard lives, a fatal end throws FatalError instead of ending the process, which lets
  // the loop test both menus.
  base::ScopedFatalThrow guard;
  glyphs.pop_back();
  for (auto compose : {composeMainMenu, composeSpecialMenu}) {
    try {
      compose(page, background, glyphs, 0);
      FAIL() << "composed with two glyph images";
    } catch (const base::FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("data/Common/DATP/tmojipal.bin"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace dh::render
