#include <gtest/gtest.h>

#include "base/log.hpp"
#include "script_builder.hpp"

namespace dh::script {
namespace {

using namespace testbuild;

// Function 0 fills addresses 0..99 so that function 1 starts at address 100.
const Bytes kPad = Cat({NoOps(99), EvtEnd()});

TEST(script_ControlFlow, IfElseWorkedExample) {
  for (bool condition : {true, false}) {
    SCOPED_TRACE(condition);
    Rig r({kPad, Cat({IfStart(12), CheckBit(0, 0, 1), SetBit(1, 1, 1), ElseStart(8), SetBit(1, 2, 1),  // 100..119
                      Sleep(5), EvtEnd()})});
    ASSERT_EQ(r.script.StartProgramCounter[1], 100);
    r.def->SetBitArray(0, 0, condition ? 1 : 0);
    r.Start(0, 1);
    r.Tick();
    EXPECT_EQ(r.Bit(1, 1), condition ? 1 : -1);  // true part
    EXPECT_EQ(r.Bit(1, 2), condition ? -1 : 1);  // else part
    // Parked in the Sleep at 120, with the block's stack entry gone either way.
    EXPECT_EQ(r.T(0).ProgramCounter, 121);
    EXPECT_EQ(r.T(0).StackIndex, 0);
    EXPECT_EQ(r.T(0).LevelState[0].IfElseCounter, -1);
  }
}

TEST(script_ControlFlow, IfWithoutElseAndNestedBlocks) {
  // if (bit 0.0 == 1) { if (bit 0.1 == 1) { var0 += 1 } var1 += 1 } var2 += 1
  const Bytes inner = If(CheckBit(0, 1, 1), Add(0, 1));
  const Bytes outer = If(CheckBit(0, 0, 1), Cat({inner, Add(1, 1)}));
  struct Row {
    int b0, b1;
    int64_t v0, v1;
  };
  for (const Row& c : {Row{1, 1, 1, 1}, Row{1, 0, 0, 1}, Row{0, 1, 0, 0}, Row{0, 0, 0, 0}}) {
    Rig r({Cat({outer, Add(2, 1), Sleep(1), EvtEnd()})});
    r.def->SetBitArray(0, 0, c.b0);
    r.def->SetBitArray(0, 1, c.b1);
    r.Start(0, 0);
    r.Tick();
    EXPECT_EQ(r.Var(0), c.v0) << c.b0 << c.b1;
    EXPECT_EQ(r.Var(1), c.v1) << c.b0 << c.b1;
    EXPECT_EQ(r.Var(2), 1);
    EXPECT_EQ(r.T(0).StackIndex, 0);
    EXPECT_EQ(r.T(0).LevelState[0].IfElseCounter, -1);
  }
}

TEST(script_ControlFlow, FailedConditionOutsideABlockEndsTheTickOnly) {
  Rig r({Cat({Compare(0, 0, 5), Add(1, 1), Sleep(1), EvtEnd()})});
  r.Start(0, 0);
  r.Tick();  // 0 == 5 fails: the tick ends after the Compare
  EXPECT_EQ(r.Var(1), 0);
  EXPECT_TRUE(r.T(0).RunStatus);
  EXPECT_EQ(r.T(0).ProgramCounter, 6);
  r.Tick();  // the next tick starts after it, not with it
  EXPECT_EQ(r.Var(1), 1);
}

TEST(script_ControlFlow, ForLoopWorkedExample) {
  // 200 ForStart (BlockLength 6, Count 3), 206 SetBit toggle, 210 ForEnd, 212 next.
  Rig r({Cat({NoOps(199), EvtEnd()}), Cat({ForStart(6, 3), SetBit(3, 3, 7), ForEnd(), Sleep(2), EvtEnd()})});
  ASSERT_EQ(r.script.StartProgramCounter[1], 200);
  r.def->SetBitArray(3, 3, 0);
  r.Start(0, 1);
  r.Tick();
  EXPECT_EQ(r.Bit(3, 3), 1);  // toggled three times, all in this tick
  // Now in the Sleep at 212; its loop record is the first one, so the for loop's is released.
  EXPECT_EQ(r.T(0).ProgramCounter, 213);
  EXPECT_EQ(r.T(0).LevelState[0].LoopLevel, 0);
}

TEST(script_ControlFlow, ForLoopCounts) {
  for (uint16_t count : {0, 1, 3, 500}) {
    Rig r({Cat({For(count, Add(0, 1)), Add(1, 1), EvtEnd()})});
    r.Start(0, 0);
    r.Tick();
    EXPECT_EQ(r.Var(0), count);
    EXPECT_EQ(r.Var(1), 1);
    EXPECT_FALSE(r.T(0).RunStatus);
    EXPECT_EQ(r.T(0).LevelState[0].LoopLevel, -1);
  }
  // Nested: 3 x 4 passes.
  Rig n({Cat({For(3, For(4, Add(0, 1))), EvtEnd()})});
  n.Start(0, 0);
  n.Tick();
  EXPECT_EQ(n.Var(0), 12);
}

TEST(script_ControlFlow, SleepYieldsCountTicks) {
  // Sleep N yields in N ticks (the first is the one that ran the Sleep) and goes on in tick N+1.
  for (uint16_t count : {1, 2, 5}) {
    Rig r({Cat({Sleep(count), Add(0, 1), EvtEnd()})});
    r.Start(0, 0);
    for (int tick = 1; tick <= count; ++tick) {
      r.Tick();
      EXPECT_EQ(r.Var(0), 0) << count << " tick " << tick;
      // Sleeping until the last of its ticks, which already moves on to the next instruction.
      EXPECT_EQ(r.T(0).ProgramCounter, tick < count ? 1 : 4);
    }
    r.Tick();
    EXPECT_EQ(r.Var(0), 1) << count;
    EXPECT_FALSE(r.T(0).RunStatus);
  }
  // Count 0 never reaches 1: the thread sleeps for good.
  Rig forever({Cat({Sleep(0), Add(0, 1), EvtEnd()})});
  forever.Start(0, 0);
  for (int tick = 0; tick < 50; ++tick) forever.Tick();
  EXPECT_EQ(forever.Var(0), 0);
  EXPECT_TRUE(forever.T(0).RunStatus);
  EXPECT_EQ(forever.T(0).LevelState[0].LoopState[0].Counter, -50);
}

TEST(script_ControlFlow, SwitchCasesDefaultAndFallThrough) {
  // case 0: bit 1; break   case 2: bit 2 (falls through)   default: bit 3; break
  const Bytes withDefault = SwitchOn(7, {{false, 0, Cat({SetBit(9, 1, 1), Break()})},
                                         {false, 2, SetBit(9, 2, 1)},
                                         {true, 0, Cat({SetBit(9, 3, 1), Break()})}});
  const Bytes noDefault = SwitchOn(7, {{false, 0, Cat({SetBit(9, 1, 1), Break()})}, {false, 2, SetBit(9, 2, 1)}});
  struct Row {
    const Bytes* sw;
    int64_t var;  // -1: never set
    int b1, b2, b3;
  };
  const Row cases[] = {
      {&withDefault, -1, 1, -1, -1},  // an unset variable reads 0
      {&withDefault, 2, -1, 1, 1},    // falls into the default's body
      {&withDefault, 9, -1, -1, 1},   // no case: the default
      {&noDefault, 2, -1, 1, -1},     // runs on to EndSwitch, which releases the record
      {&noDefault, 9, -1, -1, -1},    // no case, no default: the scan ends at EndSwitch
  };
  for (const Row& c : cases) {
    Rig r({Cat({*c.sw, Add(0, 1), Sleep(2), EvtEnd()})});
    if (c.var >= 0) r.def->SetScriptVariable(7, c.var);
    r.Start(0, 0);
    r.Tick();
    SCOPED_TRACE(c.var);
    EXPECT_EQ(r.Bit(9, 1), c.b1);
    EXPECT_EQ(r.Bit(9, 2), c.b2);
    EXPECT_EQ(r.Bit(9, 3), c.b3);
    EXPECT_EQ(r.Var(0), 1);  // execution continued after the switch
    EXPECT_EQ(r.T(0).LevelState[0].LoopLevel, 0);  // only the Sleep's record is open
  }
}

TEST(script_ControlFlow, BreakRestoresTheIfCounterButNotTheStackIndex) {
  // switch (v0) { case 0: if (bit 0.0 == 1) { break } }
  const Bytes sw = SwitchOn(0, {{false, 0, If(CheckBit(0, 0, 1), Break())}});
  Rig r({Cat({sw, Sleep(1), EvtEnd()})});
  r.def->SetBitArray(0, 0, 1);
  r.Start(0, 0);
  r.Tick();
  EXPECT_EQ(r.T(0).LevelState[0].IfElseCounter, -1);
  EXPECT_EQ(r.T(0).StackIndex, 1);  // the if-block's entry stays in use
}

TEST(script_ControlFlow, GosubInsideAnIfBlockReturnsToTheCallersBlock) {
  // f0: if (bit 0.0 == 1) { gosub f1; if-body continues } EndIf; var1 += 1
  // f1: if (bit 0.1 == 1) { var2 += 1 }   (its own level, its own stack)
  Rig r({Cat({If(CheckBit(0, 0, 1), Cat({Gosub(1), Add(3, 1)})), Add(1, 1), Sleep(1), EvtEnd()}),
         Cat({If(CheckBit(0, 1, 1), Add(2, 1)), Add(4, 1), EvtEnd()})});
  r.def->SetBitArray(0, 0, 1);
  r.def->SetBitArray(0, 1, 0);
  r.Start(0, 0);
  r.Tick();
  EXPECT_EQ(r.Var(2), 0);  // the subroutine's failed condition jumped within its own level
  EXPECT_EQ(r.Var(4), 1);
  EXPECT_EQ(r.Var(3), 1);  // back in the caller's block
  EXPECT_EQ(r.Var(1), 1);  // and past its EndIf
  EXPECT_EQ(r.T(0).SubLevel, 0);
  EXPECT_EQ(r.T(0).StackIndex, 0);
  EXPECT_EQ(r.T(0).LevelState[0].IfElseCounter, -1);
  EXPECT_EQ(r.T(0).FunctionIds, (std::vector<int64_t>{0}));
}

TEST(script_ControlFlow, GotoAndUnimplementedFlowInstructionsStepOver) {
  // Goto, GosubReturn, WhileStart, DoEnd, EvtNext, Wsleep: each only moves on.
  Rig r({Cat({test::Hex("17 01 02 03 f0 ff"), test::Hex("19 00"), test::Hex("0f 00 08 00"), test::Hex("12 00"),
              test::Hex("02"), test::Hex("0b"), Add(0, 1), EvtEnd()})});
  r.Start(0, 0);
  r.Tick();
  EXPECT_EQ(r.Var(0), 1);
}

TEST(script_ControlFlow, LimitsAndUnopenedBlocksEndTheProgram) {
  auto nest = [](int depth, const std::function<Bytes(Bytes)>& wrap) {
    Bytes b = Add(0, 1);
    for (int i = 0; i < depth; ++i) b = wrap(b);
    return b;
  };
  const auto ifWrap = [](Bytes b) { return If(Bytes{}, b); };
  const auto forWrap = [](Bytes b) { return For(1, b); };
  struct Row {
    const char* name;
    std::vector<Bytes> functions;
    std::string message;
  };
  const Row cases[] = {
      {"9 if-blocks", {Cat({nest(9, ifWrap), EvtEnd()})}, "Script stack overflow: more than 8 open if-blocks on one level"},
      {"5 for loops", {Cat({nest(5, forWrap), EvtEnd()})}, "ForStart at program counter 24 opens more than 4 nested loop blocks"},
      {"5 levels", {Cat({Gosub(0), EvtEnd()})}, "Gosub at program counter 0 goes deeper than 4 subroutine levels"},
      {"EndIf", {Cat({EndIf(), EvtEnd()})}, "EndIf at program counter 0 has no open if-block"},
      {"ElseStart", {Cat({ElseStart(4), EvtEnd()})}, "ElseStart at program counter 0 has no open if-block"},
      {"Break", {Cat({Break(), EvtEnd()})}, "Break at program counter 0 has no open loop block"},
      {"ForEnd", {Cat({ForEnd(), EvtEnd()})}, "ForEnd at program counter 0 has no open loop block"},
      {"EndSwitch", {Cat({EndSwitch(), EvtEnd()})}, "EndSwitch at program counter 0 has no open loop block"},
      {"Sleeping", {Cat({test::Hex("0a 01 00"), EvtEnd()})}, "Sleeping at program counter 0 has no open loop block"},
      {"Gosub table", {Cat({Gosub(9), EvtEnd()})}, "Gosub: script function 9 is outside the function table of 1 functions"},
      {"EvtExec table", {Cat({EvtExec(3, 2), EvtEnd()})}, "EvtExec: script function 2 is outside the function table of 1 functions"},
      {"switch runs off", {Cat({Switch(0, 8), Case(40, 5), EvtEnd()})}, "Switch statement at program counter 0 reaches address 50 with no instruction"},
      {"switch opcode", {Cat({Switch(0, 8), SetBit(0, 0, 1), EvtEnd()})}, "Switch statement has unknown opcode: 34"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.name);
    base::ScopedFatalThrow guard;
    Rig r(c.functions);
    r.Start(0, 0);
    try {
      r.Tick();
      ADD_FAILURE() << "expected a fatal end";
    } catch (const base::FatalError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(script_ControlFlow, DamagedSleepEntriesEndTheProgram) {
  // A Sleep's second byte is the Sleeping entry the thread sleeps on. Anything else there (a
  // Break, whose loop record would have no end address; an opcode without a length) is damage.
  struct Case {
    Bytes function;
    const char* message;
  };
  const Case cases[] = {
      {Cat({test::Hex("09 1a 00 00"), EvtEnd()}),
       "Sleep at program counter 0 is damaged: its second byte is 26, not the Sleeping opcode 10"},
      {Cat({test::Hex("09 1b 01 00"), EvtEnd()}),
       "Sleep at program counter 0 is damaged: its second byte is 27, not the Sleeping opcode 10"},
      // A failed condition jumps straight onto the copy at the Sleep's second byte, whose opcode
      // has no length: stepping by 0 would run it for ever.
      {Cat({IfStart(5), CheckBit(0, 0, 1), test::Hex("09 1b 01 00"), EvtEnd()}),
       "Script instruction at program counter 9 has unknown opcode 27"},
  };
  for (const Case& c : cases) {
    Rig r({c.function});
    base::ScopedFatalThrow guard;
    r.Start(0, 0);
    try {
      r.Tick();
      ADD_FAILURE() << "expected a fatal end: " << c.message;
    } catch (const base::FatalError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace dh::script
