#include "fileio/rdt_sca.hpp"

#include "fileio/streamreader.hpp"

namespace dh::fileio {

CollisionEntity NewCollisionEntity(int scaIndex, const SCAElement& element) {
  CollisionEntity e;
  e.ScaIndex = scaIndex;
  e.X = element.X;
  e.Z = element.Z;
  e.Width = element.Width;
  e.Density = element.Density;
  e.Shape = element.Flag & 0xF;
  e.SlopeHeight = ((element.Type >> 6) & 0x1F) * -1800;
  if (e.Shape == kSCAShapeSlopeA || e.Shape == kSCAShapeSlopeB) {
    e.SlopeType = (element.Type >> 4) & 3;
    switch (e.SlopeType) {
      case 0: e.RampBottom = float(element.X); break;
      case 1: e.RampBottom = float(element.X) + float(element.Width); break;
      case 2: e.RampBottom = float(element.Z); break;
      default: e.RampBottom = float(element.Z) + float(element.Density); break;
    }
  } else {
    e.SlopeType = -1;
    e.RampBottom = 0;
  }
  for (int k = 0; k < 32; ++k) e.FloorCheck[k] = ((element.FloorNumFlag >> k) & 1u) != 0;
  return e;
}

base::Result<SCAOutput> LoadRDT_SCA(const Window& source, int64_t fileLength, const RDTHeader& /*header*/,
                                    const RDTOffsets& offsets) {
  StreamReader reader(source.Sub(0, fileLength));
  reader.SetPosition(offsets.OffsetCollisionData);

  SCAHeader header;
  DH_TRY(reader.ReadData(header));

  SCAOutput out;
  // Count includes the header record, so 0 would mean not even the header; it holds no shapes.
  const uint32_t elements = header.Count == 0 ? 0 : header.Count - 1;
  // Elements are read one by one: a count larger than the chunk stops at the end-of-data error
  // instead of allocating what the file claims.
  for (uint32_t i = 0; i < elements; ++i) {
    SCAElement element;
    DH_TRY(reader.ReadData(element));
    out.CollisionEntities.push_back(NewCollisionEntity(static_cast<int>(i), element));
  }
  return out;
}

}  // namespace dh::fileio
