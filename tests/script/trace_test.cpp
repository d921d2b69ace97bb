/*
 * Checks the text the script trace gives for instructions, first one by one and then over a whole
 * run. The first test hands raw bytes straight to the formatting functions, so no interpreter runs
 * and its results are the same in both builds. The second runs two small functions through a Rig
 * and compares all of standard output with the lines expected, or with nothing when the trace is
 * not built in.
 */
#include <gtest/gtest.h>

#include "script_builder.hpp"

namespace dh::script {
namespace {

using namespace testbuild;

TEST(script_Trace, InstructionLines) {
  struct Row {
    Bytes instr;
    std::string want;
  };
  // The ids are a call stack with the running function last, so the lines below name function 7
  // and not 0.
  const std::vector<int64_t> f7{0, 7};
  const Row rows[] = {
      {CheckBit(1, 5, 0), "[ScriptThread 2][Function 7] CheckBit(BitArray=1, BitNumber=5, Value=0);"},
      {SetBit(255, 3, 7), "[ScriptThread 2][Function 7] SetBit(BitArray=255, BitNumber=3, Operation=7);"},
      {Gosub(4), "[ScriptThread 2][Function 7] Gosub(Event=4);"},
      {test::Hex("29 03"), "[ScriptThread 2][Function 7] CutChg(CameraId=3);"},
      // Byte form: every operand byte followed by ", ".
      {Sleep(30), "[ScriptThread 2][Function 7] Sleep(10, 30, 0, );"},
      {test::Hex("0a 1e 00"), "[ScriptThread 2][Function 7] Sleeping(30, 0, );"},
      {EvtEnd(), "[ScriptThread 2][Function 7] EvtEnd();"},
      {Calc(0, 3, 200), "[ScriptThread 2][Function 7] Calc(0, 0, 3, 200, 0, );"},
      // Signed 16-bit values keep their sign.
      {test::Hex("32 00 18 fc 00 00 e8 03"), "[ScriptThread 2][Function 7] PosSet(Dummy=0, X=-1000, Y=0, Z=1000);"},
      {test::Hex("2c 01 05 00 00 00 10 00 20 00 30 00 40 00 01 02 03 04 05 06"),
       "[ScriptThread 2][Function 7] AotSet(Aot=1, Id=5, Type=0, Floor=0, Super=0, X=16, Z=32, Width=48, "
       "Depth=64, Data=[1,2,3,4,5,6]);"},
      {test::Hex("46 02 05 01 09 08 07 06 05 04"),
       "[ScriptThread 2][Function 7] AotReset(Aot=2, Id=5, Type=1, Data=[9,8,7,6,5,4]);"},
      {test::Hex("41 01 01 00 02 00 ff ff 05 fb"),
       "[ScriptThread 2][Function 7] PlcNeck(Operation=1, NeckX=1, NeckY=2, NeckZ=-1, Unknown=[5, -5]);"},
      {test::Hex("51 01 02 03 04 05"),
       "[ScriptThread 2][Function 7] SceBgmControl(Id=1, Operation=2, Type=3, LeftVolume=4, RightVolume=5);"},
  };
  for (const Row& r : rows) EXPECT_EQ(ScriptInstructionLine(2, f7, r.instr), r.want);

  // Long records with arrays.
  Bytes obj = test::Hex("2d 03 01 02 03 04 05 06 0a 00 0b 00 ff ff");
  // Nine signed words fill Position, Direction and Offset, three each, low byte first: -2 goes in
  // as fe ff and must print as -2 again.
  for (int16_t v : {1, -2, 3, 0, 1024, 0, 7, 8, 9}) test::PutLE(obj, uint16_t(v), 2);
  // Dimensions are unsigned: ff ff prints as 65535 here, while the same two bytes in Attribute
  // above print as -1. With these six bytes the record is 38 bytes long.
  for (uint16_t v : {100, 200, 65535}) test::PutLE(obj, v, 2);
  EXPECT_EQ(showParameters(obj),
            "(ObjectIndex=3, ObjectId=1, Counter=2, Wait=3, Num=4, Floor=5, Flag0=6, Type=10, Flag1=11, "
            "Attribute=-1, Position=[1, -2, 3], Direction=[0, 1024, 0], Offset=[7, 8, 9], "
            "Dimensions=[100, 200, 65535]);");
  // The lone ff is a signed byte and gives EmSetFlag -1; 18 fc is 0xFC18, which is -1000.
  Bytes em = test::Hex("44 00 01 02 03 04 05 06 07 ff 18 fc 00 00 e8 03 00 08 01 00 02 00");
  EXPECT_EQ(showParameters(em),
            "(Dummy=0, Aot=1, Id=2, Type=3, Status=4, Floor=5, SoundFlag=6, ModelType=7, EmSetFlag=-1, X=-1000, "
            "Y=0, Z=1000, DirY=2048, Motion=1, CtrFlag=2);");
  // An instruction shorter than its record traces as zeros (its record cannot be filled).
  EXPECT_EQ(showParameters(test::Hex("21 01")), "(BitArray=0, BitNumber=0, Value=0);");
  // An opcode without a name gives an empty string, not an error, so the full line below has its
  // operands straight after the function number.
  EXPECT_EQ(getFunctionNameFromOpcode(0x1B), "");
  EXPECT_EQ(getFunctionNameFromOpcode(0x7B), "ScePartsDown");
  EXPECT_EQ(ScriptInstructionLine(0, {-1}, test::Hex("1b 01")), "[ScriptThread 0][Function -1] (1, );");
}

TEST(script_Trace, LinesOfARunDependOnTheBuildSwitch) {
  Rig r({Cat({Gosub(1), EvtExec(255, 1), EvtEnd()}), Cat({Save(0, 1), EvtEnd()})});
  r.def->SetBitArray(0, 0, 0);
  // Start belongs inside the capture because setting up a thread prints a line of its own.
  const std::string out = CaptureOut([&] {
    r.Start(0, 0);
    r.Tick();
  });
#ifdef DUSKHAVEN_SCRIPT_TRACE
  // The same EvtEnd does two things here: inside the Gosub it returns to function 0, at top level
  // it ends the thread. Thread 1 is started during the pass and lies above thread 0, so its lines
  // follow in the same tick.
  EXPECT_EQ(out,
            "Initialize script thread 0, start function 0\n"
            "[ScriptThread 0][Function 0] Gosub(Event=1);\n"
            "(Gosub) Go to sub function 1\n"
            "[ScriptThread 0][Function 1] Save(0, 1, 0, );\n"
            "[ScriptThread 0][Function 1] EvtEnd();\n"
            "[ScriptThread 0][Function 1] Exit current function, continue running\n"
            "[ScriptThread 0][Function 0] EvtExec(255, 0, 1, );\n"
            "(EvtExec) Start new script thread 1 for function 1\n"
            "[ScriptThread 0][Function 0] EvtEnd();\n"
            "[ScriptThread 0] End script thread\n"
            "[ScriptThread 1][Function 1] Save(0, 1, 0, );\n"
            "[ScriptThread 1][Function 1] EvtEnd();\n"
            "[ScriptThread 1] End script thread\n");
#else
  EXPECT_EQ(out, "");
#endif
  // Function 1 runs twice, by Gosub and on thread 1, but Save assigns instead of adding, so the
  // variable ends at 1.
  EXPECT_EQ(r.Var(0), 1);
}

}  // namespace
}  // namespace dh::script
