/*
 * Checks the readers of indexed archives and of TIM image sequences against bytes built in memory,
 * so no game data is needed. One builder lays out a small TIM and another puts items behind an
 * offset table; the results go straight to the index reader or are written to disk for the readers
 * that take a path. Extraction needs two things that must agree: the archive's path and the index
 * loaded from it earlier. The files live in one scratch directory per process, which the fixture
 * deletes after a test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/log.hpp"
#include "fileio/adt_stream_builder.hpp"
#include "fileio/bin.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

namespace fs = std::filesystem;

// The process id keeps test programs running at the same time out of each other's files. An
// existing directory is no error, so this can be called again at will, also after the directory
// was removed.
fs::path scratchDir() {
  fs::path d = fs::temp_directory_path() / ("dh_fileio_bin_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::path p = scratchDir() / name;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before a reader opens it. A file of the same name is overwritten.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

// Files written by a test are removed after it.
class fileio_Bin : public testing::Test {
 protected:
  void TearDown() override { fs::remove_all(scratchDir()); }
};

// A 4-bit TIM of Width 16-bit units, Height rows, one palette: 32 + 32 + Width * Height * 2 bytes.
std::vector<uint8_t> smallTim(int width, int height, uint8_t fill) {
  std::vector<uint8_t> b;
  test::PutLE(b, 16, 4);
  test::PutLE(b, 8, 4);
  // 44 is the palette block's length including its own 4 bytes: 12 bytes of header and 16 colours
  // of 2 bytes.
  test::PutLE(b, 44, 4);
  test::PutLE(b, 0, 4);
  test::PutLE(b, 16, 2);
  test::PutLE(b, 1, 2);
  // Colour e is 0x8000 + e, so an expected pixel value shows directly which palette index was
  // read.
  for (int e = 0; e < 16; ++e) test::PutLE(b, 0x8000 + e, 2);
  // The image block's length and position stay zero, so the pixel data's size has to come from
  // width and height.
  test::PutLE(b, 0, 8);
  test::PutLE(b, width, 2);
  test::PutLE(b, height, 2);
  b.insert(b.end(), static_cast<size_t>(width) * height * 2, fill);
  return b;
}

// An indexed archive holding the given items after a table of their offsets (zero for none).
std::vector<uint8_t> archive(const std::vector<std::vector<uint8_t>>& items) {
  std::vector<uint8_t> out;
  const uint32_t table = static_cast<uint32_t>(items.size() * 4);
  // The first item starts right after the table, so the first offset also tells the table's size:
  // three items give 12.
  uint32_t at = table;
  for (const auto& item : items) {
    // An empty item gets the same offset as the item after it, which makes its length come out as
    // zero.
    test::PutLE(out, at, 4);
    at += static_cast<uint32_t>(item.size());
  }
  for (const auto& item : items) out.insert(out.end(), item.begin(), item.end());
  return out;
}

// The first offset, 16, means a table of four entries. The zero entry is dropped, so three remain,
// and each ends where the next kept one starts: 40 - 16 = 24, 40 - 40 = 0, and for the last one 60
// - 40 = 20, from the size passed in.
TEST_F(fileio_Bin, IndexSkipsZeroOffsetsAndRunsToTheNextKeptOne) {
  std::vector<uint8_t> b;
  for (uint32_t v : {16u, 0u, 40u, 40u}) test::PutLE(b, v, 4);
  b.resize(60);
  auto r = LoadBIN(test::WindowOf(b), 60);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0].Offset, 16u);
  EXPECT_EQ((*r)[0].Length, 24u);
  EXPECT_EQ((*r)[1].Offset, 40u);
  EXPECT_EQ((*r)[1].Length, 0u);
  EXPECT_EQ((*r)[2].Offset, 40u);
  EXPECT_EQ((*r)[2].Length, 20u);
}

// Data that stops between two table values gives "EOF", and data that stops inside a value gives
// "unexpected EOF". In the third case 0x10 promises four entries, but only two are there.
TEST_F(fileio_Bin, ShortTablesAreErrors) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string error;
  };
  const Case cases[] = {
      {{}, "EOF"},
      {test::Hex("10 00"), "unexpected EOF"},
      {test::Hex("10 00 00 00 20 00 00 00"), "EOF"},
      // A table that claims a billion entries ends where the data does.
      {test::Hex("fc ff ff ff 20 00 00 00 30 00"), "unexpected EOF"},
  };
  for (const auto& c : cases) {
    auto r = LoadBIN(test::WindowOf(c.bytes), static_cast<int64_t>(c.bytes.size()));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, c.error);
  }
}

TEST_F(fileio_Bin, RoomBackgroundsWithAndWithoutMask) {
  std::vector<uint8_t> picture(kADTPictureBytes);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> withMask = picture;
  const auto mask = smallTim(4, 2, 0x21);
  // The mask follows the picture inside the same packed item, so the reader finds it only after
  // the 320x240 picture's bytes.
  withMask.insert(withMask.end(), mask.begin(), mask.end());
  const std::string path =
      writeFile("roomcut.bin", archive({test::AdtOfLiterals(picture), {}, test::AdtOfLiterals(withMask)}));
  auto index = LoadBINFile(path);
  ASSERT_TRUE(index.ok()) << index.error().message;
  const BinOutput& bin = *index;
  ASSERT_EQ(bin.ImagesIndex.size(), 3u);

  auto plain = *ExtractRoomBackground(path, bin, 0);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->BackgroundImage.PixelData.size(), 240u);
  EXPECT_FALSE(plain->ImageMask.has_value());

  // Flushing first keeps earlier buffered text out of the capture, which is compared as a whole.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  auto empty = ExtractRoomBackground(path, bin, 1);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Room has no data\n");
  ASSERT_TRUE(empty.ok());
  // An entry without data is a success holding no value, not an error, so callers must check both.
  EXPECT_FALSE(empty->has_value());

  auto masked = *ExtractRoomBackground(path, bin, 2);
  ASSERT_TRUE(masked.has_value());
  ASSERT_TRUE(masked->ImageMask.has_value());
  // Four 16-bit units hold four 4-bit pixels each, hence 16. In the fill byte 0x21 the low nibble
  // is the left pixel, so column 1 has index 2 and colour 0x8002.
  EXPECT_EQ(masked->ImageMask->ImageWidth, 16);
  EXPECT_EQ(masked->ImageMask->PixelData[1][1], 0x8002);
  EXPECT_EQ(masked->BackgroundImage.PixelData[0][1], plain->BackgroundImage.PixelData[0][1]);
}

TEST_F(fileio_Bin, ArchiveFailuresAreCompleteErrorsNamingTheProblem) {
  const std::string path = writeFile("small.bin", archive({test::Hex("00 00 00 00 04 00 6C 00 00 41 F8 0B C4 00 FE "
                                                                     "F0 00 2C 80 00 00")}));
  auto index = LoadBINFile(path);
  ASSERT_TRUE(index.ok()) << index.error().message;
  const BinOutput bin = *index;
  struct Case {
    std::string file;
    BinOutput index;
    int entry;
    std::string message;
  };
  // Only the index is altered, not the file, so the offset must be checked against the archive's
  // real size: 4 table bytes and 21 item bytes make 25.
  BinOutput pastEnd = bin;
  pastEnd.ImagesIndex[0].Offset = 5000;
  const Case cases[] = {
      {"/nonexistent/roomcut.bin", bin, 0, "Room BIN file doesn't exist: /nonexistent/roomcut.bin"},
      {path, bin, 1, "Room BIN entry 1 is out of range: " + path + " holds 1 entries"},
      {path, bin, -1, "Room BIN entry -1 is out of range: " + path + " holds 1 entries"},
      {path, bin, 0, "Room BIN entry 0 of " + path + " decodes to 6 bytes, fewer than a 320x240 picture"},
      {path, pastEnd, 0,
       "Room BIN entry 0 of " + path + " starts at offset 5000, past the end of the archive (25 bytes)"},
  };
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  for (const auto& c : cases) {
    auto bad = ExtractRoomBackground(c.file, c.index, c.entry);
    EXPECT_FALSE(bad.ok()) << "no error for " << c.message;
    // The failed expectation is already recorded, and a success has no error to look at, so the
    // loop goes on to the next case.
    if (bad.ok()) continue;
    EXPECT_EQ(bad.error().message, c.message);
    EXPECT_TRUE(bad.error().Complete()) << c.message;
  }
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
  auto missing = LoadBINFile("/nonexistent/x.bin");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Load BIN file failed. BIN file doesn't exist: /nonexistent/x.bin");
  EXPECT_EQ(missing.error().kind, base::ErrorKind::Missing);
}

TEST_F(fileio_Bin, TimSequenceReadsImagesUntilTheEndOfTheFile) {
  std::vector<uint8_t> seq;
  for (const auto& t : {smallTim(16, 2, 0x11), smallTim(16, 31, 0x22), smallTim(12, 20, 0x33)}) {
    seq.insert(seq.end(), t.begin(), t.end());
  }
  // 128 + 1056 + 544 bytes.
  ASSERT_EQ(seq.size(), 1728u);
  const std::string path = writeFile("seq.tim", seq);
  auto images = LoadTIMImages(path);
  ASSERT_TRUE(images.ok());
  ASSERT_EQ(images->size(), 3u);
  EXPECT_EQ((*images)[0].NumBytes, 128);
  EXPECT_EQ((*images)[1].NumBytes, 1056);
  EXPECT_EQ((*images)[2].NumBytes, 544);
  // The last pixel of the last image: 12 units make 48 pixels a row, and fill 0x33 picks colour 3.
  // A reader that lost its place in an earlier image would miss it.
  EXPECT_EQ((*images)[2].PixelData[19][47], 0x8003);

  // A short image is as final here as a missing file: the program prints the bare text.
  seq.resize(seq.size() - 1);
  // Only the third image lacks a byte, yet the whole load fails; the two intact images before it
  // are not returned.
  const std::string cut = writeFile("cut.tim", seq);
  auto cutShort = LoadTIMImages(cut);
  ASSERT_FALSE(cutShort.ok()) << "cut sequence accepted";
  EXPECT_EQ(cutShort.error().message, "unexpected EOF");
  EXPECT_EQ(cutShort.error().kind, base::ErrorKind::Fatal);
  auto missing = LoadTIMImages("/nonexistent/a.tim");
  ASSERT_FALSE(missing.ok()) << "missing file accepted";
  EXPECT_EQ(missing.error().message, "Failed to load TIM images. BIN file doesn't exist/nonexistent/a.tim");
  EXPECT_EQ(missing.error().kind, base::ErrorKind::Missing);
}

// There is nothing to compare here: the test passes if every call returns, so results and printed
// text are dropped.
TEST_F(fileio_Bin, DamagedArchivesNeverCrash) {
  const auto valid = archive({test::Hex("00 00 00 00 04 00 6C 00 00 41 F8 0B C4 00 FE F0 00 2C 80 00 00"), {},
                              smallTim(4, 1, 0x12)});
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  const std::string path = (scratchDir() / "damaged.bin").string();
  int copies = 0;
  test::ForEachDamagedCopy(valid, 5, 2000, [&](const std::vector<uint8_t>& bytes) {
    // The counter goes up only for copies whose index loads, because the first condition ends the
    // test early for the others.
    auto index = LoadBIN(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
    // Writing files is slow: every fifth damaged archive also goes through the file readers.
    if (!index.ok() || ++copies % 5 != 0) return;
    writeFile("damaged.bin", bytes);
    BinOutput bin{*index, static_cast<int64_t>(bytes.size())};
    // Damage to the first offset can make the table claim far more entries, so at most four are
    // extracted per copy.
    for (int entry = 0; entry < static_cast<int>(bin.ImagesIndex.size()) && entry < 4; ++entry) {
      (void)ExtractRoomBackground(path, bin, entry);
    }
    (void)LoadTIMImages(path);
  });
  std::fflush(stdout);
  testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace dh::fileio
