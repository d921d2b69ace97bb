// Script assembler and disassembler: text -> chunk bytes the engine decodes as written, and
// disassembly that assembles back to the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "fileio/rdt_scd.hpp"
#include "fileio/scd_instructions.hpp"
#include "formats/scd_asm.hpp"
#include "support/bytes.hpp"

namespace dh {
namespace {

std::vector<uint8_t> assemble(const std::string& text) {
  auto r = forge::AssembleSCD(text, "test.s");
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : std::vector<uint8_t>{};
}

fileio::ScriptFunction decode(const std::vector<uint8_t>& chunk) {
  auto r = fileio::LoadRDT_SCDStream(test::WindowOf(chunk), static_cast<int64_t>(chunk.size()));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? std::move(r->ScriptData) : fileio::ScriptFunction{};
}

TEST(forge_AsmScd, SleepThenEndInTwoFunctions) {
  std::vector<uint8_t> chunk = assemble(
      "func main   ; waits 30 ticks\n"
      "  Sleep Count=30\n"
      "  EvtEnd\n"
      "# the second function only ends\n"
      "func other\n"
      "  EvtEnd\n");
  EXPECT_EQ(chunk, test::Hex("04 00 09 00 09 0A 1E 00 01 01"));
  fileio::ScriptFunction f = decode(chunk);
  EXPECT_EQ(f.StartProgramCounter, (std::vector<int64_t>{0, 5}));
  EXPECT_EQ(f.Instructions.ToMap().at(1), test::Hex("0A 1E 00"));
}

TEST(forge_AsmScd, BlockEndsAreComputedFromLabels) {
  // The if/else layout: IfStart's length runs from after it to the else part, ElseStart's from
  // itself to the end; for and switch/case lengths run from after each instruction.
  std::vector<uint8_t> chunk = assemble(
      "func main\n"
      "  IfStart else_part\n"
      "    CheckBit BitArray=1 BitNumber=2 Value=1\n"
      "    SetBit BitArray=1 BitNumber=3 Operation=1\n"
      "  ElseStart done\n"
      "else_part:\n"
      "    SetBit BitArray=1 BitNumber=4 Operation=1\n"
      "done:\n"
      "  ForStart BlockLength=loop_end Count=3\n"
      "    SetBit BitArray=0 BitNumber=0 Operation=2\n"
      "  ForEnd\n"
      "loop_end: Switch VarId=7 switch_end\n"
      "  Case Value=2 next_case\n"
      "    Break\n"
      "next_case: Default\n"
      "    Break\n"
      "  EndSwitch\n"
      "switch_end:\n"
      "  EvtEnd\n");
  fileio::ScriptFunction f = decode(chunk);
  auto m = f.Instructions.ToMap();
  EXPECT_EQ(fileio::DecodeScriptInstruction<fileio::ScriptInstrIfElseStart>(m.at(0)).BlockLength, 12);
  EXPECT_EQ(fileio::DecodeScriptInstruction<fileio::ScriptInstrElseStart>(m.at(12)).BlockLength, 8);
  EXPECT_EQ(fileio::DecodeScriptInstruction<fileio::ScriptInstrForStart>(m.at(20)).BlockLength, 6);
  EXPECT_EQ(fileio::DecodeScriptInstruction<fileio::ScriptInstrForStart>(m.at(20)).Count, 3);
  auto sw = fileio::DecodeScriptInstruction<fileio::ScriptInstrSwitch>(m.at(32));
  EXPECT_EQ(sw.VarId, 7);
  EXPECT_EQ(32 + 4 + sw.BlockLength, 50);  // past EndSwitch, onto EvtEnd
  EXPECT_EQ(m.at(50), test::Hex("01"));
  auto cs = fileio::DecodeScriptInstruction<fileio::ScriptInstrSwitchCase>(m.at(36));
  EXPECT_EQ(36 + 6 + cs.BlockLength, 44);  // the Default
  EXPECT_EQ(m.at(44)[0], fileio::OP_DEFAULT);
}

TEST(forge_AsmScd, OperandsGoToTheirRecordFields) {
  std::vector<uint8_t> chunk = assemble(
      "func main\n"
      "  AotSet Aot=3 Id=5 Type=2 Floor=1 X=-100 Z=200 Width=1000 Depth=0x320 Data=1,0,0,4,0,255\n"
      "  Gosub Event=helper\n"
      "  EvtExec ThreadNum=255 Event=helper\n"
      "  Compare VarId=4 Operation=2 Value=-7\n"
      "  Calc Operation=1 VarId=2 Value=9 Extra=6\n"
      "  SeOn Bytes=1,2,3,4,5,6,7,8,9,10,11\n"
      "  EvtEnd\n"
      "func helper\n"
      "  EvtEnd\n");
  auto m = decode(chunk).Instructions.ToMap();
  auto aot = fileio::DecodeScriptInstruction<fileio::ScriptInstrAotSet>(m.at(0));
  EXPECT_EQ(aot.Aot, 3);
  EXPECT_EQ(aot.Id, 5);
  EXPECT_EQ(aot.Floor, 1);
  EXPECT_EQ(aot.X, -100);
  EXPECT_EQ(aot.Z, 200);
  EXPECT_EQ(aot.Depth, 800);
  EXPECT_EQ(aot.Data, (std::array<uint8_t, 6>{1, 0, 0, 4, 0, 255}));
  EXPECT_EQ(m.at(20), test::Hex("18 01"));
  EXPECT_EQ(m.at(22), test::Hex("04 FF 00 01"));
  EXPECT_EQ(fileio::DecodeScriptInstruction<fileio::ScriptInstrCompare>(m.at(26)).Value, -7);
  EXPECT_EQ(m.at(32), test::Hex("26 00 01 02 09 06"));
  EXPECT_EQ(m.at(38), test::Hex("36 01 02 03 04 05 06 07 08 09 0A 0B"));
}

// MessageOn, SeOn and SceItemLost have no record, but their bytes have a meaning in the game:
// they are written by name, land on the bytes the game reads, and come back by name; the raw
// Bytes= form still assembles to the same instruction.
TEST(forge_AsmScd, MessageSoundAndItemOperandsByName) {
  struct Case {
    const char* text;      // as written and as the disassembler writes it back
    const char* bytes;     // the instruction
    const char* raw;       // the same instruction in the raw form
  };
  const Case cases[] = {
      {"MessageOn Message=3", "2B 03 00 00 00 00", "MessageOn Bytes=3,0,0,0,0"},
      {"MessageOn Message=255 Reserved=1,2,3,4", "2B FF 01 02 03 04", "MessageOn Bytes=255,1,2,3,4"},
      {"SeOn Program=3 Volume=120 X=-18300 Y=-1500 Z=6150", "36 03 78 00 84 B8 24 FA 06 18 00 00",
       "SeOn Bytes=3,120,0,0x84,0xB8,0x24,0xFA,0x06,0x18,0,0"},
      {"SeOn Program=1 Volume=0 Reserved=9 X=0 Y=0 Z=0 Reserved2=7,8", "36 01 00 09 00 00 00 00 00 00 07 08",
       "SeOn Bytes=1,0,9,0,0,0,0,0,0,7,8"},
      {"SceItemLost ItemId=4", "62 04", "SceItemLost Bytes=4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> named = assemble(std::string("func f\n  ") + c.text + "\n  EvtEnd\n");
    const std::vector<uint8_t> raw = assemble(std::string("func f\n  ") + c.raw + "\n  EvtEnd\n");
    std::vector<uint8_t> expected = test::Hex("02 00");
    const std::vector<uint8_t> ins = test::Hex(c.bytes);
    expected.insert(expected.end(), ins.begin(), ins.end());
    expected.push_back(fileio::OP_EVT_END);
    EXPECT_EQ(named, expected);
    EXPECT_EQ(raw, expected);
    auto text = forge::DisassembleSCD(named);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, std::string("func f0\n  ") + c.text + "\n  EvtEnd\n");
  }
  // Values are checked against their bytes, and the raw form takes every byte or none.
  const std::pair<const char*, const char*> bad[] = {
      {"MessageOn Message=256", "Message = 256 does not fit 8 bits"},
      {"SeOn X=70000", "X = 70000 does not fit 16 bits"},
      {"SceItemLost Item=4", "SceItemLost has no operand 'Item' (operands: ItemId)"},
      {"MessageOn Bytes=1,2", "Bytes takes 5 values, got 2"},
      {"MessageOn Bytes=1,0,0,0,0 Message=2", "MessageOn: Bytes= stands alone"},
  };
  for (const auto& [source, message] : bad) {
    auto r = forge::AssembleSCD(std::string("func f\n  ") + source + "\n", "test.s");
    ASSERT_FALSE(r.ok()) << source;
    EXPECT_EQ(r.error().message, std::string("test.s:2: ") + message);
  }
}

TEST(forge_AsmScd, BadSourcesNameFileAndLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"  EvtEnd\n", "test.s:1: instruction before the first 'func NAME'"},
      {"func a\n  Jump\n", "test.s:2: unknown instruction 'Jump'"},
      {"func a\n\n  CutChg Camera=1\n", "test.s:3: CutChg has no operand 'Camera' (operands: CameraId)"},
      {"func a\n  CutChg CameraId=256\n", "test.s:2: CameraId = 256 does not fit 8 bits"},
      {"func a\n  PosSet X=-32769\n", "test.s:2: X = -32769 does not fit 16 bits"},
      {"func a\n  IfStart nowhere\n  EvtEnd\n", "test.s:2: unknown label 'nowhere'"},
      {"func a\nback:\n  IfStart back\n", "test.s:3: block end 'back' lies before the block's start"},
      {"func a\n  AotSet Data=1,2\n", "test.s:2: Data takes 6 values, got 2"},
      {"func a\n  Gosub Event=b\n", "test.s:2: unknown function 'b'"},
      {"func a\n  Save VarId=1 VarId=2\n", "test.s:2: VarId given twice"},
      {"func a\n  EvtEnd 5\n", "test.s:2: operand '5' should be Field=value"},
      {"func a\nfunc a\n", "test.s:2: 'a' is defined twice"},
      {"; nothing\n", "test.s:0: no function"},
  };
  for (const Case& c : cases) {
    auto r = forge::AssembleSCD(c.source, "test.s");
    ASSERT_FALSE(r.ok()) << c.source;
    EXPECT_EQ(r.error().message.rfind(c.message, 0), 0u) << r.error().message;
  }
}

// Random scripts over every instruction of the table, with nested blocks: the disassembly
// assembles back to the same bytes, and the engine decodes every function where it was written.
std::string randomScript(std::mt19937& rng, int& labelCounter) {
  std::string out;
  int functions = 1 + static_cast<int>(rng() % 4);
  for (int f = 0; f < functions; ++f) {
    out += "func fn" + std::to_string(f) + "\n";
    std::vector<std::string> open;
    int count = static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) {
      const auto& e = fileio::kScriptOpcodeList[rng() % fileio::kScriptOpcodeCount];
      if (e.Opcode == fileio::OP_EVT_END) continue;
      std::string line = std::string("  ") + e.Name;
      switch (e.Opcode) {
        case fileio::OP_IF_START:
        case fileio::OP_FOR_START:
        case fileio::OP_SWITCH:
        case fileio::OP_CASE:
        case fileio::OP_ELSE_START: {
          std::string label = "end" + std::to_string(labelCounter++);
          line += " " + label;
          open.push_back(label);
          break;
        }
        case fileio::OP_AOT_SET:
          line += " Aot=" + std::to_string(rng() % 256) + " X=" + std::to_string(static_cast<int>(rng() % 65536) - 32768) +
                  " Data=" + std::to_string(rng() % 256) + ",0,0,0,0," + std::to_string(rng() % 256);
          break;
        case fileio::OP_SLEEP:
          line += " Count=" + std::to_string(rng() % 65536);
          break;
        case fileio::OP_GOSUB:
          line += " Event=fn0";
          break;
        default:
          break;
      }
      out += line + "\n";
      if (!open.empty() && rng() % 3 == 0) {
        out += open.back() + ":\n";
        open.pop_back();
      }
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) out += *it + ":\n";
    out += "  EvtEnd\n";
  }
  return out;
}

TEST(forge_AsmScd, RandomScriptsSurviveDisassemblyAndDecoding) {
  std::mt19937 rng(21);
  int labels = 0;
  for (int round = 0; round < 200; ++round) {
    std::string text = randomScript(rng, labels);
    std::vector<uint8_t> chunk = assemble(text);
    ASSERT_FALSE(chunk.empty()) << text;
    auto dis = forge::DisassembleSCD(chunk);
    ASSERT_TRUE(dis.ok()) << dis.error().message;
    auto again = forge::AssembleSCD(*dis, "disassembly");
    ASSERT_TRUE(again.ok()) << again.error().message << "\n" << *dis;
    ASSERT_EQ(*again, chunk) << text << "\n---\n" << *dis;
    fileio::ScriptFunction f = decode(chunk);
    ASSERT_EQ(f.StartProgramCounter.size(), static_cast<size_t>(chunk[0] | chunk[1] << 8) / 2);
  }
}

// Chunks built byte by byte: random operands everywhere (block lengths pointing anywhere,
// signed fields with their top bit set), junk after EvtEnd, functions cut short.
TEST(forge_AsmScd, RandomChunksDisassembleToTextThatAssemblesBack) {
  std::mt19937 rng(33);
  for (int round = 0; round < 300; ++round) {
    int functions = 1 + static_cast<int>(rng() % 4);
    std::vector<std::vector<uint8_t>> bodies(static_cast<size_t>(functions));
    for (auto& body : bodies) {
      int count = static_cast<int>(rng() % 20);
      for (int i = 0; i < count; ++i) {
        const auto& e = fileio::kScriptOpcodeList[rng() % fileio::kScriptOpcodeCount];
        if (e.Opcode == fileio::OP_EVT_END) continue;
        body.push_back(e.Opcode);
        for (int k = 1; k < e.Length; ++k) body.push_back(static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 64 : rng()));
      }
      if (rng() % 5) body.push_back(fileio::OP_EVT_END);
      for (int junk = static_cast<int>(rng() % 3); junk > 0; --junk) body.push_back(static_cast<uint8_t>(rng()));
    }
    std::vector<uint8_t> chunk;
    size_t offset = 2 * bodies.size();
    for (const auto& b : bodies) {
      test::PutLE(chunk, offset, 2);
      offset += b.size();
    }
    for (const auto& b : bodies) chunk.insert(chunk.end(), b.begin(), b.end());
    auto dis = forge::DisassembleSCD(chunk);
    ASSERT_TRUE(dis.ok()) << dis.error().message;
    auto again = forge::AssembleSCD(*dis, "disassembly");
    ASSERT_TRUE(again.ok()) << again.error().message << "\n" << *dis;
    ASSERT_EQ(*again, chunk) << *dis;
  }
}

TEST(forge_AsmScd, DisassemblyKeepsBytesThatAreNotInstructions) {
  // Function 0 has two bytes after its EvtEnd; function 1 holds an unknown opcode (0x1B).
  std::vector<uint8_t> chunk = test::Hex("04 00 09 00  29 02 01 AA BB  1B 05 01");
  auto dis = forge::DisassembleSCD(chunk);
  ASSERT_TRUE(dis.ok());
  EXPECT_NE(dis->find("CutChg CameraId=2"), std::string::npos) << *dis;
  EXPECT_NE(dis->find(".bytes 170,187"), std::string::npos) << *dis;
  auto again = forge::AssembleSCD(*dis);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(*again, chunk);
}

// Block ends on a function's own first instruction, and on the offset where one function ends
// and the next begins, claimed by a block of each: every one must come back as a label the
// assembler places in the right function.
TEST(forge_AsmScd, BlockEndsAtFunctionEdgesAssembleBack) {
  struct Case {
    const char* name;
    const char* chunk;
    const char* label;  // a label the text must use, or "" for none
  };
  const Case cases[] = {
      // An ElseStart whose length 0 ends its block on itself, the function's first instruction.
      {"else on itself", "02 00 07 60 00 00 00 00 00 00 00 00 00 00 00 00 00", "L2"},
      // f0: IfStart ending at f0's end (offset 10); f1 at 10: ElseStart ending on itself.
      {"end of one, start of next", "04 00 0A 00  06 00 02 00  01 00  07 00 00 00  01", "L10_f1"},
      // f0 ends at 10 with a For over nothing; f1's Switch ends after its EndSwitch, at 16.
      {"for and switch", "04 00 0A 00  0D 00 00 00 00 00  13 02 02 00  16 00  01", "L16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> chunk = test::Hex(c.chunk);
    auto dis = forge::DisassembleSCD(chunk);
    ASSERT_TRUE(dis.ok()) << dis.error().message;
    if (*c.label) {
      EXPECT_NE(dis->find(std::string(c.label) + ":"), std::string::npos) << *dis;
    }
    auto again = forge::AssembleSCD(*dis, "disassembly");
    ASSERT_TRUE(again.ok()) << again.error().message << "\n" << *dis;
    EXPECT_EQ(*again, chunk) << *dis;
  }
}

}  // namespace
}  // namespace dh
