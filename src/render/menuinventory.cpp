#include "fileio/datatree.hpp"
#include "render/menuinventory.hpp"

#include "render/menumain.hpp"
#include "render/surface2d.hpp"

namespace dh::render {

namespace {

struct Piece {
  size_t image;
  Rect source;
  int x, y;
};

void copyPieces(Image16Bit& page, const std::vector<Image16Bit>& images, std::initializer_list<Piece> pieces) {
  for (const Piece& p : pieces) page.WriteSubImage(p.x, p.y, images[p.image], p.source);
}

constexpr Rect kTabFrame{3, 164, 52, 176};
constexpr double kTabDim = 0.4;

}  // namespace

Rect itemIconRect(int64_t itemId) {
  // Item types are 16-bit; any other number (a slot filled from somewhere unchecked) has no icon:
  // an empty rectangle draws nothing. Within that range the arithmetic fits an int.
  if (itemId < 0 || itemId > 65535) return {0, 0, 0, 0};
  const int x = static_cast<int>(itemId % 6) * kIconWidth;
  const int y = static_cast<int>(itemId / 6) * kIconHeight;
  return {x, y, x + kIconWidth, y + kIconHeight};
}

void buildPlayerFace(Image16Bit& page, const std::vector<Image16Bit>& menuImages) {
  copyPieces(page, menuImages,
             {
                 {0, {106, 152, 110, 212}, 7, 16},
                 {0, {0, 140, 39, 144}, 11, 16},
                 {0, {109, 152, 113, 212}, 49, 16},
                 {0, {0, 140, 39, 144}, 11, 72},
                 {1, {1, 73, 38, 81}, 11, 21},
                 {1, {0, 85, 38, 127}, 11, 31},
                 {0, {56, 164, 94, 165}, 11, 30},
                 {0, {107, 242, 114, 256}, 0, 17},
                 {0, {107, 242, 114, 256}, 0, 33},
                 {0, {107, 242, 114, 256}, 0, 49},
                 {0, {56, 186, 63, 193}, 53, 32},
                 {0, {56, 186, 63, 193}, 53, 60},
             });
}

void buildMenuTabs(Image16Bit& page, const std::vector<Image16Bit>& menuImages, const gui::InventoryMenu& menu) {
  page.WriteSubImage(111, 16, menuImages[0], kTabFrame);
  for (int i = 0; i < 4; ++i) {
    double r = kTabDim, g = kTabDim, b = kTabDim;
    if (i == menu.Status_MenuCursor0) {
      r = 1.0;
      // Full white while choosing among the tabs; tinted red while the tab's screen is in use.
      g = b = menu.Status_Function0 <= 2 ? 1.0 : 0.5;
    }
    page.WriteSubImageVariableBrightness(112 + 49 * i, 17, menuImages[5], {0, 10 * i, 47, 10 * i + 10}, r, g, b);
    if (i < 3) page.WriteSubImage(160 + 49 * i, 16, menuImages[0], kTabFrame);
  }
}

void buildDescription(Image16Bit& page, const std::vector<Image16Bit>& menuImages) {
  page.FillPixels(13, 174, {13, 174, 214, 223}, {6, 13, 23, 255});
  copyPieces(page, menuImages,
             {
                 {0, {106, 163, 111, 212}, 8, 174},
                 {0, {0, 147, 83, 151}, 8, 170},
                 {0, {0, 80, 128, 84}, 91, 170},
                 {0, {106, 163, 111, 212}, 214, 174},
                 {0, {0, 147, 83, 151}, 8, 223},
                 {0, {0, 80, 128, 84}, 91, 223},
                 {0, {107, 242, 114, 256}, 219, 212},
                 {0, {56, 178, 91, 185}, 226, 215},
                 {0, {56, 178, 91, 185}, 261, 215},
                 {0, {56, 178, 80, 185}, 296, 215},
             });
}

void buildBackground(Image16Bit& page, const std::vector<Image16Bit>& menuImages, const gui::InventoryMenu& menu,
                     MenuAnimationState& animation) {
  page.FillPixels(0, 0, {0, 0, 320, 240}, kInventoryBackground);
  buildPlayerFace(page, menuImages);
  buildHealthECG(page, menuImages, kInventoryBackground, animation);
  copyPieces(page, menuImages,
             {
                 {0, {50, 211, 61, 250}, 161, 29},
                 {0, {0, 158, 80, 164}, 172, 29},
                 {0, {91, 164, 96, 203}, 252, 29},
                 {0, {0, 155, 80, 158}, 172, 65},
                 {0, {0, 211, 50, 252}, 260, 29},
             });
  buildMenuTabs(page, menuImages, menu);
  // The item grid's frame.
  copyPieces(page, menuImages,
             {
                 {0, {114, 92, 119, 212}, 220, 73},
                 {0, {0, 140, 90, 143}, 220, 70},
                 {0, {114, 92, 119, 212}, 305, 73},
                 {0, {0, 140, 90, 144}, 220, 193},
             });
  buildDescription(page, menuImages);
}

void displayInventoryMainCursor(Image16Bit& page, const std::vector<Image16Bit>& menuImages, gui::InventoryMenu& menu,
                                MenuAnimationState& animation) {
  // One pulse step at most per frame; time beyond the step is dropped.
  if (animation.CursorMillis >= kMenuAnimationStepMillis) {
    menu.UpdateCursorBlink();
    animation.CursorMillis = 0;
  }
  int x = 263, y = 33;
  if (!menu.IsCursorOnReservedItem()) {
    x = static_cast<int>(223 + 40 * menu.GetMainCursorColumn());
    y = static_cast<int>(71 + 30 * menu.GetMainCursorRow());
  }
  page.WriteSubImageUniformBrightness(x, y, menuImages[3], {0, 30, 44, 64}, menu.GetCursorBlinkBrightnessFactor());
}

void buildItems(Image16Bit& page, const std::vector<Image16Bit>& menuImages, const std::vector<Image16Bit>& itemImages,
                gui::InventoryMenu& menu, MenuAnimationState& animation,
                const std::array<InventoryItem, kInventorySlots>& items) {
  const Image16Bit& icons = itemImages[0];
  page.WriteSubImage(265, 35, icons, itemIconRect(items[gui::kReservedItemSlot].Id));
  for (int r = 0; r < 4; ++r) {
    page.WriteSubImage(225, 73 + 30 * r, icons, itemIconRect(items[2 * r].Id));
    page.WriteSubImage(265, 73 + 30 * r, icons, itemIconRect(items[2 * r + 1].Id));
  }
  page.WriteSubImage(172, 35, itemImages[2], {40, 90, 120, 120});
  if (menu.IsEditingItemScreen()) displayInventoryMainCursor(page, menuImages, menu, animation);
}

void composeInventoryImage(Image16Bit& page, const std::vector<Image16Bit>& menuImages,
                           const std::vector<Image16Bit>& itemImages, gui::InventoryMenu& menu, double frameSeconds,
                           MenuAnimationState& animation, const std::array<InventoryItem, kInventorySlots>& items) {
  requireMenuImages(menuImages, kInventoryMenuImagesRequired, fileio::datatree::kInventoryMenuPictures);
  requireMenuImages(itemImages, kInventoryItemImagesRequired, fileio::datatree::kInventoryItemPictures);
  page.Clear();
  const double millis = frameSeconds * 1000.0;
  animation.CursorMillis += millis;
  animation.HealthMillis += millis;
  buildBackground(page, menuImages, menu, animation);
  buildItems(page, menuImages, itemImages, menu, animation, items);
}

}  // namespace dh::render
