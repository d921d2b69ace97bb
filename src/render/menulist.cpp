/*
 * Lays out a scrolling list page on top of the save screen's cleared background, borrowing that
 * screen's frame, row step and colours. composeListPage asks ListPageFirstRow for the scroll
 * position anew on each call, so no scroll state is kept.
 */
#include "render/menulist.hpp"

#include <algorithm>

#include "fileio/msgtext.hpp"
#include "gui/textlayout.hpp"
#include "render/menusave.hpp"
#include "render/text.hpp"

namespace dh::render {

int ListPageFirstRow(int rows, int selected) {
  if (rows <= kListVisibleRows || selected < 0) return 0;
  // Keeps the picked row near the middle, stopping at both ends: of 25 rows, picking 12 starts at
  // 7, picking 2 at 0 and picking 24 at 15.
  return std::clamp(selected - kListVisibleRows / 2, 0, rows - kListVisibleRows);
}

void composeListPage(RGBAPicture& page, const RGBAPicture& background, const ListPageView& view,
                     const fileio::FontSheet& font) {
  composeSaveScreen(page, background);
  DrawTextLine(page, font, view.Heading, kSaveRowLeft, kListHeadingTop, kSaveFrame.MaxX, kListHeadingColour);

  const int rows = static_cast<int>(view.Rows.size());
  const int first = ListPageFirstRow(rows, view.Selected);
  for (int i = first; i < rows && i < first + kListVisibleRows; ++i) {
    const ListPageRow& row = view.Rows[static_cast<size_t>(i)];
    const int y = kListFirstRowTop + (i - first) * kSaveRowStep;
    const bool selected = i == view.Selected;
    if (selected) page.FillPixels(kSaveRowLeft - 2, y - 1, {0, 0, kSaveFrame.MaxX - kSaveRowLeft, kSaveRowStep}, kSaveSelectedBar);
    const RGBA colour = row.Dim ? kListDimColour : selected ? kSaveSelectedColour : kSaveRowColour;
    // Without a value the label may run to x = 274; with one it stops at 192, short of the value
    // column.
    const int labelRight = row.Value.empty() ? kSaveFrame.MaxX - 2 : kListValueLeft - 4;
    DrawTextLine(page, font, row.Label, kSaveRowLeft, y, labelRight, colour);
    DrawTextLine(page, font, row.Value, kListValueLeft, y, kSaveFrame.MaxX - 2, colour);
  }

  DrawTextBlock(page, font, view.Help, kSaveStatus, 2, kSaveStatusColour);
}

}  // namespace dh::render
