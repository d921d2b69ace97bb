// Text and the message box drawn into 16-bit pictures: glyphs where the layout puts them, in the
// colour asked for, clipped; the box panel over the lower part of the screen and transparent
// elsewhere; the inventory description box kept inside its frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/msgtext.hpp"
#include "render/text.hpp"

namespace dh::render {
namespace {

// Draws text through a made-up font and probes single pixels, so a wrong position, tint or clip
// shows up at a known coordinate. sheet() gives each inked glyph the same 5-column block, with the
// ink varying by row. pageOf() lays a string out with that sheet's widths, and markedScreen()
// supplies a background on which untouched pixels can be recognised. The tests pass the same sheet
// to layout and drawing, since the expected columns depend on its widths.
constexpr uint16_t kWhite = 0x7FFF;
constexpr uint16_t kGrey = 15 | 15 << 5 | 15 << 10;
// Black ink needs the top bit: a plain 0 is the one 16-bit value that reads as transparent.
constexpr uint16_t kBlack = 0x8000;  // opaque black

// Every glyph but the space: 5 columns of white ink on rows 0-7, grey on row 8, black on row 9.
fileio::FontSheet sheet() {
  fileio::FontSheet s;
  for (int g = 1; g < fileio::kFontGlyphs; ++g) {
    for (int y = 0; y < fileio::kFontCellHeight; ++y) {
      for (int x = 0; x < 5; ++x) {
        // Cells are row-major, so row 8, column 2 is at 8 * kFontCellWidth + 2.
        s.Cells[static_cast<size_t>(g)][static_cast<size_t>(y * fileio::kFontCellWidth + x)] =
            y < 8 ? kWhite : y == 8 ? kGrey : kBlack;
      }
    }
    s.Widths[static_cast<size_t>(g)] = 5;
  }
  // The loop above starts at glyph 1, so the space gets no ink, but layout still needs a width to
  // advance by.
  s.Widths[0] = fileio::kFontBlankWidth;
  return s;
}

// Opaque and unlike any ink or text colour used here, so a pixel that was drawn on or cleared no
// longer equals it.
constexpr RGBA kMarker{1, 2, 3, 255};

RGBAPicture markedScreen() {
  RGBAPicture img = NewRGBAPicture(0, 0, 320, 240);
  img.FillPixels(0, 0, {0, 0, 320, 240}, kMarker);
  return img;
}

// Returns the first page alone, so the text passed in must fit on one page.
gui::TextPage pageOf(const std::string& text, const fileio::FontSheet& font) {
  return gui::LayoutText(fileio::EncodeMSGText(text), font.Widths, {300, 5}).Pages.front();
}

TEST(render_Text, GlyphsAreTintedByTheirInkAndKeptInsideTheClip) {
  const fileio::FontSheet font = sheet();
  const RGBA colour{200, 100, 40, 255};
  RGBAPicture img = markedScreen();
  // A covers columns 20-24, column 25 is the gap and B covers 26-30; rows 30-37 are white, 38 grey
  // and 39 black.
  DrawText(img, pageOf("AB", font), font, 20, 30, kWholeScreen, colour);
  EXPECT_EQ(img.At(20, 30), colour) << "white ink takes the colour";
  EXPECT_EQ(img.At(24, 37), colour);
  EXPECT_EQ(img.At(25, 30), kMarker) << "the pixel between glyphs is left alone";
  EXPECT_EQ(img.At(26, 30), colour) << "B starts 5 + 1 pixels on";
  // Grey ink is 15 of 31, so red should be near 200 * 15 / 31 = 96.8; the range leaves room for
  // rounding.
  const RGBA grey = img.At(20, 38);
  EXPECT_EQ(grey.A, 255);
  EXPECT_GT(grey.R, 80);
  EXPECT_LT(grey.R, 120) << "half-bright ink gives about half the colour";
  EXPECT_EQ(img.At(20, 39), (RGBA{0, 0, 0, 255})) << "a black outline stays black and opaque";
  EXPECT_EQ(img.At(20, 40), kMarker);

  RGBAPicture clipped = markedScreen();
  // The clip's minimum is inside and its maximum outside: B would reach column 30, but 26 is the
  // last one drawn.
  DrawText(clipped, pageOf("AB", font), font, 20, 30, {21, 32, 27, 240}, colour);
  EXPECT_EQ(clipped.At(20, 33), kMarker);
  EXPECT_EQ(clipped.At(21, 31), kMarker);
  EXPECT_EQ(clipped.At(21, 32), colour);
  EXPECT_EQ(clipped.At(26, 32), colour);
  EXPECT_EQ(clipped.At(27, 32), kMarker);

  RGBAPicture partial = markedScreen();
  DrawText(partial, pageOf("AB", font), font, 20, 30, kWholeScreen, colour, 1);
  EXPECT_EQ(partial.At(20, 30), colour);
  EXPECT_EQ(partial.At(26, 30), kMarker) << "only the first glyph is revealed";

  // Text running off the picture is simply cut.
  RGBAPicture edge = markedScreen();
  // Only columns 316-319 and rows 236-239 fit, so (319, 239) is column 3, row 3 of A, still white
  // ink.
  DrawText(edge, pageOf("AB", font), font, 316, 236, kWholeScreen, colour);
  EXPECT_EQ(edge.At(319, 239), colour);
}

TEST(render_Text, MessageBoxPanelCoversTheBoxAndLetsThePictureShowThroughOneInFour) {
  RGBAPicture overlay = NewRGBAPicture(0, 0, 320, 240);
  DrawMessageBoxFrame(overlay);
  int opaque = 0, transparent = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inBox = x >= gui::kMessageBoxLeft && x < gui::kMessageBoxRight && y >= gui::kMessageBoxTop &&
                         y < gui::kMessageBoxBottom;
      // Only full alpha counts as opaque, the same rule the 16-bit conversion uses for its top
      // bit.
      const bool isOpaque = overlay.At(x, y).A == 255;
      if (!inBox) {
        ASSERT_FALSE(isOpaque) << x << "," << y << " is outside the box";
      } else if (x >= 12 && x < 308 && y >= 172 && y < 228) {
        (isOpaque ? opaque : transparent)++;
      }
    }
  }
  // The counted area leaves out the border: 296 x 56 = 16576 pixels, so 12432 must be opaque and
  // 4144 transparent.
  EXPECT_EQ(opaque, 3 * transparent) << "the body is three parts panel to one part picture";
  // A border all round, brighter than the body; the corners are rounded off.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{9, 168}, {311, 200}, {160, 231}, {8, 200}}) {
    EXPECT_EQ(overlay.At(x, y).A, 255) << x << "," << y;
    EXPECT_GT(overlay.At(x, y).R, overlay.At(100, 200).R) << x << "," << y;
  }
  EXPECT_EQ(overlay.At(8, 168).A, 0);
  EXPECT_EQ(overlay.At(311, 231).A, 0);
}

TEST(render_Text, ComposedOverlayShowsTheRevealedPartOfAnOpenBoxOnly) {
  const fileio::FontSheet font = sheet();
  // Starts from an opaque picture so that the closed box has something to erase; a blank one would
  // pass even if nothing were cleared.
  RGBAPicture overlay = markedScreen();
  gui::MessageBox box;
  ComposeMessageBox(overlay, box, font);
  for (int y = 0; y < 240; y += 7) {
    for (int x = 0; x < 320; x += 7) ASSERT_EQ(overlay.At(x, y).A, 0) << "a closed box leaves nothing";
  }

  box.Open(fileio::EncodeMSGText("AB"), font.Widths);
  // 0.03 * 40 = 1.2, which reveals A but not yet B, whose first column is 6 pixels to the right.
  box.Update(0.03);  // one character at 40 a second
  ComposeMessageBox(overlay, box, font);
  EXPECT_EQ(overlay.At(gui::kMessageTextLeft, gui::kMessageTextTop), kTextColour);
  EXPECT_EQ(overlay.At(gui::kMessageTextLeft + 4, gui::kMessageTextTop + 7), kTextColour);
  EXPECT_NE(overlay.At(gui::kMessageTextLeft + 6, gui::kMessageTextTop), kTextColour);
  EXPECT_EQ(overlay.At(100, 100).A, 0);
  // Confirming while text is still being revealed shows the rest of the page at once, so B appears
  // without another Update.
  box.Confirm();
  ComposeMessageBox(overlay, box, font);
  EXPECT_EQ(overlay.At(gui::kMessageTextLeft + 6, gui::kMessageTextTop), kTextColour);
}

TEST(render_Text, ItemDescriptionStaysInItsBox) {
  const fileio::FontSheet font = sheet();
  const auto name = fileio::EncodeMSGText("AB");
  std::string longText;
  // 320 characters are far more than the box can hold, so the description has to be cut off at its
  // lower edge.
  for (int i = 0; i < 80; ++i) longText += "ABC ";
  const auto description = fileio::EncodeMSGText(longText);

  RGBAPicture page = markedScreen();
  DrawItemDescription(page, font, name, 3, description);
  const Rect box = kItemDescriptionBox;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x < box.MinX || x >= box.MaxX || y < box.MinY || y >= box.MaxY) {
        ASSERT_EQ(page.At(x, y), kMarker) << x << "," << y << " is outside the description box";
      }
    }
  }
  EXPECT_EQ(page.At(17, 177), kTextColour) << "the name starts at the box's top-left inset";
  // The count is right-aligned: the 5-pixel digit covers columns 205-209.
  EXPECT_EQ(page.At(209, 177), kItemCountColour) << "the count ends at the right inset";
  EXPECT_EQ(page.At(210, 177), kMarker);
  EXPECT_EQ(page.At(17, 188), kTextColour) << "the description starts on the next line";
  // Lines are 11 pixels apart, so row 210 is the top of the third description line (188 + 2 * 11).
  EXPECT_EQ(page.At(17, 210), kTextColour) << "and fills the lines the box has";

  RGBAPicture single = markedScreen();
  DrawItemDescription(single, font, name, 1, {});
  EXPECT_EQ(single.At(209, 177), kMarker) << "one of a kind shows no count";
  EXPECT_EQ(single.At(17, 188), kMarker);
}

}  // namespace
}  // namespace dh::render
