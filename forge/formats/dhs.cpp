// The script language's compiler: statements -> the instructions the engine runs.
//
// How the blocks come out (L: the labels their lengths are computed to):
//   if C { A }              IfStart L; tests of C; A; EndIf; L:
//   if C { A } else { B }   IfStart L1; tests; A; ElseStart L2; L1: B; L2:
//   repeat N { A }          ForStart L Count=N; A; ForEnd; L:
//   while C { A }           ForStart L Count=65535; IfStart L1; tests; A; ElseStart L2; L1: Break; L2: ForEnd; L:
//   switch V { case 1, 2 { A } default { B } }
//                           Switch V L; Case L1 1; L1: Case L2 2; A; Break; L2: Default; B; Break; EndSwitch; L:
// A failing test anywhere in an open if-block leaves it for its else part (or its end), so the
// tests of a condition are simply written one after another: all must hold.
#include "formats/dhs.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include <fmt/format.h>

#include "fileio/rdt.hpp"
#include "fileio/scd_instructions.hpp"
#include "formats/dhs_syntax.hpp"

namespace dh::forge {

namespace dhs {
namespace {

// A thread number out of 0-19 makes EvtExec take any idle thread.
constexpr int64_t kAnyThread = 255;
// The thread an event zone's function runs on unless the zone says: threads 0 and 1 run the
// main chunk's first two functions.
constexpr int64_t kEventThread = 2;
// The most rounds a `while` runs (a for loop's count).
constexpr int64_t kWhileRounds = 65535;
// The unit behind `wait`: waitTicks multiplies seconds by this, so `wait 2` in seconds sleeps 60
// ticks.
constexpr int kTicksPerSecond = 30;

// One encoded instruction before its place in the chunk is known. For a block instruction the
// length bytes are not final until chunk() has laid out the whole function and writes them; for
// the others label stays -1 and the bytes are copied as they are.
struct Ins {
  std::vector<uint8_t> bytes;
  int line = 0;
  int label = -1;  // a block instruction: the label its BlockLength runs to
  int origin = 0;  // ... counted from the instruction's address plus this
};

// The instructions of one function, with labels private to it. Labels refer to instruction indexes
// and not byte offsets, so code can be appended without recounting; chunk() turns indexes into
// offsets at the end.
struct Code {
  std::vector<Ins> ins;
  std::vector<int> labelAt;  // label -> index of the instruction it stands before
  // A new label starts at -1, meaning not placed. A label that an instruction refers to must be
  // placed before chunk() runs, because chunk() uses the stored value as an index without a test.
  // One that nothing refers to may stay unplaced, as elsePart does for an if without an else.
  int NewLabel() {
    labelAt.push_back(-1);
    return static_cast<int>(labelAt.size()) - 1;
  }
  // Binds the label to the next instruction to be emitted, so it has to be called after the last
  // instruction the block contains and before the first one behind it.
  void Place(int label) { labelAt[static_cast<size_t>(label)] = static_cast<int>(ins.size()); }
};

struct FlagName {
  int64_t array = 0, bit = 0;
};

// What a statement needs to know about its surroundings. chunk() makes a fresh one for each
// function, so a break cannot count on a loop of the calling function.
struct Context {
  const std::map<std::string, int>* calls = nullptr;  // function numbers of this chunk
  int loops = 0;                                      // open repeat, while and switch blocks
};

const char* kZoneFieldHelp = "area: X, Z, WIDTH, DEPTH (or corners: X1, Z1, X2, Z2, X3, Z3, X4, Z4)";

// Turns one parsed room into its two script chunks. Names are gathered first (declarations,
// function numbers, zone numbers), then function bodies are translated to Code, then chunk() joins
// them into bytes. The names pile up in the members, so one object is meant for one Run: a second
// would find its own declarations already declared.
class Compiler {
 public:
  Compiler(const ScriptText& room, const ScriptText& globals, const ScriptNames& names)
      : src_(room), globalsSrc_(globals), names_(names) {}

  // The order matters: the names file is declared before the room, so a clash is reported at the
  // room's line; function numbers and zone numbers must be complete before a body is compiled,
  // because bodies may refer to functions and zones written further down.
  base::Result<CompiledRoomScript> Run() {
    // A names file that is empty or holds nothing but white space is not parsed at all.
    if (globalsSrc_.text.find_first_not_of(" \t\r\n") != std::string::npos) {
      DH_ASSIGN_OR_RETURN(ScriptFile g, Parse(globalsSrc_));
      // The error points at the init block if there is one, else at the first function, else (for
      // main asm) at 1:1, since that block offers no position here.
      if (g.init || !g.functions.empty() || g.mainAsm)
        return ErrorAt(globalsSrc_, g.init ? g.init->pos : g.functions.empty() ? Pos{1, 1} : g.functions[0].pos,
                       "the game's names file holds only flag and var declarations");
      for (const Declaration& d : g.declarations) DH_TRY(declare(d, globalsSrc_));
    }
    DH_ASSIGN_OR_RETURN(file_, Parse(src_));
    for (const Declaration& d : file_.declarations) DH_TRY(declare(d, src_));
    if (file_.mainAsm && !file_.functions.empty())
      return ErrorAt(src_, file_.functions[0].pos, "a room with 'main asm' has no other functions");
    // A function's number is its index in the file. The main chunk below is built in the same
    // order, so these numbers are also the entries of its function table.
    for (size_t i = 0; i < file_.functions.size(); ++i) {
      const Function& f = file_.functions[i];
      if (mainNumbers_.count(f.name)) return ErrorAt(src_, f.pos, fmt::format("a second function '{}'", f.name));
      mainNumbers_[f.name] = static_cast<int>(i);
    }
    // Needs the declarations, whose numbers are kept, and must come before any chunk is built:
    // zone, rearm and disarm look their number up with at() and do not create one.
    DH_TRY(assignZones());

    CompiledRoomScript out;
    // The init chunk: the init block, then the functions it calls, numbered in that order.
    if (file_.initAsm) {
      DH_ASSIGN_OR_RETURN(out.init, wholeChunk(file_.init->asmText, file_.init->asmLine));
    } else {
      // Pointers to functions in the order of their init chunk numbers. They point into
      // file_.functions and to the local `empty`, so both must stay in place until chunk() has
      // returned.
      std::vector<const Function*> order;
      Function empty;
      empty.name = "init";
      empty.pos = {1, 1};
      order.push_back(file_.init ? &*file_.init : &empty);
      std::map<std::string, int> numbers = {{"init", 0}};
      // A breadth-first walk by index, because push_back in the loop may move the vector's
      // storage. If init calls a and b, and a calls c and b, the numbers become init 0, a 1, b 2,
      // c 3.
      for (size_t i = 0; i < order.size(); ++i) {
        std::vector<std::pair<std::string, Pos>> calls;
        collectCalls(order[i]->body, calls);
        for (const auto& [name, pos] : calls) {
          // A function already numbered is not added again; this is also what ends the walk when
          // functions call themselves or each other.
          if (numbers.count(name)) continue;
          auto it = mainNumbers_.find(name);
          if (it == mainNumbers_.end()) return ErrorAt(src_, pos, fmt::format("no function named '{}'", name));
          // Taken before the push_back, so the number equals the index the function is about to
          // get. The function is compiled into the init chunk as a copy of its own, and its number
          // there can differ from its number in mainNumbers_.
          numbers[name] = static_cast<int>(order.size());
          order.push_back(&file_.functions[static_cast<size_t>(it->second)]);
        }
      }
      DH_ASSIGN_OR_RETURN(out.init, chunk(order, numbers));
    }
    if (file_.mainAsm) {
      DH_ASSIGN_OR_RETURN(out.main, wholeChunk(file_.mainAsmText, file_.mainAsmLine));
    } else {
      // Functions go in file order, the order mainNumbers_ was filled in; sorting or filtering
      // them here would make calls, starts and event zones reach the wrong function.
      std::vector<const Function*> order;
      Function idle;
      idle.name = "main";
      idle.pos = {1, 1};
      for (const Function& f : file_.functions) order.push_back(&f);
      // The engine starts the main chunk's function 0 in every room: an empty room has one
      // that only ends.
      if (order.empty()) order.push_back(&idle);
      DH_ASSIGN_OR_RETURN(out.main, chunk(order, mainNumbers_));
    }
    return out;
  }

 private:
  base::Error error(Pos pos, const std::string& message) const { return ErrorAt(src_, pos, message); }

  // ---- names ----

  base::Status declare(const Declaration& d, const ScriptText& where) {
    // Flags, variables and zones share one set of names, and so do the names file and the room: a
    // name can stand for one thing only. That lets the lookups below tell a user that a name is of
    // another kind.
    const std::string key = d.name;
    if (auto it = declaredAt_.find(key); it != declaredAt_.end())
      return ErrorAt(where, d.pos, fmt::format("'{}' is already declared at {}", d.name, it->second));
    declaredAt_[key] = fmt::format("{}:{}", where.file, d.pos.line);
    switch (d.kind) {
      case Declaration::Flag: flags_[key] = {d.a, d.b}; break;
      case Declaration::Var: vars_[key] = d.a; break;
      case Declaration::Zone:
        // Two declared zones may not share a number. Flags and variables have no such test, so two
        // names can stand for the same bit or variable.
        for (const auto& [other, slot] : zones_)
          if (slot == d.a) return ErrorAt(where, d.pos, fmt::format("zone {} is already '{}'", d.a, other));
        zones_[key] = d.a;
        break;
    }
    return {};
  }

  // Resolves a flag's name to its array and bit. When the name is a variable instead, the message
  // says how to write the test, which is more help than an unknown name.
  base::Result<FlagName> flagOf(const Value& v) {
    if (v.kind != Value::Name) return error(v.pos, fmt::format("expected a flag's name, found '{}'", v.text));
    if (auto it = flags_.find(v.text); it != flags_.end()) return it->second;
    if (vars_.count(v.text)) return error(v.pos, fmt::format("'{}' is a variable, not a flag: compare it ({} == 1)", v.text, v.text));
    return error(v.pos, fmt::format("no flag named '{}' (declare it: flag {} = ARRAY:BIT)", v.text, v.text));
  }

  base::Result<int64_t> varOf(const Value& v) {
    if (v.kind != Value::Name) return error(v.pos, fmt::format("expected a variable's name, found '{}'", v.text));
    if (auto it = vars_.find(v.text); it != vars_.end()) return it->second;
    if (flags_.count(v.text)) return error(v.pos, fmt::format("'{}' is a flag, not a variable", v.text));
    return error(v.pos, fmt::format("no variable named '{}' (declare it: var {} = NUMBER)", v.text, v.text));
  }

  // Both ends of the range are allowed. A name is refused even when it is a declared variable, so
  // callers that accept variables must look at v.kind first, as the assign statement does.
  base::Result<int64_t> numberOf(const Value& v, int64_t lo, int64_t hi, const char* what) {
    if (v.kind != Value::Number) return error(v.pos, fmt::format("{}: expected a number, found '{}'", what, v.text));
    if (v.n < lo || v.n > hi) return error(v.pos, fmt::format("{} {} is outside {}-{}", what, v.n, lo, hi));
    return v.n;
  }

  // A number, or the name of an entry of `list`.
  base::Result<int64_t> entryOf(const Value& v, const std::vector<std::string>& list, const char* what, const char* where,
                                int64_t hi = 255) {
    // A written number is taken as it stands and is not compared with the length of the list, so
    // entries that have no name can still be reached. `hi` limits these numbers.
    if (v.kind == Value::Number) return numberOf(v, 0, hi, what);
    if (v.kind != Value::Name) return error(v.pos, fmt::format("expected a {}, found '{}'", what, v.text));
    // Both sides go through NormalName, so the script's spelling and the list's name are compared
    // in the same form.
    const std::string want = NormalName(v.text);
    std::vector<size_t> found;
    // The whole list is searched without stopping at the first hit, so that a name borne by two
    // entries is noticed. Unnamed entries are skipped and still count, because the index is the
    // number the game gets.
    for (size_t k = 0; k < list.size(); ++k)
      if (!list[k].empty() && NormalName(list[k]) == want) found.push_back(k);
    if (found.size() == 1) return static_cast<int64_t>(found[0]);
    // An ambiguous name is an error and not a silent choice: if entries 2 and 5 both match, the
    // user has to write 2 or 5.
    if (found.size() > 1)
      return error(v.pos, fmt::format("{} {} and {} are both named '{}': write the number", what, found[0], found[1], v.text));
    // The message lists what could have been written: the word form of a name where WordFor gives
    // one, else the name itself in quotes.
    std::string known;
    for (const std::string& n : list)
      if (!n.empty()) known += fmt::format("{}{}", known.empty() ? "" : ", ", WordFor(n).empty() ? "\"" + n + "\"" : WordFor(n));
    return error(v.pos, fmt::format("no {} named '{}' in {} ({})", what, v.text, where, known.empty() ? "it names none" : known));
  }

  // A number may be any 16-bit item type, in the table or not. A name gives the type of the first
  // table entry that matches it; unlike entryOf, this does not look for a second one.
  base::Result<int64_t> itemOf(const Value& v) {
    if (v.kind == Value::Number) return numberOf(v, 0, 65535, "item type");
    if (v.kind != Value::Name) return error(v.pos, fmt::format("expected an item, found '{}'", v.text));
    for (const auto& [type, name] : names_.items)
      if (NormalName(name) == NormalName(v.text)) return type;
    return error(v.pos, fmt::format("no item named '{}' in the item table", v.text));
  }

  // `numbers` is the table of the chunk the reference will be resolved in, which is not always the
  // chunk being compiled: call passes its own chunk's table, start and event zones pass
  // mainNumbers_.
  base::Result<int64_t> functionOf(const std::string& name, Pos pos, const std::map<std::string, int>& numbers) {
    if (auto it = numbers.find(name); it != numbers.end()) return it->second;
    if (mainNumbers_.count(name))
      return error(pos, fmt::format("'{}' is a function of the room's main script, which init cannot call", name));
    return error(pos, fmt::format("no function named '{}'", name));
  }

  // ---- zones ----

  static bool isZoneStatement(const std::string& k) {
    return k == "door" || k == "item" || k == "examine" || k == "event" || k == "zone" || k == "disarm" || k == "rearm";
  }

  // A disarm statement keeps the zone's name as the first value of its first field; the other zone
  // statements keep it in `word`. The field is read without a test, so a disarm must arrive here
  // with at least one value.
  static std::string zoneNameOf(const Stmt& s) {
    if (s.kind == "disarm") return s.fields[0].values[0].text;
    return s.word;
  }

  // Walks nested blocks in a fixed order: the statement itself, its body, its else part, its
  // cases. Undeclared zones are numbered in this order, so changing it renumbers them.
  void collectZones(const std::vector<Stmt>& body, std::vector<std::pair<std::string, Pos>>& out) {
    for (const Stmt& s : body) {
      if (isZoneStatement(s.kind)) out.push_back({zoneNameOf(s), s.kind == "disarm" ? s.fields[0].values[0].pos : s.wordPos});
      collectZones(s.body, out);
      collectZones(s.elseBody, out);
      for (const Case& c : s.cases) collectZones(c.body, out);
    }
  }

  // Zones named in a declaration keep its number; the others take the lowest free numbers in
  // the order they are first written.
  base::Status assignZones() {
    // Init comes first, then the functions in file order. Both chunks use the one table zones_, so
    // a zone set up in init and disarmed in a function is the same number.
    std::vector<std::pair<std::string, Pos>> used;
    if (file_.init) collectZones(file_.init->body, used);
    for (const Function& f : file_.functions) collectZones(f.body, used);
    std::set<int64_t> taken;
    for (const auto& [name, slot] : zones_) taken.insert(slot);
    // Moves upwards and never back. With b declared as 1 and a, b, c used in that order, a gets 0,
    // b keeps 1 and c gets 2.
    int64_t next = 0;
    for (const auto& [name, pos] : used) {
      // Skips names that already have a number, whether declared or met earlier, and texts that do
      // not begin like a name. The cast is needed because isalpha is undefined for negative char
      // values.
      if (name.empty() || zones_.count(name) || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) continue;
      if (flags_.count(name) || vars_.count(name))
        return error(pos, fmt::format("'{}' is already a {}", name, flags_.count(name) ? "flag" : "variable"));
      while (taken.count(next)) ++next;
      // Zone numbers run from 0 to 255, and declared numbers use up places among them too.
      if (next > 255) return error(pos, "more than 256 zones");
      zones_[name] = next;
      taken.insert(next);
    }
    return {};
  }

  // The fields every zone takes: its outline and its floor; `kind` the instruction family.
  base::Result<uint8_t> outline(const Stmt& s, SCDFieldValues& v, uint8_t rect, uint8_t four) {
    const Field* area = s.Find("area");
    const Field* corners = s.Find("corners");
    // Exactly one form of outline is required, since it decides the instruction: the rectangle
    // opcode for an area, the four-point opcode for corners.
    if (area && corners) return error(corners->pos, "a zone has an area or corners, not both");
    if (!area && !corners) return error(s.pos, fmt::format("a zone needs {}", kZoneFieldHelp));
    if (area) {
      if (area->values.size() != 4) return error(area->pos, "area: X, Z, WIDTH, DEPTH");
      // These texts are both the keys of the instruction's fields and the names shown in range
      // errors, so they must match the instruction table letter for letter. The same holds for the
      // corner names below.
      const char* names[] = {"X", "Z", "Width", "Depth"};
      for (size_t k = 0; k < 4; ++k) {
        DH_ASSIGN_OR_RETURN(int64_t n, numberOf(area->values[k], -32768, 32767, names[k]));
        v[names[k]] = {n};
      }
    } else {
      if (corners->values.size() != 8) return error(corners->pos, "corners: X1, Z1, X2, Z2, X3, Z3, X4, Z4");
      const char* names[] = {"X1", "Z1", "X2", "Z2", "X3", "Z3", "X4", "Z4"};
      for (size_t k = 0; k < 8; ++k) {
        DH_ASSIGN_OR_RETURN(int64_t n, numberOf(corners->values[k], -32768, 32767, names[k]));
        v[names[k]] = {n};
      }
    }
    // The floor is optional; when it is not written, the field is left out of v and no value is
    // made up here.
    if (const Field* f = s.Find("floor")) {
      DH_ASSIGN_OR_RETURN(int64_t n, single(*f, 0, 255, "floor"));
      v["Floor"] = {n};
    }
    return area ? rect : four;
  }

  // For fields of exactly one number: checks the count first, then kind and range through
  // numberOf.
  base::Result<int64_t> single(const Field& f, int64_t lo, int64_t hi, const char* what) {
    if (f.values.size() != 1) return error(f.pos, fmt::format("{} takes one value", f.name));
    return numberOf(f.values[0], lo, hi, what);
  }

  // The fields of a zone statement that the language does not name, by the instruction's own
  // field names (TextureType, KeyId, Type, ...), written last so that they win; a field the
  // statement does not know is an error listing the ones it does.
  base::Status rawFields(const Stmt& s, uint8_t opcode, SCDFieldValues& v, const std::vector<std::string>& friendly) {
    for (const Field& f : s.fields) {
      // Fields the language names itself were already handled by the caller. One that is missing
      // from `friendly` would fall through and be reported as unknown, so a new friendly field has
      // to be added to the caller's list as well.
      if (std::find(friendly.begin(), friendly.end(), f.name) != friendly.end()) continue;
      const auto fields = SCDInstructionFields(opcode);
      const auto it = std::find_if(fields.begin(), fields.end(), [&](const fileio::RecordField& r) { return r.Name == f.name; });
      // Aot is refused although the instruction has it: setting it by hand would bypass the
      // name-to-number table and could hit another zone.
      if (it == fields.end() || f.name == "Aot") {
        std::string known;
        for (const std::string& n : friendly) known += fmt::format("{}{}", known.empty() ? "" : ", ", n);
        std::string raw;
        for (const auto& r : fields)
          if (r.Name != "Aot") raw += fmt::format("{}{}", raw.empty() ? "" : ", ", r.Name);
        if (f.name == "Aot") return error(f.pos, "a zone's number comes from its name (declare it: zone NAME = N)");
        return error(f.pos, fmt::format("{} has no field '{}' (fields: {}; or the instruction's own: {})", s.kind, f.name, known, raw));
      }
      // The instruction's own element count decides, so a field such as Data has to be written
      // with its full number of values; the shorter form is offered by the `data` field in
      // zoneData.
      if (f.values.size() != it->Count)
        return error(f.pos, fmt::format("{} takes {} value{}", f.name, it->Count, it->Count == 1 ? "" : "s"));
      std::vector<int64_t> vals;
      for (const Value& val : f.values) {
        if (val.kind != Value::Number) return error(val.pos, fmt::format("{}: expected a number, found '{}'", f.name, val.text));
        vals.push_back(val.n);
      }
      // Replaces a value the friendly fields may have put there. No range is tested here; what the
      // encoder refuses is reported by emit at the statement's position.
      v[f.name] = vals;
    }
    return {};
  }

  // What an examine, event or other zone carries in its six data bytes.
  base::Status zoneData(const Stmt& s, const std::string& kind, SCDFieldValues& v) {
    // Starts as six zeros, so bytes that nothing below sets are written as 0. The test is on
    // `kind` and not s.kind, because rearm passes what the zone is to become.
    std::vector<int64_t> data(6, 0);
    if (kind == "examine") {
      const Field* shows = s.Find("shows");
      if (!shows) return error(s.pos, "an examine zone needs 'shows: MESSAGE'");
      if (shows->values.size() != 1) return error(shows->pos, "shows takes one message");
      DH_ASSIGN_OR_RETURN(data[0], entryOf(shows->values[0], names_.messages, "message", "the room's messages"));
      v["Id"] = {4};
    } else if (kind == "event") {
      const Field* runs = s.Find("runs");
      if (!runs) return error(s.pos, "an event zone needs 'runs: FUNCTION'");
      if (runs->values.size() != 1 || runs->values[0].kind != Value::Name)
        return error(runs->pos, "runs takes the name of a function of the room");
      // Looked up in mainNumbers_ even when the zone is set up in init, since an event runs a
      // function of the main chunk. Byte 3 holds the function and byte 0 the thread.
      DH_ASSIGN_OR_RETURN(data[3], functionOf(runs->values[0].text, runs->values[0].pos, mainNumbers_));
      data[0] = kEventThread;
      if (const Field* t = s.Find("thread")) {
        DH_ASSIGN_OR_RETURN(data[0], single(*t, 0, 255, "thread"));
      }
      v["Id"] = {5};
    } else {
      const Field* k = s.Find("kind");
      if (!k) return error(s.pos, "a zone needs 'kind: N' (1 door, 2 item, 4 examine, 5 event)");
      DH_ASSIGN_OR_RETURN(int64_t id, single(*k, 0, 255, "kind"));
      v["Id"] = {id};
      // Fewer than six bytes are allowed: `data: 1, 2` becomes 1, 2, 0, 0, 0, 0.
      if (const Field* d = s.Find("data")) {
        if (d->values.size() > 6) return error(d->pos, "data takes at most six bytes");
        for (size_t i = 0; i < d->values.size(); ++i) {
          DH_ASSIGN_OR_RETURN(data[i], numberOf(d->values[i], 0, 255, "data byte"));
        }
      }
    }
    v["Data"] = data;
    return {};
  }

  // Builds the field values in layers: zone number, outline, the fields of the statement's kind,
  // then the raw fields. The opcode comes from the outline, so that must be settled before
  // rawFields can look up which fields exist.
  base::Status zone(Code& code, const Stmt& s) {
    SCDFieldValues v;
    v["Aot"] = {zones_.at(s.word)};  // every zone statement's name has a number (assignZones)
    const std::vector<std::string> common = {"area", "corners", "floor"};
    // Takes its list by value and appends the shared outline fields, so `friendly` names the
    // kind's own fields first; error messages list them in that order.
    auto with = [&](std::vector<std::string> more) {
      more.insert(more.end(), common.begin(), common.end());
      return more;
    };
    uint8_t opcode = 0;
    std::vector<std::string> friendly;
    if (s.kind == "door") {
      friendly = with({"to", "camera", "arrive", "facing"});
      DH_ASSIGN_OR_RETURN(opcode, outline(s, v, fileio::OP_DOOR_AOT_SET, fileio::OP_DOOR_AOT_SET4P));
      v["Id"] = {1};
      const Field* to = s.Find("to");
      if (!to || to->values.size() != 1 || to->values[0].kind != Value::Pair)
        return error(to ? to->pos : s.pos, "a door needs 'to: STAGE:ROOM' (to: 1:2)");
      const Value& r = to->values[0];
      if (r.n < 1 || r.n > 256 || r.n2 < 0 || r.n2 > 255) return error(r.pos, "stages are 1-9 and rooms 0-255");
      // Scripts count stages from 1 and the instruction from 0: `to: 1:2` gives Stage 0 and Room
      // 2. Rooms are not shifted.
      v["Stage"] = {r.n - 1};
      v["Room"] = {r.n2};
      if (const Field* c = s.Find("camera")) {
        DH_ASSIGN_OR_RETURN(int64_t n, single(*c, 0, 255, "camera"));
        v["Camera"] = {n};
      }
      if (const Field* a = s.Find("arrive")) {
        if (a->values.size() != 3) return error(a->pos, "arrive: X, Y, Z");
        const char* names[] = {"NextX", "NextY", "NextZ"};
        for (size_t k = 0; k < 3; ++k) {
          DH_ASSIGN_OR_RETURN(int64_t n, numberOf(a->values[k], -32768, 32767, "arrive"));
          v[names[k]] = {n};
        }
      }
      if (const Field* f = s.Find("facing")) {
        DH_ASSIGN_OR_RETURN(int64_t n, single(*f, -32768, 32767, "facing"));
        v["NextDir"] = {n};
      }
    } else if (s.kind == "item") {
      friendly = with({"gives", "amount", "picked", "model"});
      DH_ASSIGN_OR_RETURN(opcode, outline(s, v, fileio::OP_ITEM_AOT_SET, fileio::OP_ITEM_AOT_SET4P));
      v["Id"] = {2};
      const Field* gives = s.Find("gives");
      if (!gives || gives->values.size() != 1) return error(gives ? gives->pos : s.pos, "an item zone needs 'gives: ITEM'");
      DH_ASSIGN_OR_RETURN(int64_t type, itemOf(gives->values[0]));
      v["ItemId"] = {type};
      // One piece unless the statement says otherwise; an `amount` field overwrites this.
      v["Amount"] = {1};
      if (const Field* a = s.Find("amount")) {
        DH_ASSIGN_OR_RETURN(int64_t n, single(*a, 0, 65535, "amount"));
        v["Amount"] = {n};
      }
      if (const Field* p = s.Find("picked")) {
        if (p->values.size() != 1) return error(p->pos, "picked takes one flag");
        const Value& pv = p->values[0];
        // A plain number is the index itself. A flag's name gives its bit number, and its array
        // must be 8 because the instruction stores no array: a flag declared as 8:20 gives 20,
        // while 3:20 would silently mean a different bit and is refused.
        if (pv.kind == Value::Number) {
          DH_ASSIGN_OR_RETURN(int64_t n, numberOf(pv, 0, 65535, "picked"));
          v["ItemPickedIndex"] = {n};
        } else {
          DH_ASSIGN_OR_RETURN(FlagName f, flagOf(pv));
          if (f.array != 8)
            return error(pv.pos, fmt::format("picked names a flag of bit array 8, where the game keeps the items taken; '{}' is {}:{}",
                                             pv.text, f.array, f.bit));
          v["ItemPickedIndex"] = {f.bit};
        }
      }
      if (const Field* m = s.Find("model")) {
        if (m->values.size() != 1) return error(m->pos, "model takes one item model");
        DH_ASSIGN_OR_RETURN(int64_t n, entryOf(m->values[0], names_.itemModels, "item model", "the room's itemModels"));
        v["Md1ModelId"] = {n};
      }
    } else {
      friendly = with(s.kind == "examine" ? std::vector<std::string>{"shows"}
                      : s.kind == "event" ? std::vector<std::string>{"runs", "thread"}
                                          : std::vector<std::string>{"kind", "data"});
      DH_ASSIGN_OR_RETURN(opcode, outline(s, v, fileio::OP_AOT_SET, fileio::OP_AOT_SET4P));
      DH_TRY(zoneData(s, s.kind, v));
    }
    // Has to be the last layer, so that a field written by its raw name replaces the value worked
    // out above, Id included.
    DH_TRY(rawFields(s, opcode, v, friendly));
    return emit(code, opcode, v, s.pos);
  }

  // Gives an existing zone a new purpose through AotReset. No outline is built, and the number
  // comes from zones_, where collectZones has entered the zones that rearm names.
  base::Status rearm(Code& code, const Stmt& s) {
    SCDFieldValues v;
    v["Aot"] = {zones_.at(s.word)};
    const std::string as = s.fields[0].values[0].text;
    std::vector<std::string> friendly = {"as"};
    // The lists mirror the fields zoneData reads for each kind. Anything other than examine or
    // event takes zoneData's general branch and so needs `kind`.
    if (as == "examine") friendly.push_back("shows");
    else if (as == "event") friendly.insert(friendly.end(), {"runs", "thread"});
    else friendly.insert(friendly.end(), {"kind", "data"});
    DH_TRY(zoneData(s, as, v));
    DH_TRY(rawFields(s, fileio::OP_AOT_RESET, v, friendly));
    return emit(code, fileio::OP_AOT_RESET, v, s.pos);
  }

  // ---- instructions ----

  base::Status emit(Code& code, uint8_t opcode, const SCDFieldValues& v, Pos pos, int label = -1) {
    // Every instruction of a language statement passes through here; asm text does not, as the
    // assembler has already encoded it.
    auto bytes = EncodeSCDInstruction(opcode, v);
    if (!bytes) return error(pos, bytes.error().message);
    Ins in;
    in.bytes = std::move(*bytes);
    in.line = pos.line;
    // The length cannot be known yet, since the block's contents come later. Only the label and
    // the counting origin are noted, and chunk() overwrites bytes 2 and 3. A label may therefore
    // be given only to instructions that carry their BlockLength there.
    if (label >= 0) {
      in.label = label;
      in.origin = fileio::scriptInstructionInfo[opcode].BlockOrigin;
    }
    code.ins.push_back(std::move(in));
    return {};
  }

  // Writes one instruction per test with no jumps between them, so it must be called right after
  // an IfStart: that block is what a failing test leaves.
  base::Status tests(Code& code, const std::vector<Test>& ts) {
    for (const Test& t : ts) {
      if (t.kind == Test::Compare) {
        DH_ASSIGN_OR_RETURN(int64_t var, varOf(t.subject));
        // The range covers signed and unsigned 16-bit spellings, so both -1 and 65535 are
        // accepted.
        DH_ASSIGN_OR_RETURN(int64_t n, numberOf(t.rhs, -32768, 65535, "compared value"));
        DH_TRY(emit(code, fileio::OP_COMPARE, {{"VarId", {var}}, {"Operation", {t.op}}, {"Value", {n}}}, t.pos));
        continue;
      }
      // A bare variable used as a condition is caught before flagOf, whose message is about flags,
      // so the user sees the comparison to write.
      if (t.kind == Test::Flag && t.subject.kind == Value::Name && vars_.count(t.subject.text))
        return error(t.subject.pos, fmt::format("'{}' is a variable: compare it ({} == 1)", t.subject.text, t.subject.text));
      DH_ASSIGN_OR_RETURN(FlagName f, flagOf(t.subject));
      // A bare flag wants 1 and a negated one 0; the explicit comparison replaces this with the
      // number written.
      int64_t want = t.kind == Test::NotFlag ? 0 : 1;
      if (t.kind == Test::FlagIs) {
        DH_ASSIGN_OR_RETURN(want, numberOf(t.rhs, 0, 255, "flag value"));
      }
      DH_TRY(emit(code, fileio::OP_CHECK_BIT, {{"BitArray", {f.array}}, {"BitNumber", {f.bit}}, {"Value", {want}}}, t.pos));
    }
    return {};
  }

  // Reads a field that must hold exactly `count` signed 16-bit numbers; a missing field and a
  // wrong count give the same message, placed at the field if there is one.
  base::Result<std::vector<int64_t>> coordinates(const Stmt& s, const char* name, size_t count) {
    const Field* f = s.Find(name);
    if (!f || f->values.size() != count)
      return error(f ? f->pos : s.pos, fmt::format("{} takes {} numbers", name, count));
    std::vector<int64_t> out;
    for (const Value& v : f->values) {
      DH_ASSIGN_OR_RETURN(int64_t n, numberOf(v, -32768, 32767, name));
      out.push_back(n);
    }
    return out;
  }

  // The pointer leads into the statement's own field, so it stays valid as long as the parsed
  // script in file_ is not changed.
  base::Result<const Value*> one(const Stmt& s, const char* name) {
    const Field* f = s.Find(name);
    if (!f) return error(s.pos, fmt::format("{} needs its {}", s.kind, name));
    if (f->values.size() != 1) return error(f->values[1].pos, fmt::format("{} takes one value here", s.kind));
    return &f->values[0];
  }

  base::Result<int64_t> waitTicks(const Stmt& s) {
    const Value& v = s.fields[0].values[0];
    // Ticks are parsed again from the text with base 0, so the prefix counts: 0x1E is 30 and 010
    // is octal 8. The test for a point comes first because stoll would stop there and return the
    // whole part.
    if (s.word == "ticks") {
      if (v.text.find('.') != std::string::npos) return error(v.pos, "ticks are whole numbers");
      int64_t n = 0;
      try {
        n = std::stoll(v.text, nullptr, 0);
      } catch (...) {
        return error(v.pos, fmt::format("'{}' is not a number", v.text));
      }
      if (n < 0 || n > 65535) return error(v.pos, "a wait is 0-65535 ticks");
      return n;
    }
    double secs = 0;
    try {
      secs = std::stod(v.text);
    } catch (...) {
      return error(v.pos, fmt::format("'{}' is not a number of seconds", v.text));
    }
    const double steps = secs * kTicksPerSecond;
    const int64_t n = std::llround(steps);
    // Rounding is accepted up to a twentieth of a step, enough for decimals such as 0.333 (9.99
    // steps, becomes 10). 0.33 is 9.9 steps and is refused, with 10 ticks suggested.
    if (std::abs(steps - static_cast<double>(n)) > 0.05)
      return error(v.pos, fmt::format("{} s is {:.2f} steps of 1/30 s: write a whole number of steps (wait {} ticks)", v.text, steps, n));
    if (n > 65535) return error(v.pos, "a wait is at most 65535 steps of 1/30 s (about 36 minutes)");
    return n;
  }

  base::Status statements(Code& code, const std::vector<Stmt>& body, Context& ctx) {
    for (const Stmt& s : body) DH_TRY(statement(code, s, ctx));
    return {};
  }

  // Picks the translation by the statement's kind; each branch returns, so reaching the end means
  // the kind is unknown. Blocks recurse through statements() into the same Code, which keeps their
  // labels in one numbering.
  base::Status statement(Code& code, const Stmt& s, Context& ctx) {
    using namespace fileio;
    const std::string& k = s.kind;
    if (k == "if") {
      const int elsePart = code.NewLabel(), end = code.NewLabel();
      // The word is checked as well as the body, so an else part written empty still gets its
      // ElseStart.
      const bool hasElse = !s.elseBody.empty() || s.word == "else";
      DH_TRY(emit(code, OP_IF_START, {}, s.pos, hasElse ? elsePart : end));
      DH_TRY(tests(code, s.tests));
      DH_TRY(statements(code, s.body, ctx));
      if (hasElse) {
        DH_TRY(emit(code, OP_ELSE_START, {}, s.pos, end));
        // Placed after the ElseStart: a failing test must land on the first instruction of the
        // else part, while the then part runs into the ElseStart and is taken past the else part
        // to `end`.
        code.Place(elsePart);
        DH_TRY(statements(code, s.elseBody, ctx));
      } else {
        DH_TRY(emit(code, OP_END_IF, {}, s.pos));
      }
      code.Place(end);
      return {};
    }
    if (k == "repeat" || k == "while") {
      int64_t count = kWhileRounds;
      if (k == "repeat") {
        // The count has to be a literal number from 0 to 65535; a variable is refused by numberOf.
        DH_ASSIGN_OR_RETURN(const Value* v, one(s, "count"));
        DH_ASSIGN_OR_RETURN(count, numberOf(*v, 0, 65535, "repeat count"));
      }
      const int end = code.NewLabel();
      DH_TRY(emit(code, OP_FOR_START, {{"Count", {count}}}, s.pos, end));
      // Counts open blocks only so that break can be checked. It is raised before the body is
      // compiled and lowered after it, also when loops are nested.
      ++ctx.loops;
      if (k == "while") {
        // The loop's exit sits in the else part. When the tests hold, the body ends at the
        // ElseStart, which skips the Break to `next`, the ForEnd; when one fails, control goes to
        // `stop` and reaches the Break.
        const int stop = code.NewLabel(), next = code.NewLabel();
        DH_TRY(emit(code, OP_IF_START, {}, s.pos, stop));
        DH_TRY(tests(code, s.tests));
        DH_TRY(statements(code, s.body, ctx));
        DH_TRY(emit(code, OP_ELSE_START, {}, s.pos, next));
        code.Place(stop);
        DH_TRY(emit(code, OP_BREAK, {}, s.pos));
        code.Place(next);
      } else {
        DH_TRY(statements(code, s.body, ctx));
      }
      --ctx.loops;
      DH_TRY(emit(code, OP_FOR_END, {}, s.pos));
      // Placed behind the ForEnd, so the length in the ForStart takes in the whole loop with its
      // closing instruction.
      code.Place(end);
      return {};
    }
    if (k == "switch") {
      DH_ASSIGN_OR_RETURN(const Value* var, one(s, "var"));
      DH_ASSIGN_OR_RETURN(int64_t id, varOf(*var));
      const int end = code.NewLabel();
      DH_TRY(emit(code, OP_SWITCH, {{"VarId", {id}}}, s.pos, end));
      // A switch counts as a block that can be left, so break is allowed in a case even with no
      // loop around it.
      ++ctx.loops;
      bool sawDefault = false;
      // Collects values over the whole switch, so a repeated value is found in the same case and
      // across different ones.
      std::set<int64_t> seen;
      for (const Case& c : s.cases) {
        // Tested before each case, so it refuses an ordinary case after the default and also a
        // second default.
        if (sawDefault) return error(c.pos, "the default comes last");
        if (c.values.empty()) {
          sawDefault = true;
          DH_TRY(emit(code, OP_DEFAULT, {}, c.pos));
        } else {
          for (size_t i = 0; i < c.values.size(); ++i) {
            DH_ASSIGN_OR_RETURN(int64_t n, numberOf(c.values[i], 0, 65535, "case value"));
            if (!seen.insert(n).second) return error(c.values[i].pos, fmt::format("a second case {}", n));
            const int next = code.NewLabel();
            DH_TRY(emit(code, OP_CASE, {{"Value", {n}}}, c.values[i].pos, next));
            // For all values but the last, the label goes right behind the Case itself, so its
            // block is empty and the next Case follows. Only the last value's Case spans the body.
            // For `case 1, 2 { A }` that is Case 1, Case 2, A, Break, and then the second label.
            if (i + 1 < c.values.size()) {
              code.Place(next);
            } else {
              DH_TRY(statements(code, c.body, ctx));
              // Added after every case body, even one that already ends in a break, so that a case
              // does not run on into the next.
              DH_TRY(emit(code, OP_BREAK, {}, c.pos));
              code.Place(next);
            }
          }
          continue;
        }
        DH_TRY(statements(code, c.body, ctx));
        DH_TRY(emit(code, OP_BREAK, {}, c.pos));
      }
      --ctx.loops;
      // The label is placed after the EndSwitch, so the length in the Switch covers that
      // instruction too.
      DH_TRY(emit(code, OP_END_SWITCH, {}, s.pos));
      code.Place(end);
      return {};
    }
    if (k == "break") {
      if (ctx.loops == 0) return error(s.pos, "'break' outside a repeat, while or switch");
      return emit(code, OP_BREAK, {}, s.pos);
    }
    if (k == "call") {
      // Uses the table of the chunk being compiled, because a Gosub stays within its chunk. The
      // same function can have one number in init and another in main.
      DH_ASSIGN_OR_RETURN(int64_t f, functionOf(s.word, s.wordPos, *ctx.calls));
      return emit(code, OP_GOSUB, {{"Event", {f}}}, s.pos);
    }
    if (k == "start") {
      // Starts a function of the main chunk whichever chunk the statement is in, so the number
      // comes from mainNumbers_ and not from ctx.calls.
      DH_ASSIGN_OR_RETURN(int64_t f, functionOf(s.word, s.wordPos, mainNumbers_));
      int64_t thread = kAnyThread;
      if (const Field* t = s.Find("thread")) {
        DH_ASSIGN_OR_RETURN(thread, single(*t, 0, 255, "thread"));
      }
      return emit(code, OP_EVT_EXEC, {{"ThreadNum", {thread}}, {"Event", {f}}}, s.pos);
    }
    if (k == "wait") {
      DH_ASSIGN_OR_RETURN(int64_t n, waitTicks(s));
      return emit(code, OP_SLEEP, {{"Count", {n}}}, s.pos);
    }
    if (k == "set" || k == "clear" || k == "toggle") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(FlagName f, flagOf(*v));
      // The Operation codes of SetBit: 1 sets the bit, 0 clears it, 7 toggles it.
      const int64_t op = k == "set" ? 1 : k == "clear" ? 0 : 7;
      return emit(code, OP_SET_BIT, {{"BitArray", {f.array}}, {"BitNumber", {f.bit}}, {"Operation", {op}}}, s.pos);
    }
    if (k == "invert") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t id, varOf(*v));
      // Operation 8 is the code left out of the kOps table below: it takes no operand, so it has a
      // statement of its own and no Value is passed.
      return emit(code, OP_CALC, {{"Operation", {8}}, {"VarId", {id}}}, s.pos);
    }
    if (k == "assign") {
      DH_ASSIGN_OR_RETURN(int64_t id, varOf(s.fields[0].values[0]));
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "value"));
      // A plain assignment picks the instruction by its right side: `x = y` copies variable to
      // variable with Copy, `x = 5` stores a constant with Save.
      if (s.word == "=") {
        if (v->kind == Value::Name) {
          DH_ASSIGN_OR_RETURN(int64_t from, varOf(*v));
          return emit(code, OP_COPY, {{"DestVarId", {id}}, {"SourceVarId", {from}}}, s.pos);
        }
        DH_ASSIGN_OR_RETURN(int64_t n, numberOf(*v, -32768, 65535, "value"));
        return emit(code, OP_SAVE, {{"VarId", {id}}, {"Value", {n}}}, s.pos);
      }
      static const std::map<std::string, int> kOps = {{"+=", 0}, {"-=", 1}, {"*=", 2}, {"/=", 3}, {"%=", 4},
                                                      {"|=", 5}, {"&=", 6}, {"^=", 7}, {"<<=", 9}, {">>=", 10}};
      // Caught at compile time because the divisor is always a literal here: the numberOf below
      // refuses names, so `x /= y` cannot be written.
      if (v->kind == Value::Number && v->n == 0 && (s.word == "/=" || s.word == "%="))
        return error(v->pos, "dividing by 0 ends the game");
      // The operand's range is 0-255, narrower than that of a plain assignment, and a negative one
      // is refused: write `x -= 5` and not `x += -5`.
      DH_ASSIGN_OR_RETURN(int64_t n, numberOf(*v, 0, 255, "a calculation's operand"));
      return emit(code, OP_CALC, {{"Operation", {kOps.at(s.word)}}, {"VarId", {id}}, {"Value", {n}}}, s.pos);
    }
    if (k == "door" || k == "item" || k == "examine" || k == "event" || k == "zone") return zone(code, s);
    if (k == "disarm") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      // A zone given by number has no entry in zones_, so this test must come before the at()
      // below.
      if (v->kind != Value::Name) return error(v->pos, "disarm takes a zone's name (declare it: zone NAME = N)");
      return emit(code, OP_AOT_RESET, {{"Aot", {zones_.at(v->text)}}}, s.pos);
    }
    if (k == "rearm") return rearm(code, s);
    if (k == "show") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t m, entryOf(*v, names_.messages, "message", "the room's messages"));
      return emit(code, OP_MESSAGE_ON, {{"Message", {m}}}, s.pos);
    }
    if (k == "cut") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "to"));
      DH_ASSIGN_OR_RETURN(int64_t c, entryOf(*v, names_.cameras, "camera", "the room's cameras"));
      return emit(code, OP_CUT_CHG, {{"CameraId", {c}}}, s.pos);
    }
    if (k == "place") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t m, entryOf(*v, names_.itemModels, "item model", "the room's itemModels"));
      DH_ASSIGN_OR_RETURN(std::vector<int64_t> at, coordinates(s, "at", 3));
      int64_t turned = 0;
      if (const Field* t = s.Find("turned")) {
        DH_ASSIGN_OR_RETURN(turned, single(*t, -32768, 32767, "turned"));
      }
      // The statement offers one angle, which goes to the middle of the three direction values;
      // the outer two are fixed at 0.
      return emit(code, OP_OBJ_MODEL_SET, {{"ObjectIndex", {m}}, {"Position", at}, {"Direction", {0, turned, 0}}}, s.pos);
    }
    if (k == "select") {
      if (s.word == "player") return emit(code, OP_WORK_SET, {{"Component", {1}}}, s.pos);
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t m, entryOf(*v, names_.itemModels, "item model", "the room's itemModels"));
      return emit(code, OP_WORK_SET, {{"Component", {4}}, {"Index", {m}}}, s.pos);
    }
    if (k == "move") {
      DH_ASSIGN_OR_RETURN(std::vector<int64_t> to, coordinates(s, "to", 3));
      return emit(code, OP_POS_SET, {{"X", {to[0]}}, {"Y", {to[1]}}, {"Z", {to[2]}}}, s.pos);
    }
    if (k == "turn") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "to"));
      DH_ASSIGN_OR_RETURN(int64_t n, numberOf(*v, 0, 65535, "angle"));
      return emit(code, OP_MEMBER_SET, {{"MemberIndex", {15}}, {"Value", {n}}}, s.pos);
    }
    if (k == "play") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t p, entryOf(*v, names_.sounds, "sound", "the room's sound bank"));
      SCDFieldValues f = {{"Program", {p}}};
      // The position is given whole or not at all: without `at` none of X, Y and Z is passed, and
      // with it all three must be there.
      if (s.Find("at")) {
        DH_ASSIGN_OR_RETURN(std::vector<int64_t> at, coordinates(s, "at", 3));
        f["X"] = {at[0]};
        f["Y"] = {at[1]};
        f["Z"] = {at[2]};
      }
      if (const Field* vol = s.Find("volume")) {
        DH_ASSIGN_OR_RETURN(int64_t n, single(*vol, 0, 127, "volume"));
        f["Volume"] = {n};
      }
      return emit(code, OP_SE_ON, f, s.pos);
    }
    if (k == "ambience") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t p, entryOf(*v, names_.sounds, "sound", "the room's sound bank"));
      // A word other than off and on gives operation 2.
      const int64_t op = s.word == "off" ? 0 : s.word == "on" ? 1 : 2;
      SCDFieldValues f = {{"Id", {p}}, {"Operation", {op}}};
      if (const Field* vol = s.Find("volume")) {
        if (vol->values.empty() || vol->values.size() > 2) return error(vol->pos, "volume: LEVEL or LEFT, RIGHT (0-127)");
        DH_ASSIGN_OR_RETURN(int64_t l, numberOf(vol->values[0], 0, 255, "volume"));
        // One level serves both sides, so `volume: 90` gives 90 left and 90 right; a second value
        // replaces the right one.
        int64_t r = l;
        if (vol->values.size() == 2) {
          DH_ASSIGN_OR_RETURN(r, numberOf(vol->values[1], 0, 255, "volume"));
        }
        f["LeftVolume"] = {l};
        f["RightVolume"] = {r};
      }
      return emit(code, OP_SCE_BGM_CONTROL, f, s.pos);
    }
    if (k == "sprite") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      // Effects of the room begin at Id 7, which is why a written number may be at most 248: 7 +
      // 248 is 255.
      DH_ASSIGN_OR_RETURN(int64_t e, entryOf(*v, names_.effects, "sprite effect", "the room's effects", 248));
      DH_ASSIGN_OR_RETURN(std::vector<int64_t> at, coordinates(s, "at", 3));
      SCDFieldValues f = {{"Id", {7 + e}}, {"X", {at[0]}}, {"Y", {at[1]}}, {"Z", {at[2]}}};
      if (const Field* d = s.Find("facing")) {
        DH_ASSIGN_OR_RETURN(int64_t n, single(*d, 0, 65535, "facing"));
        f["DirY"] = {n};
      }
      return emit(code, OP_SCE_ESPR_ON, f, s.pos);
    }
    if (k == "remove") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t id, entryOf(*v, names_.shapes, "shape", "the room's shapes"));
      return emit(code, OP_SCA_ID_SET, {{"Id", {id}}}, s.pos);
    }
    if (k == "lose") {
      DH_ASSIGN_OR_RETURN(const Value* v, one(s, "what"));
      DH_ASSIGN_OR_RETURN(int64_t type, itemOf(*v));
      // itemOf lets through types up to 65535, so the narrower limit of this instruction is tested
      // here.
      if (type > 255) return error(v->pos, "lose takes item types 0-255");
      return emit(code, OP_SCE_ITEM_LOST, {{"ItemId", {type}}}, s.pos);
    }
    // Hands over the chunk's own function numbers, so calls in the asm text resolve as call
    // statements do, and the column, so errors on its first line can point at it.
    if (k == "asm") return assembly(code, s.asmText, s.asmLine, *ctx.calls, s.asmCol);
    return error(s.pos, fmt::format("unknown statement '{}'", k));
  }

  // An assembler error "FILE:LINE: message" in the language's own form.
  base::Error asmError(const base::Error& e, int hintLine = 0, int hintCol = 0) const {
    const std::string prefix = src_.file + ":";
    const std::string& m = e.message;
    if (m.compare(0, prefix.size(), prefix) == 0) {
      const size_t colon = m.find(": ", prefix.size());
      if (colon != std::string::npos) {
        const int line = std::atoi(m.c_str() + prefix.size());
        // The column of the line's first word.
        size_t start = 0;
        // Steps over line ends until `start` is the offset of the wanted line. If the text has
        // fewer lines, start becomes npos and the column stays 1.
        for (int l = 1; l < line && start != std::string::npos; ++l) {
          start = src_.text.find('\n', start);
          if (start != std::string::npos) ++start;
        }
        int col = 1;
        // Asm text may begin in the middle of a line, after the statement's opening; there the
        // first word of the line is not the faulty one, so the caller's column is used.
        if (line == hintLine) col = hintCol;
        else if (start != std::string::npos)
          while (start + static_cast<size_t>(col - 1) < src_.text.size() &&
                 (src_.text[start + static_cast<size_t>(col - 1)] == ' ' || src_.text[start + static_cast<size_t>(col - 1)] == '\t'))
            ++col;
        return ErrorAt(src_, {line, col}, m.substr(colon + 2));
      }
    }
    // A message in another form is passed on unchanged.
    return e;
  }

  base::Status assembly(Code& code, const std::string& text, int firstLine, const std::map<std::string, int>& calls,
                        int firstCol = 0) {
    auto listing = AssembleSCDBody(text, src_.file, firstLine, calls);
    if (!listing) return asmError(listing.error(), firstCol > 0 ? firstLine : 0, firstCol);
    const std::vector<SCDSourceLine>& lines = listing->Lines;
    for (size_t i = 0; i < lines.size(); ++i) {
      const size_t from = static_cast<size_t>(lines[i].Offset);
      // An instruction takes the bytes up to the start of the next one. These Ins keep label -1,
      // so chunk() moves them as they are and leaves the lengths the assembler wrote alone.
      const size_t to = i + 1 < lines.size() ? static_cast<size_t>(lines[i + 1].Offset) : listing->Chunk.size();
      Ins in;
      in.bytes.assign(listing->Chunk.begin() + static_cast<std::ptrdiff_t>(from), listing->Chunk.begin() + static_cast<std::ptrdiff_t>(to));
      in.line = lines[i].Line;
      code.ins.push_back(std::move(in));
    }
    // `.bytes` lines have no listing entry: what follows the last instruction goes with it.
    if (lines.empty() && !listing->Chunk.empty()) code.ins.push_back({listing->Chunk, firstLine});
    return {};
  }

  void collectCalls(const std::vector<Stmt>& body, std::vector<std::pair<std::string, Pos>>& out) {
    for (const Stmt& s : body) {
      // Sees call statements only. Calls inside asm text are not collected, so a function named
      // just there is not brought into the init chunk.
      if (s.kind == "call") out.push_back({s.word, s.wordPos});
      collectCalls(s.body, out);
      collectCalls(s.elseBody, out);
      for (const Case& c : s.cases) collectCalls(c.body, out);
    }
  }

  base::Result<SCDListing> wholeChunk(const std::string& text, int firstLine) {
    // Blank lines in front keep the assembler's line numbers those of the file.
    const std::string padded = std::string(static_cast<size_t>(std::max(0, firstLine - 1)), '\n') + text;
    auto listing = AssembleSCDListing(padded, src_.file);
    if (!listing) return asmError(listing.error());
    return *listing;
  }

  // Compiles every function first and then lays them out, because the function table at the front
  // needs all sizes. `order` and `numbers` must agree: the function at index i has to be the one
  // numbered i. `order` must not be empty, since the size error uses its first entry.
  base::Result<SCDListing> chunk(const std::vector<const Function*>& order, const std::map<std::string, int>& numbers) {
    std::vector<Code> codes;
    for (const Function* f : order) {
      Code code;
      Context ctx;
      ctx.calls = &numbers;
      // An asm function gets no EvtEnd added; its text has to bring its own ending. A function in
      // the language always gets one, so its author need not write it.
      if (f->isAsm) {
        DH_TRY(assembly(code, f->asmText, f->asmLine, numbers));
      } else {
        DH_TRY(statements(code, f->body, ctx));
        DH_TRY(emit(code, fileio::OP_EVT_END, {}, f->pos));
      }
      codes.push_back(std::move(code));
    }
    SCDListing out;
    // Offsets count from the start of the chunk, which opens with a table of two bytes per
    // function: with three functions the first one begins at offset 6.
    size_t offset = 2 * codes.size();
    std::vector<size_t> starts;
    for (size_t fi = 0; fi < codes.size(); ++fi) {
      Code& code = codes[fi];
      starts.push_back(offset);
      // The offset of each instruction plus one entry for the end, so a label index equal to the
      // number of instructions is still in range. It must be complete before the next loop, since
      // labels point forward.
      std::vector<size_t> at;
      for (const Ins& in : code.ins) {
        at.push_back(offset);
        offset += in.bytes.size();
      }
      at.push_back(offset);
      for (size_t i = 0; i < code.ins.size(); ++i) {
        Ins& in = code.ins[i];
        // Links the instruction's offset in the finished chunk to its source line and function
        // number, for asm lines as well.
        out.Lines.push_back({static_cast<int>(at[i]), in.line, static_cast<int>(fi)});
        if (in.label < 0) continue;
        // From label to instruction index to byte offset. The length is then counted from the
        // instruction's address plus its origin: from 10 to a target at 30 with origin 4 it is 16.
        const int64_t target = static_cast<int64_t>(at[static_cast<size_t>(code.labelAt[static_cast<size_t>(in.label)])]);
        const int64_t length = target - static_cast<int64_t>(at[i]) - in.origin;
        // Low byte first: a length of 300 is stored as 0x2C, 0x01.
        in.bytes[2] = static_cast<uint8_t>(length);
        in.bytes[3] = static_cast<uint8_t>(length >> 8);
      }
    }
    // By now `offset` is the size of the whole chunk. Testing once here is enough for the 16-bit
    // table entries and the block lengths above, as a chunk that is too long is given up before
    // any bytes are put together.
    if (offset > 0xFFFF)
      return error(order.front()->pos, fmt::format("the script is {} bytes, more than a chunk's 16-bit offsets reach", offset));
    // The table goes out first and the function bodies follow in the same order, which is what
    // `starts` was computed for.
    for (size_t s : starts) {
      out.Chunk.push_back(static_cast<uint8_t>(s));
      out.Chunk.push_back(static_cast<uint8_t>(s >> 8));
    }
    for (const Code& code : codes)
      for (const Ins& in : code.ins) out.Chunk.insert(out.Chunk.end(), in.bytes.begin(), in.bytes.end());
    return out;
  }

  // The texts and names are held by reference and must outlive the compiler; CompileRoomScript
  // runs it within one expression, while its own arguments are still alive.
  const ScriptText& src_;
  const ScriptText& globalsSrc_;
  const ScriptNames& names_;
  // Owns the parsed statements that the function lists and the pointers from one() lead into, so
  // it must not be replaced once chunks are being built.
  ScriptFile file_;
  std::map<std::string, std::string> declaredAt_;
  std::map<std::string, FlagName> flags_;
  std::map<std::string, int64_t> vars_;
  // Holds declared zones at first; assignZones adds the rest, after which the map is only read.
  std::map<std::string, int64_t> zones_;
  // Numbers in the main chunk. Init uses them too, for start statements and event zones, while its
  // own calls go by a separate table.
  std::map<std::string, int> mainNumbers_;
};

}  // namespace
}  // namespace dhs

base::Result<CompiledRoomScript> CompileRoomScript(const ScriptText& room, const ScriptText& globals, const ScriptNames& names) {
  return dhs::Compiler(room, globals, names).Run();
}

base::Result<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> RoomFileScriptChunks(std::span<const uint8_t> rdt) {
  // The header's offsets of the two chunks: init (entry 16) and room script (entry 17) of the
  // table after the eight-byte header. A chunk runs to the end of the file at most; its
  // functions end at their EvtEnd.
  constexpr size_t kHeader = 8;
  // Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, so a
  // value of 0x80 or more does not run into the sign bit of an int.
  auto u32 = [&](size_t at) {
    return static_cast<size_t>(rdt[at] | rdt[at + 1] << 8 | rdt[at + 2] << 16 | static_cast<uint32_t>(rdt[at + 3]) << 24);
  };
  // Must come before the offsets are read, because u32 indexes the span without a bounds test.
  if (rdt.size() < static_cast<size_t>(fileio::kRDTHeaderSize)) return base::Error{"not a room file: shorter than its header"};
  // Entry 16 lies at byte 8 + 64 = 72 and entry 17 at 8 + 68 = 76.
  const size_t init = u32(kHeader + 4 * 16), main = u32(kHeader + 4 * 17);
  // An offset equal to the size is refused too: it would leave a chunk with no bytes.
  if (init >= rdt.size() || main >= rdt.size()) return base::Error{"the room file's script offsets lie past its end"};
  return std::pair{std::vector<uint8_t>(rdt.begin() + static_cast<std::ptrdiff_t>(init), rdt.end()),
                   std::vector<uint8_t>(rdt.begin() + static_cast<std::ptrdiff_t>(main), rdt.end())};
}

}  // namespace dh::forge
