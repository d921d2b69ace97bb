/*
 * Light records as the file stores them, and the list that holds one of them for each camera. The
 * reader takes the number of records from the room header, so the list can be indexed by camera
 * number.
 */
#pragma once
// The lights of each camera.
#include <array>
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

struct LITLightColor {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  DH_RECORD_FIELDS(R, G, B)
  bool operator==(const LITLightColor&) const = default;
};

struct LITPosition {
  int16_t X = 0;
  int16_t Y = 0;
  int16_t Z = 0;
  DH_RECORD_FIELDS(X, Y, Z)
  bool operator==(const LITPosition&) const = default;
};

// Takes 40 bytes in the file: 4 + 9 + 3 + 18 + 6. LightType has two entries where the other arrays
// have three, so they cannot share one index range.
struct LITCameraLight {
  std::array<uint16_t, 2> LightType{};
  std::array<LITLightColor, 3> Colors{};
  LITLightColor AmbientColor;
  std::array<LITPosition, 3> Positions{};
  std::array<uint16_t, 3> Brightness{};
  DH_RECORD_FIELDS(LightType, Colors, AmbientColor, Positions, Brightness)
  bool operator==(const LITCameraLight&) const = default;
};

struct LITOutput {
  std::vector<LITCameraLight> Lights;  // one per camera, in camera order
};

base::Result<LITOutput> LoadRDT_LIT(const Window& source, int64_t fileLength, const RDTHeader& header,
                                    const RDTOffsets& offsets);

}  // namespace dh::fileio
