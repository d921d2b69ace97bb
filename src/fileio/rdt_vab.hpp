#pragma once
// The room file's sound bank: read to check it, nothing of it is kept.
#include <cstdint>

#include "base/result.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// Reads the bank header at OffsetRoomVABHeader and the samples at OffsetRoomVABData, each
// through a window to the end of the file; returns the first read error.
base::Status LoadRDT_VABStream(const Window& source, int64_t fileLength, const RDTHeader& header,
                               const RDTOffsets& offsets);

}  // namespace dh::fileio
