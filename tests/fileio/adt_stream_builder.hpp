#pragma once
// Builds small valid ADT streams for tests: fixed-length codes (9-bit literal/length symbols,
// 4-bit distance symbols), which are the simplest prefix codes the format can carry.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace dh::test {

class AdtBits {
 public:
  // n bits of v, most significant first.
  void Put(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((v >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
      ++bits_;
    }
  }
  // Elias gamma code of x >= 1.
  void Gamma(uint64_t x) {
    int z = 0;
    while ((x >> (z + 1)) != 0) ++z;
    Put(0, z);
    Put(x, z + 1);
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  long bits_ = 0;
};

struct AdtSymbol {
  int sym;            // 0-255 literal, 256-511 match of length sym - 253
  int distSym = 0;    // distance symbol of a match
  uint32_t extra = 0; // its distSym - 1 extra bits
};

// One block (at most 65535 symbols) with fixed codes.
inline void PutFixedAdtBlock(AdtBits& b, const std::vector<AdtSymbol>& syms) {
  b.Put(syms.size() & 0xFF, 8);
  b.Put(syms.size() >> 8, 8);
  // Code-length table: only the value 9 has a code (length 1, code 0).
  for (int i = 0; i < 16; ++i) {
    if (i == 9 || i == 10) {
      b.Put(1, 1);
      b.Gamma(1);
    } else {
      b.Put(0, 1);
    }
  }
  // Literal/length header: one entry 9, then 511 entries repeating it.
  b.Put(1, 1);
  b.Gamma(1);
  b.Put(0, 1);
  b.Gamma(511);
  // Distance table: every symbol 4 bits.
  b.Put(1, 1);
  b.Gamma(4);
  for (int i = 1; i < 16; ++i) b.Put(0, 1);
  for (const auto& s : syms) {
    b.Put(static_cast<uint64_t>(s.sym), 9);
    if (s.sym >= 256) {
      b.Put(static_cast<uint64_t>(s.distSym), 4);
      if (s.distSym > 1) b.Put(s.extra, s.distSym - 1);
    }
  }
}

// The 4 unread leading bytes, the bits, and the block count 0 that ends the stream.
inline std::vector<uint8_t> FinishAdt(AdtBits& b) {
  b.Put(0, 16);
  const auto& bits = b.Bytes();
  std::vector<uint8_t> out(4 + bits.size(), 0);
  std::copy(bits.begin(), bits.end(), out.begin() + 4);
  return out;
}

// A stream that stores the bytes as literals, in blocks of at most 65535.
inline std::vector<uint8_t> AdtOfLiterals(const std::vector<uint8_t>& raw) {
  AdtBits b;
  for (size_t at = 0; at < raw.size(); at += 65535) {
    std::vector<AdtSymbol> syms;
    for (size_t i = at; i < raw.size() && i < at + 65535; ++i) syms.push_back({raw[i]});
    PutFixedAdtBlock(b, syms);
  }
  return FinishAdt(b);
}

}  // namespace dh::test
