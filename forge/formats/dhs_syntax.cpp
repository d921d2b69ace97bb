// The grammar of the room script language. Statements end at the end of a line or at ';'; '#'
// starts a comment. In braces, blank lines are free.
//
//   file      := { 'flag' NAME '=' A:B | 'var' NAME '=' N | 'zone' NAME '=' N
//                | 'init' (block | 'asm' RAW) | 'main' 'asm' RAW | 'function' NAME (block | 'asm' RAW) }
//   block     := '{' { statement } '}'
//   statement := 'if' cond block [ 'else' ( statement-if | block ) ]
//              | 'while' cond block | 'repeat' N block
//              | 'switch' VAR '{' { 'case' N {',' N} block | 'default' block } '}'
//              | 'break' | 'call' F | 'start' F [ 'on' 'thread' N ]
//              | 'wait' NUMBER [ 'ticks' ]
//              | ('set' | 'clear' | 'toggle') FLAG | 'invert' VAR | VAR ('=' | '+=' ...) value
//              | ('door' | 'item' | 'examine' | 'event' | 'zone') NAME fields
//              | 'disarm' ZONE | 'rearm' ZONE 'as' ('examine' | 'event' | 'zone') fields
//              | 'show' MESSAGE | 'cut' 'to' CAMERA
//              | 'place' MODEL 'at' X, Y, Z [ 'turned' N ] | 'select' ('player' | 'model' MODEL)
//              | 'move' 'to' X, Y, Z | 'turn' 'to' N
//              | 'play' SOUND [ 'at' X, Y, Z ] [ 'volume' N ]
//              | 'ambience' SOUND ('on' | 'off' | 'volume' N [, N]) [ 'volume' N [, N] ]
//              | 'sprite' EFFECT 'at' X, Y, Z [ 'facing' N ] | 'remove' 'shape' SHAPE | 'lose' ITEM
//              | 'asm' REST-OF-LINE | 'asm' RAW
//   fields    := '{' { NAME ':' value {',' value} } '}'
//   cond      := test { 'and' test };  test := FLAG | 'not' FLAG | FLAG 'is' N | VAR op N
//   RAW       := '{' assembly text '}'
#include "formats/dhs_syntax.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include <fmt/format.h>

namespace dh::forge::dhs {

namespace {

// Words that cannot stand where a name is wanted: expectName refuses them, and statement() does
// not read them as the variable of an assignment. "main" is not among them, so `function main`
// parses. The views point at string literals and so stay valid for the whole run.
const std::set<std::string_view>& keywords() {
  static const std::set<std::string_view> k = {
      "flag", "var", "zone", "init", "function", "asm", "if", "else", "while", "repeat", "switch",
      "case", "default", "break", "call", "start", "on", "thread", "wait", "ticks", "tick", "set", "clear",
      "toggle", "invert", "door", "item", "examine", "event", "disarm", "rearm", "as", "show", "cut", "to",
      "place", "at", "turned", "select", "player", "model", "move", "turn", "play", "volume", "ambience",
      "off", "sprite", "facing", "remove", "shape", "lose", "and", "not", "is"};
  return k;
}

// A fresh Token is already an End token, which is what lex() hands back once the text is used up.
struct Token {
  enum Kind { End, Newline, Word, Number, String, Punct } kind = End;
  std::string text;
  Pos pos;
  // Lets `asm` go back to the beginning of a token that was only looked at, and take the line from
  // there as raw text.
  size_t start = 0;  // byte of the text it starts at
};

// A recursive descent parser with one token of lookahead. Each grammar rule is a method that
// consumes its tokens and returns a result or an error, and the first error ends the parse, so a
// method need not put tokens back before failing. Raw assembly bypasses the tokens and moves the
// reading position directly.
class Reader {
 public:
  explicit Reader(const ScriptText& src) : src_(src), text_(src.text) {}

  base::Result<ScriptFile> Run() {
    ScriptFile file;
    while (true) {
      skipNewlines();
      const Token t = peek();
      // This is the normal way out: the text can only end cleanly between top-level items. Inside
      // a block, the end of the file is an error.
      if (t.kind == Token::End) break;
      if (t.kind != Token::Word) return error(t.pos, fmt::format("expected 'init', 'function' or a declaration, found {}", describe(t)));
      next();
      if (t.text == "flag" || t.text == "var" || t.text == "zone") {
        Declaration d;
        d.kind = t.text == "flag" ? Declaration::Flag : t.text == "var" ? Declaration::Var : Declaration::Zone;
        DH_ASSIGN_OR_RETURN(Token name, expectName("a name"));
        d.name = name.text;
        d.pos = name.pos;
        DH_TRY(expectPunct("="));
        DH_ASSIGN_OR_RETURN(Value v, value());
        if (d.kind == Declaration::Flag) {
          if (v.kind != Value::Pair)
            return error(v.pos, fmt::format("a flag is a bit array and a bit, ARRAY:BIT (0-255 each): flag {} = 1:0", d.name));
          // value() accepts a minus sign and 64-bit numbers, so the range has to be checked here
          // before they are stored. `flag lit = 1:0` gives a = 1 and b = 0, while `1:256` is
          // refused.
          if (v.n < 0 || v.n > 255 || v.n2 < 0 || v.n2 > 255) return error(v.pos, "bit arrays and bits are numbered 0-255");
          d.a = v.n;
          d.b = v.n2;
        } else {
          if (v.kind != Value::Number) return error(v.pos, fmt::format("expected a number, found '{}'", v.text));
          if (v.n < 0 || v.n > 255)
            return error(v.pos, d.kind == Declaration::Var ? "variables are numbered 0-255" : "zones are numbered 0-255");
          d.a = v.n;
        }
        // Declarations are kept in source order, and names are not compared with earlier ones
        // here.
        file.declarations.push_back(d);
        DH_TRY(endOfStatement());
      } else if (t.text == "init") {
        if (file.init) return error(t.pos, "a second 'init'");
        Function f;
        f.name = "init";
        f.pos = t.pos;
        // The look is safe before rawBlock because only the word `asm` is held and next() consumes
        // it. The brace itself must still be unread or be the held token when rawBlock starts.
        if (peekWord("asm")) {
          next();
          DH_TRY(rawBlock(f.asmText, f.asmLine));
          f.isAsm = true;
          file.initAsm = true;
        } else {
          DH_ASSIGN_OR_RETURN(f.body, block());
        }
        file.init = std::move(f);
      } else if (t.text == "main") {
        // Unlike `init` and `function`, `main` has no block form, so the message points to the way
        // functions are written.
        if (!peekWord("asm")) return error(peek().pos, "expected 'asm' after 'main' (functions are written 'function NAME { ... }')");
        next();
        if (file.mainAsm) return error(t.pos, "a second 'main asm'");
        DH_TRY(rawBlock(file.mainAsmText, file.mainAsmLine));
        file.mainAsm = true;
      } else if (t.text == "function") {
        Function f;
        DH_ASSIGN_OR_RETURN(Token name, expectName("the function's name"));
        f.name = name.text;
        f.pos = name.pos;
        if (peekWord("asm")) {
          next();
          DH_TRY(rawBlock(f.asmText, f.asmLine));
          f.isAsm = true;
        } else {
          DH_ASSIGN_OR_RETURN(f.body, block());
        }
        file.functions.push_back(std::move(f));
      } else {
        return error(t.pos, fmt::format("expected 'init', 'function' or a declaration, found '{}'", t.text));
      }
    }
    return file;
  }

 private:
  // ---- characters and tokens ----

  base::Error error(Pos pos, const std::string& message) const { return ErrorAt(src_, pos, message); }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Token::End: return "the end of the file";
      case Token::Newline: return "the end of the line";
      case Token::String: return fmt::format("\"{}\"", t.text);
      default: return fmt::format("'{}'", t.text);
    }
  }

  // The column counts bytes from 1, not characters. It describes the reading position, which is
  // already behind the held token while one is being looked at, so errors about a token use the
  // token's own pos.
  Pos here() const { return {line_, static_cast<int>(at_ - lineStart_) + 1}; }

  // The line break that ends a comment is left in place. It has to come out as a Newline token,
  // since it also ends the statement before the comment.
  void skipSpaceAndComments() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++at_;
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
  }

  Token lex() {
    skipSpaceAndComments();
    Token t;
    t.pos = here();
    t.start = at_;
    if (at_ >= text_.size()) return t;
    const char c = text_[at_];
    if (c == '\n') {
      ++at_;
      ++line_;
      // The line count and line start change together with the position. Columns of later tokens
      // are measured from here, and this is the only place in lex() that moves to a new line.
      lineStart_ = at_;
      t.kind = Token::Newline;
      t.text = "\n";
      return t;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t e = at_;
      while (e < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[e])) || text_[e] == '_')) ++e;
      t.kind = Token::Word;
      t.text = text_.substr(at_, e - at_);
      at_ = e;
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t e = at_;
      // Hex digits are taken only after 0x, and otherwise dots are taken along with digits. So
      // `1.5` is one token for `wait`, and malformed text such as `0x` or `1.2.3` stays whole
      // until number() refuses it.
      if (c == '0' && e + 1 < text_.size() && (text_[e + 1] == 'x' || text_[e + 1] == 'X')) {
        e += 2;
        while (e < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[e]))) ++e;
      } else {
        while (e < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[e])) || text_[e] == '.')) ++e;
      }
      t.kind = Token::Number;
      t.text = text_.substr(at_, e - at_);
      at_ = e;
      return t;
    }
    if (c == '"') {
      // There are no escapes, so the next quote closes the string. The search also stops at a line
      // break and leaves it unread, so a string cannot hide a line from the line count.
      size_t e = at_ + 1;
      while (e < text_.size() && text_[e] != '"' && text_[e] != '\n') ++e;
      t.kind = Token::String;
      t.text = text_.substr(at_ + 1, e - at_ - 1);
      at_ = e < text_.size() && text_[e] == '"' ? e + 1 : e;
      return t;
    }
    // Longer operators come before their own beginnings, because the first match wins. With "<"
    // ahead of "<<=", the text `<<=` would fall apart into three tokens. A new operator must keep
    // this order.
    static const char* const kPuncts[] = {"<<=", ">>=", "==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=",
                                          "|=",  "&=",  "^=", "{",  "}",  "(",  ")",  ",",  ":",  ";",  "=",
                                          "<",   ">",   "&",  "-"};
    for (const char* p : kPuncts) {
      const std::string_view s(p);
      if (text_.compare(at_, s.size(), s) == 0) {
        t.kind = Token::Punct;
        t.text = std::string(s);
        at_ += s.size();
        return t;
      }
    }
    // One whole character, however many bytes it takes, so that the message shows it.
    size_t len = 1;
    // The first byte of a UTF-8 character tells its length: 0xC3 means two bytes, 0xE2 three. The
    // length is cut at the end of the text for a character that is incomplete. The token becomes a
    // Punct that matches nothing in the grammar, so the parser method that meets it reports it.
    const auto lead = static_cast<unsigned char>(c);
    if (lead >= 0xF0) len = 4;
    else if (lead >= 0xE0) len = 3;
    else if (lead >= 0xC0) len = 2;
    t.kind = Token::Punct;
    t.text = text_.substr(at_, std::min(len, text_.size() - at_));
    at_ += t.text.size();
    return t;
  }

  // The reference is to the single lookahead slot, which the next lex() overwrites. Code that
  // calls next() and then peeks again must work on a copy of the token.
  const Token& peek() {
    if (!peeked_) {
      ahead_ = lex();
      peeked_ = true;
    }
    return ahead_;
  }
  Token next() {
    Token t = peek();
    peeked_ = false;
    return t;
  }
  bool peekWord(std::string_view w) {
    const Token& t = peek();
    return t.kind == Token::Word && t.text == w;
  }
  bool peekPunct(std::string_view p) {
    const Token& t = peek();
    return t.kind == Token::Punct && t.text == p;
  }
  // Semicolons count as blank lines here, so stray ones between statements or fields, as in `;;`,
  // do no harm.
  void skipNewlines() {
    while (peek().kind == Token::Newline || peekPunct(";")) next();
  }

  base::Status expectPunct(std::string_view p) {
    const Token t = next();
    if (t.kind != Token::Punct || t.text != p) return error(t.pos, fmt::format("expected '{}', found {}", p, describe(t)));
    return {};
  }
  base::Status expectWord(std::string_view w) {
    const Token t = next();
    if (t.kind != Token::Word || t.text != w) return error(t.pos, fmt::format("expected '{}', found {}", w, describe(t)));
    return {};
  }
  // Keywords are refused here but not in value(), so a word such as `door` can be a value though
  // not the name of a function or a declaration.
  base::Result<Token> expectName(std::string_view what) {
    const Token t = next();
    if (t.kind != Token::Word || IsKeyword(t.text)) return error(t.pos, fmt::format("expected {}, found {}", what, describe(t)));
    return t;
  }

  base::Status endOfStatement() {
    const Token& t = peek();
    if (t.kind == Token::Newline || t.kind == Token::End) return {};
    // A ';' is consumed, but a '}' is only looked at, because it belongs to the enclosing block,
    // which must find it to close. This is what lets `{ set lit }` stand on one line.
    if (t.kind == Token::Punct && (t.text == ";" || t.text == "}")) {
      if (t.text == ";") next();
      return {};
    }
    return error(t.pos, fmt::format("expected the end of the statement, found {}", describe(t)));
  }

  // The text between '{' and its '}' as it stands, for the assembler.
  base::Status rawBlock(std::string& out, int& firstLine) {
    DH_TRY(expectPunct("{"));
    // Nothing after '{' has been read yet: the assembly starts right there.
    const size_t start = at_;
    firstLine = line_;
    size_t e = start;
    int line = line_;
    size_t lineStart = lineStart_;
    // A '}' in an assembly comment does not close the block. Both ';' and '#' start such a
    // comment, which lasts to the end of the line. Braces do not nest: the first '}' outside a
    // comment ends the text.
    bool comment = false;
    while (e < text_.size()) {
      const char c = text_[e];
      if (c == '\n') {
        comment = false;
        ++line;
        lineStart = e + 1;
      } else if (!comment && (c == ';' || c == '#')) {
        comment = true;
      } else if (!comment && c == '}') {
        break;
      }
      ++e;
    }
    // The position has not been moved yet, so the error points just behind the opening brace and
    // not at the end of the file.
    if (e >= text_.size()) return error(here(), "this assembly has no closing '}'");
    out = text_.substr(start, e - start);
    // The scan ran past lex(), so the three position fields must be brought up to date together.
    // If one were left behind, later errors would show the wrong line or column.
    at_ = e + 1;
    line_ = line;
    lineStart_ = lineStart;
    return endOfStatement();
  }

  // ---- values ----

  base::Result<Value> value() {
    // A word and a quoted string both become a Name, so quotes are a way to write a name with
    // spaces in it. A number keeps its spelling in text, as in "0x10", next to the parsed n.
    const Token t = next();
    Value v;
    v.pos = t.pos;
    if (t.kind == Token::Word) {
      v.kind = Value::Name;
      v.text = t.text;
      return v;
    }
    if (t.kind == Token::String) {
      v.kind = Value::Name;
      v.text = t.text;
      return v;
    }
    bool negative = false;
    Token num = t;
    if (t.kind == Token::Punct && t.text == "-") {
      negative = true;
      num = next();
    }
    if (num.kind != Token::Number) return error(num.pos, fmt::format("expected a value, found {}", describe(num)));
    DH_ASSIGN_OR_RETURN(v.n, number(num));
    v.text = (negative ? "-" : "") + num.text;
    if (negative) v.n = -v.n;
    // A colon right after a number makes a pair: `1:0` gives n = 1, n2 = 0 and the text "1:0". The
    // minus sign applies to the first number only, and a second one cannot have a sign.
    if (peekPunct(":")) {
      next();
      const Token second = next();
      if (second.kind != Token::Number) return error(second.pos, fmt::format("expected a number after ':', found {}", describe(second)));
      DH_ASSIGN_OR_RETURN(v.n2, number(second));
      v.kind = Value::Pair;
      v.text += ":" + second.text;
    }
    return v;
  }

  base::Result<int64_t> number(const Token& t) {
    const std::string& s = t.text;
    // Whole numbers only, except in `wait`, which reads the text itself.
    if (s.find('.') != std::string::npos) return error(t.pos, fmt::format("'{}': whole numbers only here", s));
    try {
      size_t used = 0;
      // Base 0 lets the prefix choose: `0x10` is 16, `010` is octal and gives 8. In `08` the
      // conversion stops after the first digit, so used is 1 of 2 and the number is refused. A
      // value too large for the type throws and is caught below.
      const long long v = std::stoll(s, &used, 0);
      if (used != s.size()) return error(t.pos, fmt::format("'{}' is not a number", s));
      return static_cast<int64_t>(v);
    } catch (...) {
      return error(t.pos, fmt::format("'{}' is not a number", s));
    }
  }

  // At least one value is required. Line breaks are not skipped after a comma, so a list has to
  // stay on one line.
  base::Result<std::vector<Value>> list() {
    std::vector<Value> out;
    DH_ASSIGN_OR_RETURN(Value first, value());
    out.push_back(first);
    while (peekPunct(",")) {
      next();
      DH_ASSIGN_OR_RETURN(Value v, value());
      out.push_back(v);
    }
    return out;
  }

  // `word list` as a named part of a statement.
  base::Status part(Stmt& s, const char* name) {
    Field f;
    f.name = name;
    f.pos = peek().pos;
    DH_ASSIGN_OR_RETURN(f.values, list());
    s.fields.push_back(std::move(f));
    return {};
  }

  base::Status fieldBlock(Stmt& s) {
    DH_TRY(expectPunct("{"));
    while (true) {
      skipNewlines();
      if (peekPunct("}")) {
        next();
        return {};
      }
      const Token name = next();
      if (name.kind != Token::Word) return error(name.pos, fmt::format("expected a field name, found {}", describe(name)));
      // The search also covers fields that were there before the brace. `rearm` has already stored
      // its "as", so a field called `as` in its block is reported as given twice.
      for (const Field& f : s.fields)
        if (f.name == name.text) return error(name.pos, fmt::format("'{}' is given twice", name.text));
      DH_TRY(expectPunct(":"));
      Field f;
      f.name = name.text;
      f.pos = name.pos;
      DH_ASSIGN_OR_RETURN(f.values, list());
      s.fields.push_back(std::move(f));
      // The separator is only checked here. The loop's start consumes it, or sees the '}' and
      // finishes.
      const Token& t = peek();
      if (!(t.kind == Token::Newline || (t.kind == Token::Punct && (t.text == ";" || t.text == "}"))))
        return error(t.pos, fmt::format("expected ';', the end of the line or '}}' after the field, found {}", describe(t)));
    }
  }

  // ---- statements ----

  base::Result<std::vector<Stmt>> block() {
    std::vector<Stmt> out;
    // Line breaks are not skipped first, so the opening brace must be on the same line as the
    // condition, name or keyword before it.
    DH_TRY(expectPunct("{"));
    while (true) {
      skipNewlines();
      const Token& t = peek();
      if (t.kind == Token::Punct && t.text == "}") {
        next();
        break;
      }
      // Without this check the end of the file would reach statement() and be reported as a
      // missing statement, not as an open block.
      if (t.kind == Token::End) return error(t.pos, "this block has no closing '}'");
      DH_ASSIGN_OR_RETURN(Stmt s, statement());
      out.push_back(std::move(s));
    }
    return out;
  }

  // Reads tests joined by `and`. A subject on its own keeps the kind a new Test has. After `not`,
  // neither `is` nor a comparison is looked for, so `not lit is 2` stops at `is` and the block
  // that should follow reports it.
  base::Result<std::vector<Test>> condition() {
    std::vector<Test> out;
    while (true) {
      Test t;
      t.pos = peek().pos;
      if (peekWord("not")) {
        next();
        t.kind = Test::NotFlag;
        DH_ASSIGN_OR_RETURN(t.subject, value());
      } else {
        DH_ASSIGN_OR_RETURN(t.subject, value());
        if (peekWord("is")) {
          next();
          t.kind = Test::FlagIs;
          DH_ASSIGN_OR_RETURN(t.rhs, value());
        } else if (peek().kind == Token::Punct) {
          static const std::map<std::string, int> kOps = {{"==", 0}, {">", 1}, {">=", 2}, {"<", 3}, {"<=", 4}, {"!=", 5}, {"&", 6}};
          auto it = kOps.find(peek().text);
          // The token may also be the '{' of the block. It is not an operator, so it stays unread
          // for block().
          if (it != kOps.end()) {
            next();
            t.kind = Test::Compare;
            t.op = it->second;
            DH_ASSIGN_OR_RETURN(t.rhs, value());
          }
        }
      }
      out.push_back(std::move(t));
      if (!peekWord("and")) break;
      next();
    }
    return out;
  }

  base::Result<Stmt> statement() {
    const Token t = next();
    Stmt s;
    s.pos = t.pos;
    if (t.kind != Token::Word) return error(t.pos, fmt::format("expected a statement, found {}", describe(t)));
    s.kind = t.text;
    // A reference to s.kind, not a copy: it changes when the kind does, which matters for
    // assignments at the end of this method.
    const std::string& k = s.kind;
    if (k == "if" || k == "while") {
      DH_ASSIGN_OR_RETURN(s.tests, condition());
      DH_ASSIGN_OR_RETURN(s.body, block());
      if (k == "if") {
        // `else` may follow on the line of the closing brace or on the next line.
        size_t save = at_;
        int saveLine = line_;
        size_t saveStart = lineStart_;
        const bool hadPeek = peeked_;
        const Token savedAhead = ahead_;
        // Looking for `else` may cross several line breaks. If there is none, everything is put
        // back, because endOfStatement() must still see the line break after the '}'. Otherwise it
        // would meet the first word of the next statement and report an error.
        skipNewlines();
        if (peekWord("else")) {
          next();
          if (peekWord("if")) {
            DH_ASSIGN_OR_RETURN(Stmt inner, statement());
            // `else if` becomes a nested `if` as the only statement of the else body. The inner
            // call has already dealt with the end of the statement, so this returns at once.
            s.elseBody.push_back(std::move(inner));
            return s;
          }
          DH_ASSIGN_OR_RETURN(s.elseBody, block());
          // Records that an `else` was written even if its block is empty and elseBody therefore
          // holds nothing.
          s.word = "else";
        } else {
          at_ = save;
          line_ = saveLine;
          lineStart_ = saveStart;
          peeked_ = hadPeek;
          ahead_ = savedAhead;
        }
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "repeat") {
      DH_TRY(part(s, "count"));
      DH_ASSIGN_OR_RETURN(s.body, block());
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "switch") {
      DH_TRY(part(s, "var"));
      DH_TRY(expectPunct("{"));
      while (true) {
        skipNewlines();
        const Token c = next();
        if (c.kind == Token::Punct && c.text == "}") break;
        // `default` leaves the values empty. A `case` cannot, since list() demands at least one,
        // so empty values are the mark of the default.
        Case cs;
        cs.pos = c.pos;
        if (c.kind == Token::Word && c.text == "case") {
          DH_ASSIGN_OR_RETURN(cs.values, list());
        } else if (!(c.kind == Token::Word && c.text == "default")) {
          return error(c.pos, fmt::format("expected 'case', 'default' or '}}', found {}", describe(c)));
        }
        DH_ASSIGN_OR_RETURN(cs.body, block());
        s.cases.push_back(std::move(cs));
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "asm") {
      if (peekPunct("{")) {
        DH_TRY(rawBlock(s.asmText, s.asmLine));
        return s;
      }
      // The rest of the line, as it stands (the word looked at above is part of it).
      if (peeked_) {
        if (ahead_.kind == Token::Newline || ahead_.kind == Token::End) return error(ahead_.pos, "expected an instruction after 'asm'");
        at_ = ahead_.start;
        peeked_ = false;
      }
      skipSpaceAndComments();
      s.asmLine = line_;
      s.asmCol = here().col;
      // The text is taken up to the line break, including ';', '#' and '}'. In `{ asm nop }` the
      // brace thus belongs to the instruction, and the block has to be closed on a later line.
      size_t e = at_;
      while (e < text_.size() && text_[e] != '\n') ++e;
      s.asmText = text_.substr(at_, e - at_);
      at_ = e;
      if (s.asmText.find_first_not_of(" \t\r") == std::string::npos) return error(here(), "expected an instruction after 'asm'");
      return s;
    }
    if (k == "break") {
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "call" || k == "start") {
      DH_ASSIGN_OR_RETURN(Token f, expectName("a function's name"));
      s.word = f.text;
      s.wordPos = f.pos;
      if (k == "start" && peekWord("on")) {
        next();
        DH_TRY(expectWord("thread"));
        DH_TRY(part(s, "thread"));
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "wait") {
      const Token n = next();
      if (n.kind != Token::Number) return error(n.pos, fmt::format("expected how long, in seconds (wait 1.5) or steps (wait 5 ticks), found {}", describe(n)));
      // The field is built by hand because part() goes through number(), which refuses a dot. Only
      // the text is filled in, such as "1.5", so whoever reads this field has to convert the text
      // and not use n.
      Field f{"time", n.pos, {}};
      Value v;
      v.pos = n.pos;
      v.text = n.text;
      f.values.push_back(v);
      s.fields.push_back(f);
      // Both spellings are stored as "ticks", so later code has one word to compare with.
      if (peekWord("ticks") || peekWord("tick")) {
        next();
        s.word = "ticks";
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "set" || k == "clear" || k == "toggle" || k == "invert" || k == "show" || k == "lose" || k == "disarm") {
      DH_TRY(part(s, "what"));
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "door" || k == "item" || k == "examine" || k == "event" || k == "zone") {
      DH_ASSIGN_OR_RETURN(Token name, expectName("the zone's name"));
      s.word = name.text;
      s.wordPos = name.pos;
      DH_TRY(fieldBlock(s));
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "rearm") {
      DH_ASSIGN_OR_RETURN(Token name, expectName("the zone's name"));
      s.word = name.text;
      s.wordPos = name.pos;
      DH_TRY(expectWord("as"));
      const Token as = next();
      if (as.kind != Token::Word || (as.text != "examine" && as.text != "event" && as.text != "zone"))
        return error(as.pos, fmt::format("expected 'examine', 'event' or 'zone', found {}", describe(as)));
      // The new type is kept as the first field, "as", so that s.word can hold the zone's name as
      // it does for `door` and the others.
      Field f{"as", as.pos, {}};
      Value v;
      v.kind = Value::Name;
      v.text = as.text;
      v.pos = as.pos;
      f.values.push_back(v);
      s.fields.push_back(f);
      DH_TRY(fieldBlock(s));
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "cut" || k == "move" || k == "turn") {
      DH_TRY(expectWord("to"));
      DH_TRY(part(s, "to"));
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "place") {
      DH_TRY(part(s, "what"));
      DH_TRY(expectWord("at"));
      DH_TRY(part(s, "at"));
      if (peekWord("turned")) {
        next();
        DH_TRY(part(s, "turned"));
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "select") {
      if (peekWord("player")) {
        next();
        s.word = "player";
      } else {
        DH_TRY(expectWord("model"));
        s.word = "model";
        DH_TRY(part(s, "what"));
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "play") {
      DH_TRY(part(s, "what"));
      if (peekWord("at")) {
        next();
        DH_TRY(part(s, "at"));
      }
      if (peekWord("volume")) {
        next();
        DH_TRY(part(s, "volume"));
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "ambience") {
      DH_TRY(part(s, "what"));
      const Token w = next();
      if (w.kind != Token::Word || (w.text != "on" && w.text != "off" && w.text != "volume"))
        return error(w.pos, fmt::format("expected 'on', 'off' or 'volume', found {}", describe(w)));
      s.word = w.text;
      s.wordPos = w.pos;
      // `ambience wind volume 40` stores the word "volume", and `ambience wind on volume 40` the
      // word "on". In both the numbers end up in a field called "volume".
      if (w.text == "volume") {
        DH_TRY(part(s, "volume"));
      } else if (peekWord("volume")) {
        next();
        DH_TRY(part(s, "volume"));
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "sprite") {
      DH_TRY(part(s, "what"));
      DH_TRY(expectWord("at"));
      DH_TRY(part(s, "at"));
      if (peekWord("facing")) {
        next();
        DH_TRY(part(s, "facing"));
      }
      DH_TRY(endOfStatement());
      return s;
    }
    if (k == "remove") {
      DH_TRY(expectWord("shape"));
      DH_TRY(part(s, "what"));
      DH_TRY(endOfStatement());
      return s;
    }
    // Assignments have no leading keyword, so they are tried after the other statements and
    // recognised by the operator that follows the word.
    if (!IsKeyword(k) && peek().kind == Token::Punct) {
      static const std::set<std::string> kAssign = {"=", "+=", "-=", "*=", "/=", "%=", "|=", "&=", "^=", "<<=", ">>="};
      if (kAssign.count(peek().text)) {
        s.word = next().text;
        // The variable's name must be copied out before the next line, since k refers to s.kind
        // and reads "assign" from then on.
        s.fields.push_back({"var", t.pos, {Value{Value::Name, 0, 0, k, t.pos}}});
        s.kind = "assign";
        DH_TRY(part(s, "value"));
        DH_TRY(endOfStatement());
        return s;
      }
    }
    // The `if` branch consumes an `else` that belongs to it, so one that gets here stands alone.
    if (k == "else") return error(t.pos, "'else' without an 'if' before it");
    return error(t.pos, fmt::format("unknown statement '{}'", k));
  }

  // Both are references, so the script text must outlive the Reader. Parse keeps to this by using
  // the Reader only within its own call.
  const ScriptText& src_;
  const std::string& text_;
  // While peeked_ is true, this and the line fields lie behind the token in ahead_. Code that
  // reads text_ directly must first consume that token or go back to its start.
  size_t at_ = 0;
  int line_ = 1;
  size_t lineStart_ = 0;
  bool peeked_ = false;
  Token ahead_;
};

}  // namespace

// Turns a position into a message with the source line beneath it. A position past the text shows
// an empty line, and one just after the last character puts the caret there. A carriage return is
// dropped so that it does not upset the output.
base::Error ErrorAt(const ScriptText& src, Pos pos, const std::string& message) {
  // The line as it stands, and a caret under the column (tabs kept so that it lines up).
  size_t start = 0;
  for (int l = 1; l < pos.line && start < src.text.size(); ++l) {
    const size_t nl = src.text.find('\n', start);
    if (nl == std::string::npos) {
      start = src.text.size();
      break;
    }
    start = nl + 1;
  }
  size_t end = src.text.find('\n', start);
  if (end == std::string::npos) end = src.text.size();
  std::string line = src.text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::string caret;
  // The column is in bytes, so the continuation bytes of UTF-8 characters add nothing. For the x
  // in `é x`, column 4, the loop sees three bytes but adds two spaces, one for é and one for the
  // blank.
  for (int c = 1; c < pos.col && static_cast<size_t>(c - 1) < line.size(); ++c) {
    const auto ch = static_cast<unsigned char>(line[static_cast<size_t>(c - 1)]);
    if (ch == '\t') caret += '\t';
    else if ((ch & 0xC0) != 0x80) caret += ' ';  // one column per character, not per byte
  }
  return base::Error{fmt::format("{}:{}:{}: {}\n{}\n{}^", src.file, pos.line, pos.col, message, line, caret)};
}

base::Result<ScriptFile> Parse(const ScriptText& src) { return Reader(src).Run(); }

// Brings a label to the form used for words: "Front Door-2" becomes "front_door_2". The cast to
// unsigned char is needed because tolower is undefined for negative values, which bytes above 127
// can be.
std::string NormalName(std::string_view s) {
  std::string out;
  for (char c : s) out += (c == ' ' || c == '-') ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns an empty string if the label cannot be written as a bare word: "2nd Key" fails on its
// leading digit, and "Key!" on the mark. The result may still be a keyword, as "Door" gives
// "door", so a caller that needs a name has to ask IsKeyword as well.
std::string WordFor(std::string_view s) {
  const std::string n = NormalName(s);
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return {};
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return {};
  return n;
}

// The comparison is exact and case-sensitive: `door` is a keyword, `Door` is not.
bool IsKeyword(std::string_view word) { return keywords().count(word) > 0; }

}  // namespace dh::forge::dhs
