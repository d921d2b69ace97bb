#pragma once
// Where the pieces of the menu pictures go on the 320 x 240 menu pages: the title and special
// pages (pieces of the menu glyph archive) and the inventory page (pieces of the inventory's
// menu and item archives). The engine composes the pages from these numbers
// (render/menumain.cpp, render/menuinventory.cpp) and the forge draws the pictures and its
// previews of the pages from the same ones (forge/content/menus.cpp), so a piece moved here moves
// in both.
#include <cstddef>
#include <cstdint>

namespace dh::fileio {

// A rectangle of a source picture: columns MinX..MaxX-1, rows MinY..MaxY-1.
struct PieceRect {
  int MinX = 0;
  int MinY = 0;
  int MaxX = 0;
  int MaxY = 0;
};

// One piece: rectangle `Source` of picture `Image` of its archive, drawn with its top-left corner
// at (X, Y) on the page.
struct MenuPiece {
  size_t Image = 0;
  PieceRect Source;
  int X = 0;
  int Y = 0;
};

struct MenuColour {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
};

// ---- Title and special pages: glyph picture 0 holds the option labels, 1 and 2 the logo ----

// The logo: two pieces of picture 1 and two of picture 2.
inline constexpr MenuPiece kTitleLogo[] = {
    {1, {0, 0, 128, 81}, 18, 30},
    {1, {0, 81, 128, 128}, 146, 31},
    {2, {0, 0, 128, 34}, 146, 78},
    {2, {0, 34, 46, 116}, 274, 31},
};

// Title options in order: load/save, new game, special menu, and one that does nothing.
inline constexpr MenuPiece kTitleOptions[] = {
    {0, {70, 29, 176, 42}, 114, 134},
    {0, {54, 17, 201, 29}, 95, 154},
    {0, {94, 96, 168, 110}, 130, 174},
    {0, {88, 43, 162, 57}, 125, 194},
};

// The special page's heading is the title's option 2 label, placed a little differently; its two
// options follow.
inline constexpr MenuPiece kSpecialHeading = {0, {94, 96, 168, 110}, 125, 134};
inline constexpr MenuPiece kSpecialOptions[] = {
    {0, {169, 96, 244, 110}, 120, 154},
    {0, {105, 124, 150, 138}, 135, 174},
};

// ---- Inventory page: menu picture 0 frame pieces, 1 portrait, 3 item cursor, 4 condition
// labels, 5 tab labels; item picture 0 the icon sheet, 2 the weapon panel ----

inline constexpr MenuColour kInventoryBackground{5, 5, 31};

// The portrait and its frame, left of the health panel.
inline constexpr MenuPiece kInventoryPortrait[] = {
    {0, {106, 152, 110, 212}, 7, 16},   {0, {0, 140, 39, 144}, 11, 16}, {0, {109, 152, 113, 212}, 49, 16},
    {0, {0, 140, 39, 144}, 11, 72},     {1, {1, 73, 38, 81}, 11, 21},   {1, {0, 85, 38, 127}, 11, 31},
    {0, {56, 164, 94, 165}, 11, 30},    {0, {107, 242, 114, 256}, 0, 17}, {0, {107, 242, 114, 256}, 0, 33},
    {0, {107, 242, 114, 256}, 0, 49},   {0, {56, 186, 63, 193}, 53, 32}, {0, {56, 186, 63, 193}, 53, 60},
};

// The health panel's backdrop. Its lower right corner is cut on a diagonal in the page's
// background colour: row kInventoryPanelCutTop + i from column kInventoryPanelCutLeft - i up to
// (not including) kInventoryPanelCutRight, for i below kInventoryPanelCutRows.
inline constexpr MenuPiece kInventoryHealthPanel = {0, {0, 92, 99, 139}, 60, 29};
inline constexpr int kInventoryPanelCutTop = 68;
inline constexpr int kInventoryPanelCutLeft = 129;
inline constexpr int kInventoryPanelCutRight = 159;
inline constexpr int kInventoryPanelCutRows = 8;

// The condition label: picture 4 stacks the labels kInventoryConditionLabelHeight apart; this is
// the first (fine).
inline constexpr int kInventoryConditionLabelHeight = 11;
inline constexpr MenuPiece kInventoryConditionLabel = {4, {0, 0, 44, 11}, 105, 54};

// The frame around the weapon panel and the reserved slot.
inline constexpr MenuPiece kInventoryTopFrame[] = {
    {0, {50, 211, 61, 250}, 161, 29}, {0, {0, 158, 80, 164}, 172, 29}, {0, {91, 164, 96, 203}, 252, 29},
    {0, {0, 155, 80, 158}, 172, 65},  {0, {0, 211, 50, 252}, 260, 29},
};

// The four tabs, kInventoryTabStep apart: tab i's frame and its label (picture 5 stacks the labels
// 10 pixels apart). The tab frame's piece also closes the last tab on its right.
inline constexpr int kInventoryTabs = 4;
inline constexpr int kInventoryTabStep = 49;
inline constexpr MenuPiece kInventoryTabFrame = {0, {3, 164, 52, 176}, 111, 16};
constexpr MenuPiece InventoryTabFrame(int i) {
  return {kInventoryTabFrame.Image, kInventoryTabFrame.Source, kInventoryTabFrame.X + kInventoryTabStep * i,
          kInventoryTabFrame.Y};
}
constexpr MenuPiece InventoryTabLabel(int i) {
  return {5, {0, 10 * i, 47, 10 * i + 10}, 112 + kInventoryTabStep * i, 17};
}

// The item grid's frame.
inline constexpr MenuPiece kInventoryGridFrame[] = {
    {0, {114, 92, 119, 212}, 220, 73},
    {0, {0, 140, 90, 143}, 220, 70},
    {0, {114, 92, 119, 212}, 305, 73},
    {0, {0, 140, 90, 144}, 220, 193},
};

// The description box: filled in its colour (columns MinX..MaxX-1, rows MinY..MaxY-1), then framed.
inline constexpr PieceRect kInventoryDescriptionBox{13, 174, 214, 223};
inline constexpr MenuColour kInventoryDescriptionColour{6, 13, 23};
inline constexpr MenuPiece kInventoryDescriptionFrame[] = {
    {0, {106, 163, 111, 212}, 8, 174}, {0, {0, 147, 83, 151}, 8, 170},   {0, {0, 80, 128, 84}, 91, 170},
    {0, {106, 163, 111, 212}, 214, 174}, {0, {0, 147, 83, 151}, 8, 223}, {0, {0, 80, 128, 84}, 91, 223},
    {0, {107, 242, 114, 256}, 219, 212}, {0, {56, 178, 91, 185}, 226, 215}, {0, {56, 178, 91, 185}, 261, 215},
    {0, {56, 178, 80, 185}, 296, 215},
};

// Item icons: cells of the icon sheet, kInventoryIconsPerRow to a row. The reserved slot's icon
// goes at kInventoryReservedIcon, slot 2r + c of the grid's at kInventoryGridIcon plus c cells
// across and r down.
inline constexpr int kInventoryIconWidth = 40;
inline constexpr int kInventoryIconHeight = 30;
inline constexpr int kInventoryIconsPerRow = 6;
inline constexpr int kInventoryGridRows = 4;
inline constexpr int kInventoryGridColumns = 2;
inline constexpr int kInventoryReservedIconX = 265, kInventoryReservedIconY = 35;
inline constexpr int kInventoryGridIconX = 225, kInventoryGridIconY = 73;

// The weapon panel: a piece of item picture 2.
inline constexpr MenuPiece kInventoryWeaponPanel = {2, {40, 90, 120, 120}, 172, 35};

// The item cursor (picture 3) over the reserved slot, or over the grid's slot in column c, row r
// at kInventoryCursorGrid plus c cells across and r down.
inline constexpr MenuPiece kInventoryCursor = {3, {0, 30, 44, 64}, 263, 33};
inline constexpr int kInventoryCursorGridX = 223, kInventoryCursorGridY = 71;

}  // namespace dh::fileio
