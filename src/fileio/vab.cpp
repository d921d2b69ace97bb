#include "fileio/vab.hpp"

#include "base/log.hpp"
#include "fileio/streamreader.hpp"

namespace dh::fileio {
namespace {

constexpr std::array<uint8_t, 4> kVABMagic{0x70, 0x42, 0x41, 0x56};  // "pBAV"

// The error that reading `count` records of `size` bytes one by one would end with, or none when
// the data holds them all. Checked before anything is allocated or skipped.
base::Status checkRoom(const StreamReader& r, uint64_t count, uint64_t size) {
  const uint64_t remaining = static_cast<uint64_t>(r.Remaining());
  if (count <= remaining / size) return {};
  return base::Error(remaining % size == 0 ? base::kEOF : base::kUnexpectedEOF);
}

// Programs and tones only have to be stepped over.
base::Status skipRecords(StreamReader& r, uint64_t count, uint64_t size) {
  if (count == 0) return {};
  DH_TRY(checkRoom(r, count, size));
  r.SetPosition(r.Position() + static_cast<int64_t>(count * size));
  return {};
}

}  // namespace

base::Result<VABHeaderOutput> LoadVABHeaderStream(const Window& source, int64_t length) {
  StreamReader r(source.Sub(0, length));
  VABHeaderOutput out;
  VABHeader& h = out.Header;
  DH_TRY(r.ReadData(h));
  if (h.Magic != kVABMagic) {
    base::Fatalf("VAB header is invalid: [{} {} {} {}]", h.Magic[0], h.Magic[1], h.Magic[2], h.Magic[3]);
  }
  if (h.ProgramCount > kVABProgramSlots) base::Fatalf("Too many programs: {}", h.ProgramCount);

  DH_TRY(skipRecords(r, kVABProgramSlots, RecordSize<VABProgram>()));
  DH_TRY(skipRecords(r, uint64_t{h.ProgramCount} * kVABTonesPerProgram, RecordSize<VABTone>()));
  // One entry more than there are samples, counted in 16 bits: 0xFFFF samples give no table.
  const uint16_t numSizes = static_cast<uint16_t>(h.WaveformCount + 1);
  DH_TRY(checkRoom(r, numSizes, sizeof(uint16_t)));
  out.AudioSizes.resize(numSizes);
  DH_TRY(r.ReadData(out.AudioSizes));
  out.NumBytes = 2592 + 512 * int64_t{h.ProgramCount};
  return out;
}

base::Result<VABDataOutput> LoadVABDataStream(const Window& source, int64_t length,
                                              const VABHeaderOutput& header) {
  StreamReader r(source.Sub(0, length));
  VABDataOutput out;
  for (uint16_t size : header.AudioSizes) {
    if (size == 0) continue;
    const uint64_t bytes = uint64_t{size} * 8;
    // At most 512 KiB each, and the read stops at the end of the data.
    DH_TRY(r.ReadBytes(out.RawADPCMData.emplace_back(), bytes));
    out.NumBytes += static_cast<int64_t>(bytes);
  }
  return out;
}

}  // namespace dh::fileio
