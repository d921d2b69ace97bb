#pragma once
// Preview pictures for content authors: backgrounds with the floor-plan data drawn over them,
// and menu pages composed the way the engine composes them.
#include <cstdint>
#include <string>
#include <vector>

#include "content/room.hpp"
#include "formats/png_io.hpp"

namespace dh::forge {

// A 16-bit game picture as RGBA, scaled up by an integer factor (raw 0 becomes transparent).
RGBAImage PreviewFromPixels16(const std::vector<std::vector<uint16_t>>& rows, int scale);

// The camera's background (twice the size) with its switch zones (cyan for the camera's own
// transitions, grey for the others), collision shapes (red; ramps orange, climbable boxes
// yellow), mask pieces (magenta outlines, tinted where the mask covers) and door, item and
// trigger zones when given.
struct PreviewZone {
  std::array<glm::vec2, 4> quad;  // X-Z corners
  float y = 0;
  uint32_t rgb = 0xFFFFFF;
};
RGBAImage PreviewRoomCamera(const RoomDesc& room, size_t camera, const CameraPicture& picture,
                            const std::vector<SwitchZone>& zones, const std::vector<PreviewZone>& extra);

}  // namespace dh::forge
