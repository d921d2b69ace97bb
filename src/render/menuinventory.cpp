/*
 * Composes the inventory page over a freshly cleared picture, later pieces landing on top of
 * earlier ones. composeInventoryImage checks both image lists, adds the frame's time to the two
 * counters in the caller's MenuAnimationState, then draws the background group and the items over
 * it. buildHealthECG spends one counter to advance the trace, displayInventoryMainCursor the other
 * to pulse the cursor. The drawing steps rely on the size check when they index the lists, so a
 * direct call to one needs the same check first.
 */
#include "fileio/datatree.hpp"
#include "render/menuinventory.hpp"

#include "fileio/menulayout.hpp"
#include "render/menumain.hpp"
#include "render/menupiece.hpp"
#include "render/surface2d.hpp"

namespace dh::render {

namespace {

constexpr double kTabDim = 0.4;

}  // namespace

Rect itemIconRect(int64_t itemId) {
  // Item types are 16-bit; any other number (a slot filled from somewhere unchecked) has no icon:
  // an empty rectangle draws nothing. Within that range the arithmetic fits an int.
  if (itemId < 0 || itemId > 65535) return {0, 0, 0, 0};
  // Ids run left to right, then down: id 8 gives column 8 % 6 = 2 and row 8 / 6 = 1, so the
  // rectangle {80, 30, 120, 60}.
  const int x = static_cast<int>(itemId % 6) * kIconWidth;
  const int y = static_cast<int>(itemId / 6) * kIconHeight;
  return {x, y, x + kIconWidth, y + kIconHeight};
}

void buildPlayerFace(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages) {
  DrawMenuPieces(page, menuImages, fileio::kInventoryPortrait);
}

void buildMenuTabs(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, const gui::InventoryMenu& menu) {
  // Frame 0 goes down before the loop, and each pass then draws label i followed by frame i + 1,
  // so a label lies over its own frame. The test at the end of the pass keeps the last label from
  // asking for a frame past the last tab.
  DrawMenuPiece(page, menuImages, fileio::InventoryTabFrame(0));
  for (int i = 0; i < fileio::kInventoryTabs; ++i) {
    double r = kTabDim, g = kTabDim, b = kTabDim;
    if (i == menu.Status_MenuCursor0) {
      r = 1.0;
      // Full white while choosing among the tabs; tinted red while the tab's screen is in use.
      g = b = menu.Status_Function0 <= 2 ? 1.0 : 0.5;
    }
    DrawMenuPiece(page, menuImages, fileio::InventoryTabLabel(i), r, g, b);
    if (i + 1 < fileio::kInventoryTabs) DrawMenuPiece(page, menuImages, fileio::InventoryTabFrame(i + 1));
  }
}

void buildDescription(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages) {
  const fileio::PieceRect& box = fileio::kInventoryDescriptionBox;
  page.FillPixels(box.MinX, box.MinY, {box.MinX, box.MinY, box.MaxX, box.MaxY},
                  OpaqueColour(fileio::kInventoryDescriptionColour));
  DrawMenuPieces(page, menuImages, fileio::kInventoryDescriptionFrame);
}

void buildBackground(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, const gui::InventoryMenu& menu,
                     MenuAnimationState& animation) {
  // The fill covers the whole 320 x 240 page, so it has to come first. buildHealthECG gets the
  // same colour, which makes the cut corner of its panel blend into the page.
  page.FillPixels(0, 0, {0, 0, 320, 240}, kInventoryBackground);
  buildPlayerFace(page, menuImages);
  buildHealthECG(page, menuImages, kInventoryBackground, animation);
  DrawMenuPieces(page, menuImages, fileio::kInventoryTopFrame);
  buildMenuTabs(page, menuImages, menu);
  DrawMenuPieces(page, menuImages, fileio::kInventoryGridFrame);
  buildDescription(page, menuImages);
}

void displayInventoryMainCursor(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages, gui::InventoryMenu& menu,
                                MenuAnimationState& animation) {
  // One pulse step at most per frame; time beyond the step is dropped.
  if (animation.CursorMillis >= kMenuAnimationStepMillis) {
    menu.UpdateCursorBlink();
    animation.CursorMillis = 0;
  }
  // A copy of the layout's piece: its own position serves the reserved item, and for a grid slot
  // it is replaced. Column 2, row 1 lies 80 pixels right of and 30 below the grid's origin.
  fileio::MenuPiece cursor = fileio::kInventoryCursor;
  if (!menu.IsCursorOnReservedItem()) {
    cursor.X = static_cast<int>(fileio::kInventoryCursorGridX + kIconWidth * menu.GetMainCursorColumn());
    cursor.Y = static_cast<int>(fileio::kInventoryCursorGridY + kIconHeight * menu.GetMainCursorRow());
  }
  DrawMenuPiece(page, menuImages, cursor, menu.GetCursorBlinkBrightnessFactor());
}

void buildItems(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages,
                const std::vector<RGBAPicture>& itemImages, gui::InventoryMenu& menu, MenuAnimationState& animation,
                const std::array<InventoryItem, kInventorySlots>& items) {
  const RGBAPicture& icons = itemImages[0];
  page.WriteSubImage(fileio::kInventoryReservedIconX, fileio::kInventoryReservedIconY, icons,
                     itemIconRect(items[gui::kReservedItemSlot].Id));
  for (int r = 0; r < fileio::kInventoryGridRows; ++r) {
    for (int c = 0; c < fileio::kInventoryGridColumns; ++c) {
      // Slots fill the grid row by row, so the slot number is columns * r + c.
      page.WriteSubImage(fileio::kInventoryGridIconX + kIconWidth * c, fileio::kInventoryGridIconY + kIconHeight * r,
                         icons, itemIconRect(items[fileio::kInventoryGridColumns * r + c].Id));
    }
  }
  DrawMenuPiece(page, itemImages, fileio::kInventoryWeaponPanel);
  // Drawn last so that the pulsing cursor lies over the icon it marks.
  if (menu.IsEditingItemScreen()) displayInventoryMainCursor(page, menuImages, menu, animation);
}

void composeInventoryImage(RGBAPicture& page, const std::vector<RGBAPicture>& menuImages,
                           const std::vector<RGBAPicture>& itemImages, gui::InventoryMenu& menu, double frameSeconds,
                           MenuAnimationState& animation, const std::array<InventoryItem, kInventorySlots>& items) {
  requireMenuImages(menuImages, kInventoryMenuImagesRequired, fileio::datatree::kInventoryMenuPictures);
  requireMenuImages(itemImages, kInventoryItemImagesRequired, fileio::datatree::kInventoryItemPictures);
  page.Clear();
  const double millis = frameSeconds * 1000.0;
  // Added before anything is drawn, so this frame's own time counts towards the steps taken below.
  animation.CursorMillis += millis;
  animation.HealthMillis += millis;
  buildBackground(page, menuImages, menu, animation);
  buildItems(page, menuImages, itemImages, menu, animation, items);
}

}  // namespace dh::render
