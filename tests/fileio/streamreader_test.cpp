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

// A field list written over several lines, with a signed array: the names, offsets, widths and
// signedness that the trace, the assembler and the JSON views read all come from it.
struct Spread {
  uint8_t Opcode = 0;
  int16_t Offset = 0;
  std::array<int8_t, 2> Pair{};
  uint32_t Last = 0;
  DH_RECORD_FIELDS(Opcode, Offset,
                   Pair,   Last)
};

TEST(fileio_Record, FieldsCarryTheirNamesAndByteLayout) {
  static_assert(kRecordFieldNames<Spread>.size() == 4);
  std::vector<std::string> visited;
  Spread s{};
  VisitNamedFields(s, [&](std::string_view name, auto&) { visited.emplace_back(name); });
  EXPECT_EQ(visited, (std::vector<std::string>{"Opcode", "Offset", "Pair", "Last"}));

  struct Want {
    std::string_view name;
    size_t offset, width;
    bool isSigned;
    size_t count;
  };
  const Want want[] = {{"Opcode", 0, 1, false, 1}, {"Offset", 1, 2, true, 1}, {"Pair", 3, 1, true, 2},
                       {"Last", 5, 4, false, 1}};
  const auto& fields = kRecordFields<Spread>;
  ASSERT_EQ(fields.size(), std::size(want));
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].Name, want[i].name);
    EXPECT_EQ(fields[i].Offset, want[i].offset) << want[i].name;
    EXPECT_EQ(fields[i].Width, want[i].width) << want[i].name;
    EXPECT_EQ(fields[i].Signed, want[i].isSigned) << want[i].name;
    EXPECT_EQ(fields[i].Count, want[i].count) << want[i].name;
  }

  // Values read through the layout agree with the record decoded whole.
  auto bytes = test::Hex("09 18 fc 7f 80 ff ff ff ff");
  Spread d{};
  DecodeRecord(bytes.data(), d);
  EXPECT_EQ(RecordFieldValue(bytes, fields[1]), d.Offset);
  EXPECT_EQ(RecordFieldValue(bytes, fields[1]), -1000);
  EXPECT_EQ(RecordFieldValue(bytes, fields[2], 0), 127);
  EXPECT_EQ(RecordFieldValue(bytes, fields[2], 1), -128);
  EXPECT_EQ(RecordFieldValue(bytes, fields[3]), int64_t{d.Last});
  EXPECT_EQ(RecordFieldValue(bytes, fields[3]), 0xFFFFFFFF);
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
