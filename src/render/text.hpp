#pragma once
// Text and the message box drawn into 16-bit pictures on the CPU: the same glyphs on the menu page
// and in the overlay over the game picture. Nothing here touches OpenGL.
//
//   Game:  RGBAPicture overlay = NewRGBAPicture(0, 0, kScreenImageWidth, kScreenImageHeight);
//          each frame: ComposeMessageBox(overlay, box, sheet);  upload overlay as a 2D layer over
//          the picture while box.IsOpen() (raw 0 pixels are transparent, so the picture shows).
//   Inventory page: after the page is composed, DrawItemDescription(page, sheet, name, count, text).
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "fileio/fontsheet.hpp"
#include "gui/messagebox.hpp"
#include "gui/textlayout.hpp"
#include "render/rgbapicture.hpp"

namespace dh::render {

inline constexpr RGBA kTextColour{248, 244, 228, 255};
inline constexpr RGBA kItemCountColour{200, 220, 255, 255};

// A clip rectangle in picture pixels (maximum exclusive); the whole 320 x 240 screen by default.
inline constexpr Rect kWholeScreen{0, 0, 320, 240};

// Draws the first `count` glyphs of the page with the text's top-left corner at (x, y); only
// pixels inside `clip` change. The sheet's ink is tinted: a sheet pixel's brightest channel
// scales the colour, so white ink comes out in the colour and a dark outline stays dark.
void DrawText(RGBAPicture& image, const gui::TextPage& page, const fileio::FontSheet& font, int x, int y,
              Rect clip = kWholeScreen, RGBA colour = kTextColour,
              size_t count = std::numeric_limits<size_t>::max());

// One line of plain text (UTF-8 words, as the game's own screens word them) with its top-left
// corner at (x, y), cut at the last word that fits before `right` and clipped there.
void DrawTextLine(RGBAPicture& image, const fileio::FontSheet& font, const std::string& text, int x, int y, int right,
                  RGBA colour);
// Plain text wrapped into the box, at most `lines` lines of it; what does not fit is left out.
void DrawTextBlock(RGBAPicture& image, const fileio::FontSheet& font, const std::string& text, Rect box, int lines,
                   RGBA colour);

// The message box's panel at gui::kMessageBox*: a light border round a dark body in which one
// pixel in four is left transparent, so the picture shows through as if the panel were
// translucent. Pixels outside the box are not touched.
void DrawMessageBoxFrame(RGBAPicture& overlay);

// The whole overlay for one frame: cleared to transparent, then, while the box is open, its panel
// and the revealed part of the current page.
void ComposeMessageBox(RGBAPicture& overlay, const gui::MessageBox& box, const fileio::FontSheet& font);

// The inventory page's description box (13, 174)-(214, 223): the name on the first line, the count
// at its right end when more than one is held, and the description wrapped beneath, cut off where
// the box ends. Draws over what is there (the page's empty box).
inline constexpr Rect kItemDescriptionBox{13, 174, 214, 223};
void DrawItemDescription(RGBAPicture& page, const fileio::FontSheet& font, std::span<const uint8_t> name, int64_t count,
                         std::span<const uint8_t> description);

}  // namespace dh::render
