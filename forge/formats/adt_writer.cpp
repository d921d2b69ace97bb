#include "formats/adt_writer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/log.hpp"
#include "formats/bitwriter.hpp"
#include "formats/huffman.hpp"

namespace dh::forge {
namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
// The decoder's ring holds 16,384 bytes; staying one short of it keeps the copy source from
// ever being the byte about to be overwritten.
constexpr int kMaxDistance = 0x4000 - 1;
constexpr int kHashBits = 15;
// Symbol counts are stored in 16 bits per block.
constexpr size_t kMaxBlockSymbols = 0xFFFF;
// Literal/length code lengths are running XORs of values the 16-symbol code-length table can
// express (0-15), so they cannot exceed 15 bits; the other two tables keep the same limit.
constexpr int kMaxCodeLength = 15;
constexpr int kLitLenSymbols = 512;
constexpr int kDistSymbols = 16;
constexpr int kCodeLengthSymbols = 16;

struct Symbol {
  uint16_t litLen;    // 0-255 literal, 256-511 match of length litLen - 253
  uint16_t distance;  // match: distance value D (source = D + 1 bytes back)
};

int distanceSymbol(uint32_t d) { return d == 0 ? 0 : 32 - __builtin_clz(d); }

inline uint32_t hash3(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - kHashBits);
}

class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, int maxChain)
      : data_(data), head_(size_t(1) << kHashBits, -1), prev_(data.size(), -1), maxChain_(maxChain) {}

  // Adds every position below pos that has not been added yet.
  void InsertUpTo(size_t pos) {
    while (inserted_ < pos) {
      if (inserted_ + kMinMatch <= data_.size()) {
        uint32_t h = hash3(&data_[inserted_]);
        prev_[inserted_] = head_[h];
        head_[h] = static_cast<int32_t>(inserted_);
      }
      ++inserted_;
    }
  }

  // Longest match for pos among earlier positions (pos itself must not be inserted yet).
  void Find(size_t pos, int& bestLen, int& bestDist) {
    bestLen = 0;
    bestDist = 0;
    const size_t n = data_.size();
    if (pos + kMinMatch > n) return;
    const int maxLen = static_cast<int>(std::min<size_t>(kMaxMatch, n - pos));
    const uint8_t* cur = &data_[pos];
    int32_t cand = head_[hash3(cur)];
    int chain = maxChain_;
    while (cand >= 0 && chain-- > 0) {
      int dist = static_cast<int>(pos - static_cast<size_t>(cand));
      if (dist > kMaxDistance) break;
      const uint8_t* c = &data_[cand];
      if (c[bestLen] == cur[bestLen] && c[0] == cur[0] && c[1] == cur[1]) {
        int len = 2;
        while (len < maxLen && c[len] == cur[len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestDist = dist;
          if (len >= maxLen) break;
        }
      }
      cand = prev_[cand];
    }
    if (bestLen < kMinMatch) bestLen = 0;
    // A 3-byte match far away costs more than three literals.
    if (bestLen == kMinMatch && bestDist > 4096) bestLen = 0;
  }

 private:
  std::span<const uint8_t> data_;
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  size_t inserted_ = 0;
  int maxChain_;
};

// Greedy parse with one step of lazy evaluation: a match is deferred when the next position
// starts a longer one.
std::vector<Symbol> parse(std::span<const uint8_t> data, int maxChain) {
  std::vector<Symbol> out;
  out.reserve(data.size() / 2);
  MatchFinder mf(data, maxChain);
  size_t pos = 0;
  int len = 0, dist = 0;
  bool haveCurrent = false;
  while (pos < data.size()) {
    if (!haveCurrent) {
      mf.InsertUpTo(pos);
      mf.Find(pos, len, dist);
    }
    haveCurrent = false;
    if (len >= kMinMatch && len < 64 && pos + 1 < data.size()) {
      int len2, dist2;
      mf.InsertUpTo(pos + 1);
      mf.Find(pos + 1, len2, dist2);
      if (len2 > len) {
        out.push_back({data[pos], 0});
        ++pos;
        len = len2;
        dist = dist2;
        haveCurrent = true;
        continue;
      }
    }
    if (len >= kMinMatch) {
      out.push_back({static_cast<uint16_t>(len + 253), static_cast<uint16_t>(dist - 1)});
      pos += static_cast<size_t>(len);
    } else {
      out.push_back({data[pos], 0});
      ++pos;
    }
  }
  return out;
}

// Writes the code lengths of a 16-symbol table: per symbol a flag bit, and when the length
// differs from the running value, the XOR of the two as a gamma number.
void putSmallTable(BitWriter& bw, const std::vector<int>& lengths) {
  uint32_t v = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t l = static_cast<uint32_t>(lengths[i]);
    if (l == v) {
      bw.Put(0, 1);
    } else {
      bw.Put(1, 1);
      bw.PutGamma(l ^ v);
      v = l;
    }
  }
}

struct BlockCodes {
  std::vector<int> litLenLengths, distLengths;
  std::vector<uint32_t> litLenCodes, distCodes;
};

// Writes one block (count, tables, symbols).
void writeBlock(BitWriter& bw, std::span<const Symbol> syms) {
  std::vector<uint32_t> litCount(kLitLenSymbols, 0), distCount(kDistSymbols, 0);
  for (const Symbol& s : syms) {
    ++litCount[s.litLen];
    if (s.litLen >= 256) ++distCount[distanceSymbol(s.distance)];
  }
  std::vector<int> litLen = BuildCodeLengths(litCount, kMaxCodeLength);
  std::vector<int> distLen = BuildCodeLengths(distCount, kMaxCodeLength);
  std::vector<uint32_t> litCode = CanonicalCodes(litLen);
  std::vector<uint32_t> distCode = CanonicalCodes(distLen);

  // The literal/length lengths are sent as XOR differences from the previous symbol's length,
  // in alternating runs of zero and non-zero differences; the non-zero ones are coded with the
  // code-length table.
  std::array<int, kLitLenSymbols> diff{};
  int prev = 0;
  for (int i = 0; i < kLitLenSymbols; ++i) {
    diff[i] = litLen[i] ^ prev;
    prev = litLen[i];
  }
  std::vector<uint32_t> clCount(kCodeLengthSymbols, 0);
  for (int d : diff)
    if (d != 0) ++clCount[d];
  std::vector<int> clLen = BuildCodeLengths(clCount, kMaxCodeLength);
  std::vector<uint32_t> clCode = CanonicalCodes(clLen);

  const size_t count = syms.size();
  bw.Put(static_cast<uint32_t>(count & 0xFF), 8);
  bw.Put(static_cast<uint32_t>(count >> 8), 8);
  putSmallTable(bw, clLen);
  bw.Put(diff[0] != 0 ? 1 : 0, 1);
  int p = 0;
  while (p < kLitLenSymbols) {
    bool nonZero = diff[p] != 0;
    int q = p;
    while (q < kLitLenSymbols && (diff[q] != 0) == nonZero) ++q;
    bw.PutGamma(static_cast<uint32_t>(q - p));
    if (nonZero)
      for (int i = p; i < q; ++i) bw.Put(clCode[diff[i]], clLen[diff[i]]);
    p = q;
  }
  putSmallTable(bw, distLen);

  for (const Symbol& s : syms) {
    bw.Put(litCode[s.litLen], litLen[s.litLen]);
    if (s.litLen >= 256) {
      int d = distanceSymbol(s.distance);
      bw.Put(distCode[d], distLen[d]);
      if (d > 1) bw.Put(s.distance - (1u << (d - 1)), d - 1);
    }
  }
}

uint64_t blockBits(std::span<const Symbol> syms) {
  std::vector<uint8_t> scratch;
  scratch.reserve(syms.size() * 2);
  BitWriter bw(&scratch);
  writeBlock(bw, syms);
  return bw.BitCount();
}

// Splits the symbols into blocks: starting from blocks of at most kMaxBlockSymbols, each block is
// halved while the two halves together code smaller than the whole, so regions with different
// statistics get tables of their own.
void splitBlocks(std::span<const Symbol> syms, std::vector<std::span<const Symbol>>& blocks, int depth) {
  if (depth < 6 && syms.size() >= 2048) {
    size_t half = syms.size() / 2;
    auto a = syms.subspan(0, half), b = syms.subspan(half);
    if (blockBits(a) + blockBits(b) < blockBits(syms)) {
      splitBlocks(a, blocks, depth + 1);
      splitBlocks(b, blocks, depth + 1);
      return;
    }
  }
  blocks.push_back(syms);
}

}  // namespace

std::vector<uint8_t> CompressADT(std::span<const uint8_t> raw, const ADTOptions& options) {
  std::vector<Symbol> syms = parse(raw, options.maxChain);
  std::vector<uint8_t> out;
  out.reserve(raw.size() / 2 + 16);
  const uint32_t n = static_cast<uint32_t>(raw.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  std::vector<std::span<const Symbol>> blocks;
  std::span<const Symbol> all(syms);
  for (size_t start = 0; start < all.size(); start += kMaxBlockSymbols)
    splitBlocks(all.subspan(start, std::min(kMaxBlockSymbols, all.size() - start)), blocks, 0);
  BitWriter bw(&out);
  for (auto b : blocks) writeBlock(bw, b);
  bw.Put(0, 16);  // a block of 0 symbols ends the stream
  bw.Flush();
  // The decoder reads at most 0x50000 bytes of stream; anything longer cannot be restored.
  if (out.size() - 4 > 0x50000)
    base::Fatalf("ADT stream of {} bytes is longer than the 327680 the decoder reads", out.size() - 4);
  return out;
}

std::vector<uint8_t> ArrangeADTPicture(std::span<const uint16_t> picture) {
  if (picture.size() != 320 * 240)
    base::Fatalf("ADT picture must be 320x240 pixels, got {} pixels", picture.size());
  std::vector<uint16_t> stored(256 * 320, 0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 256; ++x) stored[y * 256 + x] = picture[y * 320 + x];
  auto strip = [&](int pictureRow, int storedRow, int storedCol) {
    for (int x = 0; x < 64; ++x) stored[storedRow * 256 + storedCol + x] = picture[pictureRow * 320 + 256 + x];
  };
  for (int k = 0; k < 64; ++k) {
    strip(2 * k, 256 + k, 0);
    strip(2 * k + 1, 256 + k, 128);
  }
  for (int k = 0; k < 56; ++k) {
    strip(128 + 2 * k, 256 + k, 64);
    strip(129 + 2 * k, 256 + k, 192);
  }
  std::vector<uint8_t> bytes(kADTPictureBytes);
  for (size_t i = 0; i < stored.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(stored[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(stored[i] >> 8);
  }
  return bytes;
}

}  // namespace dh::forge
