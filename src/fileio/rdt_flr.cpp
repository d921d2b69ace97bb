#include "fileio/rdt_flr.hpp"

#include "fileio/streamreader.hpp"

namespace dh::fileio {

base::Result<FLROutput> LoadRDT_FLRStream(const Window& source, int64_t fileLength, const RDTOffsets& offsets) {
  StreamReader reader(source.Sub(0, fileLength));
  reader.SetPosition(offsets.OffsetFloorSound);
  uint16_t count = 0;
  DH_TRY(reader.ReadData(count));

  FLROutput out;
  // Read one at a time: the count is the file's word, the records may not be there.
  for (int i = 0; i < count; ++i) {
    FLRSound sound;
    DH_TRY(reader.ReadData(sound));
    out.FloorSounds.push_back(sound);
  }
  return out;
}

}  // namespace dh::fileio
