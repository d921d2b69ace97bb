#include <gtest/gtest.h>

#include "base/log.hpp"
#include "fileio/rdt_vab.hpp"
#include "fileio/vab.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

// A bank header: the 32-byte VABHeader, 128 programs, 16 tones per program, then the size
// table. Program and tone bytes are filled with 0xEE but for a marker: program p's Tones byte is
// p, tone t's Vag is t.
std::vector<uint8_t> bankHeader(uint16_t programs, uint16_t waveforms, const std::vector<uint16_t>& sizes,
                                const char* magic = "70 42 41 56") {
  auto b = test::Hex(magic);
  test::PutLE(b, 7, 4);       // Version
  test::PutLE(b, 0, 4);       // Id
  test::PutLE(b, 0x1234, 4);  // Filesize
  test::PutLE(b, 0, 2);
  test::PutLE(b, programs, 2);
  test::PutLE(b, 5, 2);  // ToneCount
  test::PutLE(b, waveforms, 2);
  for (uint8_t v : {0x7f, 0x40, 0x01, 0x02}) b.push_back(v);
  test::PutLE(b, 0, 4);
  const size_t programsAt = b.size(), tonesAt = programsAt + 128 * 16;
  b.resize(tonesAt + size_t{programs} * 16 * 32, 0xEE);
  for (size_t p = 0; p < 128; ++p) b[programsAt + p * 16] = static_cast<uint8_t>(p);
  for (size_t t = 0; t < size_t{programs} * 16; ++t) {
    b[tonesAt + t * 32 + 22] = static_cast<uint8_t>(t);
    b[tonesAt + t * 32 + 23] = static_cast<uint8_t>(t >> 8);
  }
  for (uint16_t s : sizes) test::PutLE(b, s, 2);
  return b;
}

// Sample bodies of the given sizes (in 8-byte units), byte i of the data holding i.
std::vector<uint8_t> bankData(size_t bytes) {
  std::vector<uint8_t> b(bytes);
  for (size_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

TEST(fileio_VAB, ReadsHeaderSizeTableAndSampleBodies) {
  // Three programs: 128 programs and 48 tones come before the size table, and are kept.
  auto header = bankHeader(3, 3, {0, 2, 0, 5});
  auto h = LoadVABHeaderStream(test::WindowOf(header), static_cast<int64_t>(header.size()));
  ASSERT_TRUE(h.ok()) << h.error().message;
  EXPECT_EQ(h->Header.Version, 7u);
  EXPECT_EQ(h->Header.Filesize, 0x1234u);
  EXPECT_EQ(h->Header.ToneCount, 5);
  EXPECT_EQ(h->Header.MasterVolume, 0x7f);
  EXPECT_EQ(h->Header.BankAttribute2, 2);
  EXPECT_EQ(h->AudioSizes, (std::vector<uint16_t>{0, 2, 0, 5}));
  EXPECT_EQ(h->NumBytes, 4128);
  ASSERT_EQ(h->Programs.size(), 128u);
  EXPECT_EQ(h->Programs[2].Tones, 2);
  EXPECT_EQ(h->Programs[127].Tones, 127);
  ASSERT_EQ(h->Tones.size(), 48u);
  EXPECT_EQ(h->Tones[17].Vag, 17);
  EXPECT_EQ(h->Tones[47].Vag, 47);

  auto data = bankData(56);
  auto d = LoadVABDataStream(test::WindowOf(data), 56, *h);
  ASSERT_TRUE(d.ok()) << d.error().message;
  ASSERT_EQ(d->RawADPCMData.size(), 2u);
  EXPECT_EQ(d->RawADPCMData[0], std::vector<uint8_t>(data.begin(), data.begin() + 16));
  EXPECT_EQ(d->RawADPCMData[1], std::vector<uint8_t>(data.begin() + 16, data.end()));
  EXPECT_EQ(d->NumBytes, 56);

  // A tone's Vag is an entry of the size table; empty entries have no body.
  const VABOutput bank{*h, *d};
  const auto& bodies = bank.Data.RawADPCMData;
  const std::vector<std::pair<int, const std::vector<uint8_t>*>> vags = {
      {1, &bodies[0]}, {3, &bodies[1]}, {0, nullptr}, {2, nullptr}, {4, nullptr}, {-1, nullptr}};
  for (const auto& [vag, body] : vags) EXPECT_EQ(FindVABSampleBody(bank, vag), body) << "Vag " << vag;
}

TEST(fileio_VAB, SizeTableLengthIsCountedIn16Bits) {
  auto header = bankHeader(0, 0xFFFF, {});  // 0xFFFF + 1 wraps to no entries
  auto h = LoadVABHeaderStream(test::WindowOf(header), static_cast<int64_t>(header.size()));
  ASSERT_TRUE(h.ok()) << h.error().message;
  EXPECT_TRUE(h->AudioSizes.empty());
  EXPECT_EQ(h->NumBytes, 2592);
  auto d = LoadVABDataStream(test::WindowOf({}), 0, *h);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->NumBytes, 0);
  // The most programs a bank may have.
  auto full = bankHeader(128, 0, {0});
  auto f = LoadVABHeaderStream(test::WindowOf(full), static_cast<int64_t>(full.size()));
  ASSERT_TRUE(f.ok()) << f.error().message;
  EXPECT_EQ(f->NumBytes, 2592 + 512 * 128);
}

TEST(fileio_VAB, BadMagicOrTooManyProgramsAreUnrecoverable) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  } cases[] = {
      {bankHeader(3, 0, {0}, "56 41 42 70"), "VAB header is invalid: [86 65 66 112]"},
      {bankHeader(0, 0, {0}, "00 ff 41 56"), "VAB header is invalid: [0 255 65 86]"},
      {test::Hex("70 42 41 56 00 00 00 00 00 00 00 00 00 00 00 00 00 00 81 00 00 00 00 00 00 00 00 00 00 00 00 00"),
       "Too many programs: 129"},
  };
  for (const auto& c : cases) {
    auto bad = LoadVABHeaderStream(test::WindowOf(c.bytes), static_cast<int64_t>(c.bytes.size()));
    ASSERT_FALSE(bad.ok()) << "no error: " << c.message;
    EXPECT_EQ(bad.error().message, c.message);
    EXPECT_EQ(bad.error().kind, base::ErrorKind::Fatal);
  }
}

TEST(fileio_VAB, ShortDataIsReturnedAsTheReadError) {
  const auto valid = bankHeader(3, 3, {0, 2, 0, 5});
  auto cut = [&](size_t n) { return std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<ptrdiff_t>(n)); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "EOF"},
      {"header cut", cut(31), "unexpected EOF"},
      {"no programs", cut(32), "EOF"},
      {"programs cut", cut(32 + 100), "unexpected EOF"},
      {"tones missing", cut(2080), "EOF"},
      {"tones cut", cut(2080 + 1000), "unexpected EOF"},
      {"size table cut", cut(valid.size() - 1), "unexpected EOF"},
      {"size table missing an entry", cut(valid.size() - 2), "EOF"},
  };
  for (const auto& c : cases) {
    auto r = LoadVABHeaderStream(test::WindowOf(c.bytes), static_cast<int64_t>(c.bytes.size()));
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().message, c.error) << c.name;
  }

  VABHeaderOutput h;
  h.AudioSizes = {2, 5};
  for (auto [bytes, error] : {std::pair<size_t, const char*>{0, "EOF"}, {16, "EOF"}, {20, "unexpected EOF"}}) {
    auto d = LoadVABDataStream(test::WindowOf(bankData(bytes)), static_cast<int64_t>(bytes), h);
    ASSERT_FALSE(d.ok()) << bytes;
    EXPECT_EQ(d.error().message, error) << bytes;
  }
  // Huge sizes in a tiny chunk fail at the first body without reading on.
  h.AudioSizes.assign(0xFFFF, 0xFFFF);
  auto d = LoadVABDataStream(test::WindowOf(bankData(8)), 8, h);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().message, "unexpected EOF");
}

// A room file with its bank header at 100 and its samples right after it.
std::pair<std::vector<uint8_t>, RDTOffsets> roomWithBank() {
  std::vector<uint8_t> file(100, 0);
  auto header = bankHeader(1, 1, {1, 2});
  file.insert(file.end(), header.begin(), header.end());
  RDTOffsets offsets;
  offsets.OffsetRoomVABHeader = 100;
  offsets.OffsetRoomVABData = static_cast<uint32_t>(file.size());
  auto data = bankData(24);
  file.insert(file.end(), data.begin(), data.end());
  return {file, offsets};
}

TEST(fileio_VAB, RoomBankIsReadFromItsTwoChunks) {
  auto [file, offsets] = roomWithBank();
  auto ok = LoadRDT_VABStream(test::WindowOf(file), static_cast<int64_t>(file.size()), RDTHeader{}, offsets);
  EXPECT_TRUE(ok.ok()) << ok.error().message;

  file.pop_back();  // the last sample is cut short
  auto cut = LoadRDT_VABStream(test::WindowOf(file), static_cast<int64_t>(file.size()), RDTHeader{}, offsets);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "unexpected EOF");

  offsets.OffsetRoomVABHeader = 90000;
  auto missing = LoadRDT_VABStream(test::WindowOf(file), static_cast<int64_t>(file.size()), RDTHeader{}, offsets);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "EOF");
}

TEST(fileio_VAB, DamagedBanksNeverCrash) {
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  int ok = 0, failed = 0;
  auto [file, offsets] = roomWithBank();
  const RDTOffsets at = offsets;
  test::ForEachDamagedCopy(file, 11, 3000, [&](const std::vector<uint8_t>& b) {
    auto s = LoadRDT_VABStream(test::WindowOf(b), static_cast<int64_t>(b.size()), RDTHeader{}, at);
    s.ok() ? ++ok : ++failed;
  });
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace dh::fileio
