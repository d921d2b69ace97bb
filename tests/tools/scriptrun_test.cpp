// dhtool script in-process: the start-up sequence, the options of the headless room and the
// state block, over small chunks built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "script/script_builder.hpp"
#include "scriptrun.hpp"

namespace dh::tools {
namespace {

using namespace script::testbuild;

// The raw chunk of these functions, as stored in a room file.
Bytes chunkOf(const std::vector<Bytes>& functions) {
  Bytes table, body;
  for (const Bytes& f : functions) {
    test::PutLE(table, functions.size() * 2 + body.size(), 2);
    body.insert(body.end(), f.begin(), f.end());
  }
  return Cat({table, body});
}

std::string run(const Bytes& chunk, ScriptRunOptions options) {
  return CaptureOut([&] { RunScriptBytes(chunk, false, options); });
}

// One pass each: var 1 counts the passes of whichever thread runs function 1.
const Bytes kCountPasses = For(1000, Cat({Add(1, 1), Sleep(1)}));

TEST(tools_ScriptRun, SequenceOfTheStartAndThePasses) {
  // Function 0 counts its runs in var 0 and ends; function 1 counts passes.
  const Bytes chunk = chunkOf({Cat({Add(0, 1), SetBit(4, 9, 1), EvtEnd()}), Cat({kCountPasses, EvtEnd()})});
  ScriptRunOptions o;
  o.Ticks = 3;
  EXPECT_EQ(StripTrace(run(chunk, o)),
            "Max cameras in room =  4\n"
            "=== state ===\n"
            "var 0 1\n"
            "var 1 3\n"
            "bit 4 9 1\n");
  // The init pass runs function 0 of the init script (the same chunk) once more before; the
  // start-up writes come first of all.
  o.InitPass = true;
  o.ProgramStart = true;
  EXPECT_EQ(StripTrace(run(chunk, o)),
            "Max cameras in room =  4\n"
            "=== state ===\n"
            "var 0 2\n"
            "var 1 3\n"
            "var 26 0\n"
            "bit 0 25 0\n"
            "bit 4 9 1\n");
  // No ticks: only the init pass ran; a chunk with one function starts only thread 0.
  o.Ticks = 0;
  const std::string one = run(chunkOf({Cat({Add(0, 1), Add(7, 1), EvtEnd()})}), o);
  EXPECT_NE(one.find("var 0 1\nvar 7 1\nvar 26 0\n"), std::string::npos) << one;
}

TEST(tools_ScriptRun, TraceIsPrintedWhateverTheBuildSwitch) {
  const Bytes chunk = chunkOf({Cat({Add(0, 1), EvtEnd()})});
  ScriptRunOptions o;
  o.Ticks = 1;
  o.Trace = true;
  EXPECT_EQ(run(chunk, o),
            "Max cameras in room =  4\n"
            "Initialize script thread 0, start function 0\n"
            "[ScriptThread 0][Function 0] Calc(0, 0, 0, 1, 0, );\n"
            "[ScriptThread 0][Function 0] EvtEnd();\n"
            "[ScriptThread 0] End script thread\n"
            "=== state ===\n"
            "var 0 1\n");
}

TEST(tools_ScriptRun, HeadlessRoomOfARawChunk) {
  ScriptRunOptions o;
  o.Ticks = 1;
  o.Cameras = 2;
  o.Collision = {3, 9};
  o.ItemModels = 2;
  // ScaIdSet with flag 0 removes the shape with that id; id 5 does not exist.
  const Bytes removeShapes = Cat({test::Hex("37 09 00 00"), test::Hex("37 05 00 00"), EvtEnd()});
  EXPECT_EQ(StripTrace(run(chunkOf({removeShapes}), o)),
            "Max cameras in room =  2\n"
            "Removing collision entity id  9\n"
            "=== state ===\n");

  // ObjModelSet of item model 1 is fine with two models, of model 2 it ends the program.
  auto objModelSet = [](uint8_t index) {
    Bytes b(38, 0);
    b[0] = 0x2D;
    b[1] = index;
    return b;
  };
  EXPECT_NO_THROW(run(chunkOf({Cat({objModelSet(1), EvtEnd()})}), o));
  base::ScopedFatalThrow guard;
  try {
    run(chunkOf({Cat({objModelSet(2), EvtEnd()})}), o);
    ADD_FAILURE() << "no fatal";
  } catch (const base::FatalError& e) {
    EXPECT_STREQ(e.what(), "Room script places item model 2, but the room has 2 item models and 2 item textures");
  }
}

TEST(tools_ScriptRun, ArgumentsAndTheirErrors) {
  ScriptRunOptions o;
  auto file = ParseScriptArgs({"--trace", "room.rdt", "--ticks", "12", "--init-pass", "--program-start", "--cameras",
                               "3", "--collision", "1,20", "--item-models", "0"},
                              o);
  ASSERT_TRUE(file.ok()) << file.error().message;
  EXPECT_EQ(*file, "room.rdt");
  EXPECT_EQ(o.Ticks, 12);
  EXPECT_TRUE(o.Trace && o.InitPass && o.ProgramStart);
  EXPECT_EQ(o.Cameras, 3);
  EXPECT_EQ(o.Collision, (std::vector<int>{1, 20}));
  EXPECT_EQ(o.ItemModels, 0);

  const std::vector<std::vector<std::string>> bad = {
      {"room.rdt"},                          // no --ticks
      {"--ticks", "3"},                      // no file
      {"a", "b", "--ticks", "3"},            // two files
      {"a", "--ticks", "-1"},                // negative
      {"a", "--ticks", "3x"},                // not a number
      {"a", "--ticks"},                      // no value
      {"a", "--ticks", "3", "--frames", "2"},  // unknown option
      {"a", "--ticks", "3", "--collision", "1,,2"},
  };
  for (const auto& args : bad) {
    ScriptRunOptions ignored;
    EXPECT_FALSE(ParseScriptArgs(args, ignored).ok()) << testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace dh::tools
