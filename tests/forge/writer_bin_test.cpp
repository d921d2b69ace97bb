// BIN writers: archives and room backgrounds read back through the engine's BIN reader.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "fileio/bin.hpp"
#include "formats/bin_writer.hpp"
#include "formats/tim_writer.hpp"
#include "support/bytes.hpp"

namespace dh {
namespace {

// Some of the readers under test take a path, so the bytes must go to disk. The stream closes
// before the path is returned, and a later run overwrites the same file.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = std::string(DH_BINARY_DIR) + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(forge_BinWriter, ArchivesKeepEveryItemIncludingEmptyOnes) {
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::vector<uint8_t>> items(1 + rng() % 12);
    for (auto& it : items) {
      // Lengths run from 0 to 299, and a drawn length can be 0 as well.
      it.resize(rng() % 3 == 0 ? 0 : rng() % 300);  // a third of the items are empty, first and last too
      for (auto& b : it) b = static_cast<uint8_t>(rng());
    }
    std::vector<uint8_t> file = forge::WriteBINArchive(items);
    auto index = fileio::LoadBIN(test::WindowOf(file), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(index.ok());
    // An empty item must keep its place in the index, otherwise all later items would shift down
    // by one.
    ASSERT_EQ(index->size(), items.size()) << "round " << round;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto& e = (*index)[i];
      ASSERT_EQ(e.Length, items[i].size()) << round << "/" << i;
      // Offset counts from the start of the archive. The length was asserted just above, so the
      // slice has the size of the original item.
      EXPECT_EQ(std::vector<uint8_t>(file.begin() + e.Offset, file.begin() + e.Offset + e.Length), items[i]);
    }
  }
}

TEST(forge_BinWriter, TIMSequenceReadsBackImageByImage) {
  std::vector<std::vector<uint8_t>> tims;
  std::vector<forge::Picture16> pics;
  for (int k = 0; k < 3; ++k) {
    // The sizes are 8 x 3, 16 x 4 and 24 x 5, so images returned in the wrong order already fail
    // on their width.
    forge::Picture16 p{8 * (k + 1), 3 + k, {}};
    // The values run from 1 to 13, which fits even the 16-colour palette of the middle picture, so
    // nothing is lost to quantising.
    for (int i = 0; i < p.Width * p.Height; ++i) p.Pixels.push_back(static_cast<uint16_t>(1 + (i * 7 + k) % 13));
    tims.push_back(forge::WriteTIM(p, k == 1 ? 4 : 8, 1));
    pics.push_back(p);
  }
  std::string path = writeFile("forge_bin_seq.bin", forge::WriteTIMSequence(tims));
  auto images = fileio::LoadTIMImages(path);
  ASSERT_TRUE(images.ok());
  ASSERT_EQ(images->size(), 3u);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ((*images)[k].ImageWidth, pics[k].Width);
    for (int y = 0; y < pics[k].Height; ++y)
      for (int x = 0; x < pics[k].Width; ++x) ASSERT_EQ((*images)[k].PixelData[y][x], pics[k].At(x, y));
  }
}

TEST(forge_BinWriter, RoomBackgroundsWithAndWithoutMaskAndAnEmptyCamera) {
  std::mt19937 rng(8);
  std::vector<uint16_t> picture(320 * 240);
  // Red steps every 10 columns and green every 8 rows, with one bit of noise. At column 55, row
  // 100 that is 5 + 12 * 32 = 389, or 390 with the noise.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint16_t>((i % 320) / 10 + (i / 320) / 8 * 32 + rng() % 2);
  forge::Picture16 mask{64, 16, std::vector<uint16_t>(64 * 16)};
  // Every fifth pixel is 0 and the rest carry bit 15, so even those with i % 7 == 0 are stored as
  // 0x8000 and stay distinct from 0.
  for (size_t i = 0; i < mask.Pixels.size(); ++i) mask.Pixels[i] = static_cast<uint16_t>(i % 5 == 0 ? 0 : 0x8000 | (i % 7));
  std::vector<uint8_t> maskTim = forge::WriteTIM(mask, 8, 1);

  std::string path = writeFile("forge_bin_roomcut.bin",
                               forge::WriteBINArchive({forge::WriteRoomBackground(picture),
                                                       forge::WriteRoomBackground(picture, maskTim), {}}));
  auto index = fileio::LoadBINFile(path);
  ASSERT_TRUE(index.ok()) << index.error().message;
  const fileio::BinOutput& bin = *index;
  // The empty third entry still counts, which keeps entry numbers equal to camera numbers.
  ASSERT_EQ(bin.ImagesIndex.size(), 3u);
  for (int entry = 0; entry < 2; ++entry) {
    auto extracted = fileio::ExtractRoomBackground(path, bin, entry);
    ASSERT_TRUE(extracted.ok()) << extracted.error().message;
    const auto& room = *extracted;
    ASSERT_TRUE(room.has_value());
    ASSERT_EQ(room->BackgroundImage.PixelData.size(), 240u);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(room->BackgroundImage.PixelData[y][x], picture[y * 320 + x]);
    // The mask is optional: entry 0 was written without one and must not report one.
    ASSERT_EQ(room->ImageMask.has_value(), entry == 1);
    if (entry == 1) {
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(room->ImageMask->PixelData[y][x], mask.At(x, y));
    }
  }
  // An empty camera is a successful read that holds no background, not an error, so the result and
  // the optional inside it are checked separately.
  auto empty = fileio::ExtractRoomBackground(path, bin, 2);
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty->has_value());
}

}  // namespace
}  // namespace dh
