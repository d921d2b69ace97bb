// The room script language: what each statement compiles to (against the assembler's text of
// the same instructions, written by hand), the errors with their line, column and caret, and the
// way back from bytecode to the language.
#include <gtest/gtest.h>

#include <string>

#include "content/demo.hpp"
#include "content/room.hpp"
#include "content/scripts.hpp"
#include "formats/dhs.hpp"
#include "formats/scd_asm.hpp"

namespace dh::forge {
namespace {

// Except for items, and for the effect, a name stands for its position in its list, so the order
// here is part of the expected bytes. The same word may sit in two lists: "gate" is shape 1 for
// remove shape and sound 3 for play, and the statement decides which list is searched. Message 1
// has an empty name and is reached by number, as in show 1.
ScriptNames roomNames() {
  ScriptNames n;
  n.messages = {"portrait", "", "gate stuck"};
  // Items carry their own numbers, so lose "brass key" gives ItemId=4 although it is second in the
  // list. A name with a space can be quoted or written with an underscore, as gives: brass_key
  // does.
  n.items = {{3, "emerald"}, {4, "brass key"}};
  n.itemModels = {"gem", "key"};
  n.cameras = {"east end", "pillars", "table close-up"};
  n.shapes = {"north wall", "gate"};
  n.sounds = {"stone", "carpet", "draught", "gate"};
  n.effects = {"flame"};
  return n;
}

// Declarations shared by the scripts under test: two flags as array:bit and one variable by
// number. Their order matters, because the duplicate-name error expects gate_open to be declared
// at game.dhs:2.
const ScriptText kGlobals{"flag key_taken = 8:2\nflag gate_open = 1:0\nvar seconds = 6\n", "game.dhs"};

// A failed compile is recorded and an empty script returned, so the calling test carries on to its
// comparison instead of reading a result that is not there.
CompiledRoomScript compile(const std::string& text, const ScriptNames& names = roomNames()) {
  auto r = CompileRoomScript({text, "room.dhs"}, kGlobals, names);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : CompiledRoomScript{};
}

// Builds the expected bytes with the assembler, so the tests compare encodings without spelling
// out byte values. If this and compile both fail, two empty chunks compare equal, but the
// expectations in the helpers have already failed the test.
std::vector<uint8_t> assemble(const std::string& text) {
  auto r = AssembleSCD(text, "expected.s");
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message);
  return r.ok() ? *r : std::vector<uint8_t>{};
}

// Returns "compiled" on success, so a script that should have been rejected shows up as a plain
// mismatch with the expected message.
std::string compileError(const std::string& text) {
  auto r = CompileRoomScript({text, "room.dhs"}, kGlobals, roomNames());
  return r.ok() ? "compiled" : r.error().message;
}

// Each statement against the instructions an author would have written in assembly.
struct StatementCase {
  // A bare statement; the test wraps it in an init block.
  const char* statement;
  // The matching instruction without func init or EvtEnd, which the test adds.
  const char* assembly;
};

// Some values change on the way. A wait in seconds is counted in steps of 1/30 s, so 1.5 gives 45,
// while ticks pass through unchanged. A door's to: 1:0 becomes Stage=0 Room=0, the stage being
// written from 1 and stored from 0. One ambience volume goes to both sides, two go left then
// right. picked: key_taken, which is 8:2, keeps only the bit, 2. A missing amount becomes 1, and
// short zone data is filled with zeros.
const StatementCase kStatements[] = {
    {"set gate_open", "SetBit BitArray=1 BitNumber=0 Operation=1"},
    {"clear gate_open", "SetBit BitArray=1 BitNumber=0 Operation=0"},
    {"toggle key_taken", "SetBit BitArray=8 BitNumber=2 Operation=7"},
    {"seconds = -3", "Save VarId=6 Value=-3"},
    {"seconds += 1", "Calc Operation=0 VarId=6 Value=1"},
    {"seconds >>= 2", "Calc Operation=10 VarId=6 Value=2"},
    {"invert seconds", "Calc Operation=8 VarId=6"},
    {"wait 1.5", "Sleep Count=45"},
    {"wait 5 ticks", "Sleep Count=5"},
    {"show gate_stuck", "MessageOn Message=2"},
    {"show 1", "MessageOn Message=1"},
    {"cut to table_close_up", "CutChg CameraId=2"},
    {"place key at -18300, -2900, -6150 turned 700", "ObjModelSet ObjectIndex=1 Position=-18300,-2900,-6150 Direction=0,700,0"},
    {"select model gem", "WorkSet Component=4 Index=0"},
    {"select player", "WorkSet Component=1 Index=0"},
    {"move to -21000, 0, 16000", "PosSet X=-21000 Y=0 Z=16000"},
    {"turn to 1024", "MemberSet MemberIndex=15 Value=1024"},
    {"play gate at -18300, -1500, -6150 volume 120", "SeOn Program=3 Volume=120 X=-18300 Y=-1500 Z=-6150"},
    {"ambience draught on volume 100", "SceBgmControl Id=2 Operation=1 LeftVolume=100 RightVolume=100"},
    {"ambience draught volume 20, 40", "SceBgmControl Id=2 Operation=2 LeftVolume=20 RightVolume=40"},
    {"ambience draught off", "SceBgmControl Id=2 Operation=0"},
    {"sprite flame at 7600, -1020, -2700", "SceEsprOn Id=7 X=7600 Y=-1020 Z=-2700"},
    {"remove shape gate", "ScaIdSet Id=1 Flag=0"},
    {"lose \"brass key\"", "SceItemLost ItemId=4"},
    {"asm CutOld", "CutOld"},
    {"door back { area: -18700, 19000, 700, 1600; to: 1:0; camera: 2; arrive: 16800, 0, -8200; KeyId: 4 }",
     "DoorAotSet Aot=0 Id=1 X=-18700 Z=19000 Width=700 Depth=1600 NextX=16800 NextY=0 NextZ=-8200 Stage=0 Room=0 Camera=2 KeyId=4"},
    {"item desk_key { corners: 1, 2, 3, 4, 5, 6, 7, 8; gives: brass_key; picked: key_taken; model: key }",
     "ItemAotSet4P Aot=0 Id=2 X1=1 Z1=2 X2=3 Z2=4 X3=5 Z3=6 X4=7 Z4=8 ItemId=4 Amount=1 ItemPickedIndex=2 Md1ModelId=1"},
    {"examine picture { area: 13100, -10000, 1600, 1200; floor: 1; shows: portrait }",
     "AotSet Aot=0 Id=4 Floor=1 X=13100 Z=-10000 Width=1600 Depth=1200 Data=0,0,0,0,0,0"},
    {"zone odd { area: 1, 2, 3, 4; kind: 7; data: 1, 2 }", "AotSet Aot=0 Id=7 X=1 Z=2 Width=3 Depth=4 Data=1,2,0,0,0,0"},
};

TEST(forge_ScriptLanguage, EachStatementIsTheInstructionAnAuthorWouldAssemble) {
  for (const StatementCase& c : kStatements) {
    SCOPED_TRACE(c.statement);
    // Each case gets its own compilation, so zone numbering starts afresh and every zone in the
    // table is Aot=0.
    const CompiledRoomScript got = compile(std::string("init {\n  ") + c.statement + "\n}\n");
    EXPECT_EQ(got.init.Chunk, assemble(std::string("func init\n  ") + c.assembly + "\n  EvtEnd\n"));
  }
}

TEST(forge_ScriptLanguage, BlocksTestsFunctionsAndEvents) {
  // var count = 3 gives the variable's number, not a starting value. An else if becomes a second
  // IfStart inside the outer else, hence the two end labels on the same spot. For the event,
  // Data=2,0,0,1 holds the thread, 2, and the index of raise among the main functions, 1.
  const CompiledRoomScript got = compile(R"(
var count = 3
init {
  event plate { area: -18800, -15000, 1000, 1000; floor: 1; runs: raise; thread: 2 }
  if gate_open and not key_taken {
    show portrait
  } else if seconds >= 3 {
    call helper
  } else {
    disarm plate
  }
}
function idle {
  repeat 3 { count += 1 }
  while seconds < 10 { wait 1 }
  switch count {
    case 1, 2 { show 0 }
    case 3 { break }
    default { }
  }
}
function raise {
  rearm plate as event { runs: idle; thread: 3 }
  start helper on thread 4
  start idle
}
function helper { toggle gate_open }
)");
  // The init chunk holds init and the function it calls, helper, as its function 1.
  EXPECT_EQ(got.init.Chunk, assemble(R"(
func init
  AotSet Aot=0 Id=5 Floor=1 X=-18800 Z=-15000 Width=1000 Depth=1000 Data=2,0,0,1,0,0
  IfStart else1
    CheckBit BitArray=1 BitNumber=0 Value=1
    CheckBit BitArray=8 BitNumber=2 Value=0
    MessageOn Message=0
  ElseStart end1
else1:
    IfStart else2
      Compare VarId=6 Operation=2 Value=3
      Gosub Event=helper
    ElseStart end2
else2:
      AotReset Aot=0 Id=0
end2:
end1:
  EvtEnd
func helper
  SetBit BitArray=1 BitNumber=0 Operation=7
  EvtEnd
)"));
  // The main chunk holds all three functions in source order, helper included although init has
  // its own copy. A while is a ForStart around an IfStart whose else path reaches Break. case 1, 2
  // becomes an empty case 1 that runs on into case 2. The written break in case 3 comes before the
  // Break that closes each case, so two appear. start without a thread gives ThreadNum=255.
  EXPECT_EQ(got.main.Chunk, assemble(R"(
func idle
  ForStart loop_end Count=3
    Calc Operation=0 VarId=3 Value=1
  ForEnd
loop_end:
  ForStart while_end Count=65535
    IfStart stop
      Compare VarId=6 Operation=3 Value=10
      Sleep Count=30
    ElseStart next
stop:
    Break
next:
  ForEnd
while_end:
  Switch VarId=3 switch_end
    Case one Value=1
one:
    Case two Value=2
      MessageOn Message=0
      Break
two:
    Case three Value=3
      Break
      Break
three:
    Default
      Break
  EndSwitch
switch_end:
  EvtEnd
func raise
  AotReset Aot=0 Id=5 Data=3,0,0,0,0,0
  EvtExec ThreadNum=4 Event=helper
  EvtExec ThreadNum=255 Event=idle
  EvtEnd
func helper
  SetBit BitArray=1 BitNumber=0 Operation=7
  EvtEnd
)"));
}

TEST(forge_ScriptLanguage, ZonesTakeTheirDeclaredNumberOrTheLowestFree) {
  // plate reserves 1 before any zone is numbered, so a takes 0 and b skips to 2. The second a is
  // the same zone placed again and keeps 0.
  const CompiledRoomScript got = compile(R"(
zone plate = 1
init {
  examine a { area: 0, 0, 1, 1; shows: 0 }
  examine plate { area: 0, 0, 1, 1; shows: 0 }
  examine b { area: 0, 0, 1, 1; shows: 0 }
  examine a { area: 5, 5, 1, 1; shows: 0 }
}
)");
  // Floor and Data are left out here, so the assembler's defaults must match what the compiler
  // writes for a zone that does not give them.
  EXPECT_EQ(got.init.Chunk, assemble(R"(
func init
  AotSet Aot=0 Id=4 X=0 Z=0 Width=1 Depth=1
  AotSet Aot=1 Id=4 X=0 Z=0 Width=1 Depth=1
  AotSet Aot=2 Id=4 X=0 Z=0 Width=1 Depth=1
  AotSet Aot=0 Id=4 X=5 Z=5 Width=1 Depth=1
  EvtEnd
)"));
}

TEST(forge_ScriptLanguage, AssemblyInlineAndWholeFunctions) {
  // call tail and asm Gosub Event=tail must give the same instruction, so inline assembly can
  // refer to functions of the script by name. The body of an asm function is taken as it stands:
  // tail writes its own EvtEnd and no second one is added.
  const CompiledRoomScript got = compile(R"(
init {
  asm {
    IfStart done   ; a block in assembly, its label its own
      CheckBit BitArray=1 BitNumber=0 Value=1
      CutOld
    EndIf
  done:
  }
  call tail
  asm Gosub Event=tail
}
function tail asm {
  Sleep Count=2
  EvtEnd
}
)");
  EXPECT_EQ(got.init.Chunk, assemble(R"(
func init
  IfStart done
    CheckBit BitArray=1 BitNumber=0 Value=1
    CutOld
  EndIf
done:
  Gosub Event=tail
  Gosub Event=tail
  EvtEnd
func tail
  Sleep Count=2
  EvtEnd
)"));
  // tail is also in the main chunk, although only init calls it.
  EXPECT_EQ(got.main.Chunk, assemble("func tail\n  Sleep Count=2\n  EvtEnd\n"));
}

TEST(forge_ScriptLanguage, SourceLinesOfEachInstruction) {
  const CompiledRoomScript got = compile("init {\n  set gate_open\n\n  if gate_open {\n    show 0\n  }\n}\n");
  std::vector<int> lines;
  for (const SCDSourceLine& l : got.init.Lines) lines.push_back(l.Line);
  // SetBit, IfStart, CheckBit, MessageOn, EndIf, EvtEnd
  EXPECT_EQ(lines, (std::vector<int>{2, 4, 4, 5, 4, 1}));
}

struct ErrorCase {
  // Only labels the case in a failure report.
  const char* name;
  // A whole script, compiled together with kGlobals and the names of roomNames().
  const char* source;
  // The full message: file, line and column, the text, then the source line and a caret under the
  // column.
  const char* error;
};

const ErrorCase kErrors[] = {
    {"unknown statement", "init {\n  jump 3\n}\n", "room.dhs:2:3: unknown statement 'jump'\n  jump 3\n  ^"},
    {"flag never declared", "init {\n  set opened\n}\n",
     "room.dhs:2:7: no flag named 'opened' (declare it: flag opened = ARRAY:BIT)\n  set opened\n      ^"},
    {"message not in the room", "init {\n\tshow ghost\n}\n",
     "room.dhs:2:7: no message named 'ghost' in the room's messages (portrait, gate_stuck)\n\tshow ghost\n\t     ^"},
    {"item not in the table", "init {\n  lose sword\n}\n", "room.dhs:2:8: no item named 'sword' in the item table\n  lose sword\n       ^"},
    {"picked flag outside the items' array", "init {\n  item x { area: 0, 0, 1, 1; gives: emerald; picked: gate_open }\n}\n",
     "room.dhs:2:54: picked names a flag of bit array 8, where the game keeps the items taken; 'gate_open' is 1:0\n"
     "  item x { area: 0, 0, 1, 1; gives: emerald; picked: gate_open }\n"
     "                                                     ^"},
    {"zone field the kind lacks", "init {\n  examine x { area: 0, 0, 1, 1; shows: 0; gives: emerald }\n}\n",
     "room.dhs:2:43: examine has no field 'gives' (fields: shows, area, corners, floor; or the instruction's own: Id, Type, "
     "Floor, Super, X, Z, Width, Depth, Data)\n"
     "  examine x { area: 0, 0, 1, 1; shows: 0; gives: emerald }\n"
     "                                          ^"},
    {"wait between steps", "init {\n  wait 0.11\n}\n",
     "room.dhs:2:8: 0.11 s is 3.30 steps of 1/30 s: write a whole number of steps (wait 3 ticks)\n  wait 0.11\n       ^"},
    {"break outside a loop", "init {\n  break\n}\n", "room.dhs:2:3: 'break' outside a repeat, while or switch\n  break\n  ^"},
    {"missing brace", "init {\n  show 0\n", "room.dhs:3:1: this block has no closing '}'\n\n^"},
    {"non-ASCII character shown whole", "init {\n  show é\n}\n",
     "room.dhs:2:8: expected a value, found 'é'\n  show é\n       ^"},
    {"assembly error at its line", "init {\n  asm {\n    Frob X=1\n  }\n}\n",
     "room.dhs:3:5: unknown instruction 'Frob'\n    Frob X=1\n    ^"},
    {"calling a function init cannot reach", "init {\n  call nowhere\n}\n",
     "room.dhs:2:8: no function named 'nowhere'\n  call nowhere\n       ^"},
    {"a name declared twice", "flag gate_open = 2:2\n", "room.dhs:1:6: 'gate_open' is already declared at game.dhs:2\nflag gate_open = 2:2\n     ^"},
};

TEST(forge_ScriptLanguage, ErrorsPointAtLineAndColumn) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(c.name);
    // The whole string is compared, so changing a message's wording, or the names it lists, means
    // changing the table too.
    EXPECT_EQ(compileError(c.source), c.error);
  }
}

// Bytecode -> language -> bytecode gives the same instructions, with and without the room's
// names; what the language cannot say comes back as assembly.
TEST(forge_ScriptLanguage, DecompiledScriptsCompileBackToTheSameBytes) {
  const std::string source = R"(
var count = 3
init {
  door back { area: -18700, 19000, 700, 1600; to: 1:0; camera: 2; arrive: 16800, 0, -8200; facing: 2048; KeyId: 4 }
  item k { corners: 1, 2, 3, 4, 5, 6, 7, 8; gives: brass_key; amount: 2; picked: key_taken; model: key }
  event plate { area: -18800, -15000, 1000, 1000; floor: 1; runs: raise }
  if gate_open and not key_taken { show portrait } else if count != 3 { disarm plate } else { seconds = count }
  place gem at 1, 2, 3
  ambience draught on volume 100
  asm CutOld
}
function idle {
  repeat 3 { count += 1; wait 1.5 }
  while seconds < 10 and gate_open is 1 { wait 5 ticks }
  switch count {
    case 1, 2 { show 0 }
    default { break }
  }
}
function raise { rearm plate as examine { shows: gate_stuck }; start idle on thread 3 }
)";
  const CompiledRoomScript first = compile(source);
  // Without names the globals are empty as well, so the written text must compile using nothing
  // but itself.
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "with the room's names" : "without names");
    const ScriptNames names = named ? roomNames() : ScriptNames{};
    const ScriptText globals = named ? kGlobals : ScriptText{};
    auto text = DecompileRoomScript(first.init.Chunk, first.main.Chunk, names, globals);
    ASSERT_TRUE(text.ok()) << text.error().message;
    // The source has a one-line asm CutOld, which may come back as such; only a block of assembly
    // counts as giving up on the language.
    EXPECT_EQ(text->find("asm {"), std::string::npos) << *text;
    auto back = CompileRoomScript({*text, "back.dhs"}, globals, names);
    ASSERT_TRUE(back.ok()) << back.error().message << "\n" << *text;
    // The bytes are compared rather than the text, which is free to differ from the source.
    EXPECT_EQ(back->init.Chunk, first.init.Chunk) << *text;
    EXPECT_EQ(back->main.Chunk, first.main.Chunk) << *text;
    // The byte checks would also pass with show 0, so this one proves that the room's names are
    // used.
    if (named) EXPECT_NE(text->find("show portrait"), std::string::npos) << *text;
  }
  // A chunk only the assembler can write: a case that falls through into the next.
  const std::vector<uint8_t> odd = assemble(R"(
func f
  Switch VarId=1 end
    Case next Value=1
      CutOld
next:
    Default
      Break
  EndSwitch
end:
  EvtEnd
)");
  const std::vector<uint8_t> init = assemble("func init\n  EvtEnd\n");
  auto text = DecompileRoomScript(init, odd, {}, {});
  ASSERT_TRUE(text.ok()) << text.error().message;
  // The function comes back whole as assembly, named from its number, 0, rather than as f.
  EXPECT_NE(text->find("function f0 asm {"), std::string::npos) << *text;
  auto back = CompileRoomScript({*text, "back.dhs"}, {}, {});
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->main.Chunk, odd);
}

}  // namespace
}  // namespace dh::forge

namespace dh::forge {
namespace {

// Every room of the demo: its script file compiled, written back in the language (with the
// room's names and without any) and compiled again gives the same two chunks.
TEST(forge_ScriptLanguage, DemoRoomsComeBackTheSame) {
  const std::string content = std::string(DH_SOURCE_DIR) + "/demo";
  const std::vector<std::string> rooms = ListRoomFiles(content);
  // With no rooms the loop would run zero times and the test would pass without checking anything.
  ASSERT_FALSE(rooms.empty());
  for (const std::string& name : rooms) {
    SCOPED_TRACE(name);
    auto room = LoadRoomDesc(content + "/rooms/" + name);
    ASSERT_TRUE(room.ok()) << room.error().message;
    // Makes sure the round trip starts from the language, not from a script in assembly.
    ASSERT_TRUE(IsLanguageScript(room->initScript)) << "the demo's scripts are written in the language";
    auto scripts = CompileRoomScripts(*room, content);
    ASSERT_TRUE(scripts.ok()) << scripts.error().message;
    for (const bool named : {true, false}) {
      const ScriptNames names = named ? RoomScriptNames(*room, content) : ScriptNames{};
      // Names and globals are switched together, and the same pair serves both directions, so each
      // name written resolves to the number it came from.
      const ScriptText globals = named ? GameNames(content) : ScriptText{};
      auto text = DecompileRoomScript(scripts->init.Chunk, scripts->main.Chunk, names, globals);
      ASSERT_TRUE(text.ok()) << text.error().message;
      // Stricter than the test above: the search is for the bare letters, so a one-line asm fails
      // it too. The demo's scripts must be fully expressible in the language.
      EXPECT_EQ(text->find("asm"), std::string::npos) << *text;
      auto back = CompileRoomScript({*text, name + ".dhs"}, globals, names);
      ASSERT_TRUE(back.ok()) << back.error().message;
      EXPECT_EQ(back->init.Chunk, scripts->init.Chunk) << *text;
      EXPECT_EQ(back->main.Chunk, scripts->main.Chunk) << *text;
    }
  }
}

}  // namespace
}  // namespace dh::forge
