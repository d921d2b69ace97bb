#include <gtest/gtest.h>

#include "fileio/bitreader.hpp"
#include "fileio/streamreader.hpp"
#include "support/bytes.hpp"

namespace dh::fileio {
namespace {

struct Pair {
  uint16_t A;
  int32_t B;
  std::array<uint8_t, 2> C;
  DH_RECORD_FIELDS(A, B, C)
};

TEST(fileio_StreamReader, ReadsPackedLittleEndianRecordsAndRoundTrips) {
  auto bytes = test::Hex("34 12 fe ff ff ff 07 08 01 00");
  StreamReader r(test::WindowOf(bytes));
  Pair p{};
  ASSERT_TRUE(r.ReadData(p).ok());
  EXPECT_EQ(RecordSize<Pair>(), 8u);
  EXPECT_EQ(p.A, 0x1234);
  EXPECT_EQ(p.B, -2);
  EXPECT_EQ(p.C[1], 8);
  std::vector<uint8_t> again = EncodeRecord(p);
  EXPECT_EQ(again, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));
  // Two bytes left: a record cut short is an error and leaves the target alone.
  Pair q{};
  base::Status s = r.ReadData(q);
  EXPECT_EQ(s.error().message, "unexpected EOF");
  EXPECT_EQ(q.A, 0);
  uint8_t b;
  EXPECT_EQ(r.ReadData(b).error().message, "EOF");
}

TEST(fileio_StreamReader, NegativeSetPositionIsIgnoredAndPastEndReportsEof) {
  StreamReader r(test::WindowOf(test::Hex("01 02 03")));
  r.SetPosition(2);
  r.SetPosition(-5);
  uint8_t b = 0;
  ASSERT_TRUE(r.ReadData(b).ok());
  EXPECT_EQ(b, 3);
  r.SetPosition(100);
  EXPECT_FALSE(r.ReadData(b).ok());
}

TEST(fileio_Window, SubWindowsAreBoundedAndIndependent) {
  Window w = test::WindowOf(test::Hex("00 01 02 03 04 05"));
  Window a = w.Sub(2, 3);
  Window b = w.Sub(4, 100);  // clipped to the parent's end
  uint8_t buf[8];
  EXPECT_EQ(a.Read(buf, 8), 3u);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(b.Read(buf, 8), 2u);
  EXPECT_EQ(buf[1], 5);
  EXPECT_EQ(Window(w.Source(), 0, Window::kUnbounded).Length(), 6);
}

// A failed read names the byte of the source where it started, through nested windows too;
// a count checked before reading fails where reading one record at a time would have.
TEST(fileio_Window, ShortReadsSayWhereTheyFailed) {
  Window file = test::WindowOf(test::Hex("00 01 02 03 04 05 06 07 08 09"));
  Window chunk = file.Sub(4, 100).Sub(2, 100);  // bytes 6 to 9 of the file
  uint8_t buf[8];
  ASSERT_TRUE(chunk.ReadFull(buf, 3).ok());
  base::Status cut = chunk.ReadFull(buf, 2);
  EXPECT_EQ(cut.error().message, "unexpected EOF");
  EXPECT_EQ(cut.error().Describe(), "unexpected end of data at byte 9");
  EXPECT_EQ(chunk.ReadFull(buf, 1).error().Describe(), "end of data at byte 10");

  struct Case {
    int64_t at;
    uint64_t count, size;
    std::string described;  // "" when the records are all there
  } cases[] = {
      {0, 2, 2, ""},
      {0, 3, 2, "end of data at byte 10"},
      {1, 1, 4, "unexpected end of data at byte 7"},
      {0, 0, 100, ""},
      {5, 1, 1, "end of data at byte 11"},  // past the end: nothing left where it stands
  };
  for (const Case& c : cases) {
    Window w = file.Sub(6, 100);
    w.SetPosition(c.at);
    base::Status room = w.CheckRoom(c.count, c.size);
    EXPECT_EQ(room.ok() ? "" : room.error().Describe(), c.described) << c.at << " " << c.count << "x" << c.size;
  }
  // Context is added from the inside out.
  base::Error e = base::Error(base::kEOF).At(12).In("SCA chunk").In("ROOM1010.RDT").At(99);
  EXPECT_EQ(e.message, "EOF");
  EXPECT_EQ(e.Describe(), "ROOM1010.RDT: SCA chunk: end of data at byte 12");
}

TEST(fileio_BitReader, WorkedExampleBothOrders) {
  Window w = test::WindowOf(test::Hex("A5 0F"));
  BitReader msb(&w);
  EXPECT_EQ(msb.UnsafeReadNumBits(4), 10);
  EXPECT_EQ(msb.UnsafeReadNumBits(8), 0x50);
  EXPECT_EQ(msb.UnsafeReadNumBits(4), 15);
  EXPECT_FALSE(msb.ReadBit().second.ok());
  EXPECT_EQ(msb.UnsafeReadBit(), 0);

  Window w2 = test::WindowOf(test::Hex("A5 0F"));
  BitReader lsb(&w2);
  EXPECT_EQ(lsb.UnsafeReadNumBitsLittleEndian(4), 5);
  EXPECT_EQ(lsb.UnsafeReadNumBitsLittleEndian(8), 0xFA);
}

TEST(fileio_BitReader, InterleavesWithRecordReads) {
  Window w = test::WindowOf(test::Hex("11 AA BB 80"));
  uint8_t first = 0;
  StreamReader sr(w);
  ASSERT_TRUE(sr.ReadData(first).ok());
  BitReader br(&sr.GetWindow());
  EXPECT_EQ(br.UnsafeReadNumBits(0), 0);
  EXPECT_EQ(sr.Position(), 1);
  EXPECT_EQ(br.UnsafeReadNumBits(8), 0xAA);
  uint8_t rec = 0;
  ASSERT_TRUE(sr.ReadData(rec).ok());
  EXPECT_EQ(rec, 0xBB);
  EXPECT_EQ(br.UnsafeReadBit(), 1);
}

}  // namespace
}  // namespace dh::fileio
