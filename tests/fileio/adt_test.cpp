#include <gtest/gtest.h>

#include <cstdio>

#include "fileio/adt.hpp"
#include "fileio/adt_stream_builder.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

const char* const kWorked = "00 00 00 00 04 00 6C 00 00 41 F8 0B C4 00 FE F0 00 2C 80 00 00";

// Runs LoadADTStream and hands back what it printed on stdout.
base::Result<ADTOutput> loadCapturing(const std::vector<uint8_t>& bytes, std::string* printed) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  auto r = LoadADTStream(test::WindowOf(bytes));
  std::fflush(stdout);
  *printed = testing::internal::GetCapturedStdout();
  return r;
}

std::vector<uint8_t> decode(const std::vector<test::AdtSymbol>& syms) {
  test::AdtBits b;
  test::PutFixedAdtBlock(b, syms);
  auto r = unpackADT(test::WindowOf(test::FinishAdt(b)));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? r->Bytes : std::vector<uint8_t>{};
}

TEST(fileio_Adt, WorkedStreamDecodesToSixBytes) {
  std::string printed;
  auto r = loadCapturing(test::Hex(kWorked), &printed);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->RawData, test::Hex("41 42 42 42 42 41"));
  EXPECT_TRUE(r->PixelData.empty());
  EXPECT_EQ(printed, "Warning: the ADT file doesn't contain a 320x240 image\n");

  auto u = unpackADT(test::WindowOf(test::Hex(kWorked)));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->Values, (std::vector<uint16_t>{0x4241, 0x4242, 0x4142, 0}));
}

TEST(fileio_Adt, EmptyFirstBlockGivesNoBytesAndOneValue) {
  std::string printed;
  auto r = loadCapturing(test::Hex("00 00 00 00 00 00"), &printed);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->RawData.empty());
  EXPECT_TRUE(r->PixelData.empty());
  EXPECT_TRUE(r->ConvertToRenderData().empty());
  EXPECT_EQ(printed, "Warning: the ADT file doesn't contain a 320x240 image\n");
  auto u = unpackADT(test::WindowOf(test::Hex("00 00 00 00")));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->Values, std::vector<uint16_t>{0});
}

TEST(fileio_Adt, MatchesCopyFromTheSlidingWindow) {
  // Literal 0x41 and a 3-byte match at distance symbol 0 repeat the last byte.
  EXPECT_EQ(decode({{0x41}, {256, 0}}), test::Hex("41 41 41 41"));
  // Distance symbol 1: no extra bits, two bytes back.
  EXPECT_EQ(decode({{1}, {2}, {256, 1}}), test::Hex("01 02 01 02 01"));
  // Distance symbol 3 with extra bits 2: D = 6, seven bytes back.
  EXPECT_EQ(decode({{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {256, 3, 2}}),
            test::Hex("01 02 03 04 05 06 07 08 02 03 04"));
  // A run longer than its distance repeats the last three bytes.
  EXPECT_EQ(decode({{1}, {2}, {3}, {263, 2, 0}}), test::Hex("01 02 03 01 02 03 01 02 03 01 02 03 01"));
  // Reaching back before the first byte reads the fresh window's zeros.
  EXPECT_EQ(decode({{9}, {257, 3, 3}}), test::Hex("09 00 00 00 00"));
}

TEST(fileio_Adt, WindowPositionsWrapAt16K) {
  // 16,390 literals, then distance symbol 15 with extra 1: D = 16385, which the 16 KiB ring
  // sees as two bytes back.
  std::vector<test::AdtSymbol> syms;
  std::vector<uint8_t> expect;
  for (int i = 0; i < 16390; ++i) {
    syms.push_back({i % 251});
    expect.push_back(static_cast<uint8_t>(i % 251));
  }
  syms.push_back({256, 15, 1});
  for (int i = 0; i < 3; ++i) expect.push_back(expect[expect.size() - 2]);
  EXPECT_EQ(decode(syms), expect);
}

TEST(fileio_Adt, BlocksNeedNotStartOnByteBoundaries) {
  test::AdtBits b;
  test::PutFixedAdtBlock(b, {{0x10}, {0x11}, {0x12}});  // 9-bit symbols leave the next block unaligned
  test::PutFixedAdtBlock(b, {{0x20}, {256, 1}});
  auto r = unpackADT(test::WindowOf(test::FinishAdt(b)));
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->Bytes, test::Hex("10 11 12 20 12 20 12"));
}

TEST(fileio_Adt, FullPictureIsRestoredFromTheStoredLayout) {
  std::vector<uint8_t> raw(kADTPictureBytes);
  for (size_t k = 0; k < raw.size() / 2; ++k) {
    raw[2 * k] = static_cast<uint8_t>(k);
    raw[2 * k + 1] = static_cast<uint8_t>(k >> 8);
  }
  std::string printed;
  auto r = loadCapturing(test::AdtOfLiterals(raw), &printed);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(printed, "");
  EXPECT_EQ(r->RawData, raw);
  ASSERT_EQ(r->PixelData.size(), 240u);
  ASSERT_EQ(r->PixelData[0].size(), 320u);
  auto stored = [](int row, int col) { return static_cast<uint16_t>(row * 256 + col); };
  EXPECT_EQ(r->PixelData[0][0], stored(0, 0));
  EXPECT_EQ(r->PixelData[239][255], stored(239, 255));
  EXPECT_EQ(r->PixelData[1][258], stored(256, 130));
  EXPECT_EQ(r->PixelData[217][264], stored(300, 200));
  EXPECT_EQ(r->PixelData[0][319], stored(256, 63));
  EXPECT_EQ(r->PixelData[128][256], stored(256, 64));
  EXPECT_EQ(r->PixelData[239][319], stored(311, 255));
  auto flat = r->ConvertToRenderData();
  ASSERT_EQ(flat.size(), 320u * 240u);
  EXPECT_EQ(flat[1 * 320 + 258], stored(256, 130));
}

TEST(fileio_Adt, OddByteCountPairsTheLastByteWithZero) {
  auto u = unpackADT(test::WindowOf(test::AdtOfLiterals(test::Hex("01 02 03"))));
  ASSERT_TRUE(u.ok());
  EXPECT_EQ(u->Values, (std::vector<uint16_t>{0x0201, 0x0003}));
}

// Code-length table with the given 16 lengths (running XOR coded), as the stream holds it.
void putSmallTable(test::AdtBits& b, const std::vector<int>& lengths) {
  int v = 0;
  for (int len : lengths) {
    if (len == v) {
      b.Put(0, 1);
    } else {
      b.Put(1, 1);
      b.Gamma(static_cast<uint64_t>(len ^ v));
      v = len;
    }
  }
}

TEST(fileio_Adt, BrokenStreamsAreRefusedWithAClearError) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string error;
  };
  std::vector<Case> cases;
  {
    // Ends while the code-length flags are read.
    cases.push_back({"ends in table flags", test::Hex("00 00 00 00 04 00 6C"), "EOF"});
  }
  {
    // Ends in the middle of the block body.
    auto bytes = test::Hex(kWorked);
    bytes.resize(18);
    cases.push_back({"ends in body", bytes, "ADT data ends inside a block"});
  }
  {
    // Symbol 0 has a one-bit code 0; symbols 1-3 get two-bit codes, the third of which (100)
    // would run through symbol 0's leaf.
    test::AdtBits b;
    b.Put(1, 8);
    b.Put(0, 8);
    putSmallTable(b, {1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.Put(0, 64);
    cases.push_back({"code through a leaf", test::FinishAdt(b), "ADT code lengths do not form a prefix code"});
  }
  {
    // Sixteen 16-bit codes need more inner nodes than a 16-symbol table has.
    test::AdtBits b;
    b.Put(1, 8);
    b.Put(0, 8);
    putSmallTable(b, std::vector<int>(16, 16));
    b.Put(0, 64);
    cases.push_back({"too many nodes", test::FinishAdt(b), "ADT code lengths do not form a prefix code"});
  }
  {
    // A zero run of 600 entries passes entry 512.
    test::AdtBits b;
    b.Put(1, 8);
    b.Put(0, 8);
    putSmallTable(b, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.Put(0, 1);
    b.Gamma(600);
    b.Put(0, 64);
    cases.push_back({"run past 512", test::FinishAdt(b), "ADT code length run passes entry 512"});
  }
  {
    // Only symbol 0x41 has a code (0): the bit 1 leads to an empty branch.
    test::AdtBits b;
    b.Put(1, 8);
    b.Put(0, 8);
    putSmallTable(b, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.Put(0, 1);
    b.Gamma(0x41);
    b.Put(1, 1);
    b.Gamma(1);
    b.Put(0, 1);  // symbol 1 of the code-length table: length 1
    b.Put(1, 1);  // the entry after it XORs the length back to 0 ...
    b.Gamma(1);
    b.Put(0, 1);
    b.Put(0, 1);
    b.Gamma(512 - 0x43);  // ... and the rest stay 0
    putSmallTable(b, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    b.Put(1, 1);
    b.Put(0, 64);
    cases.push_back({"no code", test::FinishAdt(b), "ADT data holds a bit pattern that has no code"});
  }
  {
    // A number whose leading zeros run to the end of the data.
    auto bytes = test::Hex("00 00 00 00 01 00 80 00 00 00");
    cases.push_back({"endless number", bytes, "ADT data ends inside a block"});
  }
  for (const auto& c : cases) {
    auto u = unpackADT(test::WindowOf(c.bytes));
    ASSERT_FALSE(u.ok()) << c.name;
    EXPECT_EQ(u.error().message, c.error) << c.name;
  }
  std::string printed;
  auto r = loadCapturing(cases[0].bytes, &printed);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(printed, "Error unpacking ADT: EOF\n");
}

TEST(fileio_Adt, DamagedStreamsNeverCrashOrHang) {
  test::AdtBits b;
  test::PutFixedAdtBlock(b, {{0x41}, {0x42}, {300, 2}, {256, 0}, {0x43}, {511, 15, 77}});
  test::PutFixedAdtBlock(b, {{0x44}, {260, 5, 9}});
  const std::vector<uint8_t> fixed = test::FinishAdt(b);
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  int decoded = 0;
  for (const auto& valid : {test::Hex(kWorked), fixed}) {
    test::ForEachDamagedCopy(valid, 7, 3000, [&](const std::vector<uint8_t>& bytes) {
      auto r = LoadADTStream(test::WindowOf(bytes));
      if (r.ok()) {
        ++decoded;
        EXPECT_TRUE(r->PixelData.empty() || r->PixelData.size() == 240u);
      }
    });
  }
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace dh::fileio
