/*
 * Reads the room's lights from OffsetLights in one go, one record for each camera in the header.
 */
#include "fileio/rdt_lit.hpp"

#include "fileio/streamreader.hpp"

namespace dh::fileio {

base::Result<LITOutput> LoadRDT_LIT(const Window& source, int64_t fileLength, const RDTHeader& header,
                                    const RDTOffsets& offsets) {
  StreamReader reader(source.Sub(0, fileLength));
  reader.SetPosition(offsets.OffsetLights);
  LITOutput out;
  out.Lights.resize(header.NumCameras);  // at most 255 records of 40 bytes
  // A list cut short is an error, not a partial result.
  DH_TRY(reader.ReadData(out.Lights));
  return out;
}

}  // namespace dh::fileio
