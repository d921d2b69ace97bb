#pragma once
// Single bits and bit fields, most- or least-significant bit of each byte first.
//
// A byte is fetched only when its first bit is wanted, so a BitReader continues exactly where
// record reads on the same window stopped, and record reads after it continue right after the
// last byte it touched.
#include <cstdint>
#include <utility>

#include "base/result.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

class BitReader {
 public:
  // Reads through the given window (shared position: pass a pointer to the window in use).
  explicit BitReader(Window* window) : reader_(window) {}


  // Most significant bit of each byte first.
  std::pair<int64_t, base::Status> ReadBit() { return readBit(false); }
  // First bit read is the most significant of the n.
  std::pair<int64_t, base::Status> ReadNumBits(int64_t n);
  // Least significant bit of each byte first.
  std::pair<int64_t, base::Status> ReadBitLittleEndian() { return readBit(true); }
  // First bit read is bit 0 of the result.
  std::pair<int64_t, base::Status> ReadNumBitsLittleEndian(int64_t n);

  int64_t UnsafeReadBit() { return ReadBit().first; }
  int64_t UnsafeReadNumBits(int64_t n) { return ReadNumBits(n).first; }
  int64_t UnsafeReadNumBitsLittleEndian(int64_t n) { return ReadNumBitsLittleEndian(n).first; }
  uint8_t UnsafeReadByte() { return static_cast<uint8_t>(UnsafeReadNumBits(8)); }

  Window* GetWindow() const { return reader_; }

 private:
  std::pair<int64_t, base::Status> readBit(bool lsbFirst) {
    if (offset_ == 8) offset_ = 0;
    if (offset_ == 0) {
      byte_ = 0;
      base::Status s = reader_->ReadFull(&byte_, 1);
      if (!s.ok()) return {0, s};
    }
    uint8_t mask = lsbFirst ? static_cast<uint8_t>(1u << offset_) : static_cast<uint8_t>(0x80u >> offset_);
    ++offset_;
    return {(byte_ & mask) ? 1 : 0, {}};
  }

  Window* reader_;
  uint8_t byte_ = 0;
  uint8_t offset_ = 0;
};

inline BitReader NewBitReader(Window* window) { return BitReader(window); }

inline std::pair<int64_t, base::Status> BitReader::ReadNumBits(int64_t n) {
  uint64_t result = 0;
  for (int64_t i = n - 1; i >= 0; --i) {
    auto [bit, err] = ReadBit();
    if (!err.ok()) return {0, err};
    if (bit && i < 64) result |= uint64_t{1} << i;
  }
  return {static_cast<int64_t>(result), {}};
}

inline std::pair<int64_t, base::Status> BitReader::ReadNumBitsLittleEndian(int64_t n) {
  uint64_t result = 0;
  for (int64_t i = 0; i < n; ++i) {
    auto [bit, err] = ReadBitLittleEndian();
    if (!err.ok()) return {0, err};
    if (bit && i < 64) result |= uint64_t{1} << i;
  }
  return {static_cast<int64_t>(result), {}};
}

}  // namespace dh::fileio
