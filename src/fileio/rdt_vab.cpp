#include "fileio/rdt_vab.hpp"

#include "fileio/vab.hpp"

namespace dh::fileio {

base::Status LoadRDT_VABStream(const Window& source, int64_t fileLength, const RDTHeader& /*header*/,
                               const RDTOffsets& offsets) {
  const int64_t headerAt = offsets.OffsetRoomVABHeader;
  const int64_t dataAt = offsets.OffsetRoomVABData;
  DH_ASSIGN_OR_RETURN(VABHeaderOutput bank,
                      LoadVABHeaderStream(source.Sub(headerAt, fileLength - headerAt), fileLength - headerAt));
  DH_TRY(LoadVABDataStream(source.Sub(dataAt, fileLength - dataAt), fileLength - dataAt, bank));
  return {};
}

}  // namespace dh::fileio
