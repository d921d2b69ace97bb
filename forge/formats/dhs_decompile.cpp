// The script language's decompiler: a room's two chunks back in the language. Blocks are read
// back from the layouts the compiler writes (dhs.cpp); an instruction the language has no
// statement for is written as a line of assembly, and a function (or a chunk) whose shape the
// language cannot say as a whole, or that does not compile back to the same instructions, is
// written in assembly entire.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "fileio/scd_instructions.hpp"
#include "formats/dhs.hpp"
#include "formats/dhs_syntax.hpp"

namespace dh::forge {

namespace dhs {
namespace {

// One instruction as a view into the chunk's own bytes, so the chunk must outlive every list built
// from it. The offset counts from the start of the chunk, the same base blockEnd and Body::at use.
struct Instr {
  int offset = 0;
  std::span<const uint8_t> bytes;
  uint8_t op() const { return bytes[0]; }
};

// A chunk's functions, each up to and including its EvtEnd; `ok` false for one that runs past
// its bytes or meets an unknown opcode first.
struct ChunkFunctions {
  // The two lists run in parallel: entry f of each is about function f. A function whose flag is
  // false still holds the instructions read before the trouble.
  std::vector<std::vector<Instr>> functions;
  std::vector<bool> ok;
};

// A chunk opens with a table of 16-bit little-endian offsets, one per function, and the functions
// follow it. Gives nothing when that table cannot be one: too short, odd in size, or longer than
// the chunk.
std::optional<ChunkFunctions> splitChunk(std::span<const uint8_t> chunk) {
  if (chunk.size() < 2) return std::nullopt;
  auto u16 = [&](size_t at) { return static_cast<int>(chunk[at] | chunk[at + 1] << 8); };
  // The first function starts right behind the table, so its offset is also the table's size: a
  // first word of 6 means three entries, at 0, 2 and 4.
  const int first = u16(0);
  if (first < 2 || first % 2 != 0 || static_cast<size_t>(first) > chunk.size()) return std::nullopt;
  std::vector<int> offsets;
  for (int i = 0; i < first; i += 2) offsets.push_back(u16(static_cast<size_t>(i)));
  ChunkFunctions out;
  for (size_t f = 0; f < offsets.size(); ++f) {
    const int end = f + 1 < offsets.size() ? offsets[f + 1] : static_cast<int>(chunk.size());
    std::vector<Instr> list;
    bool ended = false;
    for (int p = offsets[f]; p >= 0 && p < end;) {
      const uint8_t op = chunk[static_cast<size_t>(p)];
      const int len = fileio::scriptInstructionLength[op];
      // A length of 0 marks an opcode the table does not know. Either way the walk stops with
      // `ended` still false, because without a length the next instruction cannot be found.
      if (len == 0 || p + len > end) break;
      list.push_back({p, chunk.subspan(static_cast<size_t>(p), static_cast<size_t>(len))});
      p += len;
      // Reading stops at the first EvtEnd even when bytes follow it before the next function, so
      // in a list that ended well EvtEnd is the last instruction and occurs once.
      if (op == fileio::OP_EVT_END) {
        ended = true;
        break;
      }
    }
    out.functions.push_back(std::move(list));
    out.ok.push_back(ended);
  }
  return out;
}

// Two chunks say the same when their functions hold the same instructions (what follows an
// EvtEnd is never run).
bool sameFunction(const std::vector<Instr>& a, const std::vector<Instr>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!std::equal(a[i].bytes.begin(), a[i].bytes.end(), b[i].bytes.begin(), b[i].bytes.end())) return false;
  // Block lengths are relative, so equal bytes mean equal blocks.
  return true;
}

// A field the instruction does not have, or an index past its values, reads as 0. Callers rely on
// this to ask one question of several instruction forms.
int64_t field(const SCDFieldValues& v, const char* name, size_t k = 0) {
  auto it = v.find(name);
  return it == v.end() || k >= it->second.size() ? 0 : it->second[k];
}

// Turns instructions into text and gathers, as it goes, the names that text uses. Run drives it:
// write builds a whole text, functionBody and sequence read the blocks, simple and zoneStatement
// do single instructions. It keeps references to the names and the globals, so both must outlive
// it.
class Writer {
 public:
  // Global declarations are turned round here, from number to name. If the globals do not parse,
  // the maps stay empty and flags and variables get invented names instead.
  Writer(const ScriptNames& names, const ScriptText& globals) : names_(names), globals_(globals) {
    if (auto g = Parse(globals); g) {
      for (const Declaration& d : g->declarations) {
        // Two names for the same bit or variable leave the later one in the map.
        if (d.kind == Declaration::Flag) globalFlags_[{d.a, d.b}] = d.name;
        if (d.kind == Declaration::Var) globalVars_[d.a] = d.name;
      }
    }
  }

  // Proves the text by compiling it: each round writes, compiles, and compares function by
  // function, and whatever differs is moved to assembly for the next round. A text is returned
  // only once a round finds no difference, so a statement that loses a field shows up here rather
  // than in the result.
  base::Result<std::string> Run(std::span<const uint8_t> init, std::span<const uint8_t> main) {
    const std::optional<ChunkFunctions> initFns = splitChunk(init), mainFns = splitChunk(main);
    if (!initFns || !mainFns) return base::Error{"a script chunk whose offset table is not one"};
    // Must be set before anything is written: statements that name a function check its number
    // against this count.
    mainCount_ = mainFns->functions.size();
    // An `init { }` block is one function, so a chunk with none or several, or one that never
    // reaches its EvtEnd, starts out as assembly.
    bool initAsm = initFns->functions.size() != 1 || !initFns->ok[0];
    bool mainAsm = false;
    // Indexes of the main functions to write in assembly; those that could not be read to an
    // EvtEnd are in it from the start.
    std::set<size_t> asmMain;
    for (size_t f = 0; f < mainCount_; ++f)
      if (!mainFns->ok[f]) asmMain.insert(f);
    // Written, compiled back and compared; what comes back different is written in assembly,
    // which always comes back the same.
    for (int round = 0; round < 4; ++round) {
      const std::string text = write(init, main, *initFns, *mainFns, initAsm, asmMain, mainAsm);
      auto back = CompileRoomScript({text, "<decompiled>"}, globals_, names_);
      // A compile error is not traced back to a function, so both chunks go to assembly at once.
      // If they already were, there is nothing simpler left to try.
      if (!back) {
        if (initAsm && mainAsm) return base::Error{"the decompiled script does not compile: " + back.error().message};
        initAsm = mainAsm = true;
        continue;
      }
      const std::optional<ChunkFunctions> i2 = splitChunk(back->init.Chunk), m2 = splitChunk(back->main.Chunk);
      if (!i2 || !m2) return base::Error{"the decompiled script compiles to a broken chunk"};
      bool changed = false;
      auto same = [](const ChunkFunctions& a, const ChunkFunctions& b, size_t f) {
        return f < a.functions.size() && f < b.functions.size() && sameFunction(a.functions[f], b.functions[f]);
      };
      bool initSame = i2->functions.size() == initFns->functions.size();
      for (size_t f = 0; initSame && f < initFns->functions.size(); ++f) initSame = same(*i2, *initFns, f);
      if (!initSame) {
        if (initAsm) return base::Error{"the init script's assembly does not come back the same"};
        initAsm = changed = true;
      }
      // With another number of functions the two chunks cannot be paired by index, so the chunk is
      // replaced whole instead of function by function.
      if (m2->functions.size() != mainCount_) {
        if (mainAsm) return base::Error{"the room script's assembly does not come back the same"};
        mainAsm = changed = true;
      } else {
        for (size_t f = 0; f < mainCount_; ++f) {
          if (same(*m2, *mainFns, f)) continue;
          if (mainAsm) return base::Error{"the room script's assembly does not come back the same"};
          if (asmMain.count(f)) mainAsm = true;
          // Just the function that differs is marked; the others keep their statements in the next
          // round.
          asmMain.insert(f);
          changed = true;
        }
      }
      if (!changed) return text;
    }
    return base::Error{"the script could not be written back in the language"};
  }

 private:
  // ---- names ----

  std::string entry(const std::vector<std::string>& list, int64_t k) const {
    // A number with no entry, or with an empty one, is written as the number itself, which the
    // language also takes.
    if (k < 0 || static_cast<size_t>(k) >= list.size() || list[static_cast<size_t>(k)].empty()) return fmt::format("{}", k);
    const std::string& name = list[static_cast<size_t>(k)];
    // The name counts itself, so 1 means it is unique. Names are compared in normal form because
    // the compiler matches them loosely: with both "Brass Key" and "brass-key" in the list, each
    // is written as its number.
    int same = 0;
    for (const std::string& n : list)
      if (!n.empty() && NormalName(n) == NormalName(name)) ++same;
    if (same != 1) return fmt::format("{}", k);
    // A bare word is preferred, then the name in quotes. A name that holds a quote or a line break
    // would end the quoted text early, so it stays a number.
    if (const std::string w = WordFor(name); !w.empty()) return w;
    if (name.find('"') == std::string::npos && name.find('\n') == std::string::npos) return "\"" + name + "\"";
    return fmt::format("{}", k);
  }

  // The same rule as entry, for the item map: an unknown type, or a name that two types share,
  // comes out as the number.
  std::string item(int64_t type) const {
    auto it = names_.items.find(static_cast<int>(type));
    if (it == names_.items.end()) return fmt::format("{}", type);
    int same = 0;
    for (const auto& [t, n] : names_.items)
      if (NormalName(n) == NormalName(it->second)) ++same;
    if (same != 1) return fmt::format("{}", type);
    if (const std::string w = WordFor(it->second); !w.empty()) return w;
    return "\"" + it->second + "\"";
  }

  // The first use of an unnamed bit makes up a name and queues its declaration: array 1, bit 0
  // gives flag_1_0 and the line "flag flag_1_0 = 1:0". Later uses find it in the map, so it is
  // declared once.
  std::string flag(int64_t array, int64_t bit) {
    auto it = flagNames_.find({array, bit});
    if (it != flagNames_.end()) return it->second;
    const std::string name = fmt::format("flag_{}_{}", array, bit);
    flagNames_[{array, bit}] = name;
    invented_.push_back(fmt::format("flag {} = {}:{}", name, array, bit));
    return name;
  }

  // Works as flag does, with one number: variable 6 becomes var_6 unless the globals name it.
  std::string var(int64_t id) {
    auto it = varNames_.find(id);
    if (it != varNames_.end()) return it->second;
    const std::string name = fmt::format("var_{}", id);
    varNames_[id] = name;
    invented_.push_back(fmt::format("var {} = {}", name, id));
    return name;
  }

  // The first statement to touch a slot names it for the whole text. If slot 3 is first seen as a
  // door it is door_3, and a later rearm of it as an event still says door_3, since both must mean
  // the same slot.
  std::string zone(int64_t slot, const char* kind) {
    auto it = zoneNames_.find(slot);
    if (it != zoneNames_.end()) return it->second;
    const std::string name = fmt::format("{}_{}", kind, slot);
    zoneNames_[slot] = name;
    zoneDeclarations_.push_back(fmt::format("zone {} = {}", name, slot));
    return name;
  }

  // Functions are named by their index, which fits the order write puts them in: f2 is the third
  // function of the main chunk.
  static std::string function(int64_t f) { return fmt::format("f{}", f); }

  // ---- one instruction ----

  // The assembler's line for an instruction, as the disassembler writes it.
  static std::string asmLine(const Instr& in) {
    // The disassembler takes whole chunks, so the instruction is wrapped in the smallest one: a
    // one-entry offset table (the word 2), the instruction, and an EvtEnd.
    std::vector<uint8_t> chunk = {2, 0};
    chunk.insert(chunk.end(), in.bytes.begin(), in.bytes.end());
    chunk.push_back(fileio::OP_EVT_END);
    auto text = DisassembleSCD(chunk);
    if (!text) return "asm .bytes";
    // The first line of the text is the function's heading; the second is the instruction wanted
    // here. Its indentation is cut off below.
    const size_t a = text->find('\n') + 1;
    const size_t b = text->find('\n', a);
    std::string line = text->substr(a, b - a);
    line.erase(0, line.find_first_not_of(' '));
    return "asm " + line;
  }

  static std::string list(std::initializer_list<int64_t> v) {
    std::string out;
    for (int64_t x : v) out += fmt::format("{}{}", out.empty() ? "" : ", ", x);
    return out;
  }

  // Zone fields: the outline, the floor, then what the kind says, then the raw fields whose
  // value is not the one the statement implies.
  static void outline(const SCDFieldValues& v, bool four, std::vector<std::string>& parts) {
    // The forms with four free corners have X1 to Z4 and no width or depth, so the fields asked
    // for must match the opcode.
    if (four) {
      parts.push_back(fmt::format("corners: {}", list({field(v, "X1"), field(v, "Z1"), field(v, "X2"), field(v, "Z2"), field(v, "X3"),
                                                       field(v, "Z3"), field(v, "X4"), field(v, "Z4")})));
    } else {
      parts.push_back(fmt::format("area: {}", list({field(v, "X"), field(v, "Z"), field(v, "Width"), field(v, "Depth")})));
    }
    if (field(v, "Floor") != 0) parts.push_back(fmt::format("floor: {}", field(v, "Floor")));
  }

  // Leaving a field out relies on the compiler taking it as 0. A field with another default must
  // not be listed here; zoneStatement compares those, such as Id, with their own value.
  static void raw(const SCDFieldValues& v, std::initializer_list<const char*> names, std::vector<std::string>& parts) {
    for (const char* n : names)
      if (field(v, n) != 0) parts.push_back(fmt::format("{}: {}", n, field(v, n)));
  }

  static std::string fieldsText(const std::vector<std::string>& parts, const std::string& indent, const std::string& head) {
    std::string one = head + " { ";
    for (size_t i = 0; i < parts.size(); ++i) one += (i ? "; " : "") + parts[i];
    one += " }";
    // The limit of 110 counts the indentation. Past it each field gets its own line, and the line
    // break takes the place of the semicolon.
    if (indent.size() + one.size() <= 110) return indent + one + "\n";
    std::string out = indent + head + " {\n";
    for (const std::string& p : parts) out += indent + "  " + p + "\n";
    return out + indent + "}\n";
  }

  // Examine, event or other zone data, as a statement's fields; false when an examine or event
  // zone carries data the statement does not say (it is then written as a plain zone).
  bool data(const SCDFieldValues& v, int64_t id, std::string& kind, std::vector<std::string>& parts) {
    const auto d = [&](size_t k) { return field(v, "Data", k); };
    // The short form says nothing but the message in word 0, so the other five words must be 0 or
    // they would be lost.
    if (id == 4 && d(1) == 0 && d(2) == 0 && d(3) == 0 && d(4) == 0 && d(5) == 0) {
      kind = "examine";
      parts.push_back("shows: " + entry(names_.messages, d(0)));
      return true;
    }
    // Word 3 is the function and word 0 the thread, with 2 as the unwritten default: 2, 0, 0, 5,
    // 0, 0 reads "runs: f5", and a 3 in front adds "thread: 3". A function number outside the main
    // chunk has no name to write, so such a zone falls through to the plain form.
    if (id == 5 && d(1) == 0 && d(2) == 0 && d(4) == 0 && d(5) == 0 && static_cast<size_t>(d(3)) < mainCount_) {
      kind = "event";
      parts.push_back("runs: " + function(d(3)));
      if (d(0) != 2) parts.push_back(fmt::format("thread: {}", d(0)));
      return true;
    }
    // The plain form can hold any values: the id as a number, and the six words whenever one of
    // them is not 0.
    kind = "zone";
    parts.push_back(fmt::format("kind: {}", id));
    if (d(0) || d(1) || d(2) || d(3) || d(4) || d(5)) parts.push_back("data: " + list({d(0), d(1), d(2), d(3), d(4), d(5)}));
    return true;
  }

  // Writes the outline first, then what the kind of zone adds, and last the raw fields that are
  // not at their default. The flag and zone helpers called on the way may queue declarations.
  std::string zoneStatement(const Instr& in, const std::string& indent) {
    using namespace fileio;
    const SCDFieldValues v = DecodeSCDInstruction(in.bytes);
    const uint8_t op = in.op();
    const bool four = op == OP_AOT_SET4P || op == OP_DOOR_AOT_SET4P || op == OP_ITEM_AOT_SET4P;
    std::vector<std::string> parts;
    outline(v, four, parts);
    const int64_t slot = field(v, "Aot"), id = field(v, "Id");
    if (op == OP_DOOR_AOT_SET || op == OP_DOOR_AOT_SET4P) {
      // The language counts stages from 1 and the instruction from 0, so Stage 0, Room 4 is
      // written "1:4".
      parts.push_back(fmt::format("to: {}:{}", field(v, "Stage") + 1, field(v, "Room")));
      if (field(v, "Camera")) parts.push_back(fmt::format("camera: {}", field(v, "Camera")));
      if (field(v, "NextX") || field(v, "NextY") || field(v, "NextZ"))
        parts.push_back("arrive: " + list({field(v, "NextX"), field(v, "NextY"), field(v, "NextZ")}));
      if (field(v, "NextDir")) parts.push_back(fmt::format("facing: {}", field(v, "NextDir")));
      // The word `door` already implies Id 1, as `item` implies 2 further down; another value has
      // to be spelled out to survive.
      if (id != 1) parts.push_back(fmt::format("Id: {}", id));
      raw(v, {"Type", "Super", "NextFloor", "TextureType", "DoorType", "KnockType", "KeyId", "KeyType", "Free"}, parts);
      return fieldsText(parts, indent, "door " + zone(slot, "door"));
    }
    if (op == OP_ITEM_AOT_SET || op == OP_ITEM_AOT_SET4P) {
      parts.push_back("gives: " + item(field(v, "ItemId")));
      if (field(v, "Amount") != 1) parts.push_back(fmt::format("amount: {}", field(v, "Amount")));
      const int64_t picked = field(v, "ItemPickedIndex");
      // The picked index is a bit number in flag array 8, so 17 is written as the name of 8:17.
      // From 256 up it stays a plain number.
      parts.push_back("picked: " + (picked < 256 ? flag(8, picked) : fmt::format("{}", picked)));
      parts.push_back("model: " + entry(names_.itemModels, field(v, "Md1ModelId")));
      if (id != 2) parts.push_back(fmt::format("Id: {}", id));
      raw(v, {"Type", "Super", "Act"}, parts);
      return fieldsText(parts, indent, "item " + zone(slot, "item"));
    }
    std::string kind;
    data(v, id, kind, parts);
    raw(v, {"Type", "Super"}, parts);
    // The kind serves twice, as the keyword and as the start of the slot's name if it has none
    // yet, as in "examine examine_3".
    return fieldsText(parts, indent, kind + " " + zone(slot, kind.c_str()));
  }

  std::string rearmStatement(const Instr& in, const std::string& indent) {
    const SCDFieldValues v = DecodeSCDInstruction(in.bytes);
    const int64_t slot = field(v, "Aot"), id = field(v, "Id");
    // Clearing a slot is a reset in which id, type and all six data words are 0; one value that is
    // not 0 makes it a rearm.
    bool empty = id == 0 && field(v, "Type") == 0;
    for (size_t k = 0; k < 6; ++k) empty = empty && field(v, "Data", k) == 0;
    if (empty) return indent + "disarm " + zone(slot, "zone") + "\n";
    std::vector<std::string> parts;
    std::string kind;
    data(v, id, kind, parts);
    raw(v, {"Type"}, parts);
    return fieldsText(parts, indent, "rearm " + zone(slot, kind.c_str()) + " as " + kind);
  }

  // There are 30 ticks to a second, so 3 ticks make a tenth. 45 ticks are 15 tenths, written
  // "1.5", and 60 are "2". 40 does not divide by 3 and is written "40 ticks", as is 0, so no
  // rounding can change the count.
  static std::string seconds(int64_t ticks) {
    if (ticks % 3 != 0 || ticks == 0) return fmt::format("{} ticks", ticks);
    const int64_t tenths = ticks / 3;
    return tenths % 10 == 0 ? fmt::format("{}", tenths / 10) : fmt::format("{}.{}", tenths / 10, tenths % 10);
  }

  // One instruction that is not part of a block, as a statement.
  std::string simple(const Instr& in, const std::string& indent, bool initChunk) {
    using namespace fileio;
    const SCDFieldValues v = DecodeSCDInstruction(in.bytes);
    const auto f = [&](const char* n, size_t k = 0) { return field(v, n, k); };
    // Used wherever a field holds something the statement has no words for. A new case must test
    // every field it does not write and return this when one is off its default.
    const std::string fallback = indent + asmLine(in) + "\n";
    switch (in.op()) {
      case OP_EVT_EXEC:
        if (f("ExOpcode") != 0 || static_cast<size_t>(f("Event")) >= mainCount_) return fallback;
        // Thread 255 is what a start without a thread means, so it is not written.
        if (f("ThreadNum") == 255) return indent + "start " + function(f("Event")) + "\n";
        return indent + fmt::format("start {} on thread {}\n", function(f("Event")), f("ThreadNum"));
      case OP_GOSUB:
        // A call in the init chunk is left as assembly; the names f0, f1 and so on stand for
        // functions of the main chunk.
        if (initChunk || static_cast<size_t>(f("Event")) >= mainCount_) return fallback;
        return indent + "call " + function(f("Event")) + "\n";
      case OP_SLEEP:
        if (f("Dummy") != OP_SLEEPING) return fallback;
        return indent + "wait " + seconds(f("Count")) + "\n";
      case OP_SET_BIT: {
        const int64_t op = f("Operation");
        if (op != 0 && op != 1 && op != 7) return fallback;
        return indent + (op == 1 ? "set " : op == 0 ? "clear " : "toggle ") + flag(f("BitArray"), f("BitNumber")) + "\n";
      }
      case OP_SAVE: return indent + fmt::format("{} = {}\n", var(f("VarId")), f("Value"));
      case OP_COPY: return indent + fmt::format("{} = {}\n", var(f("DestVarId")), var(f("SourceVarId")));
      case OP_CALC: {
        // Indexed by the operation number. The gap at 8 is `invert`, which takes no operand and is
        // handled before the table is used.
        static const char* const kOps[] = {"+=", "-=", "*=", "/=", "%=", "|=", "&=", "^=", nullptr, "<<=", ">>="};
        const int64_t op = f("Operation");
        if (f("Extra") != 0) return fallback;
        if (op == 8 && f("Value") == 0) return indent + "invert " + var(f("VarId")) + "\n";
        if (op < 0 || op > 10 || !kOps[op]) return fallback;
        // Dividing by a constant 0, or taking the remainder, is kept as assembly instead of a
        // statement.
        if ((op == 3 || op == 4) && f("Value") == 0) return fallback;
        return indent + fmt::format("{} {} {}\n", var(f("VarId")), kOps[op], f("Value"));
      }
      case OP_CUT_CHG: return indent + "cut to " + entry(names_.cameras, f("CameraId")) + "\n";
      case OP_MESSAGE_ON:
        if (f("Reserved", 0) || f("Reserved", 1) || f("Reserved", 2) || f("Reserved", 3)) return fallback;
        return indent + "show " + entry(names_.messages, f("Message")) + "\n";
      case OP_AOT_SET:
      case OP_AOT_SET4P:
      case OP_DOOR_AOT_SET:
      case OP_DOOR_AOT_SET4P:
      case OP_ITEM_AOT_SET:
      case OP_ITEM_AOT_SET4P:
        return zoneStatement(in, indent);
      case OP_AOT_RESET: return rearmStatement(in, indent);
      case OP_OBJ_MODEL_SET: {
        // `place` says the model, the position and the turn in Direction 1. Anything else that is
        // not 0 sends the whole instruction to assembly.
        for (const char* n : {"ObjectId", "Counter", "Wait", "Num", "Floor", "Flag0", "Type", "Flag1", "Attribute"})
          if (f(n)) return fallback;
        for (size_t k = 0; k < 3; ++k)
          if (f("Offset", k) || f("Dimensions", k) || (k != 1 && f("Direction", k))) return fallback;
        std::string s = indent + fmt::format("place {} at {}", entry(names_.itemModels, f("ObjectIndex")),
                                             list({f("Position", 0), f("Position", 1), f("Position", 2)}));
        if (f("Direction", 1)) s += fmt::format(" turned {}", f("Direction", 1));
        return s + "\n";
      }
      case OP_WORK_SET:
        if (f("Component") == 1 && f("Index") == 0) return indent + "select player\n";
        if (f("Component") == 4) return indent + "select model " + entry(names_.itemModels, f("Index")) + "\n";
        return fallback;
      case OP_POS_SET:
        if (f("Dummy")) return fallback;
        return indent + "move to " + list({f("X"), f("Y"), f("Z")}) + "\n";
      case OP_MEMBER_SET:
        // Member 15 is the one `turn to` sets; the other members have no statement.
        if (f("MemberIndex") != 15) return fallback;
        return indent + fmt::format("turn to {}\n", f("Value"));
      case OP_SE_ON: {
        if (f("Reserved") || f("Reserved2", 0) || f("Reserved2", 1)) return fallback;
        std::string s = indent + "play " + entry(names_.sounds, f("Program"));
        if (f("X") || f("Y") || f("Z")) s += " at " + list({f("X"), f("Y"), f("Z")});
        if (f("Volume")) s += fmt::format(" volume {}", f("Volume"));
        return s + "\n";
      }
      case OP_SCE_BGM_CONTROL: {
        const int64_t op = f("Operation");
        if (f("Type") || op > 2) return fallback;
        std::string s = indent + "ambience " + entry(names_.sounds, f("Id")) + (op == 0 ? " off" : op == 1 ? " on" : "");
        const int64_t l = f("LeftVolume"), r = f("RightVolume");
        // Operation 2 has neither "on" nor "off", so its volume is written even when it is 0.
        // Equal sides take one number: 40 and 40 give "volume 40", 40 and 20 give "volume 40, 20".
        if (op == 2 || l || r) s += l == r ? fmt::format(" volume {}", l) : fmt::format(" volume {}, {}", l, r);
        return s + "\n";
      }
      case OP_SCE_ESPR_ON: {
        // The room's own effects begin at sprite id 7, so id 9 is entry 2 of the list, and a lower
        // id has no entry to name.
        if (f("Dummy") || f("Type") || f("Work") || f("Unknown1") || f("Id") < 7) return fallback;
        std::string s = indent + fmt::format("sprite {} at {}", entry(names_.effects, f("Id") - 7), list({f("X"), f("Y"), f("Z")}));
        if (f("DirY")) s += fmt::format(" facing {}", f("DirY"));
        return s + "\n";
      }
      case OP_SCA_ID_SET:
        if (f("Flag")) return fallback;
        return indent + "remove shape " + entry(names_.shapes, f("Id")) + "\n";
      case OP_SCE_ITEM_LOST: return indent + "lose " + item(f("ItemId")) + "\n";
      default: return fallback;
    }
  }

  // ---- blocks ----

  struct Body {
    // Points at the function's list without owning it; the list must stay unchanged while the Body
    // is in use, since `at` holds indexes into it.
    const std::vector<Instr>* ins = nullptr;
    std::map<int, size_t> at;  // offset -> index
    bool initChunk = false;
  };

  // Where a block instruction's jump lands, as a chunk offset. Bytes 2 and 3 hold a little-endian
  // length counted from a point BlockOrigin bytes past the instruction's start: at offset 20, with
  // an origin of 4 and a length of 10, the end is 34. Call it for block instructions alone, as
  // others need not have these bytes.
  static int blockEnd(const Instr& in) {
    const auto& info = fileio::scriptInstructionInfo[in.op()];
    const int length = in.bytes[2] | in.bytes[3] << 8;
    return in.offset + info.BlockOrigin + length;
  }

  // The tests after an IfStart at index i; false when there is none.
  bool tests(const Body& b, size_t& i, size_t end, std::string& out) {
    std::vector<std::string> parts;
    while (i < end) {
      const Instr& in = (*b.ins)[i];
      const SCDFieldValues v = DecodeSCDInstruction(in.bytes);
      if (in.op() == fileio::OP_CHECK_BIT) {
        const std::string name = flag(field(v, "BitArray"), field(v, "BitNumber"));
        const int64_t want = field(v, "Value");
        // The compared value picks the wording: 1 gives the flag's name, 0 puts "not" before it,
        // and another value, say 2, gives "name is 2".
        parts.push_back(want == 1 ? name : want == 0 ? "not " + name : fmt::format("{} is {}", name, want));
      } else if (in.op() == fileio::OP_COMPARE) {
        static const char* const kOps[] = {"==", ">", ">=", "<", "<=", "!=", "&"};
        const int64_t op = field(v, "Operation");
        if (op < 0 || op > 6 || field(v, "Dummy")) return false;
        parts.push_back(fmt::format("{} {} {}", var(field(v, "VarId")), kOps[op], field(v, "Value")));
      } else {
        break;
      }
      ++i;
    }
    if (parts.empty()) return false;
    for (size_t k = 0; k < parts.size(); ++k) out += (k ? " and " : "") + parts[k];
    return true;
  }

  // Only the starts of instructions are in the map, so a block end that falls inside an
  // instruction is not found and the shape is refused.
  std::optional<size_t> index(const Body& b, int offset) const {
    auto it = b.at.find(offset);
    if (it == b.at.end()) return std::nullopt;
    return it->second;
  }

  // Statements from index `from` up to the instruction at offset `endOffset`.
  bool sequence(const Body& b, size_t from, int endOffset, int depth, std::string& out) {
    const std::string indent(static_cast<size_t>(2 * depth), ' ');
    const std::vector<Instr>& ins = *b.ins;
    size_t i = from;
    while (i < ins.size() && ins[i].offset < endOffset) {
      const Instr& in = ins[i];
      using namespace fileio;
      switch (in.op()) {
        case OP_IF_START: {
          std::string text;
          auto next = ifStatement(b, i, endOffset, depth, text);
          if (!next) return false;
          out += indent + text;
          i = *next;
          break;
        }
        case OP_FOR_START: {
          const int end = blockEnd(in);
          // The loop's end is the offset just past its ForEnd, which is 2 bytes long, so the
          // ForEnd must start at end - 2. The end must also be the start of an instruction or the
          // end of the enclosing block.
          const auto last = index(b, end - 2), after = index(b, end);
          if (end > endOffset || !last || ins[*last].op() != OP_FOR_END || (!after && end != endOffset)) return false;
          const int64_t count = in.bytes[4] | in.bytes[5] << 8;
          // A while: the body is one if-block whose else part is a lone Break and which ends at
          // the ForEnd.
          if (count == 65535 && i + 1 < *last && ins[i + 1].op() == OP_IF_START) {
            const Instr& head = ins[i + 1];
            // Where a failed test jumps to: the first instruction of the else part, just behind
            // the 4-byte ElseStart. The layout sought is ForStart 65535, IfStart, tests, body,
            // ElseStart, Break, ForEnd.
            const int elseAt = blockEnd(head);
            const auto elseStart = index(b, elseAt - 4), brk = index(b, elseAt);
            if (elseStart && brk && ins[*elseStart].op() == OP_ELSE_START && blockEnd(ins[*elseStart]) == end - 2 &&
                ins[*brk].op() == OP_BREAK && *brk + 1 == *last) {
              size_t t = i + 2;
              std::string cond;
              std::string body;
              // The condition and body are built in strings of their own, so when either cannot be
              // read nothing has been written yet and the loop is tried below as a plain `repeat
              // 65535`.
              if (tests(b, t, *elseStart, cond) && sequence(b, t, ins[*elseStart].offset, depth + 1, body)) {
                out += indent + "while " + cond + " {\n" + body + indent + "}\n";
                i = *last + 1;
                break;
              }
            }
          }
          std::string body;
          if (!sequence(b, i + 1, end - 2, depth + 1, body)) return false;
          out += indent + fmt::format("repeat {} {{\n", count) + body + indent + "}\n";
          i = *last + 1;
          break;
        }
        case OP_SWITCH: {
          auto next = switchStatement(b, i, endOffset, depth, out);
          if (!next) return false;
          i = *next;
          break;
        }
        case OP_BREAK:
          // Reached for a Break that stands in the body itself; those that close a case or end a
          // while are cut off by the code that reads those blocks.
          out += indent + "break\n";
          ++i;
          break;
        // These belong to a block or to the tests of an if, and are consumed there. Met as a
        // statement of their own, they show that the blocks do not nest as the language has them.
        case OP_ELSE_START:
        case OP_END_IF:
        case OP_FOR_END:
        case OP_CASE:
        case OP_DEFAULT:
        case OP_END_SWITCH:
        case OP_CHECK_BIT:
        case OP_COMPARE:
        case OP_EVT_END:
          return false;
        default:
          out += simple(in, indent, b.initChunk);
          ++i;
      }
    }
    // The walk must stop exactly on the limit. Stopping beyond it means an instruction or a block
    // crosses the end of the enclosing one.
    return i == ins.size() || ins[i].offset == endOffset;
  }

  // "if ... { } [else ...]\n" without the leading indent; the index after the statement.
  std::optional<size_t> ifStatement(const Body& b, size_t i, int endOffset, int depth, std::string& out) {
    const std::string indent(static_cast<size_t>(2 * depth), ' ');
    const std::vector<Instr>& ins = *b.ins;
    // Without an else part this is just past the 1-byte EndIf; with one, just past the ElseStart.
    // Both cannot fit at once, because an EndIf at elseAt - 1 would lie inside the ElseStart.
    const int elseAt = blockEnd(ins[i]);
    if (elseAt > endOffset) return std::nullopt;
    size_t t = i + 1;
    std::string cond;
    if (!tests(b, t, ins.size(), cond)) return std::nullopt;
    if (const auto endIf = index(b, elseAt - 1); endIf && ins[*endIf].op() == fileio::OP_END_IF) {
      std::string body;
      if (!sequence(b, t, elseAt - 1, depth + 1, body)) return std::nullopt;
      out += "if " + cond + " {\n" + body + indent + "}\n";
      return *endIf + 1;
    }
    const auto elseStart = index(b, elseAt - 4);
    if (!elseStart || ins[*elseStart].op() != fileio::OP_ELSE_START) return std::nullopt;
    const int end = blockEnd(ins[*elseStart]);
    // An empty else part has its end equal to its start and is allowed; one that ends before it
    // starts is not.
    if (end < elseAt || end > endOffset) return std::nullopt;
    const auto elseFirst = index(b, elseAt);
    std::string body, elseBody;
    if (!sequence(b, t, elseAt - 4, depth + 1, body)) return std::nullopt;
    out += "if " + cond + " {\n" + body + indent + "}";
    // An else part that is one if-statement reads "else if".
    if (elseFirst && ins[*elseFirst].op() == fileio::OP_IF_START) {
      std::string inner;
      auto next = ifStatement(b, *elseFirst, end, depth, inner);
      // "else if" is right only when the inner if fills the else part to its end. If a statement
      // follows it, the inner text is dropped and the part is written as a block. The inner call
      // gets the same depth, so its closing brace lines up with the first.
      if (next && (*next == ins.size() || ins[*next].offset == end)) {
        out += " else " + inner;
        return *next;
      }
    }
    if (!sequence(b, elseFirst ? *elseFirst : ins.size(), end, depth + 1, elseBody)) return std::nullopt;
    out += " else {\n" + elseBody + indent + "}\n";
    const auto after = index(b, end);
    return after ? *after : ins.size();
  }

  std::optional<size_t> switchStatement(const Body& b, size_t i, int endOffset, int depth, std::string& out) {
    using namespace fileio;
    const std::string indent(static_cast<size_t>(2 * depth), ' ');
    const std::vector<Instr>& ins = *b.ins;
    const int end = blockEnd(ins[i]);
    // EndSwitch takes the last 2 bytes of the block, and the walk over the cases runs up to it.
    const auto last = index(b, end - 2);
    if (end > endOffset || !last || ins[*last].op() != OP_END_SWITCH) return std::nullopt;
    std::string text = indent + "switch " + var(ins[i].bytes[1]) + " {\n";
    size_t p = i + 1;
    // Values of cases waiting for a body. It is emptied when the body that serves them has been
    // written.
    std::vector<int64_t> values;
    while (p < *last) {
      const Instr& c = ins[p];
      if (c.op() == OP_CASE) {
        // Read without a sign, so the bytes FF FF are written as 65535.
        values.push_back(c.bytes[4] | c.bytes[5] << 8);
        const int next = blockEnd(c);
        const auto nextIndex = index(b, next);
        if (!nextIndex || next > end - 2) return std::nullopt;
        // A case whose jump leads to a Case directly behind it has no body and shares the next
        // one: Case 1, Case 2, body, Break becomes "case 1, 2 { }".
        if (*nextIndex == p + 1 && ins[*nextIndex].op() == OP_CASE) {
          p = *nextIndex;
          continue;
        }
        // The body ends with the Break the compiler writes.
        if (*nextIndex < p + 2 || ins[*nextIndex - 1].op() != OP_BREAK) return std::nullopt;
        std::string body;
        if (!sequence(b, p + 1, ins[*nextIndex - 1].offset, depth + 2, body)) return std::nullopt;
        std::string vals;
        for (size_t k = 0; k < values.size(); ++k) vals += fmt::format("{}{}", k ? ", " : "", values[k]);
        text += indent + "  case " + vals + " {\n" + body + indent + "  }\n";
        values.clear();
        p = *nextIndex;
      } else if (c.op() == OP_DEFAULT) {
        // A default takes no values, so cases that would share its body cannot be written. Its
        // body runs to the EndSwitch, which makes it the last part of the switch.
        if (!values.empty() || *last < p + 2 || ins[*last - 1].op() != OP_BREAK) return std::nullopt;
        std::string body;
        if (!sequence(b, p + 1, ins[*last - 1].offset, depth + 2, body)) return std::nullopt;
        text += indent + "  default {\n" + body + indent + "  }\n";
        p = *last;
      } else {
        return std::nullopt;
      }
    }
    if (!values.empty()) return std::nullopt;
    out += text + indent + "}\n";
    return *last + 1;
  }

  // A function's statements, or nothing when its shape is not one the language writes.
  std::optional<std::string> functionBody(const std::vector<Instr>& ins, bool initChunk) {
    // A function cut short has no EvtEnd to serve as the limit of its outermost sequence.
    if (ins.empty() || ins.back().op() != fileio::OP_EVT_END) return std::nullopt;
    Body b;
    b.ins = &ins;
    b.initChunk = initChunk;
    for (size_t i = 0; i < ins.size(); ++i) b.at[ins[i].offset] = i;
    std::string out;
    // The limit is the EvtEnd itself, so it is never written as a statement; the closing brace
    // stands for it.
    if (!sequence(b, 0, ins.back().offset, 1, out)) return std::nullopt;
    return out;
  }

  // The disassembler's text of each function of a chunk, without its `func` line.
  static std::vector<std::string> asmBodies(std::span<const uint8_t> chunk) {
    std::vector<std::string> out;
    auto text = DisassembleSCD(chunk);
    if (!text) return out;
    size_t at = 0;
    while (at < text->size()) {
      size_t nl = text->find('\n', at);
      if (nl == std::string::npos) nl = text->size();
      const std::string line = text->substr(at, nl - at);
      if (line.rfind("func ", 0) == 0) out.emplace_back();
      else if (!out.empty()) out.back() += "  " + line + "\n";
      at = nl + 1;
    }
    return out;
  }

  static std::string indentText(const std::string& text, const std::string& indent) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      out += indent + text.substr(at, nl - at) + "\n";
      at = nl + 1;
    }
    return out;
  }

  // Builds one complete text from the present choice of assembly and statements. A function or
  // init chunk whose shape cannot be read is put down as assembly here too, without being marked
  // in Run's sets.
  std::string write(std::span<const uint8_t> init, std::span<const uint8_t> main, const ChunkFunctions& initFns,
                    const ChunkFunctions& mainFns, bool initAsm, const std::set<size_t>& asmMain, bool mainAsm) {
    // Names are gathered afresh for each text: a function that has moved to assembly no longer
    // uses its names, and would otherwise leave declarations from the round before.
    invented_.clear();
    zoneDeclarations_.clear();
    zoneNames_.clear();
    // Starting from the global names keeps them out of invented_, so they are not declared a
    // second time in the room's file.
    flagNames_ = globalFlags_;
    varNames_ = globalVars_;
    std::string body;
    if (initAsm) {
      auto text = DisassembleSCD(init);
      body += "init asm {\n" + indentText(text ? *text : "", "  ") + "}\n";
    } else {
      auto text = functionBody(initFns.functions[0], true);
      if (!text) {
        auto all = DisassembleSCD(init);
        body += "init asm {\n" + indentText(all ? *all : "", "  ") + "}\n";
      } else {
        body += "init {\n" + *text + "}\n";
      }
    }
    if (mainAsm) {
      auto text = DisassembleSCD(main);
      body += "\nmain asm {\n" + indentText(text ? *text : "", "  ") + "}\n";
    } else {
      const std::vector<std::string> bodies = asmBodies(main);
      for (size_t f = 0; f < mainFns.functions.size(); ++f) {
        std::optional<std::string> text;
        if (!asmMain.count(f)) text = functionBody(mainFns.functions[f], false);
        // Functions are written in index order, assembly or not, because a function's place in the
        // file is its number in the chunk.
        if (text) body += "\nfunction " + function(static_cast<int64_t>(f)) + " {\n" + *text + "}\n";
        else body += "\nfunction " + function(static_cast<int64_t>(f)) + " asm {\n" + (f < bodies.size() ? bodies[f] : "") + "}\n";
      }
    }
    // The declarations come first in the file but are known only after the body is written, so
    // they are joined on at the end.
    std::string head;
    for (const std::string& d : invented_) head += d + "\n";
    for (const std::string& d : zoneDeclarations_) head += d + "\n";
    return head + (head.empty() ? "" : "\n") + body;
  }

  const ScriptNames& names_;
  const ScriptText& globals_;
  size_t mainCount_ = 0;
  // The global maps are filled once by the constructor; the others begin each text as copies and
  // grow with invented names. Flags are keyed by array and bit.
  std::map<std::pair<int64_t, int64_t>, std::string> globalFlags_, flagNames_;
  std::map<int64_t, std::string> globalVars_, varNames_;
  // Slots have no names from outside, so this starts empty for each text; its declarations go to
  // zoneDeclarations_.
  std::map<int64_t, std::string> zoneNames_;
  std::vector<std::string> invented_, zoneDeclarations_;
};

}  // namespace
}  // namespace dhs

base::Result<std::string> DecompileRoomScript(std::span<const uint8_t> init, std::span<const uint8_t> main,
                                              const ScriptNames& names, const ScriptText& globals) {
  return dhs::Writer(names, globals).Run(init, main);
}

}  // namespace dh::forge
