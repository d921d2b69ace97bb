#pragma once
// Title and special menu pages: the title background, the logo pieces and the option labels
// (placed as fileio/menulayout.hpp says), composed into one 320 x 240 picture. The selected option
// is drawn at full brightness, every other one dimmed.
#include <cstdint>
#include <vector>

#include "render/menupiece.hpp"
#include "render/rgbapicture.hpp"

namespace dh::render {

struct RenderDef;

// Glyph image 0 holds the option labels, images 1 and 2 the logo pieces.
inline constexpr size_t kMenuGlyphImagesRequired = 3;

inline constexpr double kMenuOptionBright = 1.0;
inline constexpr double kMenuOptionDim = 0.3;

// Page composition into any picture (the program passes its menu page). Clears it first, so
// composing twice gives the same picture.
void composeMainMenu(RGBAPicture& page, const RGBAPicture& background, const std::vector<RGBAPicture>& glyphs,
                     int64_t selectedOption);
void composeSpecialMenu(RGBAPicture& page, const RGBAPicture& background, const std::vector<RGBAPicture>& glyphs,
                        int64_t selectedOption);

// The steps of the two pages.
void buildMainMenuBackground(RGBAPicture& page, const RGBAPicture& background);
void buildTitleText(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs);
void buildMainMenuOptions(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption);
void buildSpecialMenuOptions(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption);
// The title page's text: logo then options.
void buildMainMenuText(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption);
// The special page's text: logo then its heading and two options.
void buildSpecialMenuText(RGBAPicture& page, const std::vector<RGBAPicture>& glyphs, int64_t selectedOption);

// Uploads a composed page to the video buffer (nothing when the renderer has none).
void uploadScreenImage(RenderDef& renderDef, const RGBAPicture& page);

}  // namespace dh::render
