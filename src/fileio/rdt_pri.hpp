#pragma once
// A camera's mask list: the pieces of its background that are drawn again in front of the 3D
// models, each with the depth it is drawn at.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// Marker in either count of the chunk header: the camera has no masks.
inline constexpr uint16_t kPRINoMasks = 0xFFFF;

// Mask pieces are placed on the 320 x 240 background.
inline constexpr int kPRIScreenWidth = 320;
inline constexpr int kPRIScreenHeight = 240;

struct PRIHeader {
  uint16_t CountOffsets = 0;
  uint16_t CountMasks = 0;
  DH_RECORD_FIELDS(CountOffsets, CountMasks)
};

// One group of masks and the screen offset its masks are relative to.
struct PRIRelativeOffset {
  uint16_t MaskCount = 0;
  uint16_t Unknown = 0;
  int16_t DestX = 0;
  int16_t DestY = 0;
  DH_RECORD_FIELDS(MaskCount, Unknown, DestX, DestY)
};

// A square piece; its 16-bit value at record offset 6 (Width) is never 0.
struct PRIMaskSquare {
  uint8_t SrcX = 0;
  uint8_t SrcY = 0;
  uint8_t DestX = 0;
  uint8_t DestY = 0;
  uint16_t DestZ = 0;
  uint16_t Width = 0;
  DH_RECORD_FIELDS(SrcX, SrcY, DestX, DestY, DestZ, Width)
};

// A rectangular piece; told from a square by the 0 at record offset 6.
struct PRIMaskRectangle {
  uint8_t SrcX = 0;
  uint8_t SrcY = 0;
  uint8_t DestX = 0;
  uint8_t DestY = 0;
  uint16_t DestZ = 0;
  uint16_t Zero = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  DH_RECORD_FIELDS(SrcX, SrcY, DestX, DestY, DestZ, Zero, Width, Height)
};

// A mask piece ready to draw: where it comes from in the camera's mask image, where it goes on
// the background (group offset applied) and at which depth.
struct MaskRectangle {
  int SrcX = 0;
  int SrcY = 0;
  int DestX = 0;
  int DestY = 0;
  int Depth = 0;
  int Zero = 0;
  int Width = 0;
  int Height = 0;
  DH_RECORD_FIELDS(SrcX, SrcY, DestX, DestY, Depth, Zero, Width, Height)

  bool operator==(const MaskRectangle&) const = default;
};

// "{SrcX SrcY DestX DestY Depth Zero Width Height}".
std::string FormatMaskRectangle(const MaskRectangle& m);

// Reads the PRI chunk at the start of source (which runs to the end of the file). No list and no
// error when the chunk says the camera has no masks.
base::Result<std::optional<std::vector<MaskRectangle>>> LoadRDT_PRI(const Window& source, int64_t fileLength);

}  // namespace dh::fileio
