#pragma once
// Camera masks from a rendered frame.
//
// The engine redraws pieces of the background in front of the 3D models: each piece is a
// rectangle of the background, cut out by a mask picture (non-zero = redraw), placed at a depth of
// 32 x Depth world units along the view axis. So for every scenery object that can stand in front
// of the player the builder takes the pixels where that object is the visible surface, cuts them
// into small tiles (one depth per tile, the nearest surface in it, so a player in front of the
// object is never hidden) and packs the tiles into a mask picture whose coordinates fit the
// records' 8-bit source fields.
#include <cstdint>
#include <vector>

#include "raster/raster.hpp"

namespace dh::forge {

struct MaskPiece {
  int srcX = 0, srcY = 0;    // top-left in the mask picture (each below 256)
  int destX = 0, destY = 0;  // top-left relative to the group (each below 256)
  int depth = 0;             // view-axis distance / 32
  int width = 0, height = 0;
  bool square = false;       // written as the 8-byte square record when width == height
};

struct MaskGroup {
  int destX = 0, destY = 0;  // screen offset of the group
  std::vector<MaskPiece> pieces;
};

struct CameraMasks {
  std::vector<MaskGroup> groups;
  int atlasWidth = 0, atlasHeight = 0;
  std::vector<uint8_t> atlas;  // atlasWidth x atlasHeight, 1 where the piece covers scenery
  int skippedTooFar = 0;       // tiles beyond the depth at which the engine can use a mask

  bool empty() const { return groups.empty(); }
  size_t PieceCount() const;
};

// The engine's mask quads land behind its background quad (normalised depth 0.999) from a Depth
// of about 585 on; such tiles would hide nothing and are left out.
inline constexpr int kMaxUsefulMaskDepth = 580;

// A tile whose scenery spans more depth than this is split (down to single pixels): one depth for
// a long slanted surface would hide a player standing in front of its far part.
inline constexpr float kMaxMaskTileDepthRange = 160.0f;

int MaskDepthForViewDistance(float viewDistance);

// occluders: object ids (Triangle::object) of the scenery that gets masks.
CameraMasks BuildCameraMasks(const Frame& frame, const std::vector<int32_t>& occluders);

// Screen-space coverage the masks produce: 1 where some piece redraws the background, with the
// smallest depth of the pieces covering it (0 where none does). Used by tests and previews.
struct MaskCoverage {
  std::vector<uint8_t> covered;
  std::vector<int> depth;
};
MaskCoverage ComputeMaskCoverage(const CameraMasks& masks);

}  // namespace dh::forge
