#pragma once
// The script language's reader: text -> statements, and the shared pieces of its compiler and
// decompiler (name matching, the fields each zone kind names, the error form).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "formats/dhs.hpp"

namespace dh::forge::dhs {

struct Pos {
  int line = 0, col = 0;
};

// A value as written: a number, a name (a word or a quoted text) or a pair A:B (a room
// STAGE:ROOM, a flag's ARRAY:BIT).
struct Value {
  enum Kind { Number, Name, Pair } kind = Number;
  int64_t n = 0, n2 = 0;
  std::string text;  // names; numbers as written ("1.5")
  Pos pos;
};

struct Field {
  std::string name;
  Pos pos;
  std::vector<Value> values;
};

// One test of a condition: `flag`, `not flag`, `flag is N`, `var OP N` (OP one of == != > >= <
// <= &).
struct Test {
  enum Kind { Flag, NotFlag, FlagIs, Compare } kind = Flag;
  Value subject;
  int op = 0;  // Compare's operation number
  Value rhs;
  Pos pos;
};

struct Stmt;
struct Case {
  std::vector<Value> values;  // empty: default
  std::vector<Stmt> body;
  Pos pos;
};

struct Stmt {
  std::string kind;  // the statement's first word ("if", "door", "set", ...); "assign" for VAR op= N
  Pos pos;
  std::string word;  // a second word: the zone's name, the operator, on/off/volume, the rearm kind
  Pos wordPos;
  std::vector<Field> fields;  // the statement's named parts ("at", "volume", a zone's fields)
  std::vector<Test> tests;
  std::vector<Stmt> body, elseBody;
  std::vector<Case> cases;
  std::string asmText;  // asm: the text; asmLine its first line
  int asmLine = 0;
  int asmCol = 0;       // a one-line asm: the column its instruction starts at

  const Field* Find(std::string_view name) const {
    for (const Field& f : fields)
      if (f.name == name) return &f;
    return nullptr;
  }
};

struct Function {
  std::string name;
  Pos pos;
  std::vector<Stmt> body;
  bool isAsm = false;
  std::string asmText;
  int asmLine = 0;
};

struct Declaration {
  enum Kind { Flag, Var, Zone } kind = Flag;
  std::string name;
  Pos pos;
  int64_t a = 0, b = 0;  // flag: array, bit; var: id; zone: slot
};

struct ScriptFile {
  std::vector<Declaration> declarations;
  std::optional<Function> init;  // "init"
  bool initAsm = false, mainAsm = false;  // whole chunks in assembly (init's in init->asmText)
  std::string mainAsmText;
  int mainAsmLine = 0;
  std::vector<Function> functions;
};

// "FILE:LINE:COL: message", the line and a caret.
base::Error ErrorAt(const ScriptText& src, Pos pos, const std::string& message);

base::Result<ScriptFile> Parse(const ScriptText& src);

// Names compared as the language compares them: lower case, spaces and '-' as '_'.
std::string NormalName(std::string_view s);
// A name as the decompiler writes it: NormalName when that is a word of the language, else "".
std::string WordFor(std::string_view s);

// The words the language keeps for itself; a name that is one of them is written quoted.
bool IsKeyword(std::string_view word);

}  // namespace dh::forge::dhs
