#pragma once
// Title and special menu pages: the title background, the logo pieces and the option labels,
// composed into one 320 x 240 picture. The selected option is drawn at full brightness, every
// other one dimmed.
#include <cstdint>
#include <vector>

#include "render/image16bit.hpp"

namespace dh::render {

struct RenderDef;

// Glyph image 0 holds the option labels, images 1 and 2 the logo pieces.
inline constexpr size_t kMenuGlyphImagesRequired = 3;

inline constexpr double kMenuOptionBright = 1.0;
inline constexpr double kMenuOptionDim = 0.3;

// Ends the program naming `file` when it gave fewer pictures than the pages take pieces from.
void requireMenuImages(const std::vector<Image16Bit>& images, size_t required, const char* file);

// Page composition into any picture (the program passes its menu page). Clears it first, so
// composing twice gives the same picture.
void composeMainMenu(Image16Bit& page, const Image16Bit& background, const std::vector<Image16Bit>& glyphs,
                     int64_t selectedOption);
void composeSpecialMenu(Image16Bit& page, const Image16Bit& background, const std::vector<Image16Bit>& glyphs,
                        int64_t selectedOption);

// The steps of the two pages.
void buildMainMenuBackground(Image16Bit& page, const Image16Bit& background);
void buildTitleText(Image16Bit& page, const std::vector<Image16Bit>& glyphs);
void buildMainMenuOptions(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption);
void buildSpecialMenuOptions(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption);
// The title page's text: logo then options.
void buildMainMenuText(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption);
// The special page's text: logo then its heading and two options.
void buildSpecialMenuText(Image16Bit& page, const std::vector<Image16Bit>& glyphs, int64_t selectedOption);

// Uploads a composed page to the video buffer (nothing when the renderer has none).
void uploadScreenImage(RenderDef& renderDef, const Image16Bit& page);

}  // namespace dh::render
