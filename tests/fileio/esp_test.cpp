#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "base/log.hpp"
#include "fileio/esp.hpp"
#include "fileio/rdt_esp.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

// Effects 7 and 12, laid out as the common effect file: the block offset table is the file's
// last two 32-bit values, slot 0's entry last. Effect 7's movement table (3, 7, 0, 9, ...) puts
// its movements 12 and 28 bytes after the table's start, over bytes that count up from 40;
// effect 12 has no frames, no sprites and no movements.
std::vector<uint8_t> twoEffects() {
  auto b = test::Hex(
      "07 0c ff ff ff ff ff ff"
      "01 00 01 00 10 10 00 00"  // 8: NumFrames 1, NumSprites 1
      "00 02 03 10 ff ff 02 00"  // 16: frame: sprite 0, count 2, time 3, side 16, (-1, 2)
      "20 40 f8 08"              // 24: sprite at (32, 64), offset (-8, 8)
      "03 00 07 00 00 00 09 00 00 00 00 00 00 00 00 00");  // 28: movement table
  for (int i = 44; i < 84; ++i) b.push_back(static_cast<uint8_t>(i));
  auto rest = test::Hex(
      "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"  // 84: effect 12
      "54 00 00 00  08 00 00 00");  // 108: slot 1's block at 84, 112: slot 0's block at 8
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}
constexpr int64_t kTableEnd = 112;

base::Result<ESPOutput> load(const std::vector<uint8_t>& b, int64_t tableEnd) {
  return LoadESPStream(test::WindowOf(b), static_cast<int64_t>(b.size()), tableEnd);
}

void expectTwoEffects(const ESPOutput& out, bool withImages = false) {
  ASSERT_EQ(out.ValidSpriteCount, 2);
  ASSERT_EQ(out.SpriteData.size(), 2u);
  const SpriteData& a = out.SpriteData[0];
  EXPECT_EQ(a.Id, 7);
  ASSERT_EQ(a.FrameData.size(), 1u);
  EXPECT_EQ(a.FrameData[0].Count, 2);
  EXPECT_EQ(a.FrameData[0].Time, 3);
  EXPECT_EQ(a.FrameData[0].SquareSide, 16);
  EXPECT_EQ(a.FrameData[0].X, -1);
  EXPECT_EQ(a.FrameData[0].Y, 2);
  ASSERT_EQ(a.FramePositions.size(), 1u);
  EXPECT_EQ(a.FramePositions[0].ImageX, 32);
  EXPECT_EQ(a.FramePositions[0].ImageY, 64);
  EXPECT_EQ(a.FramePositions[0].OffsetX, -8);
  EXPECT_EQ(a.FramePositions[0].OffsetY, 8);
  // Movement 0 at 28 + 12: two skipped values, then the record from 44.
  ASSERT_EQ(a.AnimMovements.size(), 2u);
  EXPECT_EQ(a.AnimMovements[0].FunctionId0, 44);
  EXPECT_EQ(a.AnimMovements[0].FunctionId1, 45);
  EXPECT_EQ(a.AnimMovements[0].TranslateX, 0x3130);
  EXPECT_EQ(a.AnimMovements[0].Acceleration[2], 54);
  EXPECT_EQ(a.AnimMovements[0].Speed[0], 0x3938);
  // Movement 1 at 28 + 28: the record from 60.
  EXPECT_EQ(a.AnimMovements[1].FunctionId0, 60);
  EXPECT_EQ(a.AnimMovements[1].TranslateX, 0x4140);
  EXPECT_EQ(a.AnimMovements[1].Unknown2[2], 0x5352);
  EXPECT_EQ(a.ImageData.has_value(), withImages);

  const SpriteData& b = out.SpriteData[1];
  EXPECT_EQ(b.Id, 12);
  EXPECT_TRUE(b.FrameData.empty());
  EXPECT_TRUE(b.FramePositions.empty());
  EXPECT_TRUE(b.AnimMovements.empty());
  EXPECT_EQ(b.ImageData.has_value(), withImages);
}

TEST(fileio_ESP, ReadsUsedSlotsThroughTheBackwardsOffsetTable) {
  auto r = load(twoEffects(), kTableEnd);
  ASSERT_TRUE(r.ok()) << r.error().message;
  expectTwoEffects(*r);
}

TEST(fileio_ESP, AllSlotsEmptyGiveNoEffects) {
  auto b = test::Hex("ff ff ff ff ff ff ff ff");
  auto r = load(b, -4);  // no table entry is read
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->ValidSpriteCount, 0);
  EXPECT_TRUE(r->SpriteData.empty());
}

TEST(fileio_ESP, AnEffectKeepsTheIdOfTheSlotThatLocatedItsBlock) {
  // Only slot 1 is used: its block offset is the table's second-to-last entry.
  auto b = twoEffects();
  b[0] = 0xff;
  b[1] = 0x05;
  auto r = load(b, kTableEnd);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->SpriteData.size(), 1u);
  EXPECT_EQ(r->SpriteData[0].Id, 5);
  EXPECT_TRUE(r->SpriteData[0].FrameData.empty());  // the block at 84
}

TEST(fileio_ESP, ShortDataIsReturnedAsTheReadError) {
  const auto valid = twoEffects();
  auto patched = [&](size_t at, std::vector<uint8_t> p) {
    auto b = valid;
    std::copy(p.begin(), p.end(), b.begin() + static_cast<ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int64_t tableEnd;
    const char* error;
  } cases[] = {
      {"empty", {}, kTableEnd, "EOF"},
      {"ids cut", test::Hex("07 0c ff"), kTableEnd, "unexpected EOF"},
      {"table past the end", valid, 200, "EOF"},
      {"table entry cut", valid, 114, "unexpected EOF"},
      {"block past the end", patched(113, {0x10}), kTableEnd, "EOF"},
      {"frames cut", patched(8, {0xff, 0xff}), kTableEnd, "unexpected EOF"},
      {"movement past the end", patched(30, {0xff, 0xff}), kTableEnd, "EOF"},
  };
  for (const auto& c : cases) {
    auto r = load(c.bytes, c.tableEnd);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }
}

TEST(fileio_ESP, AnOffsetTableStartingBeforeTheDataIsUnrecoverable) {
  auto b = test::Hex("01 02 03 ff ff ff ff ff");
  auto r = load(b, 4);  // slot 0 at 4, slot 1 at 0, slot 2 at -4
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message,
            "ESP data is corrupt: the block offset of slot 2 would lie at -4, before the start of the data");
  EXPECT_EQ(r.error().kind, base::ErrorKind::Fatal);
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& b) {
  const std::string path = std::string(DH_BINARY_DIR) + "/" + name;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return path;
}

TEST(fileio_ESP, CommonFileTakesTheTableFromItsLastBytesAndGivesCompleteErrors) {
  const std::string path = writeTemp("fileio_esp_test.esp", twoEffects());
  auto out = LoadESPFile(path);
  ASSERT_TRUE(out.ok()) << out.error().message;
  expectTwoEffects(*out);

  const std::string broken = writeTemp("fileio_esp_test_broken.esp", test::Hex("07 0c ff ff"));
  std::remove(path.c_str());
  struct Case {
    std::string file;
    std::string message;
    base::ErrorKind kind;
  } cases[] = {
      {path, "ESP file doesn't exist: " + path, base::ErrorKind::Missing},
      {broken, "Failed to load ESP file: unexpected EOF", base::ErrorKind::Fatal},
  };
  for (const auto& c : cases) {
    auto bad = LoadESPFile(c.file);
    ASSERT_FALSE(bad.ok()) << "no error: " << c.message;
    EXPECT_EQ(bad.error().message, c.message);
    EXPECT_EQ(bad.error().kind, c.kind) << c.message;
  }
  std::remove(broken.c_str());
}

// A 4 x 1 four-bit TIM image whose palette entry 1 is `colour`.
std::vector<uint8_t> sprite(uint16_t colour) {
  auto b = test::Hex("10 00 00 00 08 00 00 00 2c 00 00 00 00 00 00 00 10 00 01 00 00 00");
  test::PutLE(b, colour, 2);
  b.resize(20 + 32, 0);
  auto img = test::Hex("0e 00 00 00 00 00 00 00 01 00 01 00 11 11");
  b.insert(b.end(), img.begin(), img.end());
  return b;
}

// A room file whose sprite chunk starts at 100, with the two effects' images back to back after
// the chunk.
struct Room {
  std::vector<uint8_t> bytes;
  RDTOffsets offsets;
};
Room roomWithEffects() {
  Room room;
  room.bytes.resize(100, 0);
  auto esp = twoEffects();
  room.bytes.insert(room.bytes.end(), esp.begin(), esp.end());
  room.offsets.OffsetSpriteAnimations = 100;
  room.offsets.OffsetSpriteAnimationsOffset = 100 + kTableEnd;
  room.offsets.OffsetSpriteImage = static_cast<uint32_t>(room.bytes.size());
  for (uint16_t c : {0x1234, 0x7fff}) {
    auto s = sprite(c);
    room.bytes.insert(room.bytes.end(), s.begin(), s.end());
  }
  return room;
}

base::Result<ESPOutput> loadRoom(const Room& room) {
  return LoadRDT_ESP(test::WindowOf(room.bytes), static_cast<int64_t>(room.bytes.size()), RDTHeader{},
                     room.offsets);
}

TEST(fileio_ESP, RoomEffectsCarryTheirSpriteImagesInOrder) {
  Room room = roomWithEffects();
  auto r = loadRoom(room);
  ASSERT_TRUE(r.ok()) << r.error().message;
  expectTwoEffects(*r, true);
  ASSERT_TRUE(r->SpriteData[0].ImageData.has_value());
  ASSERT_TRUE(r->SpriteData[1].ImageData.has_value());
  // The second image starts where the first one's NumBytes ends it.
  EXPECT_EQ(r->SpriteData[0].ImageData->NumBytes, 66);
  EXPECT_EQ(r->SpriteData[0].ImageData->PixelData[0][0], 0x1234);
  EXPECT_EQ(r->SpriteData[1].ImageData->PixelData[0][3], 0x7fff);

  // No used slot: no image is read, even where there is none.
  room.bytes[100] = 0xff;
  room.bytes[101] = 0xff;
  room.offsets.OffsetSpriteImage = 0xFFFFFF;
  auto none = loadRoom(room);
  ASSERT_TRUE(none.ok()) << none.error().message;
  EXPECT_EQ(none->ValidSpriteCount, 0);
}

TEST(fileio_ESP, RoomReadErrorsAreReturned) {
  struct Case {
    const char* name;
    void (*damage)(Room&);
    const char* error;
  } cases[] = {
      {"second image cut", [](Room& r) { r.bytes.pop_back(); }, "unexpected EOF"},
      {"images past the end", [](Room& r) { r.offsets.OffsetSpriteImage = 5000; }, "EOF"},
      // The table end lies before the chunk: a window of no bytes.
      {"table end before the chunk", [](Room& r) { r.offsets.OffsetSpriteAnimationsOffset = 10; }, "EOF"},
  };
  for (const auto& c : cases) {
    Room room = roomWithEffects();
    c.damage(room);
    auto r = loadRoom(room);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }
}

TEST(fileio_ESP, DamagedEffectsNeverCrash) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  int ok = 0, failed = 0;
  auto check = [&](const std::vector<uint8_t>& b, bool room) {
    base::Result<ESPOutput> r = room ? LoadRDT_ESP(test::WindowOf(b), static_cast<int64_t>(b.size()), RDTHeader{},
                                                   roomWithEffects().offsets)
                                     : load(b, static_cast<int64_t>(b.size()) - 4);
    if (!r.ok()) {
      ++failed;
      return;
    }
    ++ok;
    EXPECT_EQ(r->ValidSpriteCount, static_cast<int>(r->SpriteData.size()));
    for (const auto& e : r->SpriteData) {
      EXPECT_LE(e.AnimMovements.size(), 8u);
      EXPECT_EQ(e.ImageData.has_value(), room);
    }
  };
  test::ForEachDamagedCopy(twoEffects(), 5, 3000, [&](const std::vector<uint8_t>& b) { check(b, false); });
  test::ForEachDamagedCopy(roomWithEffects().bytes, 6, 3000, [&](const std::vector<uint8_t>& b) { check(b, true); });
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace dh::fileio
