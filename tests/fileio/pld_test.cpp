/*
 * Builds one small player model in memory, then checks that the loader reads its animations,
 * skeleton, mesh and texture and that it answers broken input with a precise error. The bytes come
 * from playerModel(), and the tests cut or patch copies of them at fixed offsets, so a change to
 * the layout has to be carried into the part constants, the directory bytes and the patch
 * positions together. The in-memory and file forms of the loader are held to the same
 * expectModel(). Running out of data, a missing file and parts that read but cannot be used as a
 * model are told apart by message, and the last two also by error kind.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "base/log.hpp"
#include "fileio/pld.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

// Part offsets in the model below.
constexpr size_t kEDD = 24, kEMR = 36, kMD1 = 108, kTIM = 232;

// A whole player model: directory at 8; one animation of frames 0 and 1; two bones (bone 0 the
// parent of bone 1) with 21-byte frames (two angle vectors); a mesh of two empty components; a
// 4 x 1 four-bit texture.
std::vector<uint8_t> playerModel() {
  // The first word is the directory's offset, 8, and the directory's words 0x18, 0x24, 0x6c and
  // 0xe8 are the four part constants above. In the EMR, 0x14 and 0x1e locate the hierarchy and the
  // frames from that part's own start: 8 header bytes plus two 6-byte offsets make 20, and 10 more
  // bytes of hierarchy and list make 30.
  auto b = test::Hex(
      "08 00 00 00 04 00 00 00"
      "18 00 00 00 24 00 00 00 6c 00 00 00 e8 00 00 00"
      // EDD
      "02 00 04 00  00 00 00 00  01 00 00 00"
      // EMR: header, offsets (0,0,0) and (0,-10,0), hierarchy, child list / mesh ids
      "14 00 1e 00 02 00 15 00"
      "00 00 00 00 00 00  00 00 f6 ff 00 00"
      "01 00 08 00  00 00 09 00"
      "01 00"
      // frame 0: bone 0 turned a quarter about x; frame 1: XOffset 1, no turn
      "00 00 00 00 00 00 00 00 00 00 00 00  00 04 00 00 00 00 00 00 00"
      "01 00 00 00 00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00"
      // MD1: NumObj 4, two components with empty lists
      "00 00 00 00 00 00 00 00 04 00 00 00");
  // The hex stops at byte 120, so this adds 112 zero bytes, two 56-byte component headers with
  // empty lists, and the texture lands exactly at kTIM.
  b.resize(kTIM, 0);
  auto tim = test::Hex(
      "10 00 00 00 08 00 00 00 2c 00 00 00 00 00 00 00 10 00 01 00"
      "00 00 11 11 22 22 33 33 44 44 55 55 66 66 77 77 88 88 99 99 aa aa bb bb cc cc dd dd ee ee ff 7f"
      "0e 00 00 00 00 00 00 00 01 00 01 00"
      "21 43");
  // The two pixel bytes at the very end hold two palette indices each, low half first, so 21 43
  // picks colours 1, 2, 3 and 4.
  b.insert(b.end(), tim.begin(), tim.end());
  return b;
}

base::Result<PLDOutput> load(const std::vector<uint8_t>& b) {
  return LoadPLDStream(test::WindowOf(b), static_cast<int64_t>(b.size()));
}

// An ASSERT in here leaves only this helper, so the calling test carries on after a mismatch.
void expectModel(const PLDOutput& m) {
  ASSERT_EQ(m.AnimationData.AnimationIndexFrames.size(), 1u);
  ASSERT_EQ(m.AnimationData.AnimationIndexFrames[0].size(), 2u);
  EXPECT_EQ(m.AnimationData.AnimationIndexFrames[0][1].FrameId, 1);
  EXPECT_EQ(m.AnimationData.NumFrames, 2);
  const EMROutput& s = m.SkeletonData;
  ASSERT_EQ(s.RelativePositionData.size(), 2u);
  EXPECT_EQ(s.RelativePositionData[1].Y, -10);
  EXPECT_EQ(s.ArmatureChildren[0], std::vector<uint8_t>{1});
  // The bytes 01 00 serve twice: bone 0's child list takes the 01, and the mesh ids are read from
  // the same place.
  EXPECT_EQ(s.MeshIdList, (std::vector<uint8_t>{1, 0}));
  ASSERT_EQ(s.FrameData.size(), 2u);  // as many frames as the animation index uses
  ASSERT_EQ(s.FrameData[0].RotationAngles.size(), 2u);
  // The angles are packed 12 bits each with 4096 to the full turn, so 00 04 gives 0x400, or 1024,
  // a quarter turn.
  EXPECT_EQ(s.FrameData[0].RotationAngles[0].x, 1.5707964f);
  EXPECT_EQ(s.FrameData[1].FrameHeader.XOffset, 1);
  EXPECT_EQ(m.MeshData.Components.size(), 2u);
  ASSERT_EQ(m.TextureData.ImageWidth, 4);
  ASSERT_EQ(m.TextureData.ImageHeight, 1);
  EXPECT_EQ(m.TextureData.PixelData[0], (std::vector<uint16_t>{0x1111, 0x2222, 0x3333, 0x4444}));
}

TEST(fileio_PLD, ReadsAnimationsSkeletonMeshAndTexture) {
  auto r = load(playerModel());
  ASSERT_TRUE(r.ok()) << r.error().message;
  expectModel(*r);
}

TEST(fileio_PLD, FileFormReadsTheSameModelAndSaysWhenTheFileIsMissing) {
  const std::string path = std::string(DH_BINARY_DIR) + "/fileio_pld_test.pld";
  {
    auto b = playerModel();
    // The stream has to be closed by the end of this block, or the loader could find a file whose
    // last bytes are still buffered.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  auto r = LoadPLDFile(path);
  // Removing the file before the checks leaves nothing behind when one fails, and makes the same
  // path the missing file for the second load.
  std::remove(path.c_str());
  ASSERT_TRUE(r.ok()) << r.error().message;
  expectModel(*r);

  auto bad = LoadPLDFile(path);
  ASSERT_FALSE(bad.ok()) << "no error";
  EXPECT_EQ(bad.error().message, "PLD file doesn't exist:" + path);
  EXPECT_EQ(bad.error().kind, base::ErrorKind::Missing);
}

TEST(fileio_PLD, ReadErrorsOfEveryPartAreReturned) {
  const auto valid = playerModel();
  auto cut = [&](size_t n) { return std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(n)); };
  // The positions patched in this test are the second bytes of little-endian offsets, so 0x10 adds
  // 4096: the animation offset 24 becomes 4120 in a model of 298 bytes.
  auto patched = [&](size_t at, uint8_t v) {
    auto b = valid;
    b[at] = v;
    return b;
  };
  // A read that starts at or past the end gives "EOF"; one that gets only some of its bytes gives
  // "unexpected EOF".
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "EOF"},
      {"header cut", cut(5), "unexpected EOF"},
      {"directory past the end", patched(1, 0x10), "EOF"},
      {"directory cut", cut(20), "unexpected EOF"},
      {"animations past the end", patched(9, 0x10), "EOF"},
      {"skeleton past the end", patched(13, 0x10), "EOF"},
      {"mesh past the end", patched(17, 0x10), "EOF"},
      {"texture cut", cut(valid.size() - 1), "unexpected EOF"},
  };
  for (const auto& c : cases) {
    auto r = load(c.bytes);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }
}

TEST(fileio_PLD, ReadErrorsSayWhichPartFailedAndWhere) {
  auto valid = playerModel();
  auto cut = [&](size_t n) { return std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(n)); };
  auto meshPastTheEnd = valid;
  meshPastTheEnd[17] = 0x10;
  // The byte reported is where the failing read began, not where the data ran out: 20 bytes cut
  // the directory short, yet the error names byte 8. An offset past the end is reported as the end
  // itself.
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {cut(5), "header: unexpected end of data at byte 0"},
      {cut(20), "directory: unexpected end of data at byte 8"},
      {cut(kEMR + 4), fmt::format("EMR skeleton: unexpected end of data at byte {}", kEMR)},
      {meshPastTheEnd, fmt::format("MD1 mesh: end of data at byte {}", valid.size())},
      {cut(valid.size() - 1), fmt::format("TIM texture: unexpected end of data at byte {}", kTIM + 64)},
  };
  for (const auto& [bytes, described] : cases) {
    auto r = load(bytes);
    ASSERT_FALSE(r.ok()) << described;
    EXPECT_EQ(r.error().Describe(), described);
  }
}

TEST(fileio_PLD, ModelsWhosePartsCannotBeDrawnTogetherAreUnrecoverable) {
  // With 16-byte frames, the 12 header bytes leave 4 for angles, 32 bits, while one vector of
  // three angles needs 36.
  struct Case {
    size_t at;
    uint8_t value;
    const char* message;
  } cases[] = {
      // Bone 0 claims two children in a two-bone skeleton: the skeleton comes back empty.
      {kEMR + 20, 2, "PLD data: the skeleton has no bones, so the model cannot be posed"},
      // 16-byte frames hold no whole angle vector.
      {kEMR + 6, 16, "PLD data: skeleton frame 0 holds 0 joint angles for 2 bones"},
      // NumObj 2: one component for two bones.
      {kMD1 + 8, 2, "PLD data: bone 1 has no mesh component, the mesh has 1"},
      {kEDD, 0, "PLD data: animation 0 has no frames"},
  };
  for (const auto& c : cases) {
    auto b = playerModel();
    b[c.at] = c.value;
    testing::internal::CaptureStderr();
    auto bad = load(b);
    // The capture is ended before the checks, since an ASSERT that returned earlier would leave it
    // open for the next CaptureStderr.
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(bad.ok()) << "no error: " << c.message;
    EXPECT_EQ(bad.error().message, c.message);
    EXPECT_EQ(bad.error().kind, base::ErrorKind::Fatal);
  }
}

TEST(fileio_PLD, DamagedModelsNeverCrash) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  int ok = 0, failed = 0;
  testing::internal::CaptureStderr();
  test::ForEachDamagedCopy(playerModel(), 2024, 4000, [&](const std::vector<uint8_t>& b) {
    auto r = load(b);
    if (!r.ok()) {
      ++failed;
      return;
    }
    ++ok;
    // What the animated model relies on.
    const EMROutput& s = r->SkeletonData;
    ASSERT_FALSE(s.RelativePositionData.empty());
    for (const auto& f : s.FrameData) EXPECT_GE(f.RotationAngles.size(), s.RelativePositionData.size());
    // Follows the child lists from bone 0, with walk growing while it is read. A loop or a shared
    // child would make it longer than the number of bones, so the size check both proves the tree
    // and ends the walk.
    std::vector<size_t> walk{0};
    for (size_t i = 0; i < walk.size(); ++i) {
      ASSERT_LE(walk.size(), s.RelativePositionData.size());
      ASSERT_LT(walk[i], r->MeshData.Components.size());
      for (uint8_t c : s.ArmatureChildren[walk[i]]) walk.push_back(c);
    }
    EXPECT_EQ(static_cast<int>(s.FrameData.size()), r->AnimationData.NumFrames);
  });
  testing::internal::GetCapturedStderr();
  // Both counts must be above zero, otherwise the damage never reached one of the two outcomes and
  // the checks above may not have run.
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace dh::fileio
