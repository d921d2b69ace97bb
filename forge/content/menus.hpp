#pragma once
// Menu and inventory pictures. Each page is drawn whole, the way the player should see it, and
// then every source rectangle the engine copies is filled with the pixels the page shows at that
// rectangle's destination, so the composed pages come out as designed.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace dh::forge {

struct MenuFiles {
  std::vector<uint8_t> titleBackground;    // Tit_bg.adt
  std::vector<uint8_t> titleGlyphs;        // tmojipal.bin
  std::vector<uint8_t> saveBackground;     // type00.adt
  std::vector<uint8_t> inventoryPictures;  // st0_pl.tim
  std::vector<uint8_t> itemPictures;       // itemall.bin
  // Pages composed from the pictures with the engine's rectangles (title, special, save,
  // inventory), 240 rows of 320 raw pixels each, for previews and tests.
  std::vector<std::pair<std::string, std::vector<std::vector<uint16_t>>>> previews;
};

// Fails with "FILE:LINE: message" when the fonts are missing. `icons` are item types' own icons
// (40 x 30, R G B A rows; alpha below 128 is transparent), put in their cells of the icon sheet
// instead of the forge's drawing.
base::Result<MenuFiles> BuildMenuFiles(const std::map<int, std::vector<uint8_t>>& icons = {});

}  // namespace dh::forge
