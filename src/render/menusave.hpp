#pragma once
// The save screen: its background alone (a game without a font), or with the slot list over it:
//
//   +--------------------------------------------+
//   |                  JOURNAL                   |
//   |  AUTO    ROOM 100 00:03:12   +----------+  |
//   | >SLOT 1  ROOM 102 00:12:40<  | picture  |  |
//   |  SLOT 2  empty               | (shrunk) |  |
//   |  SLOT 3  damaged             +----------+  |
//   |  ...                          ROOM 102     |
//   |                               00:12:40     |
//   |                               2026-12-11   |
//   |                               14:40        |
//   |  status line (the key to press, a question, what went wrong), two lines at most |
//   +--------------------------------------------+
//
// Everything is drawn inside the background's frame for the list (kSaveFrame).
#include <string>
#include <vector>

#include "fileio/fontsheet.hpp"
#include "render/rgbapicture.hpp"

namespace dh::render {

void buildSaveScreenBackground(RGBAPicture& page, const RGBAPicture& background);
// Clears the page and copies the background's 320 x 240 onto it.
void composeSaveScreen(RGBAPicture& page, const RGBAPicture& background);

// The background's frame the list is drawn in, and the parts of the page inside it.
inline constexpr Rect kSaveFrame{44, 62, 276, 216};
inline constexpr int kSaveRowLeft = 46;
inline constexpr int kSaveRowTop = 64;
inline constexpr int kSaveRowStep = fileio::kFontLineStep;  // 11
inline constexpr int kSaveRowTextLeft = 96;                 // after the slot's name
inline constexpr int kSaveListRight = 200;
// The selected slot's picture, shrunk to fit beside the list, and its details beneath it.
inline constexpr int kSavePictureLeft = 204;
inline constexpr int kSavePictureTop = 64;
inline constexpr int kSavePictureWidth = 72;
inline constexpr int kSavePictureHeight = 54;
inline constexpr int kSaveDetailTop = 122;
inline constexpr Rect kSaveStatus{46, 192, 276, 215};

inline constexpr RGBA kSaveRowColour{200, 186, 150, 255};
inline constexpr RGBA kSaveSelectedColour{255, 240, 200, 255};
inline constexpr RGBA kSaveSelectedBar{96, 70, 36, 255};
inline constexpr RGBA kSaveStatusColour{235, 210, 160, 255};

struct SaveScreenRow {
  std::string Name;  // "AUTO", "SLOT 1"
  std::string Text;  // "ROOM 102  00:12:40", "empty", "damaged"
};

// What the page shows, already worded.
struct SaveScreenView {
  std::vector<SaveScreenRow> Rows;
  int Selected = 0;
  // The selected slot's picture (any size; drawn shrunk into its box); none: the box stays empty.
  const RGBAPicture* Picture = nullptr;
  std::vector<std::string> Details;  // lines under the picture
  std::string Status;                // wrapped onto at most two lines
};

// The background, then the list, the picture, the details and the status line in the font.
void composeSaveScreen(RGBAPicture& page, const RGBAPicture& background, const SaveScreenView& view,
                       const fileio::FontSheet& font);

}  // namespace dh::render
