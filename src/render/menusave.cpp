/*
 * Draws the save screen, either as a bare background or with slot list, picture, details and
 * status over it. The fuller composeSaveScreen starts by calling the shorter one, which clears the
 * page, so nothing drawn earlier survives. The view is read and not changed, and its picture is
 * borrowed for the length of the call.
 */
#include "render/menusave.hpp"

#include <algorithm>

#include "fileio/msgtext.hpp"
#include "gui/textlayout.hpp"
#include "render/text.hpp"

namespace dh::render {

namespace {

constexpr RGBA kPictureEdge{180, 140, 80, 255};
constexpr RGBA kPictureEmpty{10, 6, 5, 255};

// The picture shrunk into the box by taking the pixel at each box pixel's centre.
void drawPicture(RGBAPicture& page, const RGBAPicture& picture) {
  const int w = picture.GetWidth(), h = picture.GetHeight();
  for (int y = 0; y < kSavePictureHeight; ++y) {
    for (int x = 0; x < kSavePictureWidth; ++x) {
      // The doubled terms find the middle of the box pixel in whole numbers: for a picture 320
      // wide, x = 0 reads column 2 and x = 71 column 317, so the result stays below w. Adding MinX
      // allows for pictures whose bounds do not start at 0. Width and height must be above zero,
      // which the caller tests.
      const int sx = picture.MinX + (2 * x + 1) * w / (2 * kSavePictureWidth);
      const int sy = picture.MinY + (2 * y + 1) * h / (2 * kSavePictureHeight);
      RGBA c = picture.At(sx, sy);
      // Forced opaque, so the picture's own alpha does not reach the page.
      c.A = 255;
      page.Set(kSavePictureLeft + x, kSavePictureTop + y, c);
    }
  }
}

// Both corners are inclusive, unlike the exclusive right and bottom edges of a Rect.
void outline(RGBAPicture& page, int x0, int y0, int x1, int y1, RGBA colour) {
  for (int x = x0; x <= x1; ++x) {
    page.Set(x, y0, colour);
    page.Set(x, y1, colour);
  }
  for (int y = y0; y <= y1; ++y) {
    page.Set(x0, y, colour);
    page.Set(x1, y, colour);
  }
}

}  // namespace

void buildSaveScreenBackground(RGBAPicture& page, const RGBAPicture& background) {
  page.WriteSubImage(0, 0, background, {0, 0, 320, 240});
}

void composeSaveScreen(RGBAPicture& page, const RGBAPicture& background) {
  page.Clear();
  buildSaveScreenBackground(page, background);
}

void composeSaveScreen(RGBAPicture& page, const RGBAPicture& background, const SaveScreenView& view,
                       const fileio::FontSheet& font) {
  composeSaveScreen(page, background);

  for (size_t i = 0; i < view.Rows.size(); ++i) {
    const int y = kSaveRowTop + static_cast<int>(i) * kSaveRowStep;
    // Stops at the first row that would reach into the status lines; later rows are left off, as
    // this list does not scroll.
    if (y + fileio::kFontLineHeight > kSaveStatus.MinY) break;
    const bool selected = static_cast<int>(i) == view.Selected;
    if (selected) {
      // With the offset below, the bar spans x = 44 to 202, two pixels beyond the text on both
      // sides.
      const Rect bar{0, 0, kSaveListRight - kSaveRowLeft + 4, kSaveRowStep};
      page.FillPixels(kSaveRowLeft - 2, y - 1, bar, kSaveSelectedBar);
    }
    const RGBA colour = selected ? kSaveSelectedColour : kSaveRowColour;
    DrawTextLine(page, font, view.Rows[i].Name, kSaveRowLeft, y, kSaveRowTextLeft - 2, colour);
    DrawTextLine(page, font, view.Rows[i].Text, kSaveRowTextLeft, y, kSaveListRight, colour);
  }

  // The picture's box, empty when the slot has no picture.
  outline(page, kSavePictureLeft - 1, kSavePictureTop - 1, kSavePictureLeft + kSavePictureWidth,
          kSavePictureTop + kSavePictureHeight, kPictureEdge);
  if (view.Picture != nullptr && view.Picture->GetWidth() > 0 && view.Picture->GetHeight() > 0) {
    drawPicture(page, *view.Picture);
  } else {
    page.FillPixels(kSavePictureLeft, kSavePictureTop, {0, 0, kSavePictureWidth, kSavePictureHeight}, kPictureEmpty);
  }
  for (size_t i = 0; i < view.Details.size(); ++i) {
    const int y = kSaveDetailTop + static_cast<int>(i) * kSaveRowStep;
    // Details obey the same limit as the rows, so a long list is cut short above the status lines.
    if (y + fileio::kFontLineHeight > kSaveStatus.MinY) break;
    DrawTextLine(page, font, view.Details[i], kSavePictureLeft, y, kSaveFrame.MaxX, kSaveRowColour);
  }

  DrawTextBlock(page, font, view.Status, kSaveStatus, 2, kSaveStatusColour);
}

}  // namespace dh::render
