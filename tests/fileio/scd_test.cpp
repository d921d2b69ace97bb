#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "base/log.hpp"
#include "fileio/rdt_scd.hpp"
#include "fileio/scd_instructions.hpp"
#include "support/bytes.hpp"
#include "support/mutate.hpp"

namespace dh::fileio {
namespace {

using Map = std::map<int64_t, std::vector<uint8_t>>;

base::Result<SCDOutput> decode(const std::vector<uint8_t>& bytes) {
  return LoadRDT_SCDStream(test::WindowOf(bytes), static_cast<int64_t>(bytes.size()));
}

std::string stdoutOf(const std::function<void()>& fn) {
  testing::internal::CaptureStdout();
  fn();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(fileio_ScdTable, HasTheInstructionSetAndItsRecordsMatchTheirLengths) {
  size_t known = 0;
  for (int op = 0; op < 256; ++op) {
    EXPECT_EQ(scriptInstructionLength[op] != 0, scriptFunctionName[op] != nullptr) << op;
    known += IsScriptOpcode(static_cast<uint8_t>(op));
  }
  EXPECT_EQ(known, 103u);
  for (uint8_t missing : {0x1B, 0x1C, 0x1E, 0x1F, 0x38, 0x45, 0x49, 0x4A, 0x4F, 0x55, 0x56, 0x70, 0x79, 0x7C, 0xFF}) {
    EXPECT_FALSE(IsScriptOpcode(missing)) << int(missing);
  }
  EXPECT_STREQ(scriptFunctionName[OP_AOT_SET], "AotSet");
  EXPECT_EQ(ScriptOpcodeByName("DoorAotSet4P"), OP_DOOR_AOT_SET4P);
  EXPECT_EQ(ScriptOpcodeByName("Nope"), std::nullopt);

  // Each record spans its whole instruction, except Calc's, which leaves the last byte out.
  struct Row {
    uint8_t op;
    size_t recordSize;
  };
  const Row rows[] = {
      {OP_EVT_EXEC, RecordSize<ScriptInstrEventExec>()},
      {OP_IF_START, RecordSize<ScriptInstrIfElseStart>()},
      {OP_ELSE_START, RecordSize<ScriptInstrElseStart>()},
      {OP_SLEEP, RecordSize<ScriptInstrSleep>()},
      {OP_FOR_START, RecordSize<ScriptInstrForStart>()},
      {OP_SWITCH, RecordSize<ScriptInstrSwitch>()},
      {OP_CASE, RecordSize<ScriptInstrSwitchCase>()},
      {OP_GOTO, RecordSize<ScriptInstrGoto>()},
      {OP_GOSUB, RecordSize<ScriptInstrGoSub>()},
      {OP_CHECK_BIT, RecordSize<ScriptInstrCheckBitTest>()},
      {OP_SET_BIT, RecordSize<ScriptInstrSetBit>()},
      {OP_COMPARE, RecordSize<ScriptInstrCompare>()},
      {OP_SAVE, RecordSize<ScriptInstrSave>()},
      {OP_COPY, RecordSize<ScriptInstrCopy>()},
      {OP_CUT_CHG, RecordSize<ScriptInstrCutChg>()},
      {OP_AOT_SET, RecordSize<ScriptInstrAotSet>()},
      {OP_OBJ_MODEL_SET, RecordSize<ScriptInstrObjModelSet>()},
      {OP_WORK_SET, RecordSize<ScriptInstrWorkSet>()},
      {OP_POS_SET, RecordSize<ScriptInstrPosSet>()},
      {OP_MEMBER_SET, RecordSize<ScriptInstrMemberSet>()},
      {OP_SCA_ID_SET, RecordSize<ScriptInstrScaIdSet>()},
      {OP_SCE_ESPR_ON, RecordSize<ScriptInstrSceEsprOn>()},
      {OP_DOOR_AOT_SET, RecordSize<ScriptInstrDoorAotSet>()},
      {OP_MEMBER_CMP, RecordSize<ScriptInstrMemberCompare>()},
      {OP_PLC_MOTION, RecordSize<ScriptInstrPlcMotion>()},
      {OP_PLC_DEST, RecordSize<ScriptInstrPlcDest>()},
      {OP_PLC_NECK, RecordSize<ScriptInstrPlcNeck>()},
      {OP_SCE_EM_SET, RecordSize<ScriptInstrSceEmSet>()},
      {OP_AOT_RESET, RecordSize<ScriptInstrAotReset>()},
      {OP_SCE_ESPR_KILL, RecordSize<ScriptInstrSceEsprKill>()},
      {OP_ITEM_AOT_SET, RecordSize<ScriptInstrItemAotSet>()},
      {OP_SCE_BGM_CONTROL, RecordSize<ScriptInstrSceBgmControl>()},
      {OP_AOT_SET4P, RecordSize<ScriptInstrAotSet4p>()},
      {OP_DOOR_AOT_SET4P, RecordSize<ScriptInstrDoorAotSet4p>()},
      {OP_ITEM_AOT_SET4P, RecordSize<ScriptInstrItemAotSet4p>()},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.recordSize, scriptInstructionLength[r.op]) << scriptFunctionName[r.op];
    // The table names the same record: its size and its operands (every field after the opcode).
    EXPECT_EQ(scriptInstructionInfo[r.op].RecordSize, r.recordSize) << scriptFunctionName[r.op];
    const auto& last = scriptInstructionInfo[r.op].Operands.back();
    EXPECT_EQ(last.Offset + last.Size(), r.recordSize) << scriptFunctionName[r.op];
  }
  EXPECT_EQ(RecordSize<ScriptInstrCalc>(), 5u);
  EXPECT_EQ(scriptInstructionInfo[OP_CALC2].RecordSize, 5u);
  EXPECT_EQ(scriptInstructionLength[OP_CALC], 6);
}

TEST(fileio_ScdRecords, DecodeLittleEndianAndStayZeroWhenTheBytesAreShort) {
  // A door: signed coordinates, then the destination bytes.
  auto door = test::Hex("3b 07 01 00 01 00 18 fc e8 03 64 00 c8 00 10 27 00 00 f0 d8 00 04 "
                        "01 02 03 00 01 02 03 04 05 06");
  ScriptInstrDoorAotSet d{};
  ASSERT_TRUE(DecodeScriptInstruction(door, d));
  EXPECT_EQ(d.Aot, 7);
  EXPECT_EQ(d.X, -1000);
  EXPECT_EQ(d.Z, 1000);
  EXPECT_EQ(d.NextX, 10000);
  EXPECT_EQ(d.NextZ, -10000);
  EXPECT_EQ(d.NextDir, 1024);
  EXPECT_EQ(d.Stage, 1);
  EXPECT_EQ(d.Free, 6);
  EXPECT_EQ(EncodeRecord(d), door);  // the assembler writes what the interpreter reads

  // Calc2 is 4 bytes; the 5-byte Calc record cannot be filled and stays all zero.
  ScriptInstrCalc c{};
  c.VarId = 9;
  EXPECT_FALSE(DecodeScriptInstruction(test::Hex("27 01 02 03"), c));
  EXPECT_EQ(c.Opcode, 0);
  EXPECT_EQ(c.Operation, 0);
  EXPECT_EQ(c.VarId, 0);
  EXPECT_EQ(c.Value, 0);
  // A Calc's sixth byte is not part of the record.
  c = DecodeScriptInstruction<ScriptInstrCalc>(test::Hex("26 00 02 05 07 ff"));
  EXPECT_EQ(c.Operation, 2);
  EXPECT_EQ(c.VarId, 5);
  EXPECT_EQ(c.Value, 7);
}

TEST(fileio_Scd, DecodesTheTwoFunctionExample) {
  auto r = decode(test::Hex("04 00 09 00  09 0a 1e 00 01  01"));
  ASSERT_TRUE(r.ok()) << r.error().message;
  const ScriptFunction& s = r->ScriptData;
  EXPECT_EQ(s.StartProgramCounter, (std::vector<int64_t>{0, 5}));
  const Map want{{0, test::Hex("09 0a 1e 00")}, {1, test::Hex("0a 1e 00")}, {4, test::Hex("01")}, {5, test::Hex("01")}};
  EXPECT_EQ(s.Instructions.ToMap(), want);
  EXPECT_EQ(s.Instructions.Size(), 4u);
  EXPECT_TRUE(s.Instructions.Find(2).empty());
  EXPECT_TRUE(s.Instructions.Find(-1).empty());
  EXPECT_TRUE(s.Instructions.Find(1000).empty());
}

TEST(fileio_Scd, AddressesRunOnAcrossFunctionsAndSkipBytesAfterEvtEnd) {
  // Three table entries (offsets 6, 16, 19). Function 0 ends early: the bytes after its EvtEnd
  // (an undefined opcode among them) are never read and take no addresses. Function 1 ends
  // exactly at its bound with one-byte instructions and no EvtEnd, which is fine.
  auto bytes = test::Hex("06 00 10 00 13 00   22 00 05 01 01 1b 1b 00 00 00   00 02 00   08 01");
  std::string out;
  base::Result<SCDOutput> r = base::Error("unset");
  out = stdoutOf([&] { r = decode(bytes); });
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(out, "");
  EXPECT_EQ(r->ScriptData.StartProgramCounter, (std::vector<int64_t>{0, 5, 8}));
  const Map want{{0, test::Hex("22 00 05 01")}, {4, test::Hex("01")}, {5, test::Hex("00")},
                 {6, test::Hex("02")},          {7, test::Hex("00")}, {8, test::Hex("08")},
                 {9, test::Hex("01")}};
  EXPECT_EQ(r->ScriptData.Instructions.ToMap(), want);
}

TEST(fileio_Scd, TableShapesAndEndOfData) {
  // First offset 2: a single function bounded by the stream length.
  auto one = decode(test::Hex("02 00 00 01"));
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->ScriptData.StartProgramCounter, (std::vector<int64_t>{0}));
  // An odd first offset reads one more entry: 3 -> entries at 0 and 2 (offsets 3 and 4), so
  // function 0 is the single byte 00 that the second entry shares.
  auto odd = decode(test::Hex("03 00 04 00 01"));
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd->ScriptData.StartProgramCounter, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(odd->ScriptData.Instructions.ToMap(), (Map{{0, test::Hex("00")}, {1, test::Hex("01")}}));
  // A function without EvtEnd whose last instruction is longer than one byte runs past its
  // bound: end of data (here the opcode read after the SetBit).
  auto past = decode(test::Hex("02 00 00 22 00 00 00 00"));
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().message, base::kEOF);
  // Short table.
  EXPECT_FALSE(decode(test::Hex("")).ok());
  EXPECT_FALSE(decode(test::Hex("06")).ok());
  EXPECT_FALSE(decode(test::Hex("06 00 02 00")).ok());
  // Offsets out of order give the earlier function no bytes at all: no instructions, no error.
  auto reversed = decode(test::Hex("04 00 04 00 01"));
  ASSERT_TRUE(reversed.ok());
  EXPECT_EQ(reversed->ScriptData.StartProgramCounter, (std::vector<int64_t>{0, 0}));
  EXPECT_EQ(reversed->ScriptData.Instructions.Size(), 1u);
}

TEST(fileio_Scd, RepeatedFunctionRangesDecodeOnceAndOverlapsAreBounded) {
  // A table alternating two offsets: every entry at A has the same byte range [A, B) and shares
  // the first copy's addresses; the entries at B have no bytes (B > A) and start where decoding
  // stands, as the empty function of an out-of-order table always does.
  const int n = 1024;
  std::vector<uint8_t> chunk;
  const int a = 2 * n, b = a + 6;
  for (int i = 0; i < n; ++i) test::PutLE(chunk, i % 2 == 0 ? a : b, 2);
  const auto code = test::Hex("22 00 01 01 00 01  01");  // SetBit NoOp EvtEnd | EvtEnd
  chunk.insert(chunk.end(), code.begin(), code.end());
  auto r = decode(chunk);
  ASSERT_TRUE(r.ok()) << r.error().message;
  // SetBit, NoOp, EvtEnd once for all A entries; the last entry (B, bounded by the stream) is
  // the only one with bytes: its EvtEnd.
  EXPECT_EQ(r->ScriptData.Instructions.Size(), 4u);
  ASSERT_EQ(r->ScriptData.StartProgramCounter.size(), size_t(n));
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(r->ScriptData.StartProgramCounter[size_t(i)], i % 2 == 0 ? 0 : 6) << i;
  }

  // Ranges that start at one offset but end at different ones are not the same function, but
  // decode the same bytes again and again: past a few times the stream's length the table is
  // taken as damaged.
  std::vector<uint8_t> nested;
  const int m = 512;
  const int start = 2 * m;
  for (int i = 0; i < m; ++i) test::PutLE(nested, i % 2 == 0 ? start : start + 1000 - i, 2);
  nested.resize(size_t(start) + 1000, 0x00);  // NoOps, no EvtEnd
  auto bounded = decode(nested);
  ASSERT_FALSE(bounded.ok());
  EXPECT_NE(bounded.error().message.find("function table is damaged"), std::string::npos) << bounded.error().message;
}

TEST(fileio_Scd, UnknownOpcodeEndsItsFunctionAndTheNextFunctionStillDecodes) {
  // Function 0: SetBit, then opcode 0x1B (no length) and bytes that are not instructions.
  auto bytes = test::Hex("04 00 0c 00   22 00 01 01 1b 99 99 99   02 01");
  base::Result<SCDOutput> r = base::Error("unset");
  const std::string out = stdoutOf([&] { r = decode(bytes); });
  EXPECT_EQ(out, "Unknown opcode: 27\n");
  ASSERT_TRUE(r.ok());
  // The unknown opcode's address (4) holds nothing, so a thread reaching it stops there rather
  // than run on into function 1.
  EXPECT_EQ(r->ScriptData.StartProgramCounter, (std::vector<int64_t>{0, 5}));
  const Map want{{0, test::Hex("22 00 01 01")}, {5, test::Hex("02")}, {6, test::Hex("01")}};
  EXPECT_EQ(r->ScriptData.Instructions.ToMap(), want);
}

TEST(fileio_Scd, OperandsCutShortAreUnrecoverable) {
  auto bad = decode(test::Hex("02 00 2c 00 00"));
  ASSERT_FALSE(bad.ok()) << "no error";
  EXPECT_EQ(bad.error().message, "Error reading script for opcode 44");
  EXPECT_EQ(bad.error().kind, base::ErrorKind::Fatal);
}

TEST(fileio_Scd, HelpersReadExactlyWhatTheyAreAskedFor) {
  Window w = test::WindowOf(test::Hex("aa bb cc"));
  EXPECT_EQ(*generateScriptLine(w, 1, 0x08), test::Hex("08"));
  EXPECT_EQ(*generateScriptLine(w, 3, 0x25), test::Hex("25 aa bb"));
  auto rest = readRemainingBytes(w, 2);
  ASSERT_FALSE(rest.ok());
  EXPECT_EQ(rest.error().message, base::kUnexpectedEOF);
  auto last = readRemainingBytes(w, 1);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(*last, test::Hex("cc"));
  auto none = readRemainingBytes(w, 1);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().message, base::kEOF);
}

TEST(fileio_Scd, DamagedChunksNeverCrash) {
  // A chunk with every kind of structure: several functions, Sleep, blocks and long records.
  std::vector<uint8_t> valid = test::Hex(
      "06 00 1f 00 37 00 "
      "06 00 0c 00 21 00 01 01 22 00 02 01 07 00 08 00 22 00 03 01 09 0a 1e 00 01 "  // 6..30
      "2c 00 05 00 00 00 10 00 20 00 30 00 40 00 01 02 03 04 05 06 08 01 "           // 31..54
      "0d 00 06 00 03 00 26 00 00 01 01 00 0e 00 01");                                // 55..
  ASSERT_TRUE(decode(valid).ok());
  // A reader never ends the program: a fatal end would throw out of the test.
  base::ScopedFatalThrow guard;
  int decoded = 0;
  testing::internal::CaptureStdout();
  test::ForEachDamagedCopy(valid, 1234, 3000, [&](const std::vector<uint8_t>& bytes) {
    auto r = decode(bytes);
    if (!r.ok()) return;
    ++decoded;
    // Everything stored is a whole instruction that lies within the input.
    r->ScriptData.Instructions.ForEach([&](int64_t, std::span<const uint8_t> instr) {
      ASSERT_FALSE(instr.empty());
      ASSERT_LE(instr.size(), 40u);
    });
    for (int64_t pc : r->ScriptData.StartProgramCounter) ASSERT_GE(pc, 0);
  });
  std::fflush(stdout);
  (void)testing::internal::GetCapturedStdout();
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace dh::fileio
