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
Image16Bit Coded(int width, int height, uint8_t tag) {
  Image16Bit img = NewImage16Bit(0, 0, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.imageData.Set(x, y, {uint8_t(x), uint8_t(y), tag, 255});
  return img;
}

RGBA Scaled(RGBA c, double f) {
  return {uint8_t(std::floor(c.R * f)), uint8_t(std::floor(c.G * f)), uint8_t(std::floor(c.B * f)), c.A};
}

struct render_MenuPages : testing::Test {
  Image16Bit background = Coded(320, 240, 200);
  std::vector<Image16Bit> glyphs = {Coded(256, 256, 10), Coded(128, 128, 20), Coded(128, 128, 30)};
  Image16Bit page = NewImage16Bit(0, 0, 320, 240);

  // Checks that the block's top-left and bottom-right pixels came from the source corners.
  void ExpectPiece(const Image16Bit& src, Rect r, int x, int y, double brightness) {
    const int w = r.MaxX - r.MinX - 1, h = r.MaxY - r.MinY - 1;
    EXPECT_EQ(page.At(x, y), Scaled(src.At(r.MinX, r.MinY), brightness)) << "at " << x << "," << y;
    EXPECT_EQ(page.At(x + w, y + h), Scaled(src.At(r.MaxX - 1, r.MaxY - 1), brightness))
        << "at " << x + w << "," << y + h;
  }
  void ExpectLogo() {
    ExpectPiece(glyphs[1], {0, 0, 128, 81}, 18, 30, 1.0);
    ExpectPiece(glyphs[1], {0, 81, 128, 128}, 146, 31, 1.0);
    ExpectPiece(glyphs[2], {0, 0, 128, 34}, 146, 78, 1.0);
    ExpectPiece(glyphs[2], {0, 34, 46, 116}, 274, 31, 1.0);
  }
};

TEST_F(render_MenuPages, TitleMenuHighlightsOnlyTheSelectedOption) {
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
  Image16Bit fresh = NewImage16Bit(0, 0, 320, 240);
  composeMainMenu(fresh, background, glyphs, 0);
  EXPECT_EQ(page.imageData.Pix, fresh.imageData.Pix);

  // Whatever was on the page before is gone, also where the background is transparent.
  Image16Bit holey = background;
  holey.imageData.Set(5, 5, {});
  page.FillPixels(0, 0, {0, 0, 320, 240}, {1, 1, 1, 255});
  composeSaveScreen(page, holey);
  EXPECT_EQ(page.At(5, 5), RGBA{});
  EXPECT_EQ(page.At(6, 5), holey.At(6, 5));
}

TEST_F(render_MenuPages, TransparentGlyphPixelsShowTheBackground) {
  glyphs[0].imageData.Set(70, 29, {0, 0, 0, 0});
  composeMainMenu(page, background, glyphs, 0);
  EXPECT_EQ(page.At(114, 134), background.At(114, 134));
  EXPECT_EQ(page.At(115, 134), glyphs[0].At(71, 29));
}

TEST_F(render_MenuPages, SpecialMenuHeadingStaysDim) {
  for (int selected = 0; selected < 2; ++selected) {
    SCOPED_TRACE(selected);
    composeSpecialMenu(page, background, glyphs, selected);
    ExpectPiece(glyphs[0], {94, 96, 168, 110}, 125, 134, 0.3);
    ExpectPiece(glyphs[0], {169, 96, 244, 110}, 120, 154, selected == 0 ? 1.0 : 0.3);
    ExpectPiece(glyphs[0], {105, 124, 150, 138}, 135, 174, selected == 1 ? 1.0 : 0.3);
    ExpectLogo();
    EXPECT_EQ(page.At(125, 194), background.At(125, 194));  // no fourth row
  }
}

TEST_F(render_MenuPages, SaveScreenIsItsBackgroundAlone) {
  composeSaveScreen(page, background);
  EXPECT_EQ(page.imageData.Pix, background.imageData.Pix);
}

TEST_F(render_MenuPages, TooFewGlyphImagesEndTheProgramNamingTheArchive) {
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
