#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "fileio/rdt.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

// A 4 x 1 pixel 4-bit TIM with one 16-colour palette (66 bytes).
std::vector<uint8_t> tinyTIM() {
  std::vector<uint8_t> t = test::Hex("10 00 00 00  08 00 00 00  2c 00 00 00  00 00 00 00  10 00 01 00");
  for (int c = 0; c < 16; ++c) test::PutLE(t, 0x100 + c, 2);
  auto image = test::Hex("0e 00 00 00  00 00 00 00  01 00 01 00  21 43");
  t.insert(t.end(), image.begin(), image.end());
  return t;
}

// Lays chunks out after the 100-byte header and offset table, which are written last.
struct RoomBuilder {
  RDTHeader Header;
  RDTOffsets Offsets;
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(kRDTHeaderSize, 0);

  uint32_t Add(const std::vector<uint8_t>& chunk) {
    const auto at = static_cast<uint32_t>(Bytes.size());
    Bytes.insert(Bytes.end(), chunk.begin(), chunk.end());
    return at;
  }
  template <class T>
  uint32_t AddRecord(const T& record) { return Add(EncodeRecord(record)); }

  std::vector<uint8_t> Finish() const {
    std::vector<uint8_t> head = EncodeRecord(Header);
    EncodeRecord(Offsets, head);
    std::vector<uint8_t> out = Bytes;
    std::copy(head.begin(), head.end(), out.begin());
    return out;
  }
};

// A small room with every chunk the loader reads: one camera with one mask, one switch zone, one
// collision shape, one light, one item model with texture and mesh, messages, two scripts, one
// sprite effect with its image, a sound bank and one floor sound.
RoomBuilder smallRoom() {
  RoomBuilder b;
  b.Header.NumCameras = 1;
  b.Header.NumModels = 1;
  b.Header.NumSprites = 9;  // not used by the loader

  RIDHeader camera{0, 6656, -2000, -1800, 3000, 100, -900, 0, 0};
  const uint32_t rid = b.AddRecord(camera);
  camera.MaskOffset = b.Add(test::Hex("01 00 01 00  01 00 00 00 64 00 32 00  05 06 14 0a 23 01 00 00 20 00 10 00"));
  std::vector<uint8_t> ridBytes = EncodeRecord(camera);
  std::copy(ridBytes.begin(), ridBytes.end(), b.Bytes.begin() + rid);
  b.Offsets.OffsetCameraPosition = rid;

  b.Offsets.OffsetCameraSwitches = b.Add(test::Hex(
      "00 00 00 01  18 fc 10 27  e8 03 10 27  e8 03 f0 d8  18 fc f0 d8"
      "ff ff ff ff  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"));
  b.Offsets.OffsetCollisionData = b.Add(test::Hex(
      "00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00"
      "f6 ff 14 00 e8 03 d0 07 2b 00 a0 00 05 00 00 00"));
  LITCameraLight light;
  light.AmbientColor = {10, 20, 30};
  b.Offsets.OffsetLights = b.AddRecord(light);

  const uint32_t items = b.AddRecord(RDTItemOffsets{});
  RDTItemOffsets item;
  item.OffsetTexture = b.Add(tinyTIM());
  // A one-component mesh with empty lists: 12-byte header, one 56-byte object header.
  std::vector<uint8_t> md1 = test::Hex("00 00 00 00  00 00 00 00  02 00 00 00");
  md1.resize(12 + 56, 0);
  item.OffsetModel = b.Add(md1);
  std::vector<uint8_t> itemBytes = EncodeRecord(item);
  std::copy(itemBytes.begin(), itemBytes.end(), b.Bytes.begin() + items);
  b.Offsets.OffsetItems = items;
  b.Offsets.OffsetModelImage = item.OffsetTexture;

  b.Offsets.OffsetLang1 = b.Add(test::Hex("04 00 07 00  24 45 fc  41 fe"));
  b.Offsets.OffsetInitScript = b.Add(test::Hex("02 00 01"));                 // one function: EvtEnd
  b.Offsets.OffsetExecuteScript = b.Add(test::Hex("04 00 06 00 00 01 01"));  // NoOp EvtEnd | EvtEnd

  // Effect id 7 in slot 0; its block (1 frame, 1 sprite, no movements) at 8; the offset table's
  // end (slot 0's entry) at 44.
  b.Offsets.OffsetSpriteAnimations = b.Add(test::Hex(
      "07 ff ff ff ff ff ff ff"
      "01 00 01 00 10 10 00 00  00 01 02 10 05 00 06 00  01 02 03 04"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "08 00 00 00"));
  b.Offsets.OffsetSpriteAnimationsOffset = b.Offsets.OffsetSpriteAnimations + 44;
  b.Offsets.OffsetSpriteImage = b.Add(tinyTIM());

  b.Offsets.OffsetFloorSound = b.Add(test::Hex("01 00  9c ff 64 00 e8 03 d0 07 05 00 0a 00"));

  // Sound bank, last: header, 128 programs, no tones, WaveformCount 0 (one size: 1 unit of 8
  // bytes), then the samples.
  std::vector<uint8_t> vab = test::Hex("70 42 41 56");
  vab.resize(32 + 128 * 16 + 2, 0);
  vab[32 + 128 * 16] = 1;
  b.Offsets.OffsetRoomVABHeader = b.Add(vab);
  b.Offsets.OffsetRoomVABData = b.Add(std::vector<uint8_t>(8, 0x5A));
  return b;
}

base::Result<RDTOutput> load(const std::vector<uint8_t>& bytes) {
  return LoadRDT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
}

TEST(fileio_Rdt, SmallRoomGathersEveryChunk) {
  const RoomBuilder b = smallRoom();
  EXPECT_EQ(b.Offsets.OffsetCameraPosition, 100u);  // the first chunk can start right after the table
  auto r = load(b.Finish());
  ASSERT_TRUE(r.ok()) << r.error().message;
  const RDTOutput& room = *r;

  EXPECT_EQ(room.Header.NumCameras, 1);
  EXPECT_EQ(room.Header.NumSprites, 9);
  ASSERT_EQ(room.RIDOutput.CameraPositions.size(), 1u);
  EXPECT_EQ(room.RIDOutput.CameraPositions[0].CameraFrom, (std::array<float, 3>{-2000, -1800, 3000}));
  EXPECT_NEAR(room.RIDOutput.CameraPositions[0].CameraFov, 133.149f, 0.01f);
  ASSERT_EQ(room.RIDOutput.CameraMasks.size(), 1u);
  EXPECT_EQ(room.RIDOutput.CameraMasks[0], (std::vector<MaskRectangle>{{5, 6, 120, 60, 0x123, 0, 32, 16}}));

  ASSERT_EQ(room.CameraSwitchData.CameraSwitches.size(), 1u);
  EXPECT_EQ(room.CameraSwitchData.CameraSwitches[0].Cam1, 1);
  EXPECT_EQ(room.CameraSwitchData.CameraSwitches[0].X1, -1000);

  ASSERT_EQ(room.CollisionData.CollisionEntities.size(), 1u);
  EXPECT_EQ(room.CollisionData.CollisionEntities[0].Shape, 11);
  EXPECT_EQ(room.CollisionData.CollisionEntities[0].RampBottom, 20.0f);

  ASSERT_EQ(room.LightData.Lights.size(), 1u);
  EXPECT_EQ(room.LightData.Lights[0].AmbientColor, (LITLightColor{10, 20, 30}));

  ASSERT_EQ(room.ItemTextureData.size(), 1u);
  ASSERT_TRUE(room.ItemTextureData[0]);
  EXPECT_EQ(room.ItemTextureData[0]->ImageWidth, 4);
  EXPECT_EQ(room.ItemTextureData[0]->PixelData[0], (std::vector<uint16_t>{0x101, 0x102, 0x103, 0x104}));
  ASSERT_EQ(room.ItemModelData.size(), 1u);
  ASSERT_TRUE(room.ItemModelData[0]);
  EXPECT_EQ(room.ItemModelData[0]->Components.size(), 1u);

  EXPECT_EQ(room.InitScriptData.ScriptData.StartProgramCounter, (std::vector<int64_t>{0}));
  EXPECT_EQ(room.RoomScriptData.ScriptData.StartProgramCounter, (std::vector<int64_t>{0, 2}));

  EXPECT_EQ(room.SpriteOutput.ValidSpriteCount, 1);
  ASSERT_EQ(room.SpriteOutput.SpriteData.size(), 1u);
  EXPECT_EQ(room.SpriteOutput.SpriteData[0].Id, 7);
}

TEST(fileio_Rdt, ItemModelsAndMessagesThatAreAbsentOrBroken) {
  {
    RoomBuilder b = smallRoom();
    b.Header.NumModels = 0;
    b.Offsets.OffsetItems = 0xFFFFFFF0;  // not read at all
    auto r = load(b.Finish());
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(r->ItemTextureData.empty());
    EXPECT_TRUE(r->ItemModelData.empty());
  }
  {
    // A model without a mesh keeps its place (entry i of both lists is model i).
    RoomBuilder b = smallRoom();
    std::vector<uint8_t> noMesh = EncodeRecord(RDTItemOffsets{b.Offsets.OffsetModelImage, 0});
    std::copy(noMesh.begin(), noMesh.end(), b.Bytes.begin() + b.Offsets.OffsetItems);
    auto r = load(b.Finish());
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->ItemTextureData.size(), 1u);
    ASSERT_EQ(r->ItemModelData.size(), 1u);
    EXPECT_TRUE(r->ItemTextureData[0]);
    EXPECT_FALSE(r->ItemModelData[0]);
  }
  // No message chunk, or one that cannot be read, never stops the room from loading.
  for (uint32_t lang : {0u, 0xFFFFFF00u}) {
    SCOPED_TRACE(lang);
    RoomBuilder b = smallRoom();
    b.Offsets.OffsetLang1 = lang;
    EXPECT_TRUE(load(b.Finish()).ok());
  }
  {
    RoomBuilder b = smallRoom();
    b.Bytes[b.Offsets.OffsetLang1 + 2] = 0x30;  // a message table 4, 48: the first message runs past the end
    EXPECT_TRUE(load(b.Finish()).ok());
  }
}

// The second bank, the characters' sounds: read from its own two offsets, empty when both are 0,
// and one that cannot be read leaves the room loading without it.
TEST(fileio_Rdt, CharacterSoundBankIsReadBesideTheRoomsOwn) {
  {
    auto r = load(smallRoom().Finish());
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(r->EnemySoundBank.Data.RawADPCMData.empty());
    EXPECT_EQ(r->EnemySoundBank.Header.NumBytes, 0);
    EXPECT_EQ(r->EnemySoundBankProblem, "");
  }
  {
    RoomBuilder b = smallRoom();
    // One waveform of 2 units (16 bytes): a size table of 0, 2.
    std::vector<uint8_t> vab = test::Hex("70 42 41 56");
    vab.resize(32 + 128 * 16 + 4, 0);
    vab[22] = 1;  // WaveformCount
    vab[32 + 128 * 16 + 2] = 2;
    b.Offsets.OffsetEnemyVABHeader = b.Add(vab);
    b.Offsets.OffsetEnemyVABData = b.Add(std::vector<uint8_t>(16, 0x33));
    auto r = load(b.Finish());
    ASSERT_TRUE(r.ok()) << r.error().message;
    ASSERT_EQ(r->EnemySoundBank.Data.RawADPCMData.size(), 1u);
    EXPECT_EQ(r->EnemySoundBank.Data.RawADPCMData[0], std::vector<uint8_t>(16, 0x33));
    EXPECT_EQ(r->EnemySoundBank.Header.AudioSizes, (std::vector<uint16_t>{0, 2}));
    ASSERT_EQ(r->SoundBank.Data.RawADPCMData.size(), 1u);
    EXPECT_EQ(r->SoundBank.Data.RawADPCMData[0], std::vector<uint8_t>(8, 0x5A)) << "the room's own bank stays its own";
    EXPECT_EQ(r->EnemySoundBankProblem, "");
  }
  for (const bool pastTheEnd : {false, true}) {
    RoomBuilder b = smallRoom();
    // Not a bank: the room's floor sounds where the bank should be, or nothing at all.
    b.Offsets.OffsetEnemyVABHeader = pastTheEnd ? 0xFFFFFF00u : b.Offsets.OffsetFloorSound;
    b.Offsets.OffsetEnemyVABData = b.Offsets.OffsetFloorSound;
    auto r = load(b.Finish());
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_TRUE(r->EnemySoundBank.Data.RawADPCMData.empty());
    EXPECT_NE(r->EnemySoundBankProblem.find("enemy VAB chunk"), std::string::npos) << r->EnemySoundBankProblem;
  }
}

TEST(fileio_Rdt, ItemModelsNamingOneTextureAndMeshShareOneDecodedCopy) {
  // 255 entries, all naming the small room's texture and mesh: decoded once, shared 255 times.
  RoomBuilder b = smallRoom();
  std::vector<uint8_t> item(b.Bytes.begin() + b.Offsets.OffsetItems, b.Bytes.begin() + b.Offsets.OffsetItems + 8);
  std::vector<uint8_t> table;
  for (int i = 0; i < 255; ++i) table.insert(table.end(), item.begin(), item.end());
  b.Offsets.OffsetItems = b.Add(table);
  b.Header.NumModels = 255;
  auto r = load(b.Finish());
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->ItemTextureData.size(), 255u);
  ASSERT_EQ(r->ItemModelData.size(), 255u);
  for (size_t i = 1; i < 255; ++i) {
    EXPECT_EQ(r->ItemTextureData[i].get(), r->ItemTextureData[0].get());
    EXPECT_EQ(r->ItemModelData[i].get(), r->ItemModelData[0].get());
  }
}

TEST(fileio_Rdt, ItemTexturesThatDecodeToFarMoreThanTheFileAreUnrecoverable) {
  // Entry i names a texture at its own offset, each claiming 8 rows of 1020 pixels over the
  // same stretch of the file: every one is a different TIM, together far beyond the file.
  RoomBuilder b = smallRoom();
  std::vector<uint8_t> tims;
  const int count = 200;
  for (int i = 0; i < count; ++i) {
    // Each header's pixel data is the rest of the stretch, which holds the later headers.
    auto t = test::Hex("10 00 00 00  08 00 00 00  2c 00 00 00  00 00 00 00  10 00 01 00");
    for (int c = 0; c < 16; ++c) test::PutLE(t, 0x100 + c, 2);
    auto image = test::Hex("0c 00 00 00  00 00 00 00  ff 00 08 00");
    t.insert(t.end(), image.begin(), image.end());
    tims.insert(tims.end(), t.begin(), t.end());
  }
  tims.resize(tims.size() + 8 * 255 * 2, 0x11);
  const uint32_t at = b.Add(tims);
  std::vector<uint8_t> table;
  for (int i = 0; i < count; ++i) {
    test::PutLE(table, at + uint32_t(i) * 64, 4);
    test::PutLE(table, 0, 4);
  }
  b.Offsets.OffsetItems = b.Add(table);
  b.Offsets.OffsetModelImage = at;
  b.Header.NumModels = uint8_t(count);
  auto r = load(b.Finish());
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error().message, testing::HasSubstr("Room item models are damaged: they decode to more than"));
  EXPECT_EQ(r.error().kind, base::ErrorKind::Fatal);
}

TEST(fileio_Rdt, ChunkErrorsAreReadErrorsAndItemErrorsAreUnrecoverable) {
  const uint32_t past = 1u << 20;
  struct Case {
    const char* name;
    std::function<void(RoomBuilder&)> damage;
    std::string error;
    bool fatal;  // unrecoverable: the message is the whole line the program ends with
  };
  const Case cases[] = {
      {"cameras past the end", [&](RoomBuilder& b) { b.Offsets.OffsetCameraPosition = past; }, "EOF", false},
      {"switch zones past the end", [&](RoomBuilder& b) { b.Offsets.OffsetCameraSwitches = past; }, "EOF", false},
      {"collision past the end", [&](RoomBuilder& b) { b.Offsets.OffsetCollisionData = past; }, "EOF", false},
      {"lights past the end", [&](RoomBuilder& b) { b.Offsets.OffsetLights = past; }, "EOF", false},
      {"init script past the end", [&](RoomBuilder& b) { b.Offsets.OffsetInitScript = past; }, "EOF", false},
      {"room script past the end", [&](RoomBuilder& b) { b.Offsets.OffsetExecuteScript = past; }, "EOF", false},
      {"sprite effects past the end", [&](RoomBuilder& b) { b.Offsets.OffsetSpriteAnimations = past; }, "EOF", false},
      {"sound bank past the end", [&](RoomBuilder& b) { b.Offsets.OffsetRoomVABHeader = past; }, "EOF", false},
      {"floor sounds past the end", [&](RoomBuilder& b) { b.Offsets.OffsetFloorSound = past; }, "EOF", false},
      {"mask out of bounds",
       [&](RoomBuilder& b) { b.Bytes[b.Offsets.OffsetCameraPosition + 32 + 4 + 8 + 2] = 0xFF; },
       "Mask rect is out of bounds. {5 6 355 60 291 0 32 16}", false},
      {"item table past the end", [&](RoomBuilder& b) { b.Offsets.OffsetItems = past; },
       "Error reading item model data EOF", true},
      {"item texture past the end",
       [&](RoomBuilder& b) { b.Bytes[b.Offsets.OffsetItems + 2] = 0x10; },
       "Error reading item texture: EOF", true},
      {"item mesh past the end", [&](RoomBuilder& b) { b.Bytes[b.Offsets.OffsetItems + 6] = 0x10; },
       "Error reading item model: EOF", true},
      {"unsorted messages", [&](RoomBuilder& b) { b.Bytes[b.Offsets.OffsetLang1 + 2] = 0x04; },
       "MSG offsets are not sorted", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomBuilder b = smallRoom();
    c.damage(b);
    auto r = load(b.Finish());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
    EXPECT_EQ(r.error().kind, c.fatal ? base::ErrorKind::Fatal : base::ErrorKind::Read);
  }
  // Anything shorter than the header and offset table.
  for (size_t n : {0, 7, 8, 99}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> bytes = smallRoom().Finish();
    bytes.resize(n);
    auto r = load(bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, n == 0 || n == 8 ? "EOF" : "unexpected EOF");
  }
}

// Beside the bare text the game's own messages print, an error says which part of the room
// failed and at which byte of the file the failed read started.
TEST(fileio_Rdt, ErrorsSayWhichChunkFailedAndWhere) {
  const RoomBuilder room = smallRoom();
  const uint32_t past = 1u << 20;
  const auto size = room.Finish().size();
  struct Case {
    const char* name;
    std::function<void(RoomBuilder&)> damage;
    size_t keep;  // bytes of the file kept
    std::string described;
  };
  const Case cases[] = {
      {"header cut", nullptr, 5, "header: unexpected end of data at byte 0"},
      {"offset table cut", nullptr, 99, "offset table: unexpected end of data at byte 8"},
      {"collision past the end", [&](RoomBuilder& b) { b.Offsets.OffsetCollisionData = past; }, size,
       fmt::format("SCA chunk: end of data at byte {}", past)},
      {"room script past the end", [&](RoomBuilder& b) { b.Offsets.OffsetExecuteScript = past; }, size,
       fmt::format("room script SCD chunk: function table: end of data at byte {}", size)},
      {"init script function runs off the end",
       [&](RoomBuilder& b) {
         b.Bytes[size - 2] = 2;  // a one-function table in the last two bytes
         b.Bytes[size - 1] = 0;
         b.Offsets.OffsetInitScript = static_cast<uint32_t>(size - 2);
       },
       size, fmt::format("init script SCD chunk: function 0: end of data at byte {}", size)},
      {"mask out of bounds",
       [&](RoomBuilder& b) { b.Bytes[b.Offsets.OffsetCameraPosition + 32 + 4 + 8 + 2] = 0xFF; }, size,
       "RID chunk: camera 0 masks: Mask rect is out of bounds. {5 6 355 60 291 0 32 16}"},
      {"sound samples cut short", nullptr, size - 1,
       fmt::format("VAB chunk: unexpected end of data at byte {}", room.Offsets.OffsetRoomVABData)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomBuilder b = room;
    if (c.damage) c.damage(b);
    std::vector<uint8_t> bytes = b.Finish();
    bytes.resize(c.keep);
    auto r = load(bytes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Describe(), c.described);
  }
}

TEST(fileio_Rdt, LoadsFromAFileAndSaysSoWithoutOne) {
  const std::filesystem::path path = std::filesystem::path(DH_BINARY_DIR) / "fileio_rdt_test_ROOM1000.RDT";
  const std::vector<uint8_t> bytes = smallRoom().Finish();
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto r = LoadRDTFile(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->RIDOutput.CameraMasks[0].size(), 1u);
  EXPECT_EQ(r->ItemTextureData.size(), 1u);

  // A damaged file's error names the file before the chunk.
  {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), 99);
  }
  auto cut = LoadRDTFile(path.string());
  std::filesystem::remove(path);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().Describe(), path.string() + ": offset table: unexpected end of data at byte 8");

  auto missing = LoadRDTFile(path.string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "RDT file doesn't exist. Filename:" + path.string());
  EXPECT_EQ(missing.error().kind, base::ErrorKind::Missing);
  // A folder opens but has no file size to read.
  auto folder = LoadRDTFile(DH_BINARY_DIR);
  ASSERT_FALSE(folder.ok());
  EXPECT_THAT(folder.error().message, testing::HasSubstr("is a directory"));
  EXPECT_EQ(folder.error().kind, base::ErrorKind::Missing);
}

// Every truncation and a few thousand seeded mutations of the small room: each either loads,
// returns a read error or an unrecoverable one; none may crash, hang, over-allocate or end the
// program.
TEST(fileio_Rdt, DamagedRoomsEndCleanly) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  const std::vector<uint8_t> valid = smallRoom().Finish();
  int loaded = 0, errors = 0, fatals = 0;
  // The script decoder reports unknown opcodes on stdout; thousands of them are only noise here.
  testing::internal::CaptureStdout();
  test::ForEachDamagedCopy(valid, 20261215, 4000, [&](const std::vector<uint8_t>& bytes) {
    auto r = load(bytes);
    (r.ok() ? loaded : r.error().Complete() ? fatals : errors)++;
  });
  (void)testing::internal::GetCapturedStdout();
  RecordProperty("loaded", loaded);
  RecordProperty("errors", errors);
  RecordProperty("fatals", fatals);
  // All three outcomes must actually occur, or the damage did not reach the readers.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(errors, 0);
  EXPECT_GT(fatals, 0);
}

// Most of the small room is the sound bank's fixed program table, which the loader skips over;
// this run damages only the bytes before the bank, where every other chunk lives, and puts the
// bank back behind copies that kept their length.
TEST(fileio_Rdt, DamagedChunksBeforeTheSoundBankEndCleanly) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  const RoomBuilder b = smallRoom();
  const std::vector<uint8_t> valid = b.Finish();
  const auto front = static_cast<std::ptrdiff_t>(b.Offsets.OffsetRoomVABHeader);
  const std::vector<uint8_t> head(valid.begin(), valid.begin() + front);
  int loaded = 0, errors = 0, fatals = 0;
  testing::internal::CaptureStdout();
  test::ForEachDamagedCopy(head, 1215, 4000, [&](const std::vector<uint8_t>& damaged) {
    std::vector<uint8_t> bytes = damaged;
    if (bytes.size() == head.size()) bytes.insert(bytes.end(), valid.begin() + front, valid.end());
    auto r = load(bytes);
    (r.ok() ? loaded : r.error().Complete() ? fatals : errors)++;
  });
  (void)testing::internal::GetCapturedStdout();
  RecordProperty("loaded", loaded);
  RecordProperty("errors", errors);
  RecordProperty("fatals", fatals);
  EXPECT_GT(loaded, 0);
  EXPECT_GT(errors, 0);
  EXPECT_GT(fatals, 0);
}

}  // namespace
}  // namespace dh::fileio
