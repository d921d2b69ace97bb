#pragma once
// A page of the game's own screens beyond the title and the save screen (the pause page, the
// options, the records): a heading, a list of rows with an optional value column, one row picked
// out, and up to two lines of help at the bottom, all in the game's font inside the save screen's
// frame:
//
//   +--------------------------------------------+
//   |  HEADING                                   |
//   |  Resume                                    |
//   | >Options                  <                |
//   |  Sound volume                    80        |
//   |  ...                                       |
//   |  help line(s)                              |
//   +--------------------------------------------+
//
// A list longer than the frame scrolls so that the picked row stays in sight.
#include <string>
#include <utility>
#include <vector>

#include "fileio/fontsheet.hpp"
#include "render/rgbapicture.hpp"

namespace dh::render {

struct ListPageRow {
  ListPageRow(std::string label, std::string value = {}, bool dim = false)
      : Label(std::move(label)), Value(std::move(value)), Dim(dim) {}
  std::string Label;
  std::string Value;  // drawn in the value column; empty: none
  bool Dim = false;   // drawn greyed (a value the command line fixed, an unused entry)
};

struct ListPageView {
  std::string Heading;
  std::vector<ListPageRow> Rows;
  int Selected = -1;  // -1: no row picked out
  std::string Help;   // wrapped onto at most two lines
};

// Where the rows are: the first one's top, the step, and how many fit.
inline constexpr int kListHeadingTop = 64;
inline constexpr int kListFirstRowTop = 78;
inline constexpr int kListValueLeft = 196;
inline constexpr int kListVisibleRows = 10;

inline constexpr RGBA kListHeadingColour{255, 226, 160, 255};
inline constexpr RGBA kListDimColour{130, 120, 100, 255};

// The first row shown for a list of `rows` rows with `selected` picked out.
int ListPageFirstRow(int rows, int selected);

// The background, then the heading, the rows and the help line in the font.
void composeListPage(RGBAPicture& page, const RGBAPicture& background, const ListPageView& view,
                     const fileio::FontSheet& font);

}  // namespace dh::render
