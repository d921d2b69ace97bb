/*
 * Builds the title and special menu pages, which share a background and logo and differ in their
 * option labels. Both compose functions check the glyph list, clear the page, copy the background
 * and then draw the text over it. Nothing is kept between calls: the selected option comes in as
 * an argument, and uploadScreenImage hands the finished page to the video buffer as a separate
 * step.
 */
#include "fileio/datatree.hpp"
#include "render/menumain.hpp"

#include "fileio/menulayout.hpp"
#include "render/rendermain.hpp"
#include "render/surface2d.hpp"

namespace dh::render {

namespace {

// A selection that matches no option leaves all the labels dim, which is not an error.
double brightnessFor(int64_t option, int64_t selected) {
  return option == selected ? kMenuOptionBright : kMenuOptionDim;
}

void checkGlyphs(const std::vector<RGBAPicture>& glyphs) {
  requireMenuImages(glyphs, kMenuGlyphImagesRequired, fileio::datatree::kMenuGlyphs);
}

}  // namespace

void buildMainMenuBackground(RGBAPicture& page, const RGBAPicture& background) {
  page.WriteSubImage(0, 0, background, {0, 0, 320, 240});
}

void buildTitleText(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs) {
  DrawMenuPieces(page, glyphs, fileio::kTitleLogo);
}

void buildMainMenuOptions(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption) {
  for (int64_t i = 0; i < 4; ++i) {
    DrawMenuPiece(page, glyphs, fileio::kTitleOptions[i], brightnessFor(i, selectedOption));
  }
}

void buildSpecialMenuOptions(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption) {
  // The heading cannot be selected, so it takes the same dimming (0.3) as an option that is not
  // picked.
  DrawMenuPiece(page, glyphs, fileio::kSpecialHeading, kMenuOptionDim);
  for (int64_t i = 0; i < 2; ++i) {
    DrawMenuPiece(page, glyphs, fileio::kSpecialOptions[i], brightnessFor(i, selectedOption));
  }
}

void buildMainMenuText(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption) {
  buildTitleText(page, glyphs);
  buildMainMenuOptions(page, glyphs, selectedOption);
}

void buildSpecialMenuText(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption) {
  buildTitleText(page, glyphs);
  buildSpecialMenuOptions(page, glyphs, selectedOption);
}

void composeMainMenu(RGBAPicture& page, const RGBAPicture& background, const std::vector<RGBAPicture>& glyphs,
                     int64_t selectedOption) {
  // Checked before any drawing, because the pieces index the glyph list by their own image number.
  checkGlyphs(glyphs);
  page.Clear();
  buildMainMenuBackground(page, background);
  buildMainMenuText(page, glyphs, selectedOption);
}

void composeSpecialMenu(RGBAPicture& page, const RGBAPicture& background, const std::vector<RGBAPicture>& glyphs,
                        int64_t selectedOption) {
  checkGlyphs(glyphs);
  page.Clear();
  buildMainMenuBackground(page, background);
  buildSpecialMenuText(page, glyphs, selectedOption);
}

void uploadScreenImage(RenderDef& renderDef, const RGBAPicture& page) {
  // A renderer without a video buffer is a normal case here, and the composed page is then left
  // unsent.
  if (renderDef.VideoBuffer) renderDef.VideoBuffer->UpdateSurface(page);
}

}  // namespace dh::render
