// ADT compressor: everything it writes must come back byte for byte through the engine's decoder.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fileio/adt.hpp"
#include "formats/adt_writer.hpp"
#include "support/bytes.hpp"

namespace dh {
namespace {

std::vector<uint8_t> unpack(const std::vector<uint8_t>& file) {
  auto r = fileio::unpackADT(test::WindowOf(file));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? r->Bytes : std::vector<uint8_t>{};
}

// Inputs shaped to reach every part of the format: literals only, matches of every length and
// distance class, runs longer than the longest match, repeats from further back than the window,
// and enough symbols to need several blocks.
std::vector<uint8_t> seededInput(uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  const int kind = static_cast<int>(seed % 6);
  const size_t n = kind == 5 ? 200000 + rng() % 50000 : rng() % 6000;
  std::uniform_int_distribution<int> alphabet(1, 256);
  const int a = alphabet(rng);
  while (out.size() < n) {
    switch (kind) {
      case 0:  // random bytes over a random alphabet size
        out.push_back(static_cast<uint8_t>(rng() % a));
        break;
      case 1:  // long runs of one byte (matches at distance 1, longer than 258)
        out.insert(out.end(), 1 + rng() % 700, static_cast<uint8_t>(rng()));
        break;
      case 2:  // copies from anywhere behind, with edits
        if (out.size() > 10 && rng() % 4) {
          size_t from = rng() % out.size();
          size_t len = 1 + rng() % 300;
          for (size_t i = 0; i < len; ++i) out.push_back(out[from + i % (out.size() - from)]);
        } else {
          out.push_back(static_cast<uint8_t>(rng() % a));
        }
        break;
      case 3:  // a random phrase repeated with a period near the window size
        if (out.size() >= 16380) out.push_back(out[out.size() - 16380 + rng() % 3]);
        else out.push_back(static_cast<uint8_t>(rng()));
        break;
      case 4:  // little-endian 16-bit gradient pixels with noise
        out.push_back(static_cast<uint8_t>(out.size() / 64 + rng() % 2));
        out.push_back(static_cast<uint8_t>(out.size() / 4096));
        break;
      default:  // large and compressible: many blocks
        out.push_back(static_cast<uint8_t>((out.size() / 3) % 97 + (rng() % 16 == 0 ? rng() % 5 : 0)));
        break;
    }
  }
  out.resize(n);
  return out;
}

TEST(forge_AdtCompress, SeededInputsRoundTripThroughTheDecoder) {
  for (uint32_t seed = 0; seed < 60; ++seed) {
    std::vector<uint8_t> raw = seededInput(seed);
    std::vector<uint8_t> file = forge::CompressADT(raw);
    ASSERT_EQ(unpack(file), raw) << "seed " << seed << ", " << raw.size() << " bytes";
  }
}

TEST(forge_AdtCompress, TinyInputs) {
  for (const char* hex : {"", "41", "41 42", "41 41 41", "41 42 42 42 42 41", "00 00 00 00 00 00 00 00"}) {
    std::vector<uint8_t> raw = test::Hex(hex);
    EXPECT_EQ(unpack(forge::CompressADT(raw)), raw) << hex;
  }
}

TEST(forge_AdtCompress, ShortChainsStillRoundTrip) {
  std::vector<uint8_t> raw = seededInput(2);
  EXPECT_EQ(unpack(forge::CompressADT(raw, {.maxChain = 1})), raw);
}

TEST(forge_AdtCompress, ArrangedPictureIsRestoredByTheEngine) {
  std::mt19937 rng(11);
  for (int round = 0; round < 3; ++round) {
    std::vector<uint16_t> picture(320 * 240);
    for (size_t i = 0; i < picture.size(); ++i)
      picture[i] = static_cast<uint16_t>(round == 0 ? rng() : (i % 320) * 97 + (i / 320) * 3 + rng() % 4);
    std::vector<uint8_t> file = forge::CompressADT(forge::ArrangeADTPicture(picture));
    auto out = fileio::LoadADTStream(test::WindowOf(file), static_cast<int64_t>(file.size()));
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out->PixelData.size(), 240u);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) ASSERT_EQ(out->PixelData[y][x], picture[y * 320 + x]) << x << "," << y;
  }
}

}  // namespace
}  // namespace dh
