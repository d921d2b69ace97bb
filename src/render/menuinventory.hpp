#pragma once
// The inventory page, rebuilt every frame of the inventory: backdrop and portrait, health
// trace, the four top-menu tabs, the item grid with its icons, an empty description box and, on
// the item screen, the pulsing item cursor.
#include <array>
#include <cstdint>
#include <vector>

#include "game/inventory.hpp"
#include "gui/inventorymenu.hpp"
#include "render/image16bit.hpp"
#include "render/menuplayerhealth.hpp"

namespace dh::render {

struct RenderDef;

// Menu image 0 frame pieces, 1 portrait, 3 item cursor, 4 condition labels, 5 tab labels.
inline constexpr size_t kInventoryMenuImagesRequired = 6;
// Item image 0 is the icon sheet, image 2 a panel piece.
inline constexpr size_t kInventoryItemImagesRequired = 3;

using game::InventoryItem;
using game::kInventorySlots;

// Icon sheet cells: 6 per row, 40 x 30 each.
inline constexpr int kIconWidth = 40;
inline constexpr int kIconHeight = 30;
Rect itemIconRect(int64_t itemId);

inline constexpr RGBA kInventoryBackground{5, 5, 31, 255};

// Composes the page into `page` for one frame of `frameSeconds`. Ends the program naming the
// file when either image list is too short to take the page's pieces from.
void composeInventoryImage(Image16Bit& page, const std::vector<Image16Bit>& menuImages,
                           const std::vector<Image16Bit>& itemImages, gui::InventoryMenu& menu, double frameSeconds,
                           MenuAnimationState& animation, const std::array<InventoryItem, kInventorySlots>& items);

void buildBackground(Image16Bit& page, const std::vector<Image16Bit>& menuImages, const gui::InventoryMenu& menu,
                     MenuAnimationState& animation);
void buildPlayerFace(Image16Bit& page, const std::vector<Image16Bit>& menuImages);
void buildMenuTabs(Image16Bit& page, const std::vector<Image16Bit>& menuImages, const gui::InventoryMenu& menu);
void buildDescription(Image16Bit& page, const std::vector<Image16Bit>& menuImages);
void buildItems(Image16Bit& page, const std::vector<Image16Bit>& menuImages, const std::vector<Image16Bit>& itemImages,
                gui::InventoryMenu& menu, MenuAnimationState& animation,
                const std::array<InventoryItem, kInventorySlots>& items);
void displayInventoryMainCursor(Image16Bit& page, const std::vector<Image16Bit>& menuImages, gui::InventoryMenu& menu,
                                MenuAnimationState& animation);

}  // namespace dh::render
