/*
 * Checks the script interpreter's arithmetic, its variables and its bit arrays, partly by calling
 * ScriptDef directly and partly by running short bytecode programs. A program is put together from
 * the testbuild helpers, given to a Rig, started and ticked once, after which the Rig reads the
 * variables and bits back. Values a program should find are set on def before the tick. Where a
 * fatal end is expected, a ScopedFatalThrow must be alive so that it arrives as a FatalError the
 * test can catch.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/log.hpp"
#include "script_builder.hpp"

namespace dh::script {
namespace {

using namespace testbuild;

TEST(script_Calculator, Operations) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Row {
    int64_t op, l, r, want;
  };
  // Worked shifts: 33 mod 32 is 1, so 3 becomes 6; 34 mod 32 is 2, so -16 becomes -4 just as with
  // a count of 2. Operations 10 and 11 both keep the sign when shifting right. The -1 by 31 row
  // shows that the result is held in 64 bits.
  const Row rows[] = {
      {0, 5, 7, 12},       {0, kMax, 1, kMin},  // wraps
      {1, 5, 7, -2},       {1, kMin, 1, kMax},   {2, -3, 7, -21},  {2, kMax, 2, -2},
      {3, -7, 2, -3},      {3, 7, -2, -3},       {3, kMin, -1, kMin},  // truncates toward zero; MIN / -1 wraps
      {4, -7, 2, -1},      {4, 7, -2, 1},        {4, kMin, -1, 0},     // sign of l
      {5, 0b1010, 0b0110, 0b1110}, {6, 0b1010, 0b0110, 0b0010}, {7, 0b1010, 0b0110, 0b1100},
      {8, 5, 99, -6},      // r ignored
      {9, 3, 4, 48},       {9, 3, 33, 6},        {9, -1, 31, -2147483648LL},  // shift count mod 32
      {10, -16, 2, -4},    {10, -16, 34, -4},    {11, -16, 2, -4},     {10, 256, 8, 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ScriptDef::ScriptVariableCalculator(r.op, r.l, r.r), r.want) << r.op << " " << r.l << " " << r.r;
  }
}

// The right operand is 0 in each call, so operation 12 has to be refused for its number, while 3
// and 4 are refused for the divisor.
TEST(script_Calculator, InvalidOperationAndDivisionByZeroEndTheProgram) {
  base::ScopedFatalThrow guard;
  struct Row {
    int64_t op, l;
    const char* message;
  };
  const Row rows[] = {
      {12, 1, "Script variable calculator operation 12 is invalid."},
      {3, 9, "Script variable calculator: division of 9 by zero"},
      {4, -9, "Script variable calculator: remainder of -9 by zero"},
  };
  for (const Row& r : rows) {
    try {
      (void)ScriptDef::ScriptVariableCalculator(r.op, r.l, 0);
      // Reached only when the call returns, which would mean the fatal end did not happen.
      ADD_FAILURE() << r.message;
    } catch (const base::FatalError& e) {
      EXPECT_STREQ(e.what(), r.message);
    }
  }
}

TEST(script_Variables, SaveCopyCalcCompare) {
  // Save 0xFFFF stores -1; Copy of an unset variable stores 0; Calc updates in place; Calc2 is
  // a no-op; each Compare that holds adds 1 to variable 100.
  struct Row {
    uint8_t op;
    int16_t x;
    bool holds;  // with v = -1
  };
  // With v = -1 the rows fix the codes: 0 is ==, 1 >, 2 >=, 3 <, 4 <=, 5 !=. Code 6 tests common
  // bits: -1 & 4 is not zero, -1 & 0 is. Codes 7 and 200 hold whatever the operand.
  const Row rows[] = {{0, -1, true}, {0, 0, false}, {1, -2, true},  {1, -1, false}, {2, -1, true}, {2, 0, false},
                      {3, 0, true},  {3, -1, false}, {4, -1, true}, {4, -2, false}, {5, 0, true},  {5, -1, false},
                      {6, 4, true},  {6, 0, false},  {7, 123, true}, {200, 0, true}};
  for (const Row& row : rows) {
    Rig r({Cat({Save(1, -1), Compare(1, row.op, row.x), Add(100, 1), EvtEnd()})});
    r.Start(0, 0);
    // One tick only. A failed Compare outside a block ends just the current tick, so a second tick
    // would go on to the Add and every row would count 1.
    r.Tick();
    EXPECT_EQ(r.Var(100), row.holds ? 1 : 0) << int(row.op) << " " << row.x;
  }

  // Calc takes operation, variable, operand. Variable 2 becomes 32767 * 2 = 65534, more than a
  // signed 16-bit operand can hold, so storage must be wider. Variable 5 starts at 1 and is
  // shifted left by 33 mod 32 = 1, giving 2.
  Rig r({Cat({Save(1, -1), Save(2, 32767), Copy(3, 1), Copy(4, 77), Calc(2, 2, 2), Calc(9, 5, 33),
              test::Hex("27 01 02 03"), EvtEnd()})});
  r.def->SetScriptVariable(5, 1);
  r.Start(0, 0);
  r.Tick();
  EXPECT_EQ(r.Var(1), -1);
  EXPECT_EQ(r.Var(2), 65534);
  EXPECT_EQ(r.Var(3), -1);
  EXPECT_EQ(r.Var(4), 0);
  EXPECT_TRUE(r.def->HasScriptVariable(4));  // the destination now exists
  EXPECT_FALSE(r.def->HasScriptVariable(77)); // reading does not create
  EXPECT_EQ(r.Var(5), 2);
  EXPECT_EQ(r.Var(0), 0);
  // Ids outside what the bytecode can name are kept too.
  r.def->SetScriptVariable(1000, 5);
  r.def->SetScriptVariable(-3, 6);
  EXPECT_EQ(r.Var(1000), 5);
  EXPECT_EQ(r.Var(-3), 6);
  const auto all = r.def->ScriptVariable();
  EXPECT_EQ(all.at(1000), 5);
  EXPECT_EQ(all.at(2), 65534);
  EXPECT_EQ(all.count(77), 0u);
}

TEST(script_Bits, CheckAndSetBitWithTheirMessages) {
  // The three reads share this object and depend on their order: each expects what the ones before
  // it created.
  auto def = NewScriptDef();
  // A new array and a new bit: two lines (two spaces before the bit number).
  EXPECT_EQ(CaptureOut([&] { EXPECT_EQ(def->GetBitArray(3, 17), 0); }),
            "Initialize bit array index 3\nInitialize bit array 3 with bit number  17\n");
  // Only the bit is new: one line. Known bit: none.
  EXPECT_EQ(CaptureOut([&] { def->GetBitArray(3, 18); }), "Initialize bit array 3 with bit number  18\n");
  EXPECT_EQ(CaptureOut([&] { def->GetBitArray(3, 18); }), "");

  struct Row {
    const char* name;
    Bytes code;
    int64_t bit;            // bit 5.1 afterwards
    const char* printed;
  };
  // Bit() gives -1 for a bit that does not exist, so a wanted 0 also proves that the bit was
  // created. Toggling twice goes 0, 1, 0 but prints the creation lines once.
  const Row rows[] = {
      {"set 0 on nothing prints nothing", SetBit(5, 1, 0), 0, ""},
      {"set 1 on nothing prints nothing", SetBit(5, 1, 1), 1, ""},
      {"toggle on nothing creates, then stores 1", SetBit(5, 1, 7), 1,
       "Initialize bit array index 5\nInitialize bit array 5 with bit number  1\n"},
      {"toggle twice", Cat({SetBit(5, 1, 7), SetBit(5, 1, 7)}), 0,
       "Initialize bit array index 5\nInitialize bit array 5 with bit number  1\n"},
      {"check on nothing compares 0", Cat({CheckBit(5, 1, 0), SetBit(6, 0, 1)}), 0,
       "Initialize bit array index 5\nInitialize bit array 5 with bit number  1\n"},
  };
  for (const Row& row : rows) {
    Rig r({Cat({row.code, EvtEnd()})});
    r.Start(0, 0);
    EXPECT_EQ(StripTrace(CaptureOut([&] { r.Tick(); })), row.printed) << row.name;
    EXPECT_EQ(r.Bit(5, 1), row.bit) << row.name;
  }
  // CheckBit compares the stored value with the operand.
  Rig c({Cat({CheckBit(5, 1, 1), SetBit(6, 0, 1), EvtEnd()})});
  c.def->SetBitArray(5, 1, 1);
  c.Start(0, 0);
  c.Tick();
  EXPECT_EQ(c.Bit(6, 0), 1);
  // Bit 5.1 is 1 and the operand 0, so the check fails and the tick ends before SetBit: bit 6.0
  // stays missing, hence -1.
  Rig f({Cat({CheckBit(5, 1, 0), SetBit(6, 0, 1), Sleep(9), EvtEnd()})});
  f.def->SetBitArray(5, 1, 1);
  f.Start(0, 0);
  f.Tick();
  EXPECT_EQ(f.Bit(6, 0), -1);

  base::ScopedFatalThrow guard;
  Rig bad({Cat({SetBit(0, 0, 2), EvtEnd()})});
  bad.Start(0, 0);
  try {
    bad.Tick();
    ADD_FAILURE();
  } catch (const base::FatalError& e) {
    EXPECT_STREQ(e.what(), "Set bit operation 2 is invalid.");
  }
}

}  // namespace
}  // namespace dh::script
