/*
 * Builds the camera list and the mask lists from the camera table at OffsetCameraPosition. The
 * table is read whole first, then converted, and then each camera's mask offset is followed to its
 * PRI chunk. Both output lists stay in step with the table, so one camera number indexes either.
 */
#include "fileio/rdt_rid.hpp"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "fileio/streamreader.hpp"

namespace dh::fileio {

// For example, d = 120 gives 90 degrees and d = 240 about 53.1.
float CalculateFOVDegrees(int d) {
  // atan2 gives atan(120 / d) for d > 0 and a right angle for d = 0, without dividing by zero.
  const float radians = static_cast<float>(2.0 * std::atan2(120.0, static_cast<double>(d)));
  return radians * 180.0f / std::numbers::pi_v<float>;
}

base::Result<RIDOutput> LoadRDT_RID(const Window& source, int64_t fileLength, const RDTHeader& header,
                                    const RDTOffsets& offsets) {
  StreamReader reader(source.Sub(0, fileLength));
  reader.SetPosition(offsets.OffsetCameraPosition);
  std::vector<RIDHeader> cameras(header.NumCameras);
  DH_TRY(base::Within("camera table", reader.ReadData(cameras)));

  RIDOutput out;
  out.CameraPositions.reserve(cameras.size());
  for (const RIDHeader& cam : cameras) {
    CameraInfo info;
    info.CameraFrom = {float(cam.CameraFromX), float(cam.CameraFromY), float(cam.CameraFromZ)};
    info.CameraTo = {float(cam.CameraToX), float(cam.CameraToY), float(cam.CameraToZ)};
    // The stored distance is in 1/128 units: 30720 >> 7 = 240. The shift drops any fraction.
    info.CameraFov = CalculateFOVDegrees(cam.DistanceToScreen >> 7);
    out.CameraPositions.push_back(info);
  }

  out.CameraMasks.reserve(cameras.size());
  for (size_t i = 0; i < cameras.size(); ++i) {
    const RIDHeader& cam = cameras[i];
    if (cam.MaskOffset == kRIDNoMaskOffset) {
      // An empty list keeps the later cameras' masks at their own index.
      out.CameraMasks.emplace_back();
      continue;
    }
    const int64_t offset = cam.MaskOffset;
    auto read = LoadRDT_PRI(source.Sub(offset, fileLength - offset), fileLength);
    if (!read) return read.error().In(fmt::format("camera {} masks", i));
    auto& masks = *read;
    // The chunk itself may also say there are no masks, which ends up as the same empty list.
    out.CameraMasks.push_back(masks ? std::move(*masks) : std::vector<MaskRectangle>{});
  }
  return out;
}

}  // namespace dh::fileio
