/*
 * Draws laid-out text into pictures pixel by pixel, together with the message box panel and the
 * item description. The callers turn their text into pages of placed glyphs with gui::LayoutText,
 * or take the open page from the message box, and DrawText then does the glyph drawing for all of
 * them. Layout decides which words fit, while the clip rectangle passed to DrawText limits which
 * pixels may change. No state is kept between calls.
 */
#include "render/text.hpp"

#include <algorithm>
#include <string>

#include "fileio/msgtext.hpp"

namespace dh::render {

namespace {

constexpr RGBA kBoxBorder{176, 184, 208, 255};
constexpr RGBA kBoxBorderShade{64, 72, 96, 255};
constexpr RGBA kBoxBody{16, 20, 40, 255};

// The inset of text inside the inventory description box.
constexpr int kDescriptionInsetX = 4;
constexpr int kDescriptionInsetY = 3;

uint8_t scaled(uint8_t channel, int brightness) { return static_cast<uint8_t>(channel * brightness / 255); }

// Maximums are exclusive, so a rectangle whose minimum reaches its maximum contains no pixel.
bool inside(const Rect& r, int x, int y) { return x >= r.MinX && x < r.MaxX && y >= r.MinY && y < r.MaxY; }

// Rectangles that do not meet can give a minimum above the maximum; `inside` then rejects every
// pixel and nothing is drawn.
Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.MinX, b.MinX), std::max(a.MinY, b.MinY), std::min(a.MaxX, b.MaxX), std::min(a.MaxY, b.MaxY)};
}

// The width of a page's first line.
int lineWidth(const gui::TextPage& page, const fileio::GlyphWidths& widths) {
  // Each glyph on the first line overwrites the result, so the last one decides; this relies on
  // the line's glyphs being listed from left to right. A page without any gives 0.
  int w = 0;
  for (const gui::PlacedGlyph& g : page.Glyphs) {
    if (g.Y == 0) w = g.X + widths[g.Glyph];
  }
  return w;
}

}  // namespace

void DrawText(RGBAPicture& image, const gui::TextPage& page, const fileio::FontSheet& font, int x, int y, Rect clip,
              RGBA colour, size_t count) {
  const size_t n = std::min(count, page.Glyphs.size());
  for (size_t i = 0; i < n; ++i) {
    const gui::PlacedGlyph& g = page.Glyphs[i];
    for (int cy = 0; cy < fileio::kFontCellHeight; ++cy) {
      for (int cx = 0; cx < fileio::kFontCellWidth; ++cx) {
        const uint16_t raw = font.Pixel(g.Glyph, cx, cy);
        // Raw 0 is the empty part of the cell; skipping it keeps what the picture already shows
        // there.
        if (raw == 0) continue;
        const int px = x + g.X + cx;
        const int py = y + g.Y + cy;
        if (!inside(clip, px, py)) continue;
        const RGBA ink = convert16BitColor(raw);
        // Stretches the range so that a channel of 248 gives full brightness; larger values are
        // capped at 255 below. A brightest channel of 120 gives 123, which scales a colour channel
        // of 248 to 119.
        const int brightness = std::max({ink.R, ink.G, ink.B}) * 255 / 248;
        image.Set(px, py,
                            {scaled(colour.R, std::min(brightness, 255)), scaled(colour.G, std::min(brightness, 255)),
                             scaled(colour.B, std::min(brightness, 255)), 255});
      }
    }
  }
}

void DrawMessageBoxFrame(RGBAPicture& overlay) {
  const int left = gui::kMessageBoxLeft, top = gui::kMessageBoxTop;
  const int right = gui::kMessageBoxRight - 1, bottom = gui::kMessageBoxBottom - 1;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const bool edgeX = x == left || x == right;
      const bool edgeY = y == top || y == bottom;
      if (edgeX && edgeY) continue;  // rounded-off corners
      if (edgeX || edgeY) {
        overlay.Set(x, y, kBoxBorder);
      } else if (x == left + 1 || y == top + 1 || x == right - 1 || y == bottom - 1) {
        overlay.Set(x, y, kBoxBorderShade);
      } else if ((x & y & 1) == 0) {
        // Only pixels with both coordinates odd are left out: (21, 181) would stay see-through,
        // (21, 180) would be painted.
        overlay.Set(x, y, kBoxBody);
      }
    }
  }
}

void ComposeMessageBox(RGBAPicture& overlay, const gui::MessageBox& box, const fileio::FontSheet& font) {
  // Clearing comes before the page test, so a box without a current page leaves an empty overlay
  // instead of the last text drawn.
  overlay.Clear();
  const gui::TextPage* page = box.CurrentPage();
  if (page == nullptr) return;
  DrawMessageBoxFrame(overlay);
  // Two pixels in on each side keeps glyphs off both the border and the shade ring inside it.
  const Rect textArea{gui::kMessageBoxLeft + 2, gui::kMessageBoxTop + 2, gui::kMessageBoxRight - 2,
                      gui::kMessageBoxBottom - 2};
  DrawText(overlay, *page, font, gui::kMessageTextLeft, gui::kMessageTextTop, textArea, kTextColour,
           box.VisibleGlyphs());
}

void DrawItemDescription(RGBAPicture& page, const fileio::FontSheet& font, std::span<const uint8_t> name, int64_t count,
                         std::span<const uint8_t> description) {
  // Only the clip is cut to the page's bounds. The text origin and width below come from the full
  // box, so a smaller page hides text without moving it.
  const Rect box = intersect(kItemDescriptionBox, {page.MinX, page.MinY, page.MaxX,
                                                   page.MaxY});
  // With the box and insets above, text starts at (17, 177) and is 193 pixels wide.
  const int left = kItemDescriptionBox.MinX + kDescriptionInsetX;
  const int top = kItemDescriptionBox.MinY + kDescriptionInsetY;
  const int width = kItemDescriptionBox.MaxX - kItemDescriptionBox.MinX - 2 * kDescriptionInsetX;
  const int lines = (kItemDescriptionBox.MaxY - top) / fileio::kFontLineStep;

  int nameWidth = width;
  if (count > 1) {
    const fileio::MSGBytes number = fileio::EncodeMSGText("x" + std::to_string(count));
    const gui::TextLayout counter = gui::LayoutText(number, font.Widths, {width, 1});
    const gui::TextPage& cp = counter.Pages.front();
    const int w = lineWidth(cp, font.Widths);
    DrawText(page, cp, font, left + width - w, top, box, kItemCountColour);
    // The count is laid out first because its width decides what the name may use; two blanks keep
    // them apart.
    nameWidth = width - w - 2 * fileio::kFontBlankWidth;
  }
  // The name keeps to one line: what does not fit beside the count is cut off.
  const gui::TextLayout nameLayout = gui::LayoutText(name, font.Widths, {nameWidth, 1});
  const Rect nameClip = intersect(box, {left, top, left + nameWidth, top + fileio::kFontLineStep});
  DrawText(page, nameLayout.Pages.front(), font, left, top, nameClip);

  // The name takes the first line, so the description needs room for at least one more.
  if (lines < 2) return;
  const gui::TextLayout text = gui::LayoutText(description, font.Widths, {width, lines - 1});
  DrawText(page, text.Pages.front(), font, left, top + fileio::kFontLineStep, box);
}

void DrawTextLine(RGBAPicture& image, const fileio::FontSheet& font, const std::string& text, int x, int y, int right,
                  RGBA colour) {
  // An edge at or left of `x` would give the layout a width of zero or less.
  if (text.empty() || right <= x) return;
  const gui::TextLayout layout =
      gui::LayoutText(fileio::EncodeMSGText(text), font.Widths, {.Width = right - x, .LinesPerPage = 1});
  if (layout.Pages.empty()) return;
  DrawText(image, layout.Pages[0], font, x, y, {x, y, right, y + fileio::kFontLineHeight}, colour);
}

void DrawTextBlock(RGBAPicture& image, const fileio::FontSheet& font, const std::string& text, Rect box, int lines,
                   RGBA colour) {
  if (text.empty()) return;
  const gui::TextLayout layout =
      gui::LayoutText(fileio::EncodeMSGText(text), font.Widths, {.Width = box.MaxX - box.MinX, .LinesPerPage = lines});
  // Only the first page is drawn; text that runs on to later pages is dropped.
  if (!layout.Pages.empty()) DrawText(image, layout.Pages[0], font, box.MinX, box.MinY, box, colour);
}

}  // namespace dh::render
