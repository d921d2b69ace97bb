/*
 * Loads a room's two sound banks through one shared helper, which reads the header first because
 * the sample loader needs it.
 */
#include "fileio/rdt_vab.hpp"

#include "fileio/vab.hpp"

namespace dh::fileio {

namespace {

base::Result<VABOutput> loadBank(const Window& source, int64_t fileLength, int64_t headerAt, int64_t dataAt) {
  VABOutput bank;
  // The window's length is what remains after the offset: a header at 100 in a 1000-byte file gets
  // 900 bytes.
  DH_ASSIGN_OR_RETURN(bank.Header,
                      LoadVABHeaderStream(source.Sub(headerAt, fileLength - headerAt), fileLength - headerAt));
  DH_ASSIGN_OR_RETURN(bank.Data,
                      LoadVABDataStream(source.Sub(dataAt, fileLength - dataAt), fileLength - dataAt, bank.Header));
  return bank;
}

}  // namespace

base::Result<VABOutput> LoadRDT_VABStream(const Window& source, int64_t fileLength, const RDTHeader& /*header*/,
                               const RDTOffsets& offsets) {
  return loadBank(source, fileLength, offsets.OffsetRoomVABHeader, offsets.OffsetRoomVABData);
}

base::Result<VABOutput> LoadRDT_EnemyVABStream(const Window& source, int64_t fileLength, const RDTOffsets& offsets) {
  // Both offsets must be 0 to mean no bank; with only one at 0, loading goes ahead from the file's
  // start.
  if (offsets.OffsetEnemyVABHeader == 0 && offsets.OffsetEnemyVABData == 0) return VABOutput{};
  return loadBank(source, fileLength, offsets.OffsetEnemyVABHeader, offsets.OffsetEnemyVABData);
}

}  // namespace dh::fileio
