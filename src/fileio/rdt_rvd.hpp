#pragma once
// Camera switch zones: quadrilaterals on the floor plane, each tied to a pair of cameras.
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// The list ends at a record whose Flag, Floor, Cam0 and Cam1 are all this value, or after
// kRVDMaxZones records.
inline constexpr uint8_t kRVDEndMarker = 255;
inline constexpr int kRVDMaxZones = 100;

struct RVDHeader {
  uint8_t Flag = 0;
  uint8_t Floor = 0;
  uint8_t Cam0 = 0;
  uint8_t Cam1 = 0;
  int16_t X1 = 0;
  int16_t Z1 = 0;
  int16_t X2 = 0;
  int16_t Z2 = 0;
  int16_t X3 = 0;
  int16_t Z3 = 0;
  int16_t X4 = 0;
  int16_t Z4 = 0;
  DH_RECORD_FIELDS(Flag, Floor, Cam0, Cam1, X1, Z1, X2, Z2, X3, Z3, X4, Z4)

  bool operator==(const RVDHeader&) const = default;
};

struct RVDOutput {
  std::vector<RVDHeader> CameraSwitches;  // file order, without the end record
};

base::Result<RVDOutput> LoadRDT_RVD(const Window& source, int64_t fileLength, const RDTHeader& header,
                                    const RDTOffsets& offsets);

}  // namespace dh::fileio
