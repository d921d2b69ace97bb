/*
 * Record layout and result list for the footstep areas found at OffsetFloorSound.
 */
#pragma once
// Floor areas that carry a footstep sound effect number.
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

struct FLRSound {
  int16_t X = 0;
  int16_t Y = 0;
  uint16_t Width = 0;
  uint16_t Depth = 0;
  uint16_t SoundEffect = 0;
  uint16_t Height = 0;
  // Listed in file order: six 16-bit values, 12 bytes a record.
  DH_RECORD_FIELDS(X, Y, Width, Depth, SoundEffect, Height)
  bool operator==(const FLRSound&) const = default;
};

struct FLROutput {
  std::vector<FLRSound> FloorSounds;
};

// A count larger than the records present is a read error, not a shorter list.
base::Result<FLROutput> LoadRDT_FLRStream(const Window& source, int64_t fileLength, const RDTOffsets& offsets);

}  // namespace dh::fileio
