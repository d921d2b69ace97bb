/*
 * Checks the decoding of camera switch zones and of collision shapes from hand-written bytes.
 * Zones form a list closed by an end record and capped in length, whereas collision elements
 * follow a header that holds their count. The helpers readRVD and readSCA set the one offset their
 * loader needs and leave the rest of the room header at its defaults. The bit fields of a
 * collision element are tested directly through NewCollisionEntity first, then once more through
 * the whole chunk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fileio/rdt_rvd.hpp"
#include "fileio/rdt_sca.hpp"
#include "support/bytes.hpp"

namespace dh::fileio {
namespace {

// One full 20-byte record, the same size as a zone, so it can be appended wherever a zone could
// stand.
constexpr const char* kEndRecord = "ff ff ff ff 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

base::Result<RVDOutput> readRVD(const std::vector<uint8_t>& bytes, uint32_t offset = 0) {
  RDTOffsets offsets;
  offsets.OffsetCameraSwitches = offset;
  return LoadRDT_RVD(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), RDTHeader{}, offsets);
}

TEST(fileio_RdtRvd, ZonesUpToTheEndRecord) {
  // A zone whose Flag is 255 but whose Cam1 is 3 is a zone, not the end.
  auto bytes = test::Hex(
      "00 00 00 00"
      "01 00 02 01  18 fc 10 27  e8 03 f0 d8  00 80 ff 7f  01 00 02 00"
      "ff ff ff 03  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00");
  auto end = test::Hex(kEndRecord);
  bytes.insert(bytes.end(), end.begin(), end.end());
  bytes.push_back(0x77);  // nothing after the end record is read
  auto r = readRVD(bytes, 4);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->CameraSwitches.size(), 2u);
  // Coordinates are signed 16-bit little-endian: 18 fc is 0xFC18 = -1000 and f0 d8 is -10000. The
  // pair 00 80 and ff 7f covers both ends of the range.
  const RVDHeader want0{1, 0, 2, 1, -1000, 10000, 1000, -10000, -32768, 32767, 1, 2};
  EXPECT_EQ(r->CameraSwitches[0], want0);
  EXPECT_EQ(r->CameraSwitches[1].Flag, 255);
  // Cam1 is the fourth byte, the only one in which this zone differs from the end record.
  EXPECT_EQ(r->CameraSwitches[1].Cam1, 3);
}

TEST(fileio_RdtRvd, ListLengthAndReadErrors) {
  auto zone = test::Hex("00 01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  auto repeat = [&](int n) {
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), zone.begin(), zone.end());
    return out;
  };
  {
    auto r = readRVD(test::Hex(kEndRecord));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->CameraSwitches.empty());
  }
  {
    // Without an end record the list stops at 100 zones.
    auto r = readRVD(repeat(120));
    ASSERT_TRUE(r.ok());
    // Reaching the cap counts as success even though no end record was seen; running out of data
    // before the cap is an error, as the rows below show.
    EXPECT_EQ(r->CameraSwitches.size(), 100u);
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  auto cut = repeat(2);
  // 30 bytes are one whole zone and half of the next.
  cut.resize(30);
  const Case cases[] = {
      {"empty chunk", {}, "EOF"},
      {"two zones and no end record", repeat(2), "EOF"},
      {"second zone cut short", cut, "unexpected EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = readRVD(c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
  }
}

// Copies the flags into the same type as the expected list, so one comparison covers every floor.
std::vector<bool> floorsOf(const CollisionEntity& e) { return std::vector<bool>(e.FloorCheck.begin(), e.FloorCheck.end()); }

TEST(fileio_RdtSca, ElementBitFields) {
  struct Case {
    const char* name;
    SCAElement element;
    int shape;
    int slopeType;
    float rampBottom;
    int slopeHeight;
  };
  // The shape is the low four bits of the fifth value: 0x002B gives 11 and 0xFFF3 gives 3. In the
  // sixth, 0x0070 has 3 in bits 4-5 and 1 in bits 6-10, so slope type 3 and height 1 * -1800.
  // 0x07C0 has type 0 and the highest level, 31. Types 0 to 3 place the ramp edge at X, X + Width,
  // Z and Z + Density; for example -500 + 1000 = 500.
  const Case cases[] = {
      // Shape 11, slope type 2 (bits 4-5 of 0xA0), level 2 (bits 6-10): the ramp starts at Z.
      {"slope along z from Z", {-500, 700, 1000, 2000, 0x002B, 0x00A0, 1}, 11, 2, 700.0f, -3600},
      {"slope along z from Z + Density", {-500, 700, 1000, 2000, 0x000C, 0x0070, 1}, 12, 3, 2700.0f, -1800},
      {"slope along x from X", {-500, 700, 1000, 2000, 0x001B, 0x07C0, 1}, 11, 0, -500.0f, 31 * -1800},
      {"slope along x from X + Width", {-500, 700, 1000, 2000, 0x000C, 0x0010, 1}, 12, 1, 500.0f, 0},
      // Not a slope: no slope type or ramp edge, but the height level is still decoded.
      {"box keeps its height level", {1, 2, 3, 4, 0x0003, 0x0070, 1}, 3, -1, 0.0f, -1800},
      {"box with slope bits", {1, 2, 3, 4, 0xFFF3, 0x0030, 1}, 3, -1, 0.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollisionEntity e = NewCollisionEntity(7, c.element);
    EXPECT_EQ(e.ScaIndex, 7);
    EXPECT_EQ(e.X, c.element.X);
    EXPECT_EQ(e.Z, c.element.Z);
    EXPECT_EQ(e.Width, c.element.Width);
    EXPECT_EQ(e.Density, c.element.Density);
    EXPECT_EQ(e.Shape, c.shape);
    EXPECT_EQ(e.SlopeType, c.slopeType);
    // Exact comparison works because these small whole numbers have exact float values.
    EXPECT_EQ(e.RampBottom, c.rampBottom);
    EXPECT_EQ(e.SlopeHeight, c.slopeHeight);
  }

  struct FloorCase {
    uint32_t flags;
    std::vector<int> set;
  };
  // Bit k of the flags stands for floor k: 5 is binary 101, floors 0 and 2, and 0x00010003 sets 0,
  // 1 and 16.
  const FloorCase floors[] = {{5, {0, 2}}, {0x80000000u, {31}}, {0, {}}, {0x00010003u, {0, 1, 16}}};
  for (const FloorCase& c : floors) {
    SCOPED_TRACE(c.flags);
    // Starting from all false also catches floors that are set without their bit.
    std::vector<bool> want(32, false);
    for (int k : c.set) want[k] = true;
    EXPECT_EQ(floorsOf(NewCollisionEntity(0, SCAElement{0, 0, 0, 0, 0, 0, c.flags})), want);
  }
}

base::Result<SCAOutput> readSCA(const std::vector<uint8_t>& bytes, uint32_t offset = 0) {
  RDTOffsets offsets;
  offsets.OffsetCollisionData = offset;
  return LoadRDT_SCA(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), RDTHeader{}, offsets);
}

// Builds a 16-byte header with the count at byte 4. The other fields are non-zero filler, so a
// count read from the wrong place would not pass for the real one.
std::vector<uint8_t> scaHeader(uint32_t count) {
  std::vector<uint8_t> h = test::Hex("11 11 22 22");
  test::PutLE(h, count, 4);
  auto rest = test::Hex("33 33 33 33 44 44 55 55");
  h.insert(h.end(), rest.begin(), rest.end());
  return h;
}

TEST(fileio_RdtSca, ElementsInOrder) {
  auto bytes = test::Hex("00 00");
  // The count covers the header too: 3 stands for two elements.
  auto h = scaHeader(3);
  bytes.insert(bytes.end(), h.begin(), h.end());
  auto elems = test::Hex(
      "f6 ff 14 00 e8 03 d0 07 2b 00 a0 00 05 00 00 00"    // (-10, 20) 1000 x 2000, shape 11 type A0, floors 0 and 2
      "64 00 c8 00 0a 00 0b 00 01 00 00 00 00 00 00 80");  // (100, 200) 10 x 11, shape 1, floor 31
  bytes.insert(bytes.end(), elems.begin(), elems.end());
  // The chunk starts at byte 2, so its 32-bit fields are not aligned in the file.
  auto r = readSCA(bytes, 2);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->CollisionEntities.size(), 2u);
  const CollisionEntity& a = r->CollisionEntities[0];
  EXPECT_EQ(a.ScaIndex, 0);
  EXPECT_EQ(a.X, -10);
  EXPECT_EQ(a.Z, 20);
  EXPECT_EQ(a.Width, 1000);
  EXPECT_EQ(a.Density, 2000);
  EXPECT_EQ(a.Shape, 11);
  EXPECT_EQ(a.SlopeType, 2);
  // Slope type 2 starts the ramp at Z, which is 20 here.
  EXPECT_EQ(a.RampBottom, 20.0f);
  EXPECT_EQ(a.SlopeHeight, -3600);
  EXPECT_TRUE(a.FloorCheck[0] && a.FloorCheck[2] && !a.FloorCheck[1]);
  const CollisionEntity& b = r->CollisionEntities[1];
  EXPECT_EQ(b.ScaIndex, 1);
  EXPECT_EQ(b.X, 100);
  EXPECT_EQ(b.Shape, 1);
  EXPECT_TRUE(b.FloorCheck[31]);
}

TEST(fileio_RdtSca, CountsAndReadErrors) {
  // Count includes the header: 1 means no elements; 0 (no header at all) is taken as none too.
  for (uint32_t count : {1u, 0u}) {
    SCOPED_TRACE(count);
    // Nothing follows the header, so an attempt to read an element would fail. For 0, subtracting
    // the header in unsigned arithmetic would wrap to 4294967295; the result must be an empty list
    // instead.
    auto r = readSCA(scaHeader(count));
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(r->CollisionEntities.empty());
  }
  // The zero bytes added are valid elements, so only the length can make a row fail.
  auto withElements = [](uint32_t count, size_t elementBytes) {
    auto b = scaHeader(count);
    b.resize(b.size() + elementBytes, 0);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // Count 3 needs 32 element bytes: 16 end cleanly after the first element, while 20 leave 4 bytes
  // of the second.
  const Case cases[] = {
      {"empty chunk", {}, "EOF"},
      {"header cut short", test::Hex("11 11 22 22 03"), "unexpected EOF"},
      {"element missing", withElements(3, 16), "EOF"},
      {"element cut short", withElements(3, 20), "unexpected EOF"},
      // A hostile count reads what is there and stops at the end of the data.
      {"count far beyond the data", withElements(0xFFFFFFFFu, 32), "EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = readSCA(c.bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
  }
}

}  // namespace
}  // namespace dh::fileio
