/*
 * Draws the menus' artwork in code and packs it into the engine's picture formats, together with
 * previews of the finished screens. Pixels are painted on small 15-bit canvases with a few
 * rectangle and text helpers; the positions of most pieces come from the shared menu layout
 * tables. The title logo is designed on a full page, cut into its sheets by those tables, and put
 * back together by the same tables for the preview. The order of pictures in a sequence is the
 * order the layout's image indices count in, so both must change together.
 */
#include "content/menus.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

// Private copy of the font rasteriser: static, so it cannot clash with another unit's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"
#pragma GCC diagnostic pop

#include "base/colour15.hpp"
#include "fileio/menulayout.hpp"
#include "formats/adt_writer.hpp"
#include "formats/bin_writer.hpp"
#include "formats/tim_writer.hpp"

namespace dh::forge {

namespace {

// Channels are signed ints so that sums may overshoot until pack clamps them; drawText also takes
// a negative red as "no shadow".
struct RGB {
  int r, g, b;
};

// Blends and shades may leave a channel outside 0..255 before it is packed.
uint16_t pack(RGB c) {
  auto byte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  return base::PackOpaqueColour15(byte(c.r), byte(c.g), byte(c.b));
}
RGB unpack(uint16_t v) {
  const base::Rgb8 c = base::UnpackColour15(v);
  return {c.R, c.G, c.B};
}

// A picture of raw pixels; 0 is transparent.
struct Img {
  int w = 0, h = 0;
  std::vector<uint16_t> px;
  Img() = default;
  Img(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, 0) {}
  // Reading outside the picture gives 0, the transparent value, so callers can run over an edge
  // without testing for it.
  uint16_t get(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[static_cast<size_t>(y) * w + x]; }
  // Writes outside the picture are dropped, which clips all the drawing built on this.
  void set(int x, int y, uint16_t v) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = v;
  }
  // The right and bottom edges are exclusive, as in the layout's rectangles: fill(0, 0, 16, 16)
  // covers exactly 16 x 16 pixels, and a rectangle with x1 <= x0 draws nothing.
  void fill(int x0, int y0, int x1, int y1, RGB c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, pack(c));
  }
  // The border grows inwards from the rectangle, t pixels thick, and leaves the inside as it was.
  void outline(int x0, int y0, int x1, int y1, RGB c, int t = 1) {
    fill(x0, y0, x1, y0 + t, c);
    fill(x0, y1 - t, x1, y1, c);
    fill(x0, y0, x0 + t, y1, c);
    fill(x1 - t, y0, x1, y1, c);
  }
  std::vector<std::vector<uint16_t>> rows() const {
    std::vector<std::vector<uint16_t>> r(h, std::vector<uint16_t>(w));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) r[y][x] = get(x, y);
    return r;
  }
};

// The engine's copy: source rectangle to destination, transparent pixels skipped, each channel
// scaled by a brightness factor with the floor taken.
void copyRect(const Img& src, int sx0, int sy0, int sx1, int sy1, Img& dst, int dx, int dy, float br = 1.0f,
              float bg = -1, float bb = -1) {
  // A negative green or blue factor means "same as red", so a single number dims evenly and three
  // numbers tint.
  if (bg < 0) bg = br;
  if (bb < 0) bb = br;
  for (int y = sy0; y < sy1; ++y)
    for (int x = sx0; x < sx1; ++x) {
      uint16_t v = src.get(x, y);
      if (!v) continue;
      RGB c = unpack(v);
      // A channel of 101 at factor 0.5 becomes 50, not 51.
      RGB s{static_cast<int>(std::floor(c.r * br)), static_cast<int>(std::floor(c.g * bg)),
            static_cast<int>(std::floor(c.b * bb))};
      dst.set(dx + x - sx0, dy + y - sy0, pack(s));
    }
}

// A piece of the menu layout from its picture (`pictures` in the archive's order) onto the page.
void copyPiece(const std::vector<const Img*>& pictures, const fileio::MenuPiece& p, Img& page, float br = 1.0f,
               float bg = -1, float bb = -1) {
  // The piece's Image indexes `pictures` directly, so the vector must list the sheets in archive
  // order and reach the highest index used.
  copyRect(*pictures[p.Image], p.Source.MinX, p.Source.MinY, p.Source.MaxX, p.Source.MaxY, page, p.X, p.Y, br, bg, bb);
}

RGB rgbOf(fileio::MenuColour c) { return {c.R, c.G, c.B}; }

// The reverse: fill a source rectangle with what the designed page shows at its destination.
void takeRect(const Img& page, int dx, int dy, Img& src, int sx0, int sy0, int sx1, int sy1) {
  // Unlike copyRect this copies transparent pixels too, so the source rectangle ends up exactly as
  // the page shows it and anything drawn there before is lost.
  for (int y = sy0; y < sy1; ++y)
    for (int x = sx0; x < sx1; ++x) src.set(x, y, page.get(dx + x - sx0, dy + y - sy0));
}

// `info` keeps a pointer into `data`, so the bytes must stay put and unchanged while the font is
// in use, and a copied Font would still point at the original's bytes.
struct Font {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  bool ok = false;
};

bool loadFont(Font& f, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  f.data.assign(std::istreambuf_iterator<char>(in), {});
  // The bytes must be in place before this call, because stb_truetype reads its tables from them
  // later instead of copying them.
  f.ok = stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0)) != 0;
  return f.ok;
}

// Advances and kerning are summed in unscaled font units and scaled once at the end, so rounding
// does not build up from letter to letter. The result is rounded up to whole pixels.
int textWidth(const Font& f, float px, const std::string& s) {
  float scale = stbtt_ScaleForPixelHeight(&f.info, px);
  int w = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    int adv, lsb;
    // One char is taken as one code point, which holds for the plain ASCII labels used here; text
    // in UTF-8 would need decoding first.
    stbtt_GetCodepointHMetrics(&f.info, s[i], &adv, &lsb);
    w += adv;
    if (i + 1 < s.size()) w += stbtt_GetCodepointKernAdvance(&f.info, s[i], s[i + 1]);
  }
  return static_cast<int>(std::ceil(w * scale));
}

// Draws text with its top at y. Over opaque pixels the glyph edges are blended; over
// transparent ones a pixel is written only where the glyph covers it at least half, so labels
// keep crisp edges when copied over other pictures.
void drawText(Img& img, const Font& f, float px, int x, int y, const std::string& s, RGB c, RGB shadow = {-1, 0, 0}) {
  float scale = stbtt_ScaleForPixelHeight(&f.info, px);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
  // Glyph boxes are measured from the baseline, with negative y above it, so the top the caller
  // gives is moved down by the ascent.
  int baseline = y + static_cast<int>(std::round(ascent * scale));
  float pen = static_cast<float>(x);
  for (size_t i = 0; i < s.size(); ++i) {
    int adv, lsb, x0, y0, x1, y1;
    stbtt_GetCodepointHMetrics(&f.info, s[i], &adv, &lsb);
    stbtt_GetCodepointBitmapBox(&f.info, s[i], scale, scale, &x0, &y0, &x1, &y1);
    int gw = x1 - x0, gh = y1 - y0;
    if (gw > 0 && gh > 0) {
      std::vector<unsigned char> bmp(static_cast<size_t>(gw) * gh);
      stbtt_MakeCodepointBitmap(&f.info, bmp.data(), gw, gh, gw, scale, scale, s[i]);
      // Pass 0 draws the shadow and pass 1 the letter over it; without a shadow the loop starts at
      // 1.
      for (int pass = shadow.r >= 0 ? 0 : 1; pass < 2; ++pass) {
        // The shadow falls one pixel right and one down.
        int off = pass == 0 ? 1 : 0;
        RGB col = pass == 0 ? shadow : c;
        for (int gy = 0; gy < gh; ++gy)
          for (int gx = 0; gx < gw; ++gx) {
            int a = bmp[static_cast<size_t>(gy) * gw + gx];
            if (!a) continue;
            // The pen keeps its fraction between letters and is cut to a whole pixel just for
            // placing, so spacing errors do not add up.
            int X = static_cast<int>(pen) + x0 + gx + off, Y = baseline + y0 + gy + off;
            uint16_t under = img.get(X, Y);
            if (!under) {
              if (a >= 128) img.set(X, Y, pack(col));
              continue;
            }
            RGB u = unpack(under);
            // Coverage weights the two colours: text 200 over 100 at coverage 128 gives (200 * 128
            // + 100 * 127) / 255 = 150.
            img.set(X, Y, pack({(col.r * a + u.r * (255 - a)) / 255, (col.g * a + u.g * (255 - a)) / 255,
                                (col.b * a + u.b * (255 - a)) / 255}));
          }
      }
    }
    pen += adv * scale;
    if (i + 1 < s.size()) pen += stbtt_GetCodepointKernAdvance(&f.info, s[i], s[i + 1]) * scale;
  }
}

// Centres by the font's full line height rather than by the letters' own shapes, so labels in
// boxes of equal height share a baseline. Text wider than its box sticks out on both sides,
// clipped just by the picture's edge.
void drawTextCentred(Img& img, const Font& f, float px, int x0, int y0, int x1, int y1, const std::string& s, RGB c,
                     RGB shadow = {-1, 0, 0}) {
  int w = textWidth(f, px, s);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
  float scale = stbtt_ScaleForPixelHeight(&f.info, px);
  // stb_truetype gives the descent as a negative number, so subtracting it adds the part below the
  // baseline.
  int h = static_cast<int>(std::round((ascent - descent) * scale));
  drawText(img, f, px, x0 + (x1 - x0 - w) / 2, y0 + (y1 - y0 - h) / 2, s, c, shadow);
}

// A fixed pseudo-random value from 0 to 1 for a position. It has no state, and unsigned arithmetic
// wraps by definition, so the same pixel gets the same grain in each build.
float hashf(int x, int y) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Dusk over the manor: a violet sky, a pale moon, the house as a silhouette with a few lit
// windows, and mist along the ground.
Img titleBackground() {
  Img img(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // Runs from 0 in the top row to 1 in the bottom row, so the sky goes from (14, 10, 38) to
      // (64, 28, 68).
      float t = y / 239.0f;
      RGB c{static_cast<int>(14 + 50 * t), static_cast<int>(10 + 18 * t), static_cast<int>(38 + 30 * t)};
      // About three pixels in a thousand become stars, in the upper half alone. This comes before
      // the moon so that its disc covers them.
      if (hashf(x, y) > 0.997f && y < 120) c = {200, 200, 220};
      float dm = std::hypot(x - 262.0f, y - 48.0f);
      if (dm < 17) c = {230, 225, 200};
      else if (dm < 40) {
        // The glow is 40 minus the distance: 23 is added to red and green next to the disc and
        // nothing at 40 pixels away, with blue getting four fifths of it.
        float g = (40 - dm) / 40 * 40;
        c = {c.r + static_cast<int>(g), c.g + static_cast<int>(g), c.b + static_cast<int>(g * 0.8f)};
      }
      img.set(x, y, pack(c));
    }
  // Each block reaches down to the bottom row, so overlapping blocks join into a single
  // silhouette.
  auto house = [&](int x0, int x1, int top) { img.fill(x0, top, x1, 240, {8, 6, 12}); };
  house(40, 280, 170);
  house(70, 120, 140);
  house(200, 250, 135);
  house(125, 195, 155);
  // Rows climb from y 155 and lose two pixels at each side: 50 wide at k = 0, 2 wide at k = 12.
  for (int k = 0; k < 18; ++k) img.fill(135 + k * 2, 155 - k, 185 - k * 2, 156 - k, {8, 6, 12});  // gable
  img.fill(88, 118, 94, 140, {8, 6, 12});                                                       // chimney
  img.fill(226, 112, 232, 135, {8, 6, 12});
  const int wins[][2] = {{80, 150}, {100, 150}, {210, 145}, {232, 145}, {60, 185}, {255, 185}};
  for (int i = 0; i < 6; ++i) {
    // Windows 1 and 4 stay dark and the other four are lit.
    RGB lit = i % 3 == 1 ? RGB{40, 36, 50} : RGB{230, 170, 70};
    img.fill(wins[i][0], wins[i][1], wins[i][0] + 8, wins[i][1] + 11, lit);
    // A one-pixel bar in the wall's colour splits the pane.
    img.fill(wins[i][0] + 3, wins[i][1], wins[i][0] + 4, wins[i][1] + 11, {8, 6, 12});
  }
  for (int y = 200; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      // The mist starts at nothing in row 200 and thickens downwards, varied by half in patches of
      // 12 x 6 pixels. In the last row m lies between about 0.49 and 0.98, so red gains at most
      // 58. It is added last because it reads back the sky and house beneath it.
      float m = (y - 200) / 40.0f * (0.5f + 0.5f * hashf(x / 12, y / 6));
      RGB u = unpack(img.get(x, y));
      img.set(x, y, pack({u.r + static_cast<int>(60 * m), u.g + static_cast<int>(55 * m), u.b + static_cast<int>(70 * m)}));
    }
  return img;
}

Img saveBackground(const Font& serif) {
  Img img(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      float t = y / 239.0f;
      // Grain in blocks of 3 x 3 pixels; the same amount goes to all three channels, so it changes
      // the brightness more than the hue.
      float n = hashf(x / 3, y / 3) * 6;
      img.set(x, y, pack({static_cast<int>(30 + 20 * t + n), static_cast<int>(20 + 10 * t + n), static_cast<int>(16 + n)}));
    }
  drawTextCentred(img, serif, 22, 0, 10, 320, 40, "JOURNAL", {235, 210, 160}, {10, 5, 5});
  img.fill(60, 42, 260, 44, {180, 140, 80});
  // The frame the slot list is drawn in; what the slots hold is the program's to write, so the
  // picture names no saved game.
  img.fill(40, 58, 280, 220, {18, 12, 10});
  img.outline(40, 58, 280, 220, {180, 140, 80});
  img.outline(43, 61, 277, 217, {90, 70, 40});
  return img;
}

// Takes the pixels without their size, so it is meant for the full 320 x 240 backgrounds, the one
// size it is called with here.
std::vector<uint8_t> adtOf(const Img& img) { return CompressADT(ArrangeADTPicture(img.px)); }

// Pixels go over unchanged, so 0 stays the transparent value in the written picture.
std::vector<uint8_t> timOf(const Img& img) {
  Picture16 p;
  p.Width = img.w;
  p.Height = img.h;
  p.Pixels = img.px;
  return WriteTIM(p, 8, 1);
}

// Pairs a text with its layout piece, so that the label is drawn in the very rectangle the menu
// later copies from.
struct Label {
  std::string text;
  fileio::MenuPiece piece;  // drawn centred in the piece's source rectangle
};

// Item icons: cells of the icon sheet (40 x 30, six per row).
void drawIcon(Img& sheet, int type, const Font& sans) {
  // Type 47, for example, falls in column 5 of row 7, so its cell starts at (200, 210).
  int cx = (type % fileio::kInventoryIconsPerRow) * fileio::kInventoryIconWidth;
  int cy = (type / fileio::kInventoryIconsPerRow) * fileio::kInventoryIconHeight;
  // Type 0 is the empty slot: a faint outline whose inside stays transparent.
  if (type == 0) {
    sheet.outline(cx + 4, cy + 3, cx + 36, cy + 27, {30, 30, 70});
    return;
  }
  sheet.fill(cx + 2, cy + 2, cx + 38, cy + 28, {16, 16, 44});
  sheet.outline(cx + 2, cy + 2, cx + 38, cy + 28, {70, 80, 140});
  if (type == 1) {  // dagger
    // The blade is a 2 x 2 block moved right by one each step and up by one every second step.
    for (int k = 0; k < 20; ++k) sheet.fill(cx + 9 + k, cy + 19 - k / 2, cx + 11 + k, cy + 21 - k / 2, {210, 215, 225});
    sheet.fill(cx + 8, cy + 16, cx + 12, cy + 25, {120, 80, 40});
  } else if (type == 2) {  // box of cartridges
    sheet.fill(cx + 9, cy + 8, cx + 31, cy + 24, {170, 120, 50});
    sheet.fill(cx + 9, cy + 8, cx + 31, cy + 11, {210, 170, 80});
    for (int k = 0; k < 4; ++k) sheet.fill(cx + 12 + k * 5, cy + 4, cx + 15 + k * 5, cy + 9, {200, 180, 90});
  } else if (type == 4) {  // brass key
    const RGB brass{220, 180, 70}, dark{90, 70, 30};
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const float dx = x - 5.5f, dy = y - 5.5f, d = dx * dx + dy * dy;
        // Keeping squared distances between 9 and 36 leaves a ring with a hole of radius 3: the
        // key's bow.
        if (d < 36 && d > 9) sheet.fill(cx + 6 + x, cy + 9 + y, cx + 7 + x, cy + 10 + y, brass);
      }
    sheet.fill(cx + 18, cy + 14, cx + 35, cy + 17, brass);  // shaft
    sheet.fill(cx + 28, cy + 17, cx + 31, cy + 22, brass);  // bit
    sheet.fill(cx + 32, cy + 17, cx + 35, cy + 21, brass);
    sheet.fill(cx + 18, cy + 16, cx + 35, cy + 17, dark);
  } else if (type == 47) {  // lantern
    sheet.fill(cx + 15, cy + 6, cx + 25, cy + 24, {240, 190, 80});
    sheet.outline(cx + 14, cy + 5, cx + 26, cy + 25, {60, 50, 40}, 2);
    sheet.fill(cx + 18, cy + 2, cx + 22, cy + 6, {60, 50, 40});
  } else {  // a gem in a colour of its own
    // Stepping by the golden ratio and keeping the fraction sets neighbouring types far apart in
    // hue: type 3 gives 1.854, so 0.854.
    float hue = type * 0.61803f;
    hue -= std::floor(hue);
    // Three cosines a third of a turn apart keep the channels between 8 and 248.
    RGB c{static_cast<int>(128 + 120 * std::cos(6.283f * hue)), static_cast<int>(128 + 120 * std::cos(6.283f * (hue - 0.33f))),
          static_cast<int>(128 + 120 * std::cos(6.283f * (hue - 0.67f)))};
    for (int y = 0; y < 16; ++y) {
      // Half the gem's width in row y: it widens from 4 to 14 over the first six rows, then
      // narrows to 2 in row 15.
      int half = y < 6 ? 4 + y * 2 : 14 - (y - 6) * 14 / 10;
      sheet.fill(cx + 20 - half, cy + 7 + y, cx + 20 + half, cy + 8 + y, c);
    }
    sheet.fill(cx + 16, cy + 9, cx + 19, cy + 11, {255, 255, 255});
  }
  (void)sans;
}

}  // namespace

// Keys of `ownIcons` are item types, and each value holds the pixels of one icon cell as RGBA
// bytes, row by row. Both fonts must load before anything is drawn; after that the function has no
// other error return.
base::Result<MenuFiles> BuildMenuFiles(const std::map<int, std::vector<uint8_t>>& ownIcons) {
  Font serif, sans;
  const std::string dir = "/usr/share/fonts/truetype/dejavu/";
  if (!loadFont(serif, dir + "DejaVuSerif-Bold.ttf") || !loadFont(sans, dir + "DejaVuSans-Bold.ttf")) {
    return base::Error(dir + "DejaVuSerif-Bold.ttf:0: cannot load the menu fonts (Debian package fonts-dejavu-core)");
  }
  MenuFiles files;
  MenuFiles* out = &files;

  // ---- Title and special menus ----
  Img bg = titleBackground();
  // The page starts transparent, so the lettering gets hard edges and can be laid over any
  // background.
  Img logoPage(320, 240);
  drawTextCentred(logoPage, serif, 40, 18, 34, 318, 84, "DUSKHAVEN", {226, 200, 150}, {20, 8, 8});
  logoPage.fill(60, 90, 276, 91, {170, 130, 80});
  drawTextCentred(logoPage, serif, 12, 18, 94, 318, 110, "the manor at nightfall", {200, 180, 150});
  // The logo is drawn whole on a page and cut into the pieces the pages put back together.
  Img labels(256, 144), logo1(128, 128), logo2(128, 116);
  // Two views of the same three sheets, one to draw into and one for copyPiece. Their order must
  // match the image indices of the layout and the sequence written below.
  const std::vector<Img*> glyphs = {&labels, &logo1, &logo2};
  const std::vector<const Img*> glyphPictures = {&labels, &logo1, &logo2};
  for (const fileio::MenuPiece& p : fileio::kTitleLogo)
    takeRect(logoPage, p.X, p.Y, *glyphs[p.Image], p.Source.MinX, p.Source.MinY, p.Source.MaxX, p.Source.MaxY);

  const std::vector<Label> labelList = {{"CONTINUE", fileio::kTitleOptions[0]}, {"NEW GAME", fileio::kTitleOptions[1]},
                                        {"SPECIAL", fileio::kTitleOptions[2]},  {"OPTIONS", fileio::kTitleOptions[3]},
                                        {"GALLERY", fileio::kSpecialOptions[0]}, {"BACK", fileio::kSpecialOptions[1]}};
  // Labels are drawn after the logo is cut, since takeRect would overwrite whatever already stood
  // in its rectangles.
  for (const Label& l : labelList) {
    const fileio::PieceRect& r = l.piece.Source;
    drawTextCentred(*glyphs[l.piece.Image], sans, 11, r.MinX, r.MinY, r.MaxX, r.MaxY, l.text, {245, 235, 210},
                    {30, 20, 20});
  }
  out->titleBackground = adtOf(bg);
  out->titleGlyphs = WriteTIMSequence({timOf(labels), timOf(logo1), timOf(logo2)});

  auto titleLogo = [&](Img& page) {
    for (const fileio::MenuPiece& p : fileio::kTitleLogo) copyPiece(glyphPictures, p, page);
  };
  {
    Img page = bg;
    titleLogo(page);
    // Option 1, NEW GAME, is shown as the chosen one at full brightness and the others at 0.3.
    for (int i = 0; i < 4; ++i) copyPiece(glyphPictures, fileio::kTitleOptions[i], page, i == 1 ? 1.0f : 0.3f);
    out->previews.push_back({"menu_title", page.rows()});
    Img special = bg;
    titleLogo(special);
    copyPiece(glyphPictures, fileio::kSpecialHeading, special, 0.3f);
    copyPiece(glyphPictures, fileio::kSpecialOptions[0], special, 1.0f);
    copyPiece(glyphPictures, fileio::kSpecialOptions[1], special, 0.3f);
    out->previews.push_back({"menu_special", special.rows()});
  }

  // ---- Save screen ----
  Img save = saveBackground(serif);
  out->saveBackground = adtOf(save);
  out->previews.push_back({"menu_save", save.rows()});

  // ---- Inventory pictures ----
  const RGB frame{140, 160, 210}, frameDark{70, 80, 130}, frameLight{200, 215, 255};
  Img m0(128, 256);
  // A bevelled bar: light top row, dark bottom row, plain frame colour between. For 80 to 84 that
  // is one light row, two plain and one dark.
  auto hbar = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) m0.fill(x0, y, x1, y + 1, y == y0 ? frameLight : (y == y1 - 1 ? frameDark : frame));
  };
  hbar(0, 80, 128, 84);
  hbar(0, 140, 90, 144);
  hbar(0, 147, 83, 151);
  hbar(0, 155, 80, 158);
  hbar(0, 158, 80, 164);
  m0.fill(56, 164, 94, 165, frame);
  m0.fill(106, 152, 113, 212, frame);   // vertical bars share one colour: the pieces overlap
  m0.fill(114, 92, 119, 212, frame);
  m0.fill(91, 164, 96, 203, frame);
  m0.fill(50, 211, 61, 250, frame);     // left cap of the weapon panel
  m0.fill(52, 214, 59, 247, frameDark);
  m0.outline(0, 211, 50, 252, frame, 2);  // reserved-slot frame; inside stays clear for the icon
  // The rectangle comes from the layout, so the drawn frame follows if the table moves it.
  const fileio::PieceRect& tab = fileio::kInventoryTabFrame.Source;
  m0.fill(tab.MinX, tab.MinY, tab.MaxX, tab.MaxY, {18, 20, 60});  // tab frame
  m0.outline(tab.MinX, tab.MinY, tab.MaxX, tab.MaxY, frame);
  // Columns shrink from 14 pixels high to 2 as x grows, so the arrow points right.
  for (int k = 0; k < 7; ++k) m0.fill(107, 242 + k, 107 + k + 1, 256 - k, frameLight);  // marker arrow
  // Two triangles that share row 189, their widest at 7 pixels, form a small diamond.
  for (int k = 0; k < 4; ++k) m0.fill(59 - k, 186 + k, 60 + k, 187 + k, frameLight), m0.fill(59 - k, 192 - k, 60 + k, 193 - k, frameLight);
  for (int k = 0; k < 3; ++k) m0.fill(56 + k * 12, 178, 56 + k * 12 + 10, 185, {60, 180, 90});
  // ECG panel backdrop: a dark green screen with a faint grid.
  const fileio::PieceRect& ecg = fileio::kInventoryHealthPanel.Source;
  m0.fill(ecg.MinX, ecg.MinY, ecg.MaxX, ecg.MaxY, {8, 30, 16});
  // Grid lines start from the panel's own corner and the outline is drawn after them, so the
  // border stays unbroken.
  for (int x = ecg.MinX; x < ecg.MaxX; x += 10) m0.fill(x, ecg.MinY, x + 1, ecg.MaxY, {16, 50, 28});
  for (int y = ecg.MinY; y < ecg.MaxY; y += 8) m0.fill(ecg.MinX, y, ecg.MaxX, y + 1, {16, 50, 28});
  m0.outline(ecg.MinX, ecg.MinY, ecg.MaxX, ecg.MaxY, frame);

  Img m1(40, 128);  // portrait
  m1.fill(0, 85, 38, 127, {30, 26, 40});
  for (int y = 0; y < 42; ++y)
    for (int x = 0; x < 38; ++x) {
      // The face is an ellipse with radii 12 and 15 around (19, 22), 85 rows down the sheet.
      float dx = (x - 19) / 12.0f, dy = (y - 22) / 15.0f;
      if (dx * dx + dy * dy < 1) m1.set(x, 85 + y, pack({226, 180, 140}));
      // The hair uses a slightly larger ellipse, limited to the top 15 rows, and is set after the
      // skin so that it covers the forehead.
      if (dx * dx + dy * dy < 1.25f && y < 15) m1.set(x, 85 + y, pack({90, 50, 28}));
    }
  m1.fill(13, 105, 17, 108, {40, 40, 70});
  m1.fill(22, 105, 26, 108, {40, 40, 70});
  m1.fill(16, 115, 23, 117, {160, 80, 70});
  m1.fill(6, 122, 32, 127, {46, 78, 60});
  const fileio::PieceRect& name = fileio::kInventoryPortrait[4].Source;  // the name plate
  drawTextCentred(m1, sans, 8, name.MinX, name.MinY, name.MaxX, name.MaxY, "NORA", {230, 230, 240});
  Img m2(16, 16);
  m2.fill(0, 0, 16, 16, frame);
  Img m3(44, 64);  // cursor
  const fileio::PieceRect& cur = fileio::kInventoryCursor.Source;
  // The inside stays transparent, so the icon under the cursor remains visible.
  m3.outline(cur.MinX, cur.MinY, cur.MaxX, cur.MaxY, {255, 240, 160}, 2);
  Img m4(44, 55);
  const std::pair<const char*, RGB> conds[] = {{"FINE", {60, 230, 80}}, {"CAUTION", {240, 230, 60}}, {"CAUTION", {240, 140, 40}},
                                               {"DANGER", {240, 50, 40}}, {"POISON", {200, 70, 230}}};
  const int labelHeight = fileio::kInventoryConditionLabelHeight;
  // Condition k sits in its own strip starting at labelHeight * k, so the order of `conds` decides
  // which label a strip shows.
  for (int k = 0; k < 5; ++k)
    drawTextCentred(m4, sans, 9, 0, labelHeight * k, 44, labelHeight * (k + 1), conds[k].first, conds[k].second);
  Img m5(48, 40);
  const char* tabs[] = {"FILE", "MAP", "ITEMS", "EXIT"};
  for (int k = 0; k < fileio::kInventoryTabs; ++k) {
    const fileio::PieceRect& r = fileio::InventoryTabLabel(k).Source;
    drawTextCentred(m5, sans, 9, r.MinX, r.MinY, r.MaxX, r.MaxY, tabs[k], {235, 235, 255});
  }
  // menuPictures below must list these sheets in the same order, because pieces find their sheet
  // by index.
  out->inventoryPictures = WriteTIMSequence({timOf(m0), timOf(m1), timOf(m2), timOf(m3), timOf(m4), timOf(m5)});

  // Cells for every type up to 47, and up to the highest type with an icon of its own.
  int iconTypes = 48;
  // The map is sorted by key, so its last entry has the highest type: an own icon for type 50
  // makes 51 cells.
  if (!ownIcons.empty()) iconTypes = std::max(iconTypes, ownIcons.rbegin()->first + 1);
  // Rounds up to whole rows: at six a row, 48 types need 8 rows and 51 need 9.
  const int iconRows = (iconTypes + fileio::kInventoryIconsPerRow - 1) / fileio::kInventoryIconsPerRow;
  Img icons(fileio::kInventoryIconsPerRow * fileio::kInventoryIconWidth, iconRows * fileio::kInventoryIconHeight);
  for (int t = 0; t < iconTypes; ++t) {
    const auto own = ownIcons.find(t);
    // A type without a picture of its own gets the drawn icon, so no cell of a counted type is
    // left out.
    if (own == ownIcons.end()) {
      drawIcon(icons, t, sans);
      continue;
    }
    const int w = fileio::kInventoryIconWidth, h = fileio::kInventoryIconHeight;
    const int cx = (t % fileio::kInventoryIconsPerRow) * w, cy = (t / fileio::kInventoryIconsPerRow) * h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Reads four bytes for each pixel of the cell, so the vector must hold at least width *
        // height * 4 bytes, 4800 for a 40 x 30 icon; its size is not checked here.
        const uint8_t* p = &own->second[(static_cast<size_t>(y) * w + x) * 4];
        // The format has no partial cover here: alpha below 128 becomes transparent and the rest
        // takes its full colour.
        icons.set(cx + x, cy + y, p[3] < 128 ? 0 : pack({p[0], p[1], p[2]}));
      }
  }
  Img i1(16, 16);
  i1.fill(0, 0, 16, 16, frame);
  Img i2(120, 120);
  const fileio::PieceRect& panel = fileio::kInventoryWeaponPanel.Source;
  i2.fill(panel.MinX, panel.MinY, panel.MaxX, panel.MaxY, {14, 14, 40});
  // The blade rises one pixel for every three it moves right.
  for (int k = 0; k < 30; ++k) i2.fill(46 + k, 108 - k / 3, 48 + k, 110 - k / 3, {210, 215, 225});
  i2.fill(44, 106, 49, 114, {120, 80, 40});
  drawText(i2, sans, 9, 82, 100, "KNIFE", {235, 235, 255});
  out->itemPictures = WriteTIMSequence({timOf(icons), timOf(i1), timOf(i2)});

  // The inventory page as the engine composes it on its first frame (item screen, cursor on
  // slot 0, tab 2 tinted red), from the same layout.
  const std::vector<const Img*> menuPictures = {&m0, &m1, &m2, &m3, &m4, &m5};
  // Same order as the sequence just written, for the same reason as menuPictures.
  const std::vector<const Img*> itemPictures = {&icons, &i1, &i2};
  const RGB background = rgbOf(fileio::kInventoryBackground);
  Img inv(320, 240);
  // The page is filled completely first, because copyRect skips transparent pixels and would leave
  // holes there.
  inv.fill(0, 0, 320, 240, background);
  for (const fileio::MenuPiece& p : fileio::kInventoryPortrait) copyPiece(menuPictures, p, inv);
  copyPiece(menuPictures, fileio::kInventoryHealthPanel, inv);
  // Each row starts one pixel further left than the row above, which cuts a slanted edge into the
  // health panel. It has to follow the panel, as it paints background over it.
  for (int i = 0; i < fileio::kInventoryPanelCutRows; ++i) {
    const int y = fileio::kInventoryPanelCutTop + i;
    inv.fill(fileio::kInventoryPanelCutLeft - i, y, fileio::kInventoryPanelCutRight, y + 1, background);
  }
  copyPiece(menuPictures, fileio::kInventoryConditionLabel, inv);
  for (const fileio::MenuPiece& p : fileio::kInventoryTopFrame) copyPiece(menuPictures, p, inv);
  copyPiece(menuPictures, fileio::InventoryTabFrame(0), inv);
  for (int i = 0; i < fileio::kInventoryTabs; ++i) {
    // The chosen tab keeps its red and halves green and blue; the others are dimmed evenly to 0.4.
    float r = i == 2 ? 1.0f : 0.4f, g = i == 2 ? 0.5f : 0.4f;
    copyPiece(menuPictures, fileio::InventoryTabLabel(i), inv, r, g, g);
    // The frame of the next tab is laid down before its label, which the next turn of the loop
    // draws; the first frame was copied before the loop.
    if (i + 1 < fileio::kInventoryTabs) copyPiece(menuPictures, fileio::InventoryTabFrame(i + 1), inv);
  }
  for (const fileio::MenuPiece& p : fileio::kInventoryGridFrame) copyPiece(menuPictures, p, inv);
  const fileio::PieceRect& box = fileio::kInventoryDescriptionBox;
  inv.fill(box.MinX, box.MinY, box.MaxX, box.MaxY, rgbOf(fileio::kInventoryDescriptionColour));
  for (const fileio::MenuPiece& p : fileio::kInventoryDescriptionFrame) copyPiece(menuPictures, p, inv);
  // Sample contents: cartridges, the dagger, then empty slots. The array must have at least rows *
  // columns entries, as the grid loop indexes it without a check.
  const int slots[8] = {2, 1, 0, 0, 0, 0, 0, 0};
  // Finds the cell with the same arithmetic as drawIcon, so a change to the sheet's arrangement
  // has to be made in both.
  auto icon = [&](int type, int x, int y) {
    const int w = fileio::kInventoryIconWidth, h = fileio::kInventoryIconHeight;
    const int cx = (type % fileio::kInventoryIconsPerRow) * w, cy = (type / fileio::kInventoryIconsPerRow) * h;
    copyRect(icons, cx, cy, cx + w, cy + h, inv, x, y);
  };
  icon(47, fileio::kInventoryReservedIconX, fileio::kInventoryReservedIconY);
  for (int r = 0; r < fileio::kInventoryGridRows; ++r) {
    for (int c = 0; c < fileio::kInventoryGridColumns; ++c) {
      icon(slots[fileio::kInventoryGridColumns * r + c], fileio::kInventoryGridIconX + fileio::kInventoryIconWidth * c,
           fileio::kInventoryGridIconY + fileio::kInventoryIconHeight * r);
    }
  }
  copyPiece(itemPictures, fileio::kInventoryWeaponPanel, inv);
  // A copy of the layout's piece is moved to the first grid cell, leaving the table itself
  // untouched.
  fileio::MenuPiece cursor = fileio::kInventoryCursor;
  cursor.X = fileio::kInventoryCursorGridX;
  cursor.Y = fileio::kInventoryCursorGridY;
  // Copied last so that the cursor lies over the slot's icon.
  copyPiece(menuPictures, cursor, inv);
  out->previews.push_back({"menu_inventory", inv.rows()});
  return files;
}

}  // namespace dh::forge
