/*
 * Translates room scripts from text to bytes and back, both ways resting on one table of
 * instruction layouts. Assembling parses the text into lines and labels, gives out offsets, and
 * only then encodes, so that a block can end at a label further down. Disassembling walks the
 * bytes, collects the places where instructions start, and turns block ends that land on one into
 * labels. Single instructions can also be encoded and decoded by field name, from the same table.
 */
#include "formats/scd_asm.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include "fileio/scd_instructions.hpp"

namespace dh::forge {
namespace {

using Field = fileio::RecordField;

// The layout of one opcode. A length of 0 marks an opcode that is not an instruction, which
// EncodeSCDInstruction and the disassembler test for.
struct InstrDesc {
  uint8_t opcode = 0;
  int length = 0;
  std::string_view name;
  std::vector<Field> fields;  // operand fields after the opcode byte, in byte order
  // Block instructions: the block length counts from the instruction's address plus this.
  int blockBase = -1;
};

// Instructions whose bytes have no record but do have a meaning in the game: their operands by
// name for authors (the raw `Bytes=` form is still read). Reserved bytes are written only when
// they are not 0.
const std::vector<std::pair<uint8_t, std::vector<Field>>>& namedOperands() {
  // Each field gives its name, offset from the opcode byte, width in bytes, sign and count. The
  // fields of an entry must follow one another from offset 1 without gaps: the assembler's
  // encode() writes them in turn and does not look at the offset, while EncodeSCDInstruction
  // places them by it.
  static const std::vector<std::pair<uint8_t, std::vector<Field>>> named = {
      {fileio::OP_MESSAGE_ON, {{"Message", 1, 1, false, 1}, {"Reserved", 2, 1, false, 4}}},
      {fileio::OP_SE_ON,
       {{"Program", 1, 1, false, 1},
        {"Volume", 2, 1, false, 1},
        {"Reserved", 3, 1, false, 1},
        {"X", 4, 2, true, 1},
        {"Y", 6, 2, true, 1},
        {"Z", 8, 2, true, 1},
        {"Reserved2", 10, 1, false, 2}}},
      {fileio::OP_SCE_ITEM_LOST, {{"ItemId", 1, 1, false, 1}}},
  };
  return named;
}

bool hasNamedOperands(uint8_t opcode) {
  const auto& named = namedOperands();
  return std::any_of(named.begin(), named.end(), [&](const auto& n) { return n.first == opcode; });
}

bool isReservedField(std::string_view name) { return name.substr(0, 8) == "Reserved"; }

// The engine's instruction table, with the operand fields of each instruction's record; bytes
// that no record field covers are written as one Bytes or Extra list.
const std::array<InstrDesc, 256>& instructionTable() {
  // Built on the first call and kept for the whole run, so references and spans into it stay
  // valid.
  static const std::array<InstrDesc, 256> table = [] {
    using namespace fileio;
    std::array<InstrDesc, 256> t{};
    for (const auto& e : kScriptOpcodeList) {
      InstrDesc& d = t[e.Opcode];
      d.opcode = e.Opcode;
      d.length = e.Length;
      d.name = e.Name;
      d.blockBase = e.BlockOrigin;
      // A record longer than the instruction (Calc2 read as Calc) describes nothing of it.
      if (e.RecordSize != 0 && e.RecordSize <= e.Length) {
        d.fields.assign(e.Operands.begin(), e.Operands.end());
        // An instruction of 8 bytes with a record of 6 gets Extra at offset 6 with a count of 2,
        // so the fields still reach its end.
        if (e.Length > e.RecordSize) d.fields.push_back({"Extra", e.RecordSize, 1, false, e.Length - e.RecordSize});
      } else if (e.Length > 1) {
        // Without a usable record the bytes after the opcode become one list.
        d.fields.push_back({"Bytes", 1, 1, false, size_t{e.Length} - 1});
      }
    }
    // Has to follow the loop, because it replaces the fields the loop has set for these opcodes.
    for (const auto& [opcode, fields] : namedOperands()) t[opcode].fields = fields;
    return t;
  }();
  return table;
}

// The value a field takes when the source leaves it out: a Sleep must carry the Sleeping opcode
// in its second byte, which the interpreter steps onto.
int64_t defaultValue(uint8_t opcode, const Field& f) {
  if (opcode == fileio::OP_SLEEP && f.Name == "Dummy") return fileio::OP_SLEEPING;
  return 0;
}

// In any other instruction a field called Event takes plain numbers and no function name.
bool isEventField(uint8_t opcode, const Field& f) {
  return f.Name == "Event" && (opcode == fileio::OP_EVT_EXEC || opcode == fileio::OP_GOSUB);
}

// The sign is taken off before the 0x test, so "-0x10" is -16. Nothing may follow the digits:
// "12a", "0x" and a lone sign give no value, and neither does a number too large for 64 bits.
std::optional<int64_t> parseNumber(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return neg ? -v : v;
}

// A name cannot begin with a digit, so value() can try a number first without mistaking a name for
// one.
bool isIdentifier(std::string_view s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Empty parts are kept: "1,,2" gives three and an empty text gives one, and an empty part then
// fails as a number. The loop runs one step past the last character to close the final part.
std::vector<std::string_view> splitList(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

struct Line {
  int number = 0;
  enum Kind { Instruction, Bytes } kind = Instruction;
  uint8_t opcode = 0;
  // Views into the source text, which must outlive the assembler.
  std::vector<std::string_view> operands;
  // Fixed while parsing. encode() must produce exactly this many bytes, since offsets and labels
  // are worked out from it.
  int size = 0;
  int offset = 0;  // byte offset in the chunk
  int function = 0;
};

class Assembler {
 public:
  Assembler(std::string_view source, std::string_view fileName) : src_(source), file_(fileName) {}
  // A function body without its `func` line, whose first line is line `firstLine` of its file;
  // Event operands may also name the functions of `functions`.
  Assembler(std::string_view source, std::string_view fileName, int firstLine, const std::map<std::string, int>& functions)
      : src_(source), file_(fileName), firstLine_(firstLine), externalFunctions_(functions) {
    // The nameless function lets a body start without a func line. It is not in functionIndex_, so
    // no operand can name it, but it still takes a table entry of two bytes.
    functions_.push_back("");
  }

  base::Result<std::vector<uint8_t>> Run() {
    if (auto st = parse(); !st) return st.error();
    if (functions_.empty()) return fail(0, "no function: a chunk needs at least one 'func NAME'");
    // Offsets of the functions follow the table of one u16 per function.
    int offset = 2 * static_cast<int>(functions_.size());
    // Lines are stored in function order, so one index runs on through them. Two functions of 3
    // and 5 bytes have a table of 4 bytes, start at 4 and 7, and end the chunk at 12.
    size_t li = 0;
    std::vector<int> funcOffset;
    for (size_t f = 0; f < functions_.size(); ++f) {
      funcOffset.push_back(offset);
      for (auto& [name, at] : pendingLabels_)
        if (at.function == static_cast<int>(f) && at.lineIndex == -1) labels_[name] = {offset, static_cast<int>(f)};
      for (; li < lines_.size() && lines_[li].function == static_cast<int>(f); ++li) {
        // The label gets the offset before the line's size is added, so it points at the line it
        // stands before.
        for (auto& [name, at] : pendingLabels_)
          if (at.lineIndex == static_cast<int>(li)) labels_[name] = {offset, static_cast<int>(f)};
        lines_[li].offset = offset;
        offset += lines_[li].size;
      }
      // Labels that no line of the function came after mark the first byte past it.
      for (auto& [name, at] : pendingLabels_)
        if (at.function == static_cast<int>(f) && at.lineIndex == -2) labels_[name] = {offset, static_cast<int>(f)};
    }
    // By now offset is the size of the whole chunk, so a chunk above 65535 bytes is refused even
    // if its last function starts below that.
    if (offset > 0xFFFF) return fail(0, fmt::format("chunk of {} bytes: function offsets are 16-bit", offset));
    std::vector<uint8_t> out;
    for (int o : funcOffset) {
      out.push_back(static_cast<uint8_t>(o));
      out.push_back(static_cast<uint8_t>(o >> 8));
    }
    // Encoding waits until labels_ is filled, because the label that ends a block stands below the
    // instruction naming it.
    for (const Line& l : lines_) {
      auto bytes = encode(l);
      if (!bytes) return bytes.error();
      out.insert(out.end(), bytes->begin(), bytes->end());
    }
    return out;
  }

  // Meaningful after Run has succeeded, as the offsets are 0 until then. Lines of .bytes are left
  // out.
  std::vector<SCDSourceLine> Lines() const {
    std::vector<SCDSourceLine> out;
    for (const Line& l : lines_)
      if (l.kind == Line::Instruction) out.push_back({l.offset, l.number, l.function});
    return out;
  }

 private:
  struct LabelAt {
    int function;
    int lineIndex;  // line the label precedes; -1 at the function's start, -2 at its end
  };

  base::Error fail(int line, const std::string& msg) const {
    return base::Error{fmt::format("{}:{}: {}", file_, line, msg)};
  }

  base::Status parse() {
    const bool body = firstLine_ > 0;
    // The counter is raised before a line is looked at, hence the start one below firstLine_.
    int number = body ? firstLine_ - 1 : 0;
    size_t pos = 0;
    std::vector<std::pair<std::string, int>> waiting;  // labels not yet followed by a line
    // When pos equals the size there is one last line to read, which is empty if the text ends in
    // a newline. After it pos lies beyond the size and the loop ends.
    while (pos <= src_.size()) {
      size_t end = src_.find('\n', pos);
      if (end == std::string_view::npos) end = src_.size();
      std::string_view text = src_.substr(pos, end - pos);
      pos = end + 1;
      ++number;
      if (size_t c = text.find_first_of(";#"); c != std::string_view::npos) text = text.substr(0, c);
      std::vector<std::string_view> tok;
      for (size_t i = 0; i < text.size();) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
        if (j > i) tok.push_back(text.substr(i, j - i));
        i = j;
      }
      // A loop, so several labels may stand on one line and an instruction may follow them there.
      // A lone ':' is not taken as a label.
      while (!tok.empty() && tok[0].size() > 1 && tok[0].back() == ':') {
        std::string name(tok[0].substr(0, tok[0].size() - 1));
        if (!isIdentifier(name)) return fail(number, fmt::format("bad label name '{}'", name));
        if (functions_.empty()) return fail(number, fmt::format("label '{}' before the first function", name));
        // Labels and functions share one set of names over the whole source, so a label name
        // cannot be used again in another function.
        if (pendingLabels_.count(name) || functionIndex_.count(name))
          return fail(number, fmt::format("'{}' is defined twice", name));
        // The label starts out at the function's end (-2). The next line of the same function, if
        // one comes, puts its index here instead.
        pendingLabels_[name] = {static_cast<int>(functions_.size()) - 1, -2};
        waiting.push_back({name, number});
        tok.erase(tok.begin());
      }
      if (tok.empty()) {
        if (pos > src_.size()) break;
        continue;
      }
      if (tok[0] == "func") {
        if (body) return fail(number, "a 'func' line inside a function's assembly");
        if (tok.size() != 2 || !isIdentifier(tok[1])) return fail(number, "expected 'func NAME'");
        std::string name(tok[1]);
        if (functionIndex_.count(name) || pendingLabels_.count(name))
          return fail(number, fmt::format("'{}' is defined twice", name));
        if (!waiting.empty() && !functions_.empty()) {
          // Labels written just before a new function belong to the end of the previous one.
          waiting.clear();
        }
        functionIndex_[name] = static_cast<int>(functions_.size());
        functions_.push_back(name);
        continue;
      }
      if (functions_.empty()) return fail(number, "instruction before the first 'func NAME'");
      Line l;
      l.number = number;
      l.function = static_cast<int>(functions_.size()) - 1;
      if (tok[0] == ".bytes") {
        l.kind = Line::Bytes;
        // Values may be parted by commas, blanks or both: ".bytes 1,2 3" is three bytes.
        for (size_t i = 1; i < tok.size(); ++i)
          for (auto v : splitList(tok[i])) l.operands.push_back(v);
        l.size = static_cast<int>(l.operands.size());
      } else {
        auto op = fileio::ScriptOpcodeByName(tok[0]);
        if (!op) return fail(number, fmt::format("unknown instruction '{}'", tok[0]));
        l.opcode = *op;
        l.size = instructionTable()[*op].length;
        l.operands.assign(tok.begin() + 1, tok.end());
      }
      // lines_.size() is the index this line is about to get, so this has to come before the
      // push_back.
      for (auto& [name, n] : waiting) pendingLabels_[name].lineIndex = static_cast<int>(lines_.size());
      waiting.clear();
      lines_.push_back(std::move(l));
      if (pos > src_.size()) break;
    }
    return {};
  }

  // Tries a number first, then a function name for Event fields, then a label for a block length.
  base::Result<int64_t> value(const Line& l, const Field& f, std::string_view text) {
    if (auto n = parseNumber(text)) {
      const size_t bits = 8 * f.Width;
      // With two bytes, a signed field takes -32768 to 65535 and an unsigned one 0 to 65535.
      const int64_t lo = f.Signed ? -(int64_t{1} << (bits - 1)) : 0;
      // Signed fields also take their unsigned spelling (0xFFFF for -1).
      const int64_t hi = (int64_t{1} << bits) - 1;
      if (*n < lo || *n > hi) return fail(l.number, fmt::format("{} = {} does not fit {} bits", f.Name, text, bits));
      return *n;
    }
    if (isEventField(l.opcode, f)) {
      auto it = functionIndex_.find(std::string(text));
      // A function's number is its place in the source, counted from 0. The source's own functions
      // win over external ones of the same name.
      if (it != functionIndex_.end()) return it->second;
      if (auto ext = externalFunctions_.find(std::string(text)); ext != externalFunctions_.end()) return ext->second;
      return fail(l.number, fmt::format("unknown function '{}'", text));
    }
    if (f.Name == "BlockLength" && instructionTable()[l.opcode].blockBase >= 0) return blockLength(l, text);
    return fail(l.number, fmt::format("{}: '{}' is not a number", f.Name, text));
  }

  base::Result<int64_t> blockLength(const Line& l, std::string_view label) {
    auto it = labels_.find(std::string(label));
    if (it == labels_.end()) return fail(l.number, fmt::format("unknown label '{}'", label));
    // Offsets run on through the whole chunk, so a label of a later function would still give a
    // length that looks valid; this check is what refuses it.
    if (it->second.second != l.function)
      return fail(l.number, fmt::format("label '{}' is in another function", label));
    // For an instruction at offset 10 with a block base of 4, a label at 20 gives 6. A label at 14
    // gives 0, which is accepted as an empty block.
    int64_t len = it->second.first - (l.offset + instructionTable()[l.opcode].blockBase);
    if (len < 0 || len > 0xFFFF)
      return fail(l.number, fmt::format("block end '{}' lies before the block's start", label));
    return len;
  }

  base::Result<std::vector<uint8_t>> encode(const Line& l) {
    std::vector<uint8_t> out;
    if (l.kind == Line::Bytes) {
      for (auto t : l.operands) {
        auto n = parseNumber(t);
        if (!n || *n < 0 || *n > 255) return fail(l.number, fmt::format(".bytes: '{}' is not a byte", t));
        out.push_back(static_cast<uint8_t>(*n));
      }
      return out;
    }
    const InstrDesc& d = instructionTable()[l.opcode];
    // Limited to opcodes with named operands; elsewhere Bytes is an ordinary field and goes
    // through the general path below.
    if (hasNamedOperands(l.opcode) && !l.operands.empty() && l.operands[0].substr(0, 6) == "Bytes=") {
      // The raw form these instructions had before their operands were named.
      if (l.operands.size() > 1) return fail(l.number, fmt::format("{}: Bytes= stands alone", d.name));
      auto parts = splitList(l.operands[0].substr(6));
      if (static_cast<int>(parts.size()) != d.length - 1)
        return fail(l.number, fmt::format("Bytes takes {} values, got {}", d.length - 1, parts.size()));
      out.push_back(l.opcode);
      for (auto t : parts) {
        auto n = parseNumber(t);
        if (!n || *n < 0 || *n > 255) return fail(l.number, fmt::format("Bytes: '{}' is not a byte", t));
        out.push_back(static_cast<uint8_t>(*n));
      }
      return out;
    }
    // The values start at their defaults, so operands the line leaves out are still written and
    // the instruction keeps its full length.
    std::vector<std::vector<int64_t>> values(d.fields.size());
    for (size_t i = 0; i < d.fields.size(); ++i)
      values[i].assign(d.fields[i].Count, defaultValue(l.opcode, d.fields[i]));
    std::set<std::string> seen;
    for (auto op : l.operands) {
      size_t eq = op.find('=');
      std::string_view name = eq == std::string_view::npos ? std::string_view{} : op.substr(0, eq);
      std::string_view text = eq == std::string_view::npos ? op : op.substr(eq + 1);
      // A bare word is short for BlockLength=word, so "L20" and "BlockLength=L20" mean the same,
      // and giving both is refused as a repeat.
      if (eq == std::string_view::npos) {
        if (d.blockBase < 0 || !isIdentifier(op))
          return fail(l.number, fmt::format("operand '{}' should be Field=value", op));
        name = "BlockLength";
      }
      auto fi = std::find_if(d.fields.begin(), d.fields.end(), [&](const Field& f) { return f.Name == name; });
      if (fi == d.fields.end()) {
        std::string known;
        for (const auto& f : d.fields) known += fmt::format("{}{}", known.empty() ? "" : ", ", f.Name);
        return fail(l.number, fmt::format("{} has no operand '{}' (operands: {})", d.name, name,
                                          known.empty() ? "none" : known));
      }
      if (!seen.insert(std::string(name)).second) return fail(l.number, fmt::format("{} given twice", name));
      auto parts = splitList(text);
      if (parts.size() != fi->Count)
        return fail(l.number, fmt::format("{} takes {} value{}, got {}", fi->Name, fi->Count, fi->Count == 1 ? "" : "s",
                                          parts.size()));
      size_t idx = static_cast<size_t>(fi - d.fields.begin());
      for (size_t k = 0; k < parts.size(); ++k) {
        auto v = value(l, *fi, parts[k]);
        if (!v) return v.error();
        values[idx][k] = *v;
      }
    }
    out.push_back(l.opcode);
    // Low byte first. Through uint64_t a negative value keeps its two's complement bits: -2 in two
    // bytes is FE FF.
    for (size_t i = 0; i < d.fields.size(); ++i)
      for (int64_t v : values[i])
        for (size_t b = 0; b < d.fields[i].Width; ++b) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b)));
    return out;
  }

  std::string_view src_;
  std::string file_;
  // 0 for a whole chunk with func lines, above 0 for the body of a single function.
  int firstLine_ = 0;
  std::map<std::string, int> externalFunctions_;
  std::vector<std::string> functions_;
  std::map<std::string, int> functionIndex_;
  // Holds label positions as line indexes while parsing; Run turns them into the byte offsets kept
  // in labels_.
  std::map<std::string, LabelAt> pendingLabels_;
  std::map<std::string, std::pair<int, int>> labels_;  // name -> (offset, function)
  std::vector<Line> lines_;
};

}  // namespace

base::Result<std::vector<uint8_t>> AssembleSCD(std::string_view source, std::string_view fileName) {
  return Assembler(source, fileName).Run();
}

base::Result<SCDListing> AssembleSCDListing(std::string_view source, std::string_view fileName) {
  Assembler a(source, fileName);
  // Run has to come before Lines, which reads the offsets it sets.
  DH_ASSIGN_OR_RETURN(std::vector<uint8_t> chunk, a.Run());
  return SCDListing{std::move(chunk), a.Lines()};
}

// firstLine must be 1 or more, because parse() tells a body from a whole chunk by it.
base::Result<SCDListing> AssembleSCDBody(std::string_view text, std::string_view fileName, int firstLine,
                                         const std::map<std::string, int>& functions) {
  Assembler a(text, fileName, firstLine, functions);
  DH_ASSIGN_OR_RETURN(std::vector<uint8_t> chunk, a.Run());
  SCDListing out;
  // Drops the single table entry, so that offsets count from the body's first byte: what stood at
  // 2 in the chunk is at 0 here.
  out.Chunk.assign(chunk.begin() + 2, chunk.end());
  for (SCDSourceLine l : a.Lines()) {
    l.Offset -= 2;
    out.Lines.push_back(l);
  }
  return out;
}

// The span points into the static table and is empty for an opcode without operands.
std::span<const fileio::RecordField> SCDInstructionFields(uint8_t opcode) { return instructionTable()[opcode].fields; }

// The same rule as defaultValue, for callers that have just the field's name; the two must be
// changed together.
int64_t SCDFieldDefault(uint8_t opcode, std::string_view field) {
  return opcode == fileio::OP_SLEEP && field == "Dummy" ? fileio::OP_SLEEPING : 0;
}

base::Result<std::vector<uint8_t>> EncodeSCDInstruction(uint8_t opcode, const SCDFieldValues& values) {
  const InstrDesc& d = instructionTable()[opcode];
  if (d.length == 0) return base::Error{fmt::format("opcode {} is not an instruction", opcode)};
  std::vector<uint8_t> out(static_cast<size_t>(d.length), 0);
  out[0] = opcode;
  // Names and counts are checked before any value is written, so indexing up to f.Count below
  // stays inside each list.
  for (const auto& [name, vals] : values) {
    auto fi = std::find_if(d.fields.begin(), d.fields.end(), [&](const Field& f) { return f.Name == name; });
    if (fi == d.fields.end()) {
      std::string known;
      for (const auto& f : d.fields) known += fmt::format("{}{}", known.empty() ? "" : ", ", f.Name);
      return base::Error{fmt::format("{} has no field '{}' (fields: {})", d.name, name, known.empty() ? "none" : known)};
    }
    if (vals.size() != fi->Count)
      return base::Error{fmt::format("{} takes {} value{}, got {}", fi->Name, fi->Count, fi->Count == 1 ? "" : "s", vals.size())};
  }
  for (const Field& f : d.fields) {
    auto it = values.find(std::string(f.Name));
    for (size_t k = 0; k < f.Count; ++k) {
      const int64_t v = it != values.end() ? it->second[k] : defaultValue(opcode, f);
      const size_t bits = 8 * f.Width;
      const int64_t lo = f.Signed ? -(int64_t{1} << (bits - 1)) : 0;
      const int64_t hi = (int64_t{1} << bits) - 1;
      if (v < lo || v > hi) return base::Error{fmt::format("{} = {} does not fit {} bits", f.Name, v, bits)};
      // Placed by offset, unlike in the assembler's encode(): value k of a two-byte field at
      // offset 4 starts at 4 + 2k.
      for (size_t b = 0; b < f.Width; ++b)
        out[f.Offset + k * f.Width + b] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b));
    }
  }
  return out;
}

// An empty result can mean no bytes, too few bytes for the instruction, or an instruction without
// fields. Bytes beyond the instruction's length are ignored.
SCDFieldValues DecodeSCDInstruction(std::span<const uint8_t> bytes) {
  SCDFieldValues out;
  if (bytes.empty()) return out;
  const InstrDesc& d = instructionTable()[bytes[0]];
  if (bytes.size() < static_cast<size_t>(d.length)) return out;
  for (const Field& f : d.fields)
    for (size_t k = 0; k < f.Count; ++k) out[std::string(f.Name)].push_back(fileio::RecordFieldValue(bytes, f, k));
  return out;
}

base::Result<std::string> DisassembleSCD(std::span<const uint8_t> chunk) {
  auto u16 = [&](size_t at) { return static_cast<int>(chunk[at] | chunk[at + 1] << 8); };
  if (chunk.size() < 2) return base::Error{"script chunk shorter than its offset table"};
  // The first function follows the table directly, so its offset is also the table's size: 6 means
  // three functions.
  const int first = u16(0);
  if (first < 2 || first % 2 != 0 || static_cast<size_t>(first) > chunk.size())
    return base::Error{fmt::format("script chunk: first function offset {} is not a table size", first)};
  std::vector<int> offsets;
  for (int i = 0; i < first; i += 2) offsets.push_back(u16(static_cast<size_t>(i)));
  for (size_t i = 0; i < offsets.size(); ++i) {
    int next = i + 1 < offsets.size() ? offsets[i + 1] : static_cast<int>(chunk.size());
    // Equal offsets pass and give an empty function. The last function is held against the size of
    // the chunk.
    if (offsets[i] > next || static_cast<size_t>(offsets[i]) > chunk.size() || (i == 0 && offsets[0] != first))
      return base::Error{fmt::format("script chunk: function {} at offset {} is out of order; only chunks whose "
                                     "functions follow the table one after another can be written as text",
                                     i, offsets[i])};
  }
  const auto& table = instructionTable();
  struct Instr {
    int offset;
    int length;  // 0: raw bytes up to the function's end
  };
  std::vector<std::vector<Instr>> funcs(offsets.size());
  // Offsets where a label can be written: instruction starts, the start of a raw tail, and
  // function ends.
  std::set<int> boundaries;
  for (size_t f = 0; f < offsets.size(); ++f) {
    int end = f + 1 < offsets.size() ? offsets[f + 1] : static_cast<int>(chunk.size());
    int p = offsets[f];
    bool ended = false;
    while (p < end) {
      uint8_t op = chunk[static_cast<size_t>(p)];
      int len = table[op].length;
      // After EvtEnd, at an unknown opcode, or at an instruction cut off by the function's end,
      // the rest of the function is kept as raw bytes, so the text still gives back the same
      // chunk.
      if (ended || len == 0 || p + len > end) {
        funcs[f].push_back({p, 0});
        break;
      }
      funcs[f].push_back({p, len});
      boundaries.insert(p);
      p += len;
      if (op == fileio::OP_EVT_END) ended = true;
    }
    // After a raw tail p is where its .bytes line begins; otherwise p has reached the function's
    // end.
    boundaries.insert(p < end ? p : end);
  }
  // The chunk holds no names, so functions are called f0, f1 and so on by position, which gives
  // them the same numbers when assembled again.
  auto funcName = [](size_t f) { return fmt::format("f{}", f); };
  auto funcEnd = [&](size_t f) { return f + 1 < offsets.size() ? offsets[f + 1] : static_cast<int>(chunk.size()); };
  // A block end that lands on an instruction of the same function, or on its end, becomes a label;
  // any other end is written as the plain BlockLength, which assembles back to the same bytes.
  auto blockTarget = [&](const Instr& in, size_t f) -> std::optional<int> {
    const InstrDesc& d = table[chunk[static_cast<size_t>(in.offset)]];
    if (in.length == 0 || d.blockBase < 0) return std::nullopt;
    const std::span<const uint8_t> bytes = chunk.subspan(static_cast<size_t>(in.offset), static_cast<size_t>(in.length));
    const auto field = std::find_if(d.fields.begin(), d.fields.end(), [](const Field& fd) { return fd.Name == "BlockLength"; });
    // The reverse of blockLength(): offset 10, base 4 and length 6 give 20. Reading the field
    // relies on each instruction with a block base having one named BlockLength.
    const int target = in.offset + d.blockBase + static_cast<int>(fileio::RecordFieldValue(bytes, *field));
    if (target < offsets[f] || target > funcEnd(f) || !boundaries.count(target)) return std::nullopt;
    return target;
  };
  // Labels belong to a function: where one function ends the next begins, and a block of each
  // may end there, so each gets a name of its own.
  std::map<std::pair<size_t, int>, std::string> labels;
  std::set<std::string> labelNames;
  for (size_t f = 0; f < funcs.size(); ++f)
    for (const Instr& in : funcs[f])
      if (auto t = blockTarget(in, f); t && !labels.count({f, *t})) {
        std::string name = fmt::format("L{}", *t);
        // The assembler refuses a name defined twice anywhere in the text, so a second label at
        // the same offset gets its function's name added, as in L20_f1.
        if (labelNames.count(name)) name = fmt::format("L{}_{}", *t, funcName(f));
        labelNames.insert(name);
        labels[{f, *t}] = name;
      }

  std::string out;
  for (size_t f = 0; f < funcs.size(); ++f) {
    out += fmt::format("func {}\n", funcName(f));
    const int end = funcEnd(f);
    for (const Instr& in : funcs[f]) {
      if (auto it = labels.find({f, in.offset}); it != labels.end()) out += it->second + ":\n";
      if (in.length == 0) {
        out += "  .bytes ";
        for (int i = in.offset; i < end; ++i) out += fmt::format("{}{}", i == in.offset ? "" : ",", chunk[static_cast<size_t>(i)]);
        out += "\n";
        continue;
      }
      std::span<const uint8_t> bytes = chunk.subspan(static_cast<size_t>(in.offset), static_cast<size_t>(in.length));
      const InstrDesc& d = table[bytes[0]];
      std::string line = fmt::format("  {}", d.name);
      std::optional<int> target = blockTarget(in, f);
      for (const Field& fd : d.fields) {
        std::vector<int64_t> vals;
        for (size_t k = 0; k < fd.Count; ++k) vals.push_back(fileio::RecordFieldValue(bytes, fd, k));
        // The label at the end of the line stands for this field; writing both would be refused as
        // a repeat.
        if (fd.Name == "BlockLength" && target) continue;
        // Filler fields are left out just when the assembler would fill in the same bytes, so a
        // Sleep whose Dummy is not the Sleeping opcode keeps it in the text. Ordinary operands are
        // written even when they are 0.
        bool allDefault = std::all_of(vals.begin(), vals.end(), [&](int64_t v) { return v == defaultValue(bytes[0], fd); });
        if (allDefault && (fd.Name == "Dummy" || fd.Name == "Bytes" || fd.Name == "Extra" || isReservedField(fd.Name)))
          continue;
        std::string text;
        for (size_t k = 0; k < vals.size(); ++k) {
          if (k) text += ",";
          // A number beyond this chunk's functions has no name here and is written as it is.
          if (isEventField(bytes[0], fd) && vals[k] < static_cast<int64_t>(offsets.size())) text += funcName(static_cast<size_t>(vals[k]));
          else text += fmt::format("{}", vals[k]);
        }
        line += fmt::format(" {}={}", fd.Name, text);
      }
      if (target) line += " " + labels.at({f, *target});
      out += line + "\n";
    }
    // A label at the very end of the function (a block that closes the function); every
    // instruction starts before it.
    if (auto it = labels.find({f, end}); it != labels.end() && !funcs[f].empty()) out += it->second + ":\n";
  }
  return out;
}

}  // namespace dh::forge
