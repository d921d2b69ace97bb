/*
 * Collects the camera switch zones from OffsetCameraSwitches in file order until the end record or
 * the zone limit.
 */
#include "fileio/rdt_rvd.hpp"

#include "fileio/streamreader.hpp"

namespace dh::fileio {

base::Result<RVDOutput> LoadRDT_RVD(const Window& source, int64_t fileLength, const RDTHeader& /*header*/,
                                    const RDTOffsets& offsets) {
  StreamReader reader(source.Sub(0, fileLength));
  reader.SetPosition(offsets.OffsetCameraSwitches);

  RVDOutput out;
  for (int i = 0; i < kRVDMaxZones; ++i) {
    RVDHeader zone;
    DH_TRY(reader.ReadData(zone));
    // All four bytes must match; a zone with 255 in Cam1 alone is kept. The end record is read in
    // full, so it must not be cut short.
    if (zone.Flag == kRVDEndMarker && zone.Floor == kRVDEndMarker && zone.Cam0 == kRVDEndMarker &&
        zone.Cam1 == kRVDEndMarker) {
      break;
    }
    out.CameraSwitches.push_back(zone);
  }
  return out;
}

}  // namespace dh::fileio
