#include "fileio/datatree.hpp"
#include "render/menumain.hpp"

#include "base/log.hpp"
#include "render/rendermain.hpp"
#include "render/surface2d.hpp"

namespace dh::render {

namespace {

struct Piece {
  size_t image;
  Rect source;
  int x, y;
};

// The logo: two pieces of glyph image 1 and two of image 2.
constexpr Piece kTitleLogo[] = {
    {1, {0, 0, 128, 81}, 18, 30},
    {1, {0, 81, 128, 128}, 146, 31},
    {2, {0, 0, 128, 34}, 146, 78},
    {2, {0, 34, 46, 116}, 274, 31},
};

// Title options in order: load/save, new game, special menu, and one that does nothing.
constexpr Piece kMainMenuOptions[] = {
    {0, {70, 29, 176, 42}, 114, 134},
    {0, {54, 17, 201, 29}, 95, 154},
    {0, {94, 96, 168, 110}, 130, 174},
    {0, {88, 43, 162, 57}, 125, 194},
};

// The special page's heading is the title's option 2 label, placed a little differently.
constexpr Piece kSpecialMenuHeading = {0, {94, 96, 168, 110}, 125, 134};
constexpr Piece kSpecialMenuOptions[] = {
    {0, {169, 96, 244, 110}, 120, 154},
    {0, {105, 124, 150, 138}, 135, 174},
};

double brightnessFor(int64_t option, int64_t selected) {
  return option == selected ? kMenuOptionBright : kMenuOptionDim;
}

void checkGlyphs(const std::vector<Image16Bit>& glyphs) {
  requireMenuImages(glyphs, kMenuGlyphImagesRequired, fileio::datatree::kMenuGlyphs);
}

}  // namespace

void requireMenuImages(const std::vector<Image16Bit>& images, size_t required, const char* file) {
  if (images.size() < required) {
    base::Fatalf("{}: holds {} images, the menu pages need at least {}", file, images.size(), required);
  }
}

void buildMainMenuBackground(Image16Bit& page, const Image16Bit& background) {
  page.WriteSubImage(0, 0, background, {0, 0, 320, 240});
}

void buildTitleText(Image16Bit& page, const std::vector<Image16Bit>& glyphs) {
  for (const Piece& p : kTitleLogo) page.WriteSubImage(p.x, p.y, glyphs[p.image], p.source);
}

void buildMainMenuOptions(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption) {
  for (int64_t i = 0; i < 4; ++i) {
    const Piece& p = kMainMenuOptions[i];
    page.WriteSubImageUniformBrightness(p.x, p.y, glyphs[p.image], p.source, brightnessFor(i, selectedOption));
  }
}

void buildSpecialMenuOptions(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption) {
  const Piece& h = kSpecialMenuHeading;
  page.WriteSubImageUniformBrightness(h.x, h.y, glyphs[h.image], h.source, kMenuOptionDim);
  for (int64_t i = 0; i < 2; ++i) {
    const Piece& p = kSpecialMenuOptions[i];
    page.WriteSubImageUniformBrightness(p.x, p.y, glyphs[p.image], p.source, brightnessFor(i, selectedOption));
  }
}

void buildMainMenuText(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption) {
  buildTitleText(page, glyphs);
  buildMainMenuOptions(page, glyphs, selectedOption);
}

void buildSpecialMenuText(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption) {
  buildTitleText(page, glyphs);
  buildSpecialMenuOptions(page, glyphs, selectedOption);
}

void composeMainMenu(Image16Bit& page, const Image16Bit& background, const std::vector<Image16Bit>& glyphs,
                     int64_t selectedOption) {
  checkGlyphs(glyphs);
  page.Clear();
  buildMainMenuBackground(page, background);
  buildMainMenuText(page, glyphs, selectedOption);
}

void composeSpecialMenu(Image16Bit& page, const Image16Bit& background, const std::vector<Image16Bit>& glyphs,
                        int64_t selectedOption) {
  checkGlyphs(glyphs);
  page.Clear();
  buildMainMenuBackground(page, background);
  buildSpecialMenuText(page, glyphs, selectedOption);
}

void uploadScreenImage(RenderDef& renderDef, const Image16Bit& page) {
  if (renderDef.VideoBuffer) renderDef.VideoBuffer->UpdateSurface(page);
}

}  // namespace dh::render
