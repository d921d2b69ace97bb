/*
 * Checks the readers of three kinds of room data: camera lights, floor sounds and message text.
 * The lights take their record count from the room header and the floor sounds from a count in
 * front of the records, while the messages derive theirs from the first entry of an offset table.
 * The small helpers wrap hex bytes in a window and call the reader, with the data often placed
 * behind filler bytes to prove that the offset is honoured. Throughout, "EOF" means that a read
 * found nothing left and "unexpected EOF" that it got only part of what it needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "fileio/rdt_flr.hpp"
#include "fileio/rdt_lit.hpp"
#include "fileio/rdt_msg.hpp"
#include "support/bytes.hpp"

namespace dh::fileio {
namespace {

// One record is 4 + 9 + 3 + 18 + 6 = 40 bytes. Positions are signed, so fe ff is -2 and 00 80 is
// -32768.
constexpr const char* kLight =
    "01 00 02 00"           // light types 1, 2
    "10 11 12 20 21 22 30 31 32"  // three colours
    "40 41 42"              // ambient
    "01 00 02 00 03 00  fe ff fd ff fc ff  00 80 ff 7f 00 00"  // three positions
    "64 00 c8 00 2c 01";    // brightness 100, 200, 300

TEST(fileio_RdtLit, OneRecordPerCameraInFileOrder) {
  auto bytes = test::Hex(std::string("ee") + kLight + kLight);
  // Byte 0 is the filler ee and the first record takes bytes 1 to 40, so byte 41 is the low byte
  // of the second record's first light type.
  bytes[1 + 40] = 0x09;  // tell the second record apart
  RDTHeader header;
  header.NumCameras = 2;
  RDTOffsets offsets;
  offsets.OffsetLights = 1;
  auto r = LoadRDT_LIT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), header, offsets);
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->Lights.size(), 2u);
  const LITCameraLight& l = r->Lights[0];
  EXPECT_EQ(l.LightType, (std::array<uint16_t, 2>{1, 2}));
  EXPECT_EQ(l.Colors[1], (LITLightColor{0x20, 0x21, 0x22}));
  EXPECT_EQ(l.AmbientColor, (LITLightColor{0x40, 0x41, 0x42}));
  EXPECT_EQ(l.Positions[0], (LITPosition{1, 2, 3}));
  EXPECT_EQ(l.Positions[1], (LITPosition{-2, -3, -4}));
  EXPECT_EQ(l.Positions[2], (LITPosition{-32768, 32767, 0}));
  EXPECT_EQ(l.Brightness, (std::array<uint16_t, 3>{100, 200, 300}));
  EXPECT_EQ(r->Lights[1].LightType[0], 9);
  EXPECT_EQ(RecordSize<LITCameraLight>(), 40u);

  // One camera more than the chunk holds, and a record cut short.
  header.NumCameras = 3;
  // The two records end at byte 81, which is also the end of the data, so the third read gets
  // nothing and the result is "EOF". With one byte removed, the second record has 39 of its 40
  // bytes.
  auto more = LoadRDT_LIT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), header, offsets);
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(more.error().message, "EOF");
  bytes.pop_back();
  header.NumCameras = 2;
  auto cut = LoadRDT_LIT(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), header, offsets);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "unexpected EOF");
}

// The offset is fixed at 3, so the input has to start with three filler bytes before the count.
base::Result<FLROutput> readFLR(const std::vector<uint8_t>& bytes) {
  RDTOffsets offsets;
  offsets.OffsetFloorSound = 3;
  return LoadRDT_FLRStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()), offsets);
}

// The count is 16 bits and each record is six 16-bit values, 12 bytes. In the third failing case
// ff ff promises 65535 records but one follows, so the reader stops with an error at the second
// instead of returning the one it has.
TEST(fileio_RdtFlr, CountedRecordsAndReadErrors) {
  auto r = readFLR(test::Hex("00 00 00  02 00"
                             "9c ff 64 00 e8 03 d0 07 05 00 0a 00"
                             "01 00 02 00 03 00 04 00 05 00 06 00"));
  ASSERT_TRUE(r.ok()) << r.error().message;
  ASSERT_EQ(r->FloorSounds.size(), 2u);
  EXPECT_EQ(r->FloorSounds[0], (FLRSound{-100, 100, 1000, 2000, 5, 10}));
  EXPECT_EQ(r->FloorSounds[1], (FLRSound{1, 2, 3, 4, 5, 6}));

  auto none = readFLR(test::Hex("00 00 00  00 00"));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->FloorSounds.empty());

  struct Case {
    const char* name;
    const char* hex;
    const char* error;
  };
  const Case cases[] = {
      {"no count", "00 00 00", "EOF"},
      {"count cut short", "00 00 00 01", "unexpected EOF"},
      {"fewer records than counted", "00 00 00  ff ff  01 00 02 00 03 00 04 00 05 00 06 00", "EOF"},
      {"record cut short", "00 00 00  01 00  01 00 02 00 03", "unexpected EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = readFLR(test::Hex(c.hex));
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error().message, c.error);
  }
}

// The result has one string per input byte, and bytes without text give an empty string rather
// than being left out. The end byte fe does not stop the conversion, as the entry for the ff
// behind it shows. Letters run in order from 1d for A and 3d for a, so 24 is seven past A, H, and
// 45 is eight past a, i.
TEST(fileio_RdtMsg, CharacterCoding) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(convertBytesToText(test::Hex("24 45 fc")), (Texts{"H", "i", "\n"}));
  EXPECT_EQ(convertBytesToText(test::Hex("60 00 02 f3 fe ff")), (Texts{"", " ", "_", "?", "", ""}));
  EXPECT_EQ(convertBytesToText(test::Hex("01 05 06 0c 0f 10 15 16 18 19 1a 1b 1d 2f 30 36 37 38 39 3a 3b 3d 56 57 5f")),
            (Texts{".", "(", ")", "0", "3", "4", "9", ":", ",", "\"", "!", "?", "A", "S", "T", "Z", "[", "/", "]",
                   "'", "-", "a", "z", "_", "_"}));
}

// The offset must not exceed the number of bytes, or the window's length would be negative. For a
// non-zero offset the length passed is larger than the window, so the window is what has to stop
// the reads.
base::Result<std::vector<std::vector<uint8_t>>> readMSG(const std::vector<uint8_t>& bytes, size_t offset = 0) {
  // Like the room loader: a window from the chunk to the end of the file, the file's length.
  Window file = test::WindowOf(bytes);
  const auto off = static_cast<int64_t>(offset);
  const auto n = static_cast<int64_t>(bytes.size());
  return LoadRDT_MSGStream(file.Sub(off, n - off), n);
}

TEST(fileio_RdtMsg, TableMessagesAndTheLastMessage) {
  base::ScopedFatalThrow guard;
  struct Case {
    const char* name;
    std::string hex;
    const char* error;  // nullptr: read without error
  };
  // The first offset, 6, is both the start of the first message and the size of the table, which
  // gives 6 / 2 = 3 entries. Middle messages get their length from the next offset, 10 - 6 = 4 and
  // 13 - 10 = 3; the last has no next offset and runs to its end byte.
  const std::string table = "06 00 0a 00 0d 00  24 45 fc 01  3d 3e 3f";  // 4-byte and 3-byte messages
  const std::string noEnd(200 * 3, ' ');
  std::string twoHundred;
  for (int i = 0; i < 200; ++i) twoHundred += "41 ";
  std::string oneNinetyNine;
  for (int i = 0; i < 199; ++i) oneNinetyNine += "41 ";
  // The 199-byte case ends in "EOF" rather than "unexpected EOF" because the last message is read
  // a byte at a time, so the read after the last byte finds nothing. A middle message is read as
  // one block, and having 1 of its 3 bytes counts as cut short.
  const Case cases[] = {
      {"three messages", table + "24 45 fe", nullptr},
      {"last message is only the end byte", table + "fe", nullptr},
      // Without an end byte the last message stops after 200 bytes, so nothing more is needed.
      {"last message without end byte", table + twoHundred, nullptr},
      {"one offset, last message only", "02 00 fe", nullptr},
      {"last message ends early", table + oneNinetyNine, "EOF"},
      {"empty chunk", "", "EOF"},
      {"table cut short", "06 00 0a", "unexpected EOF"},
      {"table missing an entry", "06 00 0a 00", "EOF"},
      {"middle message cut short", "06 00 0a 00 0d 00  24 45 fc 01  3d", "unexpected EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto st = readMSG(test::Hex(c.hex));
    if (c.error == nullptr) {
      EXPECT_TRUE(st.ok()) << st.error().message;
    } else {
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().message, c.error);
    }
  }
}

TEST(fileio_RdtMsg, MessagesAreKeptUpToTheirEndByte) {
  using Messages = std::vector<std::vector<uint8_t>>;
  // The middle messages end at the next offset; bytes after an end byte inside them are dropped.
  auto three = readMSG(test::Hex("06 00 0a 00 0d 00  24 45 fc 01  3d fe 3f  24 45 fe 99"));
  ASSERT_TRUE(three.ok()) << three.error().message;
  // The first message has no end byte and keeps all 4 bytes. The second drops fe and the 3f behind
  // it, and the last stops before its fe, so 99 is not included.
  EXPECT_EQ(*three, (Messages{test::Hex("24 45 fc 01"), test::Hex("3d"), test::Hex("24 45")}));
  // A last message without an end byte keeps its 200 bytes.
  std::string twoHundred;
  for (int i = 0; i < 200; ++i) twoHundred += "41 ";
  // There are 201 message bytes here, so the size of 200 shows that the limit cut the message and
  // not the end of the data.
  auto capped = readMSG(test::Hex("02 00 " + twoHundred + "41"));
  ASSERT_TRUE(capped.ok());
  ASSERT_EQ(capped->size(), 1u);
  EXPECT_EQ(capped->at(0).size(), 200u);
}

TEST(fileio_RdtMsg, OffsetsThatDoNotIncreaseAreUnrecoverable) {
  // Equal offsets are refused too, as 6, 6 in the first table shows, so an empty middle message
  // cannot be written this way. The kind is Fatal, unlike a plain read error, because the table
  // itself contradicts its order.
  for (const char* hex : {"06 00 06 00 0a 00  01 02 03 04 fe", "06 00 0a 00 08 00  01 02 03 04 fe",
                          "04 00 02 00 fe",
                          // An odd table size takes one entry more: 5 gives three offsets, the
                          // third of which (6) is below the second.
                          "05 00 07 00 06 00  41 42 fe"}) {
    SCOPED_TRACE(hex);
    auto bad = readMSG(test::Hex(hex));
    ASSERT_FALSE(bad.ok()) << "no error";
    EXPECT_EQ(bad.error().message, "MSG offsets are not sorted");
    EXPECT_EQ(bad.error().kind, base::ErrorKind::Fatal);
  }
}

TEST(fileio_RdtMsg, ChunkInsideTheFileIsReadFromItsOffset) {
  // The offsets in the table count from the chunk, not the file: 4 and 5 are the bytes 41 and 24,
  // found at 7 and 8 in the file.
  auto bytes = test::Hex("aa bb cc  04 00 05 00  41  24 fe");
  EXPECT_TRUE(readMSG(bytes, 3).ok());
  // The window ends at the end of the file even though the length given is the file's length.
  bytes.pop_back();
  // Without the closing fe the last message runs into the end of the 6-byte window, although the
  // length passed is 9.
  auto st = readMSG(bytes, 3);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "EOF");
}

}  // namespace
}  // namespace dh::fileio
