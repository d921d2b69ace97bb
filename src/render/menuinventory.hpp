#pragma once
// The inventory page, rebuilt every frame of the inventory: backdrop and portrait, health
// trace, the four top-menu tabs, the item grid with its icons, an empty description box and, on
// the item screen, the pulsing item cursor. Where each piece goes is fileio/menulayout.hpp's.
#include <array>
#include <cstdint>
#include <vector>

#include "fileio/menulayout.hpp"
#include "game/inventory.hpp"
#include "gui/inventorymenu.hpp"
#include "render/rgbapicture.hpp"
#include "render/menuplayerhealth.hpp"

namespace dh::render {

struct RenderDef;

// Menu image 0 frame pieces, 1 portrait, 3 item cursor, 4 condition labels, 5 tab labels.
inline constexpr size_t kInventoryMenuImagesRequired = 6;
// Item image 0 is the icon sheet, image 2 a panel piece.
inline constexpr size_t kInventoryItemImagesRequired = 3;

using game::InventoryItem;
using game::kInventorySlots;

// Icon sheet cells: 6 per row, 40 x 30 each (fileio/menulayout.hpp).
inline constexpr int kIconWidth = fileio::kInventoryIconWidth;
inline constexpr int kIconHeight = fileio::kInventoryIconHeight;
static_assert(fileio::kInventoryIconsPerRow == 6, "itemIconRect counts six icons to a row");
Rect itemIconRect(int64_t itemId);

inline constexpr RGBA kInventoryBackground{fileio::kInventoryBackground.R, fileio::kInventoryBackground.G,
                                           fileio::kInventoryBackground.B, 255};

// Composes the page into `page` for one frame of `frameSeconds`. Ends the program naming the
// file when either image list is too short to take the page's pieces from.
void composeInventoryImage(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages,
                           const std::vector<RGBAPicture>& itemImages, gui::InventoryMenu& menu, double frameSeconds,
                           MenuAnimationState& animation, const std::array<InventoryItem, kInventorySlots>& items);

void buildBackground(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, const gui::InventoryMenu& menu,
                     MenuAnimationState& animation);
void buildPlayerFace(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages);
void buildMenuTabs(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, const gui::InventoryMenu& menu);
void buildDescription(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages);
void buildItems(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages,
                const std::vector<RGBAPicture>& itemImages, gui::InventoryMenu& menu, MenuAnimationState& animation,
                const std::array<InventoryItem, kInventorySlots>& items);
void displayInventoryMainCursor(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, gui::InventoryMenu& menu,
                                MenuAnimationState& animation);

}  // namespace dh::render
