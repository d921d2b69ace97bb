#include "save/saveformat.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>
#include <limits>
#include <optional>

#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::save {
namespace {

// Every field away from its default, with negative and wide values where a field can hold them.
SaveGame sampleGame(bool withPicture) {
  SaveGame g;
  g.StageId = 1;
  g.RoomId = 2;
  g.CameraId = 3;
  g.PositionX = -1500.5f;
  g.PositionY = -1800.0f;
  g.PositionZ = 2250.25f;
  g.Angle = 90.0f;
  g.Floor = 1;
  g.BitArrays[1][0] = 1;
  g.BitArrays[1][31] = 1;
  g.BitArrays[4][7] = 0;
  g.Variables[0] = -2;
  g.Variables[9] = 0x123456789;
  g.Inventory[0] = {33, 1, 1};
  g.Inventory[10] = {2, 15, 1};
  g.PlayTimeSeconds = 3725.5;
  g.SavedAtUnixSeconds = 1797000000;
  g.DataTreeId = "3f9c0a17be42";
  g.RoomLabel = "ROOM 102";
  if (withPicture) {
    g.Picture.Width = kThumbnailWidth;
    g.Picture.Height = kThumbnailHeight;
    g.Picture.Pixels.resize(static_cast<size_t>(kThumbnailWidth) * kThumbnailHeight);
    for (size_t i = 0; i < g.Picture.Pixels.size(); ++i) {
      g.Picture.Pixels[i] = static_cast<uint16_t>(0x8000 | ((i * 37) & 0x7fff));
    }
  }
  return g;
}

// A save written by format version 1, byte for byte: sampleGame(false). It must load for as long
// as this engine exists, whatever later versions write.
const char* const kVersion1NoPicture = R"(
  44 48 53 41 56 45 00 00   01 00 00 00   dc 01 00 00                     magic, version 1, length 476
  01 00 00 00 00 00 00 00   02 00 00 00 00 00 00 00   03 00 00 00 00 00 00 00   stage, room, camera
  00 90 bb c4   00 00 e1 c4   00 a4 0c 45   00 00 b4 42   01 00 00 00 00 00 00 00   x y z angle floor
  02 00 00 00                                                             two bit arrays
    01 00 00 00 00 00 00 00   02 00 00 00                                 array 1, two bits
      00 00 00 00 00 00 00 00   01 00 00 00 00 00 00 00
      1f 00 00 00 00 00 00 00   01 00 00 00 00 00 00 00
    04 00 00 00 00 00 00 00   01 00 00 00                                 array 4, one bit
      07 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
  02 00 00 00                                                             two variables
    00 00 00 00 00 00 00 00   fe ff ff ff ff ff ff ff
    09 00 00 00 00 00 00 00   89 67 45 23 01 00 00 00
  0b 00 00 00                                                             eleven inventory slots
    21 00 00 00 00 00 00 00   01 00 00 00 00 00 00 00   01 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00   00 00 00 00 00 00 00 00
    02 00 00 00 00 00 00 00   0f 00 00 00 00 00 00 00   01 00 00 00 00 00 00 00
  00 00 00 00 00 1b ad 40   40 0b 1c 6b 00 00 00 00                     play time 3725.5, saved at
  0c 00 00 00   33 66 39 63 30 61 31 37 62 65 34 32                       "3f9c0a17be42"
  08 00 00 00   52 4f 4f 4d 20 31 30 32                                   "ROOM 102"
  00 00 00 00                                                             no picture
  ea 8a 0b 16                                                             CRC-32
)";

// Hex() reads only the byte pairs: the words after each row are notes.
std::vector<uint8_t> fixture(const char* text) {
  std::string hex;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string w;
    while (words >> w && w.size() == 2 && std::isxdigit(static_cast<unsigned char>(w[0])) &&
           std::isxdigit(static_cast<unsigned char>(w[1]))) {
      hex += w + " ";
    }
  }
  return test::Hex(hex);
}

// The same save with its 160 x 120 picture (pixel i = 0x8000 | (i * 37 & 0x7fff)), as version 1
// wrote it: the picture's size in place of "no picture", the length grown, and this checksum.
std::vector<uint8_t> version1WithPicture() {
  std::vector<uint8_t> b = fixture(kVersion1NoPicture);
  b.resize(b.size() - 8);  // the empty picture's size and the checksum
  test::PutLE(b, 160, 2);
  test::PutLE(b, 120, 2);
  for (size_t i = 0; i < 160 * 120; ++i) test::PutLE(b, 0x8000 | ((i * 37) & 0x7fff), 2);
  const size_t length = b.size() - 16;
  for (int k = 0; k < 4; ++k) b[12 + k] = static_cast<uint8_t>(length >> (8 * k));
  test::PutLE(b, 0x5ffe0851, 4);
  return b;
}

// Wraps content in a valid envelope of the given version, as a writer of that version would.
std::vector<uint8_t> wrap(uint32_t version, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> b(kSaveMagic, kSaveMagic + 8);
  test::PutLE(b, version, 4);
  test::PutLE(b, content.size(), 4);
  b.insert(b.end(), content.begin(), content.end());
  test::PutLE(b, crc32(0, b.data(), static_cast<uInt>(b.size())), 4);
  return b;
}

std::vector<uint8_t> contentOf(const std::vector<uint8_t>& file) {
  return std::vector<uint8_t>(file.begin() + 16, file.end() - 4);
}

TEST(save_Format, EveryFieldSurvivesARoundTrip) {
  for (bool withPicture : {false, true}) {
    const SaveGame g = sampleGame(withPicture);
    auto back = DecodeSaveGame(EncodeSaveGame(g));
    ASSERT_TRUE(back.ok()) << back.error().Describe();
    EXPECT_EQ(*back, g);
  }
  // Extremes of every number type the engine holds.
  SaveGame g = sampleGame(false);
  g.StageId = 256;
  g.RoomId = 255;
  g.CameraId = 255;
  g.PositionX = -32768.0f;
  g.PositionY = 32767.0f;
  g.PositionZ = -0.0f;
  g.Angle = std::numeric_limits<float>::denorm_min();
  g.Floor = -32768;
  g.PlayTimeSeconds = 100 * 365.25 * 86400;  // a century
  g.SavedAtUnixSeconds = std::numeric_limits<int64_t>::min();
  g.BitArrays.clear();
  g.BitArrays[255][65535] = 1;
  g.Variables.clear();
  g.Variables[255] = std::numeric_limits<int64_t>::max();
  g.Variables[0] = std::numeric_limits<int64_t>::min();
  g.Inventory[3] = {65535, 999, 255};
  g.DataTreeId.clear();
  g.RoomLabel = std::string("\0\xff", 2);
  auto back = DecodeSaveGame(EncodeSaveGame(g));
  ASSERT_TRUE(back.ok()) << back.error().Describe();
  EXPECT_EQ(*back, g);
  EXPECT_TRUE(std::signbit(back->PositionZ));
  // Past them, every number type is still written as it is, and read back refused by its name.
  const struct {
    std::function<void(SaveGame&)> change;
    const char* field;
  } beyond[] = {
      {[](SaveGame& b) { b.StageId = std::numeric_limits<int64_t>::min(); }, "stage -9223372036854775808"},
      {[](SaveGame& b) { b.RoomId = std::numeric_limits<int64_t>::max(); }, "room 9223372036854775807"},
      {[](SaveGame& b) { b.PositionX = std::numeric_limits<float>::lowest(); }, "player position -3.4028235e+38"},
      {[](SaveGame& b) { b.PlayTimeSeconds = 1e12; }, "play time 1000000000000 s"},
      {[](SaveGame& b) { b.Floor = 32768; }, "floor 32768"},
  };
  for (const auto& c : beyond) {
    SaveGame b = g;
    c.change(b);
    auto refused = DecodeSaveGame(EncodeSaveGame(b));
    ASSERT_FALSE(refused.ok()) << c.field;
    EXPECT_EQ(refused.error().message.rfind(std::string("damaged: ") + c.field + " ", 0), 0u) << refused.error().message;
  }
}

TEST(save_Format, TheWriterStillWritesVersion1AsFrozen) {
  // While version 1 is the current one, the writer's bytes are the fixtures'; once a version 2
  // exists this expectation moves to it and the fixtures below stay.
  EXPECT_EQ(EncodeSaveGame(sampleGame(false)), fixture(kVersion1NoPicture));
  EXPECT_EQ(EncodeSaveGame(sampleGame(true)), version1WithPicture());
}

TEST(save_Format, Version1FilesLoad) {
  auto plain = DecodeSaveGame(fixture(kVersion1NoPicture));
  ASSERT_TRUE(plain.ok()) << plain.error().Describe();
  EXPECT_EQ(*plain, sampleGame(false));
  auto pictured = DecodeSaveGameDetailed(version1WithPicture());
  ASSERT_EQ(pictured.Problem, SaveProblem::None) << pictured.Error.Describe();
  EXPECT_EQ(pictured.FormatVersion, 1u);
  EXPECT_EQ(pictured.Game, sampleGame(true));
}

// CRC-32 catches every change of up to 32 bits in a row, and it covers every byte before it, so
// no single changed byte anywhere goes unnoticed: not in the magic, the version, the length, the
// content or the checksum itself.
TEST(save_Format, EveryChangedByteIsRefusedAsDamage) {
  const std::vector<uint8_t> valid = EncodeSaveGame(sampleGame(false));
  for (size_t at = 0; at < valid.size(); ++at) {
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xff}}) {
      std::vector<uint8_t> b = valid;
      b[at] ^= flip;
      const DecodeResult r = DecodeSaveGameDetailed(b);
      ASSERT_EQ(r.Problem, SaveProblem::Damaged) << "byte " << at << " ^ " << int(flip);
      ASSERT_EQ(r.Error.message.rfind("damaged: ", 0), 0u) << r.Error.message;
    }
  }
  // A few bytes of the picture's pixels too (the loop above covers a picture-less save).
  const std::vector<uint8_t> big = version1WithPicture();
  for (size_t at : {size_t{500}, big.size() / 2, big.size() - 5}) {
    std::vector<uint8_t> b = big;
    b[at] ^= 0x10;
    EXPECT_EQ(DecodeSaveGameDetailed(b).Error.message, "damaged: checksum mismatch") << "byte " << at;
  }
}

TEST(save_Format, CutsAndAppendedBytesAreRefused) {
  const std::vector<uint8_t> valid = EncodeSaveGame(sampleGame(false));
  for (size_t n = 0; n < valid.size(); ++n) {
    const DecodeResult r = DecodeSaveGameDetailed(std::span(valid).first(n));
    ASSERT_EQ(r.Problem, SaveProblem::Damaged) << n << " bytes";
    if (n < 8) {
      ASSERT_EQ(r.Error.message, "damaged: not a save file");
    } else if (n < 20) {
      ASSERT_EQ(r.Error.message, "damaged: cut short (" + std::to_string(n) + " bytes)");
    } else {
      ASSERT_EQ(r.Error.message, "damaged: cut short (" + std::to_string(n) + " of 496 bytes)");
    }
  }
  std::vector<uint8_t> longer = valid;
  longer.push_back(0);
  EXPECT_EQ(DecodeSaveGameDetailed(longer).Error.message, "damaged: 1 unexpected bytes after the end");
}

TEST(save_Format, ANewerVersionIsRefusedAsSuch) {
  // Its content may be anything; the envelope alone says what it is.
  for (uint32_t version : {2u, 7u, 0xffffffffu}) {
    const DecodeResult r = DecodeSaveGameDetailed(wrap(version, {1, 2, 3}));
    EXPECT_EQ(r.Problem, SaveProblem::Newer);
    EXPECT_EQ(r.FormatVersion, version);
    EXPECT_EQ(r.Error.message, "saved by a newer version (format " + std::to_string(version) + ")");
  }
  EXPECT_EQ(DecodeSaveGameDetailed(wrap(0, contentOf(fixture(kVersion1NoPicture)))).Error.message,
            "damaged: format version 0");
}

// Content whose checksum is right but which does not add up: a writer's bug, or a file made by
// hand. Each is refused with the reason and the byte of the file where it was found.
TEST(save_Format, ContentThatDoesNotAddUpIsRefused) {
  const std::vector<uint8_t> good = contentOf(fixture(kVersion1NoPicture));
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> c = good;
    std::copy(bytes.begin(), bytes.end(), c.begin() + static_cast<std::ptrdiff_t>(at));
    return c;
  };
  std::vector<uint8_t> longer = good;
  longer.insert(longer.end() - 4, {0, 0});  // two bytes between the label and the picture size
  std::vector<uint8_t> shorter(good.begin(), good.end() - 2);
  std::vector<uint8_t> hugeText = good;    // the label's length says 4 GiB
  const size_t labelAt = good.size() - 4 - 8 - 4;
  std::copy_n(std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}.begin(), 4, hugeText.begin() + labelAt);
  const struct {
    const char* name;
    std::vector<uint8_t> content;
    std::string message;
    int64_t offset;
  } cases[] = {
      {"bit array count past the end", patched(48, {0xff, 0xff, 0xff, 0xff}), "damaged: bit array count past the end", 64},
      {"bit count past the end", patched(60, {0x00, 0x00, 0x00, 0x10}), "damaged: bit count past the end", 76},
      {"same bit array twice", patched(96, {0x01}), "damaged: bit array listed twice", 112},
      {"same bit twice", patched(80, {0x00}), "damaged: bit listed twice", 96},
      {"same variable twice", patched(144, {0x00}), "damaged: variable listed twice", 160},
      {"ten inventory slots", patched(160, {0x0a}), "damaged: inventory of 10 slots", 176},
      {"position not a number", patched(24, {0x00, 0x00, 0xc0, 0x7f}), "damaged: player position or angle is not a number", 40},
      {"angle infinite", patched(36, {0x00, 0x00, 0x80, 0x7f}), "damaged: player position or angle is not a number", 40},
      {"negative play time", patched(435, {0xc0}), "damaged: play time is not a time", 444},
      {"picture 10 x 10", patched(good.size() - 4, {10, 0, 10, 0}), "damaged: picture size 10 x 10", 488},
      {"picture cut short", patched(good.size() - 4, {160, 0, 120, 0}), "damaged: cut short", 492},
      {"label 4 GiB long", hugeText, "damaged: room label too long", static_cast<int64_t>(labelAt) + 16},
      {"bytes after the content", longer, "damaged: unexpected bytes after the content", 492},
      {"content ends early", shorter, "damaged: cut short", 490},
  };
  for (const auto& c : cases) {
    const DecodeResult r = DecodeSaveGameDetailed(wrap(1, c.content));
    EXPECT_EQ(r.Problem, SaveProblem::Damaged) << c.name;
    EXPECT_EQ(r.Error.message, c.message) << c.name;
    EXPECT_EQ(r.Error.offset, c.offset) << c.name;
  }
}

// Values that are well formed but not this engine's: the save is damaged, and the message names
// the field and its value. The fixture's content with one field patched (offsets as laid out in
// kVersion1NoPicture: inventory slot 1 at 164, play time at 428).
TEST(save_Format, ValuesOutsideTheEngineMakeTheSaveDamaged) {
  const std::vector<uint8_t> good = contentOf(fixture(kVersion1NoPicture));
  auto patched = [&](size_t at, const char* hex) {
    std::vector<uint8_t> c = good;
    const std::vector<uint8_t> bytes = test::Hex(hex);
    std::copy(bytes.begin(), bytes.end(), c.begin() + static_cast<std::ptrdiff_t>(at));
    return c;
  };
  const struct {
    std::vector<uint8_t> content;
    std::string message;
  } cases[] = {
      {patched(164, "00 46 c3 23 00 00 00 00"), "damaged: inventory slot 1 item type 600000000 is not 0 to 65535"},
      {patched(172, "ff ff ff ff ff ff ff 7f"),
       "damaged: inventory slot 1 count 9223372036854775807 is not 1 to 999"},
      {patched(172, "00 00 00 00 00 00 00 00"), "damaged: inventory slot 1 count 0 is not 1 to 999"},
      {patched(196, "05"), "damaged: inventory slot 2 is empty but holds a count or a size"},
      {patched(428, "9c 75 00 88 3c e4 37 7e"), "damaged: play time 1e+300 s is not 0 to a century"},
      {patched(24, "00 40 1c 47"), "damaged: player position 40000 -1800 2250.25 is not within -32768 to 32767"},
      {patched(0, "00"), "damaged: stage 0 is not 1 to 256"},
      {patched(8, "00 01"), "damaged: room 256 is not 0 to 255"},
      {patched(16, "00 01"), "damaged: camera 256 is not 0 to 255"},
      {patched(72, "02"), "damaged: bit array 1 bit 0 value 2 is not 0 to 1"},
      {patched(52, "00 01"), "damaged: bit array 256 is not 0 to 255"},
      {patched(128, "2c 01"), "damaged: variable 300 is not 0 to 255"},
  };
  for (const auto& c : cases) {
    const DecodeResult r = DecodeSaveGameDetailed(wrap(1, c.content));
    EXPECT_EQ(r.Problem, SaveProblem::Damaged) << c.message;
    EXPECT_EQ(r.Error.message, c.message);
  }
}

// Any number of whole turns faces the same way: a finite angle loads brought within 0 to 360.
TEST(save_Format, TheAngleIsTakenWithinOneTurn) {
  const std::vector<uint8_t> good = contentOf(fixture(kVersion1NoPicture));
  const struct {
    float saved;
    float loaded;
  } cases[] = {{90.0f, 90.0f}, {-30.0f, 330.0f}, {725.0f, 5.0f}, {360.0f, 0.0f}, {-720.0f, 0.0f},
               // 2e38 as a float is 199999993605713849301312834845532160000, which is 256 modulo 360.
               {2e38f, 256.0f}, {-2e38f, 104.0f}};
  for (const auto& c : cases) {
    std::vector<uint8_t> content = good;
    const uint32_t bits = std::bit_cast<uint32_t>(c.saved);
    for (int k = 0; k < 4; ++k) content[36 + k] = static_cast<uint8_t>(bits >> (8 * k));
    auto loaded = DecodeSaveGame(wrap(1, content));
    ASSERT_TRUE(loaded.ok()) << c.saved << ": " << loaded.error().message;
    EXPECT_EQ(loaded->Angle, c.loaded) << c.saved;
  }
}

// Checked against a game: its rooms, and each room's cameras.
TEST(save_Format, RoomAndCameraMustBeThisGames) {
  GameLimits limits;
  limits.RoomCameras = [](int64_t stage, int64_t room) -> std::optional<int64_t> {
    if (stage == 1 && room == 2) return 4;
    if (stage == 1 && room == 3) return 0;
    return std::nullopt;
  };
  const struct {
    int64_t room, camera;
    std::string message;  // empty: it loads
  } cases[] = {
      {2, 3, ""},
      {2, 4, "damaged: camera 4 is not 0 to 3 in room 102"},
      {3, 0, ""},  // a room without cameras shows camera 0
      {3, 1, "damaged: camera 1 is not 0 to 0 in room 103"},
      {0x50, 0, "damaged: room 150 (stage 1, room 80) is not in this game's data"},
  };
  for (const auto& c : cases) {
    SaveGame g = sampleGame(false);
    g.RoomId = c.room;
    g.CameraId = c.camera;
    const std::vector<uint8_t> bytes = EncodeSaveGame(g);
    EXPECT_TRUE(DecodeSaveGame(bytes).ok()) << "without a game, every room the engine can name is taken";
    const DecodeResult r = DecodeSaveGameDetailed(bytes, limits);
    EXPECT_EQ(r.Problem == SaveProblem::None, c.message.empty()) << c.room << " " << c.camera;
    EXPECT_EQ(r.Error.message, c.message);
  }
}

// Content mutated behind a valid checksum reaches every corner of the content reader: it refuses
// or loads, and never reads past the end or allocates what the file merely claims.
TEST(save_Format, MutatedContentNeverCrashes) {
  const std::vector<uint8_t> content = contentOf(EncodeSaveGame(sampleGame(false)));
  int loaded = 0;
  test::ForEachDamagedCopy(content, 21, 3000, [&](const std::vector<uint8_t>& c) {
    const DecodeResult r = DecodeSaveGameDetailed(wrap(1, c));
    if (r.Problem == SaveProblem::None) {
      ++loaded;
    } else {
      EXPECT_EQ(r.Problem, SaveProblem::Damaged);
    }
  });
  EXPECT_GT(loaded, 0) << "some mutations only change values and still load";
}

}  // namespace
}  // namespace dh::save
