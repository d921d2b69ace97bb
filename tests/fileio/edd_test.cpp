#include <gtest/gtest.h>

#include "base/log.hpp"
#include "fileio/edd.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

// First record (Count 3, Offset 8): two animations, lists from byte 8. The second record's
// offset (0x40) is not consulted: its list follows the first one.
std::vector<uint8_t> twoAnimations() {
  return test::Hex(
      "03 00 08 00  01 00 40 00"
      "05 30 00 00  07 00 00 00  03 f0 ff ff"  // animation 0: frames 5, 7, 3
      "00 00 00 00");                          // animation 1: frame 0
}

TEST(fileio_EDD, SplitsEntriesIntoFrameIdAndFlag) {
  auto bytes = twoAnimations();
  auto r = LoadEDDStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
  ASSERT_TRUE(r.ok()) << r.error().message;
  const auto& a = r->AnimationIndexFrames;
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(a[0].size(), 3u);
  ASSERT_EQ(a[1].size(), 1u);
  // 0x3005: low 12 bits 5, high 20 bits 3.
  EXPECT_EQ(a[0][0].FrameId, 5);
  EXPECT_EQ(a[0][0].Flag, 3);
  EXPECT_EQ(a[0][1].FrameId, 7);
  EXPECT_EQ(a[0][2].FrameId, 3);
  EXPECT_EQ(a[0][2].Flag, 0xFFFFF);
  EXPECT_EQ(a[1][0].FrameId, 0);
  // Frame ids 5, 7, 3, 0: the skeleton needs 8 frames.
  EXPECT_EQ(r->NumFrames, 8);
}

TEST(fileio_EDD, AnIndexWithoutEntriesNeedsOneFrame) {
  auto bytes = test::Hex("00 00 04 00");
  auto r = LoadEDDStream(test::WindowOf(bytes), 4);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->AnimationIndexFrames.size(), 1u);
  EXPECT_TRUE(r->AnimationIndexFrames[0].empty());
  EXPECT_EQ(r->NumFrames, 1);
}

TEST(fileio_EDD, ShortTablesAreReadErrors) {
  struct Case {
    const char* bytes;
    const char* error;
  } cases[] = {
      {"", "EOF"},
      {"03 00", "unexpected EOF"},
      {"03 00 08 00", "EOF"},               // the second table record is missing
      {"03 00 08 00 01 00", "unexpected EOF"},
  };
  for (const auto& c : cases) {
    auto b = test::Hex(c.bytes);
    auto r = LoadEDDStream(test::WindowOf(b), static_cast<int64_t>(b.size()));
    ASSERT_FALSE(r.ok()) << c.bytes;
    EXPECT_EQ(r.error().message, c.error) << c.bytes;
  }
}

TEST(fileio_EDD, MoreEntriesThanTheDataHoldsIsUnrecoverable) {
  // Two animations of 65535 entries each with 16 bytes of entries present.
  auto b = test::Hex("ff ff 08 00 ff ff 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  auto corrupt = LoadEDDStream(test::WindowOf(b), static_cast<int64_t>(b.size()));
  ASSERT_FALSE(corrupt.ok());
  EXPECT_EQ(corrupt.error().message,
            "EDD animation index is corrupt: its 2 animations list 131070 frame entries but only 4 fit in its data");
  EXPECT_EQ(corrupt.error().kind, base::ErrorKind::Fatal);
  // Exactly as many entries as fit is a sound index.
  auto fits = test::Hex("02 00 08 00 02 00 00 00  01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00");
  auto r = LoadEDDStream(test::WindowOf(fits), static_cast<int64_t>(fits.size()));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->AnimationIndexFrames[1][1].FrameId, 4);
  EXPECT_EQ(r->NumFrames, 5);
}

TEST(fileio_EDD, DamagedIndexesNeverCrash) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  int ok = 0, failed = 0;
  test::ForEachDamagedCopy(twoAnimations(), 7, 3000, [&](const std::vector<uint8_t>& b) {
    auto r = LoadEDDStream(test::WindowOf(b), static_cast<int64_t>(b.size()));
    if (!r.ok()) {
      ++failed;
      return;
    }
    ++ok;
    int maxId = 0;
    for (const auto& list : r->AnimationIndexFrames)
      for (const auto& e : list) maxId = std::max(maxId, e.FrameId);
    EXPECT_EQ(r->NumFrames, maxId + 1);
    EXPECT_LE(r->NumFrames, 4096);
  });
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace dh::fileio
