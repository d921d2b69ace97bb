#include "fileio/rdt_vab.hpp"

#include "fileio/vab.hpp"

namespace dh::fileio {

base::Result<VABOutput> LoadRDT_VABStream(const Window& source, int64_t fileLength, const RDTHeader& /*header*/,
                               const RDTOffsets& offsets) {
  const int64_t headerAt = offsets.OffsetRoomVABHeader;
  const int64_t dataAt = offsets.OffsetRoomVABData;
  VABOutput bank;
  DH_ASSIGN_OR_RETURN(bank.Header,
                      LoadVABHeaderStream(source.Sub(headerAt, fileLength - headerAt), fileLength - headerAt));
  DH_ASSIGN_OR_RETURN(bank.Data,
                      LoadVABDataStream(source.Sub(dataAt, fileLength - dataAt), fileLength - dataAt, bank.Header));
  return bank;
}

}  // namespace dh::fileio
