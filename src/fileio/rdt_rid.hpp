#pragma once
// The room's cameras: position, target and field of view, and each camera's mask list.
#include <array>
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/rdt_pri.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// MaskOffset value of a camera without masks.
inline constexpr uint32_t kRIDNoMaskOffset = 0xFFFFFFFF;

struct RIDHeader {
  uint16_t Flag = 0;
  uint16_t DistanceToScreen = 0;
  int32_t CameraFromX = 0;
  int32_t CameraFromY = 0;
  int32_t CameraFromZ = 0;
  int32_t CameraToX = 0;
  int32_t CameraToY = 0;
  int32_t CameraToZ = 0;
  uint32_t MaskOffset = 0;
  DH_RECORD_FIELDS(Flag, DistanceToScreen, CameraFromX, CameraFromY, CameraFromZ, CameraToX, CameraToY,
                   CameraToZ, MaskOffset)
};

struct CameraInfo {
  std::array<float, 3> CameraFrom{};
  std::array<float, 3> CameraTo{};
  float CameraFov = 0;  // degrees
};

struct RIDOutput {
  std::vector<CameraInfo> CameraPositions;             // one per camera
  std::vector<std::vector<MaskRectangle>> CameraMasks;  // one list per camera, in camera order
};

// Field of view in degrees for a projection distance d (in screen units): 2 * atan(120 / d),
// 120 being half the 240-pixel screen height. d = 0 gives 180.
float CalculateFOVDegrees(int d);

base::Result<RIDOutput> LoadRDT_RID(const Window& source, int64_t fileLength, const RDTHeader& header,
                                    const RDTOffsets& offsets);

}  // namespace dh::fileio
