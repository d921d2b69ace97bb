#include "fileio/edd.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "fileio/bitreader.hpp"
#include "fileio/streamreader.hpp"

namespace dh::fileio {

base::Result<EDDOutput> LoadEDDStream(const Window& source, int64_t length) {
  StreamReader r(source.Sub(0, length));

  // The first frame list starts right after the table, so the first record's offset sizes it.
  EDDHeaderObject first;
  DH_TRY(r.ReadData(first));
  const size_t numAnimations = first.Offset / 4;
  r.SetPosition(0);
  std::vector<EDDHeaderObject> table(numAnimations);
  DH_TRY(r.ReadData(table));

  // Entries are read without error checks (missing bits read as 0), so the counts alone would
  // size the lists. Each entry takes 4 bytes, and a sound index has them all in its data: more
  // than that is a corrupt table, which would otherwise allocate up to a billion entries.
  int64_t totalEntries = 0;
  for (const auto& a : table) totalEntries += a.Count;
  const int64_t room = r.Remaining() / 4;
  if (totalEntries > room) {
    return base::Unrecoverable(fmt::format(
        "EDD animation index is corrupt: its {} animations list {} frame entries but only {} fit in its data",
        numAnimations, totalEntries, room));
  }

  EDDOutput out;
  out.AnimationIndexFrames.resize(numAnimations);
  BitReader bits(&r.GetWindow());
  int maxFrameId = 0;
  for (size_t a = 0; a < numAnimations; ++a) {
    auto& list = out.AnimationIndexFrames[a];
    list.resize(table[a].Count);
    for (auto& e : list) {
      e.FrameId = static_cast<int>(bits.UnsafeReadNumBitsLittleEndian(12));
      e.Flag = static_cast<int>(bits.UnsafeReadNumBitsLittleEndian(20));
      maxFrameId = std::max(maxFrameId, e.FrameId);
    }
  }
  out.NumFrames = maxFrameId + 1;
  return out;
}

}  // namespace dh::fileio
