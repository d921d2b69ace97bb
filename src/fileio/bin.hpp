#pragma once
// Picture containers: indexed archives (an offset table, then the items; roomcut.bin holds every
// camera's background as an ADT stream, maybe followed by its mask TIM) and TIM sequences (TIM
// images back to back with no table).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "fileio/adt.hpp"
#include "fileio/source.hpp"
#include "fileio/tim.hpp"

namespace dh::fileio {

// One item of an indexed archive, from the start of the file.
struct ImageFile {
  uint32_t Offset = 0;
  uint32_t Length = 0;
};

struct BinOutput {
  std::vector<ImageFile> ImagesIndex;
  int64_t FileLength = 0;  // the archive's size when it was indexed
};

struct RoomImageOutput {
  ADTOutput BackgroundImage;
  std::optional<TIMOutput> ImageMask;  // none when the entry ends with the picture
};

// Reads an archive's offset table. Zero offsets (after the first) are left out; each item runs
// to the next kept offset, the last to the end of the data (32-bit arithmetic throughout).
base::Result<std::vector<ImageFile>> LoadBIN(const Window& source, int64_t length);
// The file readers below give complete errors only (the message is the whole line the program
// ends with): a missing file, or what was wrong with the data.

// Indexes an archive file.
base::Result<BinOutput> LoadBINFile(const std::string& path);
// Decodes one camera's background (and mask) from the archive. An empty entry prints a warning
// and gives none.
base::Result<std::optional<RoomImageOutput>> ExtractRoomBackground(const std::string& path, const BinOutput& bin,
                                                                   int entry);
// Every TIM image of a TIM sequence file, in file order.
base::Result<std::vector<TIMOutput>> LoadTIMImages(const std::string& path);

}  // namespace dh::fileio
