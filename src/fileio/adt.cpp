#include "fileio/adt.hpp"
#include "fileio/pixelrows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>

#include "base/log.hpp"

namespace dh::fileio {

namespace {

constexpr int kRingSize = 0x4000;
constexpr int kLiteralSymbols = 512;
constexpr int kSmallSymbols = 16;
// Tree paths shorter than these are decoded with one table look-up instead of a walk.
constexpr int kLiteralLookupBits = 11;
constexpr int kDistanceLookupBits = 8;
// The longest match (symbol 511).
constexpr size_t kMaxMatch = 258;
// Zero bytes after the data: every look-ahead between two end-of-data checks stays inside them.
constexpr size_t kPadding = 64;

const char* const kErrEndsInBlock = "ADT data ends inside a block";
const char* const kErrNotPrefixCode = "ADT code lengths do not form a prefix code";
const char* const kErrRunPastEnd = "ADT code length run passes entry 512";
const char* const kErrNoCode = "ADT data holds a bit pattern that has no code";
const char* const kErrNumberTooLarge = "ADT number is too large";

// The compressed bits, most significant bit of each byte first, held in memory. Bits past the
// end read as 0 without moving anything of value, the way an unchecked bit read behaves at the
// end of its window; callers compare Position() with End() to know the data ran out.
class adtBits {
 public:
  // The bytes of the window, read once into a buffer that already has room for the padding.
  explicit adtBits(Window w) : buf_(static_cast<size_t>(w.Length()) + kPadding, 0) {
    const size_t got = w.Read(buf_.data(), buf_.size() - kPadding);
    std::memset(buf_.data() + got, 0, kPadding);
    end_ = static_cast<uint64_t>(got) * 8;
  }

  uint64_t Position() const { return pos_; }
  uint64_t End() const { return end_; }
  bool PastEnd() const { return pos_ > end_; }

  // The next 57 or more bits, left-aligned. Only valid while the position is within the padding,
  // which every caller ensures by checking PastEnd() after each symbol.
  uint64_t Peek() const {
    uint64_t v;
    std::memcpy(&v, buf_.data() + (pos_ >> 3), sizeof v);
    return __builtin_bswap64(v) << (pos_ & 7);
  }
  void Skip(int n) { pos_ += static_cast<uint64_t>(n); }

  // Past the end these read 0 bits but still move on, so PastEnd() tells that data was missing.
  int UnsafeReadBit() {
    int bit = pos_ < end_ ? (buf_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1 : 0;
    ++pos_;
    return bit;
  }
  // n of at most 32 bits, first bit the most significant. Only valid within the padding.
  uint32_t UnsafeReadNumBits(int n) {
    if (n <= 0) return 0;
    uint32_t v = static_cast<uint32_t>(Peek() >> (64 - n));
    pos_ += static_cast<uint64_t>(n);
    return v;
  }
  uint8_t UnsafeReadByte() { return static_cast<uint8_t>(UnsafeReadNumBits(8)); }
  // The checked read: at the end it fails with the window's end-of-data text.
  base::Result<int> ReadBit() {
    if (pos_ >= end_) return base::Error(base::kEOF);
    return UnsafeReadBit();
  }

 private:
  uint64_t pos_ = 0;
  std::vector<uint8_t> buf_;
  uint64_t end_ = 0;
};

struct UnpackArray8 {
  int64_t start = -1;
  int64_t length = -1;
};

struct Node {
  std::array<int64_t, 2> ChildNodes{-1, -1};
};

struct lookupEntry {
  int16_t value = -1;  // symbol (or -1), or the inner node to continue from
  uint8_t length = 0;  // bits used
  uint8_t inner = 0;   // 1: the code is longer than the table; walk on from `value`
};

// A table of canonical prefix codes and its decoding tree (node numSymbols is the root).
struct UnpackArray {
  int64_t numSymbols = 0;
  std::vector<UnpackArray8> codes;
  std::vector<Node> nodes;
  int lookupBits = 0;
  std::vector<lookupEntry> lookup;
};

// Ready for a table of n symbols, reusing the storage of the block before. The tree build sets
// every node it uses, so only the codes start afresh.
void resetUnpackArray(UnpackArray& a, int n) {
  a.numSymbols = n;
  a.codes.assign(static_cast<size_t>(n), UnpackArray8{});
  a.nodes.resize(2 * static_cast<size_t>(n));
}

// Canonical code values from the code lengths, as deflate assigns them (lengths up to 16).
void initArrayStart(UnpackArray& table) {
  std::array<uint16_t, 18> count{};
  for (const auto& c : table.codes) {
    if (c.length >= 0 && c.length <= 16) ++count[c.length];
  }
  std::array<uint16_t, 18> next{};
  for (int b = 2; b <= 17; ++b) next[b] = static_cast<uint16_t>((next[b - 1] + count[b - 1]) << 1);
  // Lengths in turn, symbols in index order within each: one pass does the same, since every
  // length draws on its own counter.
  for (auto& c : table.codes) {
    if (c.length >= 0 && c.length <= 17) c.start = next[c.length]++;
  }
}

// Builds the decoding tree. Lengths the node list cannot hold, or a code that runs through
// another symbol's leaf, are not a prefix code: the data is refused rather than decoded wrongly.
base::Status initArrayTree(UnpackArray& table) {
  const int64_t n = table.numSymbols;
  table.nodes[n] = Node{};
  table.nodes[n + 1] = Node{};
  int64_t nextFree = n + 1;
  for (int64_t j = 0; j < n; ++j) {
    const int64_t len = table.codes[j].length;
    if (len <= 0) continue;
    // A path of len bits passes len inner nodes; there are only n of them.
    if (len > n) return base::Error(kErrNotPrefixCode);
    const auto code = static_cast<uint64_t>(table.codes[j].start);
    int64_t node = n;
    for (int64_t i = len - 1; i >= 1; --i) {
      const int bit = static_cast<int>((code >> i) & 1);
      int64_t child = table.nodes[node].ChildNodes[bit];
      if (child == -1) {
        if (nextFree >= 2 * n) return base::Error(kErrNotPrefixCode);
        child = nextFree++;
        table.nodes[child] = Node{};
        table.nodes[node].ChildNodes[bit] = child;
      } else if (child < n) {
        return base::Error(kErrNotPrefixCode);
      }
      node = child;
    }
    table.nodes[node].ChildNodes[code & 1] = j;
  }
  return {};
}

void fillLookup(UnpackArray& table, int64_t node, int depth, uint32_t prefix) {
  const int bits = table.lookupBits;
  for (int bit = 0; bit < 2; ++bit) {
    const int64_t child = table.nodes[node].ChildNodes[bit];
    const uint32_t p = (prefix << 1) | static_cast<uint32_t>(bit);
    const int d = depth + 1;
    if (child < table.numSymbols) {
      const uint32_t first = p << (bits - d);
      const uint32_t last = (p + 1) << (bits - d);
      for (uint32_t k = first; k < last; ++k) {
        table.lookup[k] = lookupEntry{static_cast<int16_t>(child), static_cast<uint8_t>(d), 0};
      }
    } else if (d == bits) {
      table.lookup[p] = lookupEntry{static_cast<int16_t>(child), static_cast<uint8_t>(bits), 1};
    } else {
      fillLookup(table, child, d, p);
    }
  }
}

// The tree flattened into a table indexed by the next lookupBits bits. It gives exactly what a
// bit-by-bit walk from the root gives. Every branch from the root down to lookupBits deep ends in
// exactly one range of entries, so each entry is written once and none needs clearing first.
void buildLookup(UnpackArray& table, int bits) {
  table.lookupBits = bits;
  table.lookup.resize(size_t{1} << bits);
  fillLookup(table, table.numSymbols, 0, 0);
}

// One symbol by walking the tree from `root`; -1 for an empty branch.
int64_t readBitFieldArray(adtBits& bits, const UnpackArray& table, int64_t root) {
  int64_t node = root;
  for (;;) {
    const int64_t next = table.nodes[node].ChildNodes[bits.UnsafeReadBit()];
    if (next < table.numSymbols) return next;
    node = next;
  }
}

inline int64_t readSymbol(adtBits& bits, const UnpackArray& table) {
  const lookupEntry e = table.lookup[bits.Peek() >> (64 - table.lookupBits)];
  if (!e.inner) {
    bits.Skip(e.length);
    return e.value;
  }
  bits.Skip(table.lookupBits);
  return readBitFieldArray(bits, table, e.value);
}

// Elias gamma code: z zero bits, a one bit, then z bits; the number is 2^z plus those bits.
base::Result<int64_t> readBinaryNumber(adtBits& bits) {
  int z = 0;
  for (;;) {
    // Past the end every bit reads 0: without this the count would never end.
    if (bits.Position() >= bits.End()) return base::Error(kErrEndsInBlock);
    if (bits.UnsafeReadBit()) break;
    if (++z > 62) return base::Error(kErrNumberTooLarge);
  }
  int64_t v = 0;
  for (int i = 0; i < z; ++i) v = (v << 1) | bits.UnsafeReadBit();
  if (bits.PastEnd()) return base::Error(kErrEndsInBlock);
  return (int64_t{1} << z) + v;
}

// A 16-symbol table whose lengths are a running XOR, each symbol flagged as changing it or not.
base::Result<UnpackArray> readSmallTable(adtBits& bits) {
  UnpackArray table;
  resetUnpackArray(table, kSmallSymbols);
  int64_t v = 0;
  for (auto& c : table.codes) {
    DH_ASSIGN_OR_RETURN(int flag, bits.ReadBit());
    if (flag) {
      DH_ASSIGN_OR_RETURN(int64_t x, readBinaryNumber(bits));
      v ^= x;
    }
    c.length = v;
  }
  initArrayStart(table);
  DH_TRY(initArrayTree(table));
  return table;
}

struct blockTables {
  UnpackArray literal;
  UnpackArray distance;
};

// Reads a block's tables into t, whose storage the blocks share.
base::Status initUnpackBlock(adtBits& bits, blockTables& t) {
  DH_ASSIGN_OR_RETURN(UnpackArray lengths, readSmallTable(bits));

  resetUnpackArray(t.literal, kLiteralSymbols);
  DH_ASSIGN_OR_RETURN(int mode, bits.ReadBit());
  std::array<int64_t, kLiteralSymbols> entries{};
  int64_t p = 0;
  while (p < kLiteralSymbols) {
    DH_ASSIGN_OR_RETURN(int64_t r, readBinaryNumber(bits));
    if (r > kLiteralSymbols - p) return base::Error(kErrRunPastEnd);
    if (mode == 1) {
      for (int64_t i = 0; i < r; ++i) {
        const int64_t s = readBitFieldArray(bits, lengths, lengths.numSymbols);
        if (bits.PastEnd()) return base::Error(kErrEndsInBlock);
        if (s < 0) return base::Error(kErrNoCode);
        entries[p + i] = s;
      }
      mode = 0;
    } else {
      mode = 1;
    }
    p += r;
  }
  if (bits.PastEnd()) return base::Error(kErrEndsInBlock);
  int64_t running = 0;
  for (int i = 0; i < kLiteralSymbols; ++i) {
    running ^= entries[i];
    t.literal.codes[i].length = running;
  }
  initArrayStart(t.literal);
  DH_TRY(initArrayTree(t.literal));
  buildLookup(t.literal, kLiteralLookupBits);

  DH_ASSIGN_OR_RETURN(t.distance, readSmallTable(bits));
  buildLookup(t.distance, kDistanceLookupBits);
  return {};
}

base::Result<UnpackedADT> decodeStream(adtBits& bits) {
  // The output doubles as the sliding window: the ring of 16 KiB that the format describes
  // always holds the last 16 KiB of output, and zeros before the first byte. It is kept in
  // 16-bit words, written byte by byte, so that it already is the paired values when done; it
  // starts at the size of a whole picture and doubles when a stream holds more.
  std::vector<uint16_t> words((kADTPictureBytes + 1024) / 2);
  auto* out = reinterpret_cast<uint8_t*>(words.data());
  size_t outSize = words.size() * 2;
  size_t n = 0;

  blockTables t;
  for (;;) {
    const uint32_t lo = bits.UnsafeReadByte();
    const uint32_t hi = bits.UnsafeReadByte();
    const uint32_t count = lo | (hi << 8);
    if (count == 0) break;

    DH_TRY(initUnpackBlock(bits, t));
    for (uint32_t k = 0; k < count; ++k) {
      if (n + kMaxMatch + 8 > outSize) {
        words.resize(words.size() * 2);
        out = reinterpret_cast<uint8_t*>(words.data());
        outSize = words.size() * 2;
      }
      const int64_t s = readSymbol(bits, t.literal);
      if (s < 256) {
        if (s < 0) return base::Error(kErrNoCode);
        out[n++] = static_cast<uint8_t>(s);
      } else {
        const size_t length = static_cast<size_t>(s - 253);
        const int64_t d = readSymbol(bits, t.distance);
        if (d < 0) return base::Error(kErrNoCode);
        uint32_t dist = 0;
        if (d > 0) dist = (uint32_t{1} << (d - 1)) + bits.UnsafeReadNumBits(static_cast<int>(d - 1));
        // Bytes back from the write position, as the 16 KiB ring sees it.
        const size_t back = ((dist & 0xFFFF) & (kRingSize - 1)) + 1;
        uint8_t* dst = out + n;
        if (back > n) {
          // Reaches before the first byte: the fresh ring is all zeros.
          for (size_t i = 0; i < length; ++i) {
            const size_t at = n + i;
            dst[i] = at >= back ? out[at - back] : 0;
          }
        } else if (back >= 8) {
          // Eight bytes at a time, each word taken after the one before it was stored: as no
          // word reads what it writes, these are the bytes a byte-by-byte copy gives. Up to 7
          // bytes past the match are written too, inside the slack kept free, and what follows
          // overwrites them.
          for (size_t i = 0; i < length; i += 8) std::memcpy(dst + i, dst + i - back, 8);
        } else {
          // Overlapping: each byte is stored before the next is taken, so the last `back`
          // bytes repeat. Copying whole periods at a time gives the same bytes.
          std::memcpy(dst, dst - back, back);
          size_t done = back;
          while (done < length) {
            const size_t chunk = std::min(done, length - done);
            std::memcpy(dst + done, dst, chunk);
            done += chunk;
          }
        }
        n += length;
      }
      if (bits.PastEnd()) return base::Error(kErrEndsInBlock);
    }
  }

  UnpackedADT r;
  r.Bytes.assign(out, out + n);
  // Values pair the bytes little-endian; an odd last byte is paired with a zero high byte, and
  // an even count ends with one zero value. Every symbol started at least 266 bytes short of
  // the end, so those two bytes are there.
  out[n] = 0;
  out[n + 1] = 0;
  if constexpr (std::endian::native == std::endian::little) {
    words.resize(n / 2 + 1);
    r.Values = std::move(words);
  } else {
    r.Values.resize(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) r.Values[k] = static_cast<uint16_t>(out[2 * k] | (out[2 * k + 1] << 8));
  }
  return r;
}

}  // namespace

base::Result<UnpackedADT> unpackADT(const Window& source) {
  constexpr int64_t kStreamStart = 4;
  adtBits bits(source.Sub(kStreamStart, kADTMaxStreamBytes));
  auto unpacked = decodeStream(bits);
  if (!unpacked) {
    // Where the bits ran out or stopped making sense: the byte holding the last bit taken.
    const auto byte = static_cast<int64_t>(std::min(bits.Position(), bits.End()) / 8);
    return unpacked.error().At(source.Base() + kStreamStart + byte);
  }
  return unpacked;
}

std::vector<std::vector<uint16_t>> restoreImage(const std::vector<uint16_t>& v) {
  if (v.size() < 256 * 320) return std::vector<std::vector<uint16_t>>(kADTHeight, std::vector<uint16_t>(kADTWidth));
  std::vector<std::vector<uint16_t>> rows(kADTHeight);
  // Each row is its own stored row of 256 and then 64 values from the rows after 256: row pairs
  // 2k and 2k + 1 take stored row 256 + k from column 0 and 128 (the first 128 rows), or from
  // 64 and 192 (the rest). Whole runs are appended, with no zero-filling first.
  for (int y = 0; y < kADTHeight; ++y) {
    const int k = y < 128 ? y / 2 : (y - 128) / 2;
    const int col = (y < 128 ? 0 : 64) + (y % 2) * 128;
    const uint16_t* left = v.data() + static_cast<size_t>(y) * 256;
    const uint16_t* right = v.data() + static_cast<size_t>(256 + k) * 256 + col;
    std::vector<uint16_t>& row = rows[static_cast<size_t>(y)];
    row.reserve(kADTWidth);
    row.insert(row.end(), left, left + 256);
    row.insert(row.end(), right, right + 64);
  }
  return rows;
}

base::Result<ADTOutput> LoadADTStream(const Window& source, int64_t length) {
  auto unpacked = unpackADT(source.Sub(0, length));
  if (!unpacked) {
    base::Printf(base::Channel::Files, base::Level::Error, "Error unpacking ADT: {}", unpacked.error().message);
    return unpacked.error();
  }
  ADTOutput out;
  if (unpacked->Values.size() < 256 * 320) {
    base::WarnStdout(base::Channel::Files, "the ADT file doesn't contain a 320x240 image");
  } else {
    out.PixelData = restoreImage(unpacked->Values);
  }
  out.RawData = std::move(unpacked->Bytes);
  return out;
}

base::Result<ADTOutput> LoadADTFile(const std::string& path) {
  auto file = FileSource::Open(path);
  if (!file) return base::MissingFile("ADT file doesn't exist");
  std::shared_ptr<const ByteSource> src = std::move(*file);
  const int64_t size = src->Size();
  return base::Within(path, LoadADTStream(Window(std::move(src), 0, size)));
}

std::vector<uint16_t> ADTOutput::ConvertToRenderData() const {
  return FlattenPixelRows(PixelData);
}

}  // namespace dh::fileio
