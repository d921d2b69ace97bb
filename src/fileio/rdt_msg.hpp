#pragma once
// The room's message texts. Only their table is checked; the texts themselves are not kept.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// The last message has no end offset: it ends at this byte (included) or after kMSGMaxLastLength.
inline constexpr uint8_t kMSGEndByte = 0xFE;
inline constexpr int kMSGMaxLastLength = 200;

// One text per byte in the game's character coding ("" for bytes with no character).
std::vector<std::string> convertBytesToText(const std::vector<uint8_t>& bytes);

// Reads the chunk at the start of source (which runs to the end of the file) and gives its
// messages in order, each without its closing 0xFE and what follows it. Offsets that are not
// increasing are an unrecoverable error.
base::Result<std::vector<std::vector<uint8_t>>> LoadRDT_MSGStream(const Window& source, int64_t fileLength);

}  // namespace dh::fileio
