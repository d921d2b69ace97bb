#pragma once
// Most-significant-bit-first bit writer: the order in which the engine's BitReader::ReadBit
// takes bits, so Huffman codes and extra bits come out in the order they are decoded.
#include <cstdint>
#include <vector>

namespace dh::forge {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

  // Appends the low n bits of value (n <= 32), the highest of them first.
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>(acc_ | (((value >> i) & 1u) << (7 - fill_)));
      if (++fill_ == 8) {
        out_->push_back(acc_);
        acc_ = 0;
        fill_ = 0;
      }
    }
  }

  // Elias gamma code of value (>= 1): z zeros, a one, then the z bits below the top bit.
  void PutGamma(uint32_t value) {
    int z = 31 - __builtin_clz(value);
    Put(0, z);
    Put(value, z + 1);
  }

  // Pads the last byte with zero bits.
  void Flush() {
    if (fill_ > 0) {
      out_->push_back(acc_);
      acc_ = 0;
      fill_ = 0;
    }
  }

  uint64_t BitCount() const { return out_->size() * 8 + static_cast<uint64_t>(fill_); }

 private:
  std::vector<uint8_t>* out_;
  uint8_t acc_ = 0;
  int fill_ = 0;
};

}  // namespace dh::forge
