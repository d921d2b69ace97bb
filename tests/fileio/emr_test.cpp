/*
 * Builds EMR skeleton files byte by byte and checks what LoadEMRStream makes of them. A Skeleton
 * value describes the contents, build lays it out as bytes, and framesUsed supplies the frame
 * count that the loader takes from the animation index. The tests start from threeBones or a bare
 * Skeleton, then check decoded values, cut or patch single fields to provoke read errors, or
 * describe broken hierarchies. Byte positions in the tests follow from build's layout, so a change
 * to build or threeBones moves them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/log.hpp"
#include "fileio/emr.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

// Packs 12-bit values least significant bit first, as the frame records hold them.
std::vector<uint8_t> pack12(const std::vector<uint16_t>& values) {
  std::vector<uint8_t> out;
  int bit = 0;
  for (uint16_t v : values) {
    for (int i = 0; i < 12; ++i, ++bit) {
      if (bit % 8 == 0) out.push_back(0);
      // Bit i of a value lands in the next free bit of the stream, so two values share the middle
      // byte of three. For example 4095 followed by 2048 becomes ff 0f 80.
      if (v >> i & 1) out.back() |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  // The last byte is padded with zero bits: nine values are 108 bits and give 14 bytes.
  return out;
}

// Nothing here is checked for consistency, so tests can describe corrupt files. Positions and
// children must have the same length, because build takes the bone count from positions but writes
// one hierarchy entry per child list.
struct Skeleton {
  std::vector<std::array<int16_t, 3>> positions;
  std::vector<std::vector<uint8_t>> children;  // per bone
  uint16_t elementSize = 0;
  std::vector<std::vector<uint16_t>> frames;  // joint angle values per frame
  uint8_t afterLists = 0;                     // byte after the child lists
};

// Header, bone offsets, hierarchy, child lists one after the other (then `afterLists` and zero
// padding so that the mesh id list fits), then the frame records, frame k with XOffset k + 1.
std::vector<uint8_t> build(const Skeleton& s) {
  const size_t n = s.positions.size();
  const size_t offsetArmatures = 8 + 6 * n;
  std::vector<uint8_t> lists;
  std::vector<uint8_t> hierarchy;
  for (const auto& c : s.children) {
    test::PutLE(hierarchy, c.size(), 2);
    // Offsets count from the start of the hierarchy, whose n entries take 4 bytes each. With three
    // bones the first list is at 12; after two children, bones 1 and 2 both get 14, although their
    // lists are empty.
    test::PutLE(hierarchy, 4 * n + lists.size(), 2);
    lists.insert(lists.end(), c.begin(), c.end());
  }
  lists.push_back(s.afterLists);
  // A tree of n bones lists n - 1 children, so the extra byte brings the lists to exactly n.
  // Padding only matters when fewer children are listed.
  if (lists.size() < n) lists.resize(n, 0);
  const size_t offsetFrames = offsetArmatures + hierarchy.size() + lists.size();

  std::vector<uint8_t> b;
  for (uint64_t v : {offsetArmatures, offsetFrames, n, size_t{s.elementSize}}) test::PutLE(b, v, 2);
  for (const auto& p : s.positions)
    for (int16_t v : p) test::PutLE(b, static_cast<uint16_t>(v), 2);
  b.insert(b.end(), hierarchy.begin(), hierarchy.end());
  b.insert(b.end(), lists.begin(), lists.end());
  for (size_t k = 0; k < s.frames.size(); ++k) {
    // Records start elementSize bytes apart, even where that is less than their own length. With
    // an element size of 4, each 12-byte header overwrites part of the one before.
    const size_t at = offsetFrames + k * s.elementSize;
    std::vector<uint8_t> rec;
    test::PutLE(rec, k + 1, 2);
    for (int i = 0; i < 4; ++i) test::PutLE(rec, 0, 2);
    // Completes a 12-byte header: XOffset k + 1, four zero values, and ZSpeed as the negative of
    // XOffset, so a test can tell which record was read and that the sign survived.
    test::PutLE(rec, static_cast<uint16_t>(-static_cast<int>(k + 1)), 2);
    auto angles = pack12(s.frames[k]);
    rec.insert(rec.end(), angles.begin(), angles.end());
    // The buffer must reach the end of the record before the copy below, which does not grow it.
    // Taking the larger size also pads a short record to the full element size.
    if (b.size() < at + std::max<size_t>(rec.size(), s.elementSize)) b.resize(at + std::max<size_t>(rec.size(), s.elementSize), 0);
    std::copy(rec.begin(), rec.end(), b.begin() + static_cast<ptrdiff_t>(at));
  }
  return b;
}

EDDOutput framesUsed(int n) {
  EDDOutput e;
  e.NumFrames = n;
  return e;
}

// Three bones, bone 0 the parent of 1 and 2; 26-byte frames hold floor(14 x 8 / 36) = 3 angle
// vectors.
Skeleton threeBones() {
  Skeleton s;
  s.positions = {{10, -20, 30}, {0, 100, 0}, {-5, 0, 5}};
  s.children = {{1, 2}, {}, {}};
  s.elementSize = 26;
  // Nine values make three vectors of x, y and z. Their 14 bytes and the 12-byte header fill the
  // 26-byte element exactly.
  s.frames = {{1024, 0, 4095, 2048, 1, 2, 3, 4, 5}, {4095, 0, 0, 0, 0, 0, 0, 0, 0}};
  s.afterLists = 7;
  return s;
}

TEST(fileio_EMR, ReadsBonesHierarchyAndFrames) {
  auto bytes = build(threeBones());
  auto r = LoadEMRStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), framesUsed(2));
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->RelativePositionData.size(), 3u);
  EXPECT_EQ(r->RelativePositionData[0].Y, -20);
  EXPECT_EQ(r->RelativePositionData[2].X, -5);
  ASSERT_EQ(r->ArmatureData.size(), 3u);
  EXPECT_EQ(r->ArmatureData[0].Count, 2);
  // Three hierarchy entries of 4 bytes precede the first list.
  EXPECT_EQ(r->ArmatureData[0].Offset, 12);
  ASSERT_EQ(r->ArmatureChildren.size(), 3u);
  EXPECT_EQ(r->ArmatureChildren[0], (std::vector<uint8_t>{1, 2}));
  EXPECT_TRUE(r->ArmatureChildren[1].empty());
  // Count bytes from the start of bone 0's child list, running on past it.
  EXPECT_EQ(r->MeshIdList, (std::vector<uint8_t>{1, 2, 7}));

  ASSERT_EQ(r->FrameData.size(), 2u);
  EXPECT_EQ(r->FrameData[0].FrameHeader.XOffset, 1);
  EXPECT_EQ(r->FrameData[1].FrameHeader.XOffset, 2);
  EXPECT_EQ(r->FrameData[1].FrameHeader.ZSpeed, -2);
  const auto& a = r->FrameData[0].RotationAngles;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].x, 1.5707964f);  // 1024: a quarter turn
  EXPECT_EQ(a[0].y, 0.0f);
  EXPECT_NEAR(a[0].z, 2 * M_PI * 4095 / 4096, 1e-6);  // just under a full turn
  EXPECT_LT(a[0].z, 6.2831855f);
  EXPECT_EQ(a[1].x, 3.1415927f);  // 2048: half a turn
  EXPECT_NEAR(a[2].z, 2 * M_PI * 5 / 4096, 1e-7);
}

TEST(fileio_EMR, AngleBitsPastTheEndReadAsZero) {
  auto bytes = build(threeBones());
  // Keep frame 1's header and the first two bytes of its angles (the value 4095).
  const size_t frame1 = bytes.size() - 26;
  // Two bytes hold 16 bits: the 12 of the first value and 4 zero bits of the second. The remaining
  // angles have no data at all, yet the vector count stays at three.
  bytes.resize(frame1 + 14);
  auto r = LoadEMRStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), framesUsed(2));
  ASSERT_TRUE(r.ok()) << r.error().message;
  const auto& a = r->FrameData[1].RotationAngles;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_GT(a[0].x, 6.28f);
  EXPECT_EQ(a[0].y, 0.0f);
  EXPECT_EQ(a[2].z, 0.0f);
  // Without the frame header the frame is a read error.
  bytes.resize(frame1 + 11);
  // Only 11 of the 12 header bytes are left, so the zero fill does not apply.
  auto cut = LoadEMRStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), framesUsed(2));
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "unexpected EOF");
}

TEST(fileio_EMR, AngleVectorsPerFrameAreTheWhole36BitGroupsAfterTheHeader) {
  struct Case {
    size_t bones;
    uint16_t elementSize;
    // Expected count is floor((elementSize - 12) x 8 / 36), and none when the element is no longer
    // than the header. For 80 bytes that is 544 / 36, so 15; for 25 it is 104 / 36, so 2.
    size_t vectors;
  } cases[] = {{15, 80, 15}, {3, 26, 3}, {3, 25, 2}, {2, 12, 0}, {2, 4, 0}};
  for (const auto& c : cases) {
    Skeleton s;
    s.positions.resize(c.bones);
    s.children.resize(c.bones);
    // Chains the bones, each the parent of the next, so that the hierarchy is a valid tree for
    // every bone count.
    for (size_t b = 0; b + 1 < c.bones; ++b) s.children[b] = {static_cast<uint8_t>(b + 1)};
    s.elementSize = c.elementSize;
    s.frames.resize(3);
    auto bytes = build(s);
    auto r = LoadEMRStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), framesUsed(3));
    ASSERT_TRUE(r.ok()) << c.elementSize << ": " << r.error().message;
    ASSERT_EQ(r->FrameData.size(), 3u);
    for (const auto& f : r->FrameData) EXPECT_EQ(f.RotationAngles.size(), c.vectors) << c.elementSize;
  }
}

TEST(fileio_EMR, BoneWithTooManyChildrenOrNoBonesGivesTheEmptySkeleton) {
  auto tooMany = build(threeBones());
  // Skips the 8-byte header, 18 bytes of bone offsets and bone 0's 4-byte entry to reach the low
  // byte of bone 1's count.
  tooMany[8 + 18 + 4] = 3;  // bone 1 claims 3 children, as many as there are bones
  Skeleton none;
  none.afterLists = 0;
  auto noBones = build(none);
  for (const auto& bytes : {tooMany, noBones}) {
    testing::internal::CaptureStderr();
    auto r = LoadEMRStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), framesUsed(2));
    // Ends the capture before the assertion, which would otherwise leave it running when it
    // returns early.
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(r->RelativePositionData.empty());
    EXPECT_TRUE(r->ArmatureData.empty());
    EXPECT_TRUE(r->ArmatureChildren.empty());
    EXPECT_TRUE(r->MeshIdList.empty());
    EXPECT_TRUE(r->FrameData.empty());
    const std::string line = "Skeleton doesn't have bone to bind. Returning empty skeleton.\n";
    ASSERT_GE(log.size(), line.size());
    EXPECT_EQ(log.substr(log.size() - line.size()), line);
    EXPECT_EQ(log.size(), line.size() + 20);  // after the "YYYY/MM/DD HH:MM:SS " prefix
  }
}

TEST(fileio_EMR, HierarchiesThatAreNotATreeOfExistingBonesAreUnrecoverable) {
  struct Case {
    std::vector<std::vector<uint8_t>> children;
    const char* message;
  } cases[] = {
      {{{1, 5}, {}, {}}, "EMR skeleton is corrupt: bone 0 names child bone 5 but there are only 3 bones"},
      {{{1}, {0}, {}}, "EMR skeleton is corrupt: bone 0 is reached twice from bone 0"},
      {{{1}, {2}, {1}, {}}, "EMR skeleton is corrupt: bone 1 is reached twice from bone 0"},
      {{{1, 2}, {2}, {}}, "EMR skeleton is corrupt: its bones list more than 2 children, more than 3 bones can have"},
  };
  for (const auto& c : cases) {
    Skeleton s = threeBones();
    s.children = c.children;
    // Keeps one position per child list, as the third case has four bones.
    s.positions.resize(c.children.size());
    auto bytes = build(s);
    auto bad = LoadEMRStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), framesUsed(2));
    ASSERT_FALSE(bad.ok()) << "no error: " << c.message;
    EXPECT_EQ(bad.error().message, c.message);
    EXPECT_EQ(bad.error().kind, base::ErrorKind::Fatal);
  }
}

TEST(fileio_EMR, ShortPartsAreReadErrors) {
  const auto valid = build(threeBones());
  // The valid file has 93 bytes: header to 8, bone offsets to 26, hierarchy to 38, lists to 41,
  // then two 26-byte frames. A cut on a record boundary gives EOF, one inside a record gives
  // unexpected EOF.
  auto cut = [&](size_t n) { return std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(n)); };
  auto patched = [&](size_t at, std::vector<uint8_t> p) {
    auto b = valid;
    std::copy(p.begin(), p.end(), b.begin() + static_cast<ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "EOF"},
      {"header cut", cut(7), "unexpected EOF"},
      {"bone offsets cut", cut(21), "unexpected EOF"},
      {"bone offsets missing", cut(8), "EOF"},
      {"hierarchy past the end", patched(0, {0x00, 0x40}), "EOF"},
      {"child list past the end", patched(26 + 2, {0x00, 0x40}), "EOF"},
      // Lists are read record by record: bytes stop at a record boundary.
      {"mesh id list cut", cut(26 + 12 + 2), "EOF"},
      {"frames past the end", patched(2, {0x00, 0x40}), "EOF"},
  };
  for (const auto& c : cases) {
    auto r = LoadEMRStream(test::WindowOf(c.bytes), static_cast<int64_t>(c.bytes.size()), framesUsed(2));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }
}

TEST(fileio_EMR, DamagedSkeletonsNeverCrash) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  int ok = 0, failed = 0;
  testing::internal::CaptureStderr();  // the empty-skeleton warning is expected now and then
  test::ForEachDamagedCopy(build(threeBones()), 99, 3000, [&](const std::vector<uint8_t>& b) {
    auto r = LoadEMRStream(test::WindowOf(b), static_cast<int64_t>(b.size()), framesUsed(2));
    if (!r.ok()) {
      ++failed;
      return;
    }
    ++ok;
    // The empty skeleton also counts as a success; with zero bones and no lists it meets the same
    // checks.
    const size_t bones = r->RelativePositionData.size();
    EXPECT_EQ(r->ArmatureChildren.size(), bones);
    for (const auto& list : r->ArmatureChildren)
      for (uint8_t c : list) EXPECT_LT(c, bones);
  });
  // The capture has to be closed, since googletest allows only one stderr capture at a time.
  testing::internal::GetCapturedStderr();
  // Both outcomes must occur, or the damage was too light or too heavy to exercise both paths.
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace dh::fileio
