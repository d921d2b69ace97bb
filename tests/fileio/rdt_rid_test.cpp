/*
 * Checks the decoding of camera tables and background mask lists against hand-written bytes. The
 * first tests hand a bare mask chunk to LoadRDT_PRI; the later ones put such chunks behind a
 * camera table and let LoadRDT_RID reach them through each camera's offset. Byte strings become
 * vectors, are wrapped in a window and go to the loader with their exact length, so cutting bytes
 * off is enough to provoke a read error. Expected error texts are compared whole, which makes the
 * wording part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/rdt_pri.hpp"
#include "fileio/rdt_rid.hpp"
#include "support/bytes.hpp"

namespace dh::fileio {
namespace {

using Masks = std::vector<MaskRectangle>;

// The Result carries read errors, while the optional inside tells "no mask list" from a list that
// is present but empty.
base::Result<std::optional<Masks>> readPRI(const std::vector<uint8_t>& bytes) {
  return LoadRDT_PRI(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
}

TEST(fileio_RdtPri, GroupOffsetsAreAddedToSquaresAndRectangles) {
  // Group 0 at (100, 50) with a 32 x 16 rectangle at (20, 10) and a 16 x 16 square at (1, 2);
  // group 1 at (-10, 0) (signed) with a rectangle at (20, 30).
  auto bytes = test::Hex(
      "02 00 03 00"                           // 2 groups, 3 masks
      "02 00 99 99 64 00 32 00"               // group 0: 2 masks, unknown ignored, (100, 50)
      "01 00 00 00 f6 ff 00 00"               // group 1: 1 mask, (-10, 0)
      "05 06 14 0a 23 01 00 00 20 00 10 00"   // rectangle: src (5,6) dest (20,10) z 0x123 32 x 16
      "07 08 01 02 40 00 10 00"               // square: src (7,8) dest (1,2) z 64 side 16
      "09 0a 14 1e 05 00 00 00 08 00 04 00"); // rectangle: dest (20,30) 8 x 4
  auto r = readPRI(bytes);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_TRUE(r->has_value());
  // Positions are group plus mask: 100 + 20 = 120 and 50 + 10 = 60, then 100 + 1 and 50 + 2, then
  // -10 + 20 = 10. The square's single size word 16 becomes both width and height, and its sixth
  // value is 0 as for a rectangle.
  const Masks want = {
      {5, 6, 120, 60, 0x123, 0, 32, 16},
      {7, 8, 101, 52, 64, 0, 16, 16},
      {9, 10, 10, 30, 5, 0, 8, 4},
  };
  EXPECT_EQ(**r, want);
}

TEST(fileio_RdtPri, NoMaskMarkersAndEmptyAndShortGroupSums) {
  struct Case {
    const char* name;
    const char* hex;
    bool hasList;
    size_t count;
  };
  const Case cases[] = {
      {"no-mask marker in group count", "ff ff 00 00", false, 0},
      {"no-mask marker in mask count", "01 00 ff ff", false, 0},
      {"no groups", "00 00 00 00", true, 0},
      // The groups may claim fewer masks than the header's total.
      {"fewer masks than counted", "01 00 05 00  01 00 00 00 00 00 00 00  00 00 00 00 00 00 10 00", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = readPRI(test::Hex(c.hex));
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->has_value(), c.hasList);
    // Without a list there is nothing to dereference, so the count in those rows is not compared.
    if (c.hasList) {
      EXPECT_EQ((*r)->size(), c.count);
    }
  }
}

TEST(fileio_RdtPri, ErrorsNameTheProblem) {
  struct Case {
    const char* name;
    std::string hex;
    std::string error;
  };
  // The offsets are little-endian: 0c 01 is 0x010C = 268, and e0 00 in the next string is 224.
  const std::string oneGroup268 = "01 00 01 00  01 00 00 00 0c 01 00 00";  // group at (268, 0)
  const std::string oneGroupY = "01 00 01 00  01 00 00 00 00 00 e0 00";    // group at (0, 224)
  // "EOF" means a read began with no bytes left; "unexpected EOF" means a record had begun and ran
  // out. A lone 01 is half a count, hence the second text. For the bottom edge, 224 + 5 + 12 = 241
  // is one past the accepted 240. The huge counts are fffe, just below the ffff marker, so they
  // are taken as real counts.
  const Case cases[] = {
      {"empty chunk", "", "EOF"},
      {"header cut short", "01", "unexpected EOF"},
      {"group table missing", "01 00 01 00", "EOF"},
      {"group cut short", "01 00 01 00 01 00 00", "unexpected EOF"},
      {"groups claim more than the total", "01 00 01 00  02 00 00 00 00 00 00 00", "Actual mask count exceeds expected count"},
      {"mask kind word missing", oneGroup268, "EOF"},
      {"rectangle cut short", oneGroup268 + "00 00 00 00 00 00 00 00 20", "unexpected EOF"},
      // 268 + 20 + 32 = 320 is the last accepted right edge; 268 + 21 + 32 is one past it.
      {"one pixel past the right edge", oneGroup268 + "01 02 15 03 04 00 00 00 20 00 08 00",
       "Mask rect is out of bounds. {1 2 289 3 4 0 32 8}"},
      {"square past the bottom edge", oneGroupY + "00 00 00 05 00 00 0c 00",
       "Mask rect is out of bounds. {0 0 0 229 0 0 12 12}"},
      // A hostile count is bounded by the bytes that are really there.
      {"huge counts, nothing behind", "fe ff fe ff", "EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = readPRI(test::Hex(c.hex));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
  }
  // The edges themselves are accepted.
  auto edge = readPRI(test::Hex(oneGroup268 + "00 00 14 00 00 00 00 00 20 00 f0 00"));
  ASSERT_TRUE(edge.ok()) << edge.error().message;
  // x is 268 + 20 = 288 and 288 + 32 = 320, while height 240 from y 0 touches the bottom edge
  // exactly.
  EXPECT_EQ((**edge)[0], (MaskRectangle{0, 0, 288, 0, 0, 0, 32, 240}));
}

TEST(fileio_RdtRid, FieldOfViewFromProjectionDistance) {
  // The three expectations fit 2 * atan(120 / distance): 120 / 52 gives about 66.57 degrees,
  // doubled 133.149. Distance 0 must yield the limit of 180.
  EXPECT_NEAR(CalculateFOVDegrees(52), 133.149f, 0.01f);  // DistanceToScreen 6656 >> 7
  EXPECT_FLOAT_EQ(CalculateFOVDegrees(0), 180.0f);
  EXPECT_NEAR(CalculateFOVDegrees(120), 90.0f, 1e-4f);
}

// A RID chunk at offset 4 of a small file with three cameras: no masks by offset, no masks by
// the PRI marker, and one mask.
std::vector<uint8_t> ridFile() {
  // Four filler bytes keep the table away from offset 0, so a loader that ignored the table offset
  // would read wrong cameras.
  std::vector<uint8_t> f = test::Hex("aa bb cc dd");
  // Writes one 32-byte record: two 16-bit words, six 32-bit coordinates (from x, y, z, then to x,
  // y, z) and the mask offset. Three records take 96 bytes, which puts the first mask chunk at 4 +
  // 96 = 100. Mask offsets count from the start of the file, not of the table.
  auto camera = [&](uint16_t dist, int32_t fx, int32_t tz, uint32_t maskOffset) {
    test::PutLE(f, 0, 2);
    test::PutLE(f, dist, 2);
    for (int32_t v : {fx, -1800, 3, 4, 5, tz}) test::PutLE(f, static_cast<uint32_t>(v), 4);
    test::PutLE(f, maskOffset, 4);
  };
  camera(6656, -2000, 7, 0xFFFFFFFF);
  camera(100, 0, 0, 4 + 96);
  camera(15360, 1, 2, 4 + 96 + 4);  // 15360 >> 7 = 120: a right angle
  // Four bytes of marker chunk, then a 20-byte chunk of header, group and square. The square ends
  // the file, so dropping one byte damages the last camera's list alone.
  auto pri = test::Hex("ff ff 00 00  01 00 01 00  01 00 00 00 00 00 00 00  03 04 05 06 07 00 08 00");
  f.insert(f.end(), pri.begin(), pri.end());
  return f;
}

TEST(fileio_RdtRid, CamerasAndTheirMaskLists) {
  auto f = ridFile();
  RDTHeader header;
  // The table stores no count of its own, so this must match the number of records ridFile writes.
  header.NumCameras = 3;
  RDTOffsets offsets;
  offsets.OffsetCameraPosition = 4;
  auto r = LoadRDT_RID(test::WindowOf(f), static_cast<int64_t>(f.size()), header, offsets);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->CameraPositions.size(), 3u);
  // Entry i of both lists belongs to camera i; a camera without masks keeps an empty list so that
  // later ones do not shift.
  ASSERT_EQ(r->CameraMasks.size(), 3u);
  const CameraInfo& c0 = r->CameraPositions[0];
  EXPECT_EQ(c0.CameraFrom, (std::array<float, 3>{-2000, -1800, 3}));
  EXPECT_EQ(c0.CameraTo, (std::array<float, 3>{4, 5, 7}));
  EXPECT_NEAR(c0.CameraFov, 133.149f, 0.01f);
  EXPECT_FLOAT_EQ(r->CameraPositions[1].CameraFov, 180.0f);  // distance below 128
  EXPECT_NEAR(r->CameraPositions[2].CameraFov, 90.0f, 1e-4f);
  EXPECT_TRUE(r->CameraMasks[0].empty());
  EXPECT_TRUE(r->CameraMasks[1].empty());
  EXPECT_EQ(r->CameraMasks[2], (Masks{{3, 4, 5, 6, 7, 0, 8, 8}}));
}

TEST(fileio_RdtRid, ReadErrorsAreReturned) {
  auto f = ridFile();
  RDTHeader header;
  header.NumCameras = 3;
  RDTOffsets offsets;
  offsets.OffsetCameraPosition = 4;
  struct Case {
    const char* name;
    size_t keep;  // bytes of the file kept
    uint32_t tableOffset;
    const char* error;
  };
  // 4 + 40 bytes hold one whole camera and 8 bytes of the second. 4 + 96 + 4 = 104 bytes end
  // exactly where the third camera's mask chunk should start, so that read finds nothing.
  const Case cases[] = {
      {"camera table cut short", 4 + 40, 4, "unexpected EOF"},
      {"camera table past the end", f.size(), 5000, "EOF"},
      {"last camera's masks cut short", f.size() - 1, 4, "unexpected EOF"},
      {"last camera's masks missing", 4 + 96 + 4, 4, "EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> cut(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(c.keep));
    // The offsets are shared by all rows, so each row has to set its own table offset again.
    offsets.OffsetCameraPosition = c.tableOffset;
    auto r = LoadRDT_RID(test::WindowOf(cut), static_cast<int64_t>(cut.size()), header, offsets);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
  }
}

}  // namespace
}  // namespace dh::fileio
