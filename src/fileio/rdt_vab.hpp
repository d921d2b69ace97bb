#pragma once
// The room file's sound bank: programs, tones and the ADPCM sample bodies.
#include <cstdint>

#include "base/result.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/source.hpp"
#include "fileio/vab.hpp"

namespace dh::fileio {

// Reads the bank header at OffsetRoomVABHeader and the samples at OffsetRoomVABData, each
// through a window to the end of the file; returns the bank or the first read error.
base::Result<VABOutput> LoadRDT_VABStream(const Window& source, int64_t fileLength, const RDTHeader& header,
                               const RDTOffsets& offsets);

// The room's second bank, the sounds of its characters: the header at OffsetEnemyVABHeader and
// the samples at OffsetEnemyVABData. A room whose two offsets are 0 has none: an empty bank.
base::Result<VABOutput> LoadRDT_EnemyVABStream(const Window& source, int64_t fileLength, const RDTOffsets& offsets);

}  // namespace dh::fileio
