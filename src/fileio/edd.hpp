#pragma once
// EDD animation index of the player model: for each animation (pose), the list of skeleton
// frames it plays, in order.
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

struct EDDHeaderObject {
  uint16_t Count = 0;   // frames of the animation
  uint16_t Offset = 0;  // byte offset of its frame list; the first one also sizes the table
  DH_RECORD_FIELDS(Count, Offset)
};

struct EDDTableElement {
  int FrameId = 0;  // index of a frame record of the skeleton (low 12 bits of the entry)
  int Flag = 0;     // high 20 bits of the entry
};

struct EDDOutput {
  std::vector<std::vector<EDDTableElement>> AnimationIndexFrames;  // one list per animation
  int NumFrames = 1;  // largest FrameId + 1; 1 when there are no entries
};

// Reads the index from offset 0 of source, through a window of `length` bytes.
base::Result<EDDOutput> LoadEDDStream(const Window& source, int64_t length);

}  // namespace dh::fileio
