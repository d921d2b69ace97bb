#include "fileio/vab.hpp"

#include <algorithm>

#include <fmt/format.h>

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

template <typename T>
base::Status readRecords(StreamReader& r, uint64_t count, std::vector<T>& out) {
  DH_TRY(checkRoom(r, count, RecordSize<T>()));
  out.resize(count);
  for (T& record : out) DH_TRY(r.ReadData(record));
  return {};
}

}  // namespace

base::Result<VABHeaderOutput> LoadVABHeaderStream(const Window& source, int64_t length) {
  StreamReader r(source.Sub(0, length));
  VABHeaderOutput out;
  VABHeader& h = out.Header;
  DH_TRY(r.ReadData(h));
  if (h.Magic != kVABMagic) {
    return base::Unrecoverable(
        fmt::format("VAB header is invalid: [{} {} {} {}]", h.Magic[0], h.Magic[1], h.Magic[2], h.Magic[3]));
  }
  if (h.ProgramCount > kVABProgramSlots) return base::Unrecoverable(fmt::format("Too many programs: {}", h.ProgramCount));

  DH_TRY(readRecords(r, kVABProgramSlots, out.Programs));
  DH_TRY(readRecords(r, uint64_t{h.ProgramCount} * kVABTonesPerProgram, out.Tones));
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

const std::vector<uint8_t>* FindVABSampleBody(const VABOutput& bank, int vag) {
  const std::vector<uint16_t>& sizes = bank.Header.AudioSizes;
  if (vag < 0 || vag >= static_cast<int>(sizes.size()) || sizes[static_cast<size_t>(vag)] == 0) return nullptr;
  // The bodies list skips the zero entries: count the non-zero ones before this entry.
  const auto index = static_cast<size_t>(std::count_if(sizes.begin(), sizes.begin() + vag, [](uint16_t s) { return s != 0; }));
  if (index >= bank.Data.RawADPCMData.size()) return nullptr;
  return &bank.Data.RawADPCMData[index];
}

}  // namespace dh::fileio
