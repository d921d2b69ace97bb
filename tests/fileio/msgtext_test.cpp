// Message text in the game's coding: decoding for output, encoding the engine's own lines, and the
// item table in the MSG chunk's layout, read without ever going past the bytes it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/msgtext.hpp"
#include "support/bytes.hpp"

namespace dh::fileio {
namespace {

TEST(fileio_MSGText, DecodesTableBytesLineBreaksAndStopsAtTheEndByte) {
  // "Hi, 0?" then 0xFC, "Ok" and bytes after the end byte.
  const auto bytes = test::Hex("24 45 18 00 0c f3  fc  2b 47 80 fe 31 31");
  EXPECT_EQ(DecodeMSGText(bytes), "Hi, 0?\nOk");
  EXPECT_EQ(DecodeMSGText(bytes, MSGLineBreaks::Space), "Hi, 0? Ok");
  // A byte with no character of its own reads as the underscore the room dump prints for it.
  EXPECT_EQ(DecodeMSGText(test::Hex("02 1d")), "_A");
}

TEST(fileio_MSGText, EncodingTheEngineLinesRoundTrips) {
  for (const std::string text : {"You take the key.", "You take 3 x Small Gem.", "You have no room for it.",
                                 "(0123456789:,\"!?[/]'-)", "Two\nlines", "AZ az"}) {
    const MSGBytes bytes = EncodeMSGText(text);
    EXPECT_EQ(bytes.size(), text.size()) << text;
    EXPECT_EQ(DecodeMSGText(bytes), text);
  }
  EXPECT_EQ(EncodeMSGText("\n")[0], kMSGLineBreak);
  EXPECT_EQ(EncodeMSGText(" ")[0], kMSGSpace);
  // What the table cannot write becomes a question mark rather than vanishing.
  EXPECT_EQ(DecodeMSGText(EncodeMSGText("50% off_é")), "50? off???");
}

// A table of three messages: "Key", "Opens.", "Gem" (the last closed by 0xFE, trailing bytes
// after it ignored).
constexpr const char* kThree =
    "06 00 0a 00 11 00"
    "27 41 55 fe"
    "2b 4c 41 4a 4f 01 fe"
    "23 41 49 fe 00 00";

TEST(fileio_MSGText, ReadsEveryMessageOfAGoodTableWithoutItsEndByte) {
  auto messages = ReadMSGMessages(test::Hex(kThree));
  ASSERT_TRUE(messages.ok()) << messages.error().Describe();
  ASSERT_EQ(messages->size(), 3u);
  EXPECT_EQ(DecodeMSGText((*messages)[0]), "Key");
  EXPECT_EQ(DecodeMSGText((*messages)[1]), "Opens.");
  EXPECT_EQ((*messages)[2], test::Hex("23 41 49"));
}

TEST(fileio_MSGText, DamagedTablesAreErrorsNotReadsPastTheEnd) {
  struct Case {
    const char* name;
    std::string hex;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"empty file", "", "no offset table"},
      {"one byte", "06", "no offset table"},
      {"table larger than the file", "08 00 06 00", "offset table is 8 bytes long but the data has only 4"},
      {"table of size zero", "00 00 fe", "offset table is 0 bytes long"},
      {"offset past the end", "04 00 40 00 2b fe", "message 1 starts at byte 64, outside the 6 bytes"},
      {"offset into the table", "04 00 02 00 2b fe", "message 1 starts at byte 2"},
      {"offsets not increasing", "06 00 08 00 07 00 2b fe 2b fe", "not sorted"},
      {"last message cut short", "04 00 05 00 2b 2b 2b", "message 1 has no end byte"},
  };
  for (const Case& c : cases) {
    auto messages = ReadMSGMessages(test::Hex(c.hex));
    ASSERT_FALSE(messages.ok()) << c.name;
    EXPECT_NE(messages.error().message.find(c.error), std::string::npos) << c.name << ": " << messages.error().message;
  }
  // The same table cut anywhere before its last end byte (at byte 20) is an error; from there on
  // it reads whole.
  const auto whole = test::Hex(kThree);
  for (size_t n = 0; n <= whole.size(); ++n) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    auto messages = ReadMSGMessages(cut);
    EXPECT_EQ(messages.ok(), n > 20) << "cut to " << n << " bytes";
    if (messages.ok()) {
      EXPECT_EQ(messages->size(), 3u);
    }
  }
}

TEST(fileio_MSGText, ItemTableGivesNamesAndDescriptionsByItemType) {
  // Type 0: "Key" / "Opens."; type 1: "Gem" and no description.
  auto messages = ReadMSGMessages(test::Hex(kThree));
  ASSERT_TRUE(messages.ok());
  const ItemTable table{*messages};
  ASSERT_NE(table.Name(0), nullptr);
  EXPECT_EQ(DecodeMSGText(*table.Name(0)), "Key");
  EXPECT_EQ(DecodeMSGText(*table.Description(0)), "Opens.");
  EXPECT_EQ(DecodeMSGText(*table.Name(1)), "Gem");
  EXPECT_EQ(table.Description(1), nullptr);
  EXPECT_EQ(table.Name(2), nullptr);
  EXPECT_EQ(table.Name(-1), nullptr);
  EXPECT_EQ(DecodeMSGText(table.NameOrDefault(1)), "Gem");
  EXPECT_EQ(DecodeMSGText(table.NameOrDefault(47)), "Item 47");
  // An empty entry counts as missing.
  const ItemTable blank{{MSGBytes{}, EncodeMSGText("About nothing")}};
  EXPECT_EQ(blank.Name(0), nullptr);
  EXPECT_EQ(DecodeMSGText(blank.NameOrDefault(0)), "Item 0");
}

TEST(fileio_MSGText, LoadingTheItemTableNamesTheFileOnError) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string missing = (dir / "dh_no_such_items.msg").string();
  auto gone = LoadItemTable(missing);
  ASSERT_FALSE(gone.ok());
  EXPECT_NE(gone.error().Describe().find(missing), std::string::npos);

  const std::string damaged = (dir / ("dh_items_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                      ".msg")).string();
  {
    const auto bytes = test::Hex("04 00 40 00 2b fe");
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
  }
  auto bad = LoadItemTable(damaged);
  std::filesystem::remove(damaged);
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().Describe().find(damaged), std::string::npos);
  EXPECT_NE(bad.error().Describe().find("outside"), std::string::npos);
}

}  // namespace
}  // namespace dh::fileio
