/*
 * Turns the TOML settings file into Settings, prints Settings in the same form, and edits values
 * in an existing file while leaving the text around them as written. Reading parses the text, then
 * Reader lays the keys it recognises over default ProgramOptions and turns bad entries into
 * warnings instead of failures. Saving parses the current text again, finds the bytes to change
 * through LineIndex, and hands the edited text over to be written. Both directions take key names
 * and value forms from the settings table, whose rows work on ProgramOptions, so Settings are
 * converted to and from that type.
 */
#include "app/settings.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "app/options.hpp"
#include "app/settingstable.hpp"
#include "base/atomicfile.hpp"
#include "base/log.hpp"

namespace dh::app {

namespace fs = std::filesystem;

namespace {

using client::Action;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Byte offsets of a text's lines, to turn the parser's line/column positions (columns count
// characters, not bytes) back into places in the text. The parser skips a byte-order mark
// before the first line, so that line starts after it.
class LineIndex {
 public:
  // Holds a view, so the text must outlive the index. For "a\nb" the starts are 0 and 2; a text
  // ending in a line end gets one more, empty line that starts at the text's end.
  explicit LineIndex(std::string_view text) : text(text) {
    starts.push_back(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts.push_back(i + 1);
    }
  }

  // Walks character by character from the line's start, stepping over UTF-8 continuation bytes:
  // column 3 after a letter of one byte and one of two is 3 bytes into the line. A line the text
  // does not have gives the text's end, and a column past the line stops at its line end.
  size_t Offset(const toml::source_position& pos) const {
    if (pos.line == 0 || pos.line > starts.size()) return text.size();
    size_t at = starts[pos.line - 1];
    for (toml::source_index col = 1; col < pos.column && at < text.size() && text[at] != '\n'; ++col) {
      ++at;
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return at;
  }
  // Where the line after `line` starts (the end of the text for the last line).
  size_t NextLineStart(size_t line) const { return line < starts.size() ? starts[line] : text.size(); }
  // Lines count from 1, so starts[line - 1] is the line's own start and starts[line] the next
  // one's.
  size_t LineStart(size_t line) const { return line >= 1 && line <= starts.size() ? starts[line - 1] : text.size(); }
  // The line without its LF or CRLF, whichever the file uses.
  std::string_view Line(size_t line) const {
    const size_t b = LineStart(line);
    size_t e = NextLineStart(line);
    while (e > b && (text[e - 1] == '\n' || text[e - 1] == '\r')) --e;
    return text.substr(b, e - b);
  }
  // The max keeps the length from wrapping around should the region's end fall before its
  // beginning.
  std::string_view Span(const toml::source_region& r) const {
    const size_t b = Offset(r.begin);
    const size_t e = std::max(b, Offset(r.end));
    return text.substr(b, e - b);
  }

 private:
  std::string_view text;
  std::vector<size_t> starts;
};

// A trailing CR goes too, as is left when CRLF text is cut at its LF.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value as the file wrote it, short enough for one warning line.
std::string shown(std::string_view text) {
  constexpr size_t kMax = 40;
  // Cuts at the first line end or after 40 bytes, whichever comes first: a 50-byte value shows its
  // first 40 bytes and "...", a list spread over lines shows its first line. With neither, cut
  // reaches the size and the text is returned whole.
  const size_t cut = std::min(text.find('\n'), kMax);
  if (cut >= text.size()) return std::string(text);
  return std::string(trimmed(text.substr(0, cut))) + "...";
}

// A single value as the file holds it for `row` (SettingRow::Get's terms), or nullopt when the
// file's value is not one the row takes.
std::optional<int64_t> fileValue(const SettingRow& row, const toml::node& node) {
  // value_exact converts nothing, so a quoted "true" is not accepted for a switch, nor 50.0 for a
  // whole number.
  const auto word = node.value_exact<std::string>();
  const auto wordValue = [&]() -> std::optional<int64_t> {
    if (!word) return std::nullopt;
    for (const SettingWord& w : row.Words) {
      if (w.Word == *word) return w.Value;
    }
    return std::nullopt;
  };
  switch (row.Kind) {
    case SettingKind::Switch:
      if (const auto b = node.value_exact<bool>()) return *b ? 1 : 0;
      return std::nullopt;
    case SettingKind::Whole:
      if (const auto n = node.value_exact<int64_t>(); n && *n >= row.Min && *n <= row.Max) return *n;
      // A whole-number row may also take words. A number out of range lands here as well, matches
      // no word and ends as nullopt.
      return wordValue();
    case SettingKind::Choice:
      return wordValue();
    default:
      return std::nullopt;
  }
}

// The file's keys in the order --print-settings writes them.
std::vector<const SettingRow*> printOrder() {
  // Rows without PrintedAfter go in first, in table order, so that the second pass finds them in
  // place to insert behind.
  std::vector<const SettingRow*> order;
  for (const SettingRow& row : SettingsTable()) {
    if (row.InFile() && row.PrintedAfter.empty()) order.push_back(&row);
  }
  for (const SettingRow& row : SettingsTable()) {
    if (!row.InFile() || row.PrintedAfter.empty()) continue;
    const auto after =
        std::find_if(order.begin(), order.end(), [&](const SettingRow* r) { return r->Name == row.PrintedAfter; });
    // Goes directly behind the named row, or at the end when that row is not in the list yet. With
    // B and C both printed after A, the order becomes A, C, B, since the later row lands next to
    // A.
    order.insert(after == order.end() ? after : after + 1, &row);
  }
  return order;
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i) out += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", names[i]);
  return out + "]";
}

// Reads one file's text into options (the defaults, with the file's values over them), collecting
// warnings.
class Reader {
 public:
  // Keeps references to values and warningsOut and, through lines, a view of the text; all three
  // must outlive the reader.
  Reader(std::string_view text, std::string fileName, ProgramOptions& values, std::vector<std::string>& warningsOut)
      : lines(text), fileName(std::move(fileName)), values(values), warningsOut(warningsOut) {}

  void Read(const toml::table& root) {
    for (auto&& [key, node] : root) {
      const std::string name(key.str());
      const size_t line = key.source().begin.line;
      const SettingRow* row = FindSetting(name);
      if (row == nullptr || !row->InFile()) {
        warn(line, fmt::format("unknown setting \"{}\" is ignored", name));
        continue;
      }
      readRow(*row, line, node);
    }
    // Runs after the loop, when the file's bindings have all been read, and before the sort, so
    // that its warnings take their place by line too.
    settleConflicts();
    // The parser hands keys over in name order; the player reads warnings in the file's.
    std::stable_sort(warnings.begin(), warnings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [line, text] : warnings) warningsOut.push_back(std::move(text));
  }

 private:
  // The line is stored beside the message as well as in it, because Read sorts on it.
  void warn(size_t line, const std::string& what) { warnings.emplace_back(line, fmt::format("{}:{}: {}", fileName, line, what)); }
  void badValue(const std::string& name, size_t line, const toml::node& node, const std::string& expected,
                const std::string& keeps = "") {
    warn(line, fmt::format("{} = {} is not {}; {}", name, shown(lines.Span(node.source())), expected,
                           keeps.empty() ? name + " keeps its default" : keeps));
  }

  // A rejected value only adds a warning. Nothing is written to values, and that is how a setting
  // keeps its default.
  void readRow(const SettingRow& row, size_t line, const toml::node& node) {
    if (row.IsScalar()) {
      if (const auto v = fileValue(row, node)) {
        row.Set(values, *v);
      } else {
        badValue(row.Name, line, node, row.FileExpected());
      }
    } else if (row.Kind == SettingKind::LogLevels) {
      const auto text = node.value_exact<std::string>();
      auto levels = text ? base::ParseLogLevels(*text, values.*row.Levels) : base::Error("not a string");
      if (levels) {
        values.*row.Levels = *levels;
      } else {
        badValue(row.Name, line, node, row.FileExpected());
      }
    } else if (row.Kind == SettingKind::Bindings) {
      readTable(row, line, node);
    }
  }

  // Entries are taken one at a time, so a bad one leaves its own action on the defaults while the
  // rest of the table still counts.
  void readTable(const SettingRow& row, size_t tableLine, const toml::node& node) {
    const std::string& table = row.Name;
    const toml::table* entries = node.as_table();
    if (entries == nullptr) {
      badValue(table, tableLine, node, row.FileExpected());
      return;
    }
    for (auto&& [key, value] : *entries) {
      const std::string name(key.str());
      const size_t line = key.source().begin.line;
      const auto action = client::ActionFromName(name);
      if (!action) {
        warn(line, fmt::format("unknown setting \"{}.{}\" is ignored", table, name));
        continue;
      }
      if (row.Device == client::Device::Keys) {
        readKeys(table + "." + name, line, value, *action, values.*row.Bound);
      } else {
        readPad(table + "." + name, line, value, *action, values.*row.Bound);
      }
    }
  }

  // The names of a list of strings (a lone string counts as a list of one); nullopt after a
  // warning when the value is something else.
  std::optional<std::vector<std::string>> names(const std::string& key, size_t line, const toml::node& node,
                                                const char* expected, const std::string& keeps) {
    std::vector<std::string> list;
    if (const auto one = node.value_exact<std::string>()) {
      list.push_back(*one);
      return list;
    }
    const toml::array* array = node.as_array();
    if (array != nullptr) {
      for (const toml::node& item : *array) {
        const auto s = item.value_exact<std::string>();
        if (!s) break;
        list.push_back(*s);
      }
      // The loop stops at the first item that is not a string, so a shorter list means a bad item:
      // ["W", 5] gives 1 of 2 and falls through to the warning. An empty array passes as an empty
      // list.
      if (list.size() == array->size()) return list;
    }
    badValue(key, line, node, expected, keeps);
    return std::nullopt;
  }

  // All or nothing: codes gather in a local list that is stored at the end, so one unknown or
  // reserved name leaves the action's default keys whole, even when the other names are good.
  void readKeys(const std::string& key, size_t line, const toml::node& node, Action action, client::Bindings& bound) {
    const std::string_view actionName = client::NameOfAction(action);
    const auto list = names(key, line, node, "a list of key names", fmt::format("{} keeps its default keys", actionName));
    if (!list) return;
    std::vector<int> keys;
    for (const std::string& n : *list) {
      const auto code = client::KeyFromName(n);
      if (!code) {
        warn(line, fmt::format("{}: \"{}\" is not a key name; {} keeps its default keys", key, n, actionName));
        return;
      }
      if (const auto use = client::ReservedKeyUse(*code)) {
        warn(line, fmt::format("{}: {} {} and cannot be bound; {} keeps its default keys", key,
                               client::KeyName(*code), *use, actionName));
        return;
      }
      // A key named twice is bound once, at its first place in the list.
      if (std::find(keys.begin(), keys.end(), *code) == keys.end()) keys.push_back(*code);
    }
    // Bad names have returned by now, so an empty list here is one the file wrote as []. Other
    // actions may be left without a key that way.
    if (keys.empty() && action == client::ActionQuit) {
      warn(line, fmt::format("{}: quitting needs at least one key; {} keeps its default keys", key, actionName));
      return;
    }
    bound.Keys[action] = keys;
    keyLines[action] = line;
  }

  // Works as readKeys does, except that no button is reserved and an empty list is accepted for
  // quitting too.
  void readPad(const std::string& key, size_t line, const toml::node& node, Action action, client::Bindings& bound) {
    const std::string_view actionName = client::NameOfAction(action);
    const auto list =
        names(key, line, node, "a list of gamepad button names", fmt::format("{} keeps its default buttons", actionName));
    if (!list) return;
    std::vector<client::PadChord> chords;
    for (const std::string& n : *list) {
      const auto chord = client::PadChordFromName(n);
      if (!chord) {
        warn(line, fmt::format("{}: \"{}\" is not a gamepad button; {} keeps its default buttons", key, n, actionName));
        return;
      }
      if (std::find(chords.begin(), chords.end(), *chord) == chords.end()) chords.push_back(*chord);
    }
    bound.Pad[action] = chords;
    padLines[action] = line;
  }

  void settleConflicts() {
    for (const client::BindingConflict& c : client::SettleConflicts(values.Bindings)) {
      const bool keys = c.On == client::Device::Keys;
      const auto& where = keys ? keyLines : padLines;
      size_t line = 0;
      for (Action a : {c.First, c.Second}) {
        if (const auto it = where.find(a); it != where.end()) line = std::max(line, it->second);
      }
      warn(line, fmt::format("{}: {} is bound to both {} and {}, which are both read in {}; both keep their default {}",
                             keys ? "keys" : "pad", c.Input, client::NameOfAction(c.First),
                             client::NameOfAction(c.Second), c.Screen, keys ? "keys" : "buttons"));
    }
  }

  LineIndex lines;
  std::string fileName;
  ProgramOptions& values;
  std::vector<std::string>& warningsOut;
  // Where the file bound each action, entered only once its list was accepted; settleConflicts
  // looks its lines up here.
  std::map<Action, size_t> keyLines;
  std::map<Action, size_t> padLines;
  std::vector<std::pair<size_t, std::string>> warnings;
};

std::string damagedText(const std::string& fileName, const toml::parse_error& e) {
  return fmt::format("{}:{}: the settings file is not valid TOML ({}); every setting keeps its default", fileName,
                     e.source().begin.line, e.description());
}

// A table written as a [header] (or an array of them) rather than as a value after "key =".
bool isHeaderTable(const toml::node& node) {
  if (const toml::table* t = node.as_table()) return !t->is_inline();
  if (const toml::array* a = node.as_array()) {
    // An array of inline tables, such as a = [{b = 1}], counts as an array of tables too, so the
    // first element has to tell it from [[a]]. The empty check must come before front().
    return a->is_array_of_tables() && !a->empty() && !a->front().as_table()->is_inline();
  }
  return false;
}

std::string ownerText(const std::string& file, const std::string& reason) {
  return fmt::format("settings not saved: {}: {}", file, reason);
}

}  // namespace

// The file's values are the options' SettingValues; only the text speed is kept in other terms.
ProgramOptions OptionsFromSettings(const Settings& s) {
  ProgramOptions o;
  static_cast<SettingValues&>(o) = s;
  // The result of FindSetting is used unchecked, here and in SettingsInEffect, so the table must
  // keep a row of this name.
  FindSetting("text-speed")->Set(o, s.TextSpeed);
  return o;
}

// The way back from OptionsFromSettings. What ProgramOptions holds beyond SettingValues and the
// text speed, such as a replay file, is dropped.
Settings SettingsInEffect(const ProgramOptions& o) {
  Settings s;
  static_cast<SettingValues&>(s) = o;
  s.TextSpeed = static_cast<int>(FindSetting("text-speed")->Get(o));
  return s;
}

// Either argument may be null for an unset variable. An empty XDG_CONFIG_HOME is not an absolute
// path and so falls through to HOME. When neither can be used the path is empty, which
// ReadSettings takes as no file and SaveSettingsChanges refuses.
fs::path SettingsPathFor(const char* xdgConfigHome, const char* home) {
  // A relative folder in the variable is to be ignored, as if it were unset.
  if (xdgConfigHome != nullptr && fs::path(xdgConfigHome).is_absolute()) {
    return fs::path(xdgConfigHome) / "duskhaven" / "settings.toml";
  }
  if (home != nullptr && *home != '\0') return fs::path(home) / ".config" / "duskhaven" / "settings.toml";
  return {};
}

fs::path DefaultSettingsPath() { return SettingsPathFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")); }

// A syntax error gives up the whole file: Damaged is set, there is one warning, and Values are
// left as constructed. A wrong value in valid TOML costs only that setting and does not set
// Damaged.
SettingsRead ParseSettings(std::string_view text, const std::string& fileName) {
  SettingsRead r;
  r.Found = true;
  toml::table root;
  try {
    root = toml::parse(text, std::string_view(fileName));
  } catch (const toml::parse_error& e) {
    r.Damaged = true;
    r.Warnings.push_back(damagedText(fileName, e));
    return r;
  }
  ProgramOptions values;
  Reader(text, fileName, values, r.Warnings).Read(root);
  r.Values = SettingsInEffect(values);
  return r;
}

SettingsRead ReadSettings(const fs::path& file) {
  SettingsRead r;
  std::error_code ec;
  // exists follows links, so a link to a missing file would pass for no file at all. The
  // is_symlink test sends it on to fail at opening, and the player gets a warning.
  if (file.empty() || (!fs::exists(file, ec) && !fs::is_symlink(file, ec))) return r;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // A folder needs its own test, as Linux lets one be opened for reading and fails only when it is
  // read.
  if (!in || in.bad() || fs::is_directory(file, ec)) {
    const int err = errno;
    r.Found = true;
    r.Damaged = true;
    r.Warnings.push_back(fmt::format("{}: the settings file cannot be read ({}); every setting keeps its default",
                                     file.string(), fs::is_directory(file, ec) ? "it is a folder" : std::strerror(err)));
    return r;
  }
  return ParseSettings(text.str(), file.string());
}

// The caller gets values in any case and is not told whether the file was missing or damaged; the
// log has the warnings.
Settings LoadSettings(const fs::path& file) {
  SettingsRead r = ReadSettings(file);
  for (const std::string& w : r.Warnings) base::Log(base::Channel::Settings, base::Level::Warn, w);
  return r.Values;
}

std::string PrintSettings(const Settings& settings) {
  // Converted first because the rows' Get, Levels and Bound work on ProgramOptions.
  const ProgramOptions o = OptionsFromSettings(settings);
  std::string out;
  out += "# Duskhaven settings. Keys are named as in GLFW without GLFW_KEY_ (\"W\", \"UP\", \"KP_ENTER\");\n";
  out += "# pad entries are gamepad buttons (\"A\", \"DPAD_UP\"), stick directions (\"LEFT_STICK_UP\"),\n";
  out += "# triggers (\"LEFT_TRIGGER\") or several held together (\"BACK+START\").\n";
  const std::vector<const SettingRow*> order = printOrder();
  for (const SettingRow* row : order) {
    if (row->IsScalar()) {
      out += fmt::format("{} = {}\n", row->Name, row->FileText(row->Get(o)));
    } else if (row->Kind == SettingKind::LogLevels) {
      // Written only when set, so that the file of a player who never asked looks as it always did.
      if (const std::string levels = base::FormatLogLevels(o.*row->Levels); !levels.empty()) {
        out += fmt::format("{} = \"{}\"\n", row->Name, levels);
      }
    }
  }
  // Tables last: a key after a table header would belong to the table.
  for (const SettingRow* row : order) {
    if (row->Kind != SettingKind::Bindings) continue;
    const client::Bindings& bound = o.*row->Bound;
    out += fmt::format("\n[{}]\n", row->Name);
    for (const client::ActionName& a : client::ActionNames()) {
      std::vector<std::string> names;
      if (row->Device == client::Device::Keys) {
        // An action without an entry is written as [], the same as one whose list is empty.
        if (const auto it = bound.Keys.find(a.Id); it != bound.Keys.end()) {
          for (int key : it->second) names.push_back(client::KeyName(key));
        }
      } else if (const auto it = bound.Pad.find(a.Id); it != bound.Pad.end()) {
        for (const client::PadChord& c : it->second) names.push_back(client::PadChordName(c));
      }
      out += fmt::format("{} = {}\n", a.Name, quotedList(names));
    }
  }
  return out;
}

// An unset member is left out, so the file's own value stays. A switch turned off is still listed,
// with the value 0.
std::vector<SettingChange> ChangeList(const SettingsChanges& changes) {
  std::vector<SettingChange> list;
  if (changes.Fullscreen) list.push_back({"fullscreen", *changes.Fullscreen ? 1 : 0});
  if (changes.Mute) list.push_back({"mute", *changes.Mute ? 1 : 0});
  if (changes.Volume) list.push_back({"volume", *changes.Volume});
  return list;
}

base::Result<std::string> ApplySettingsChanges(std::string_view text, const std::string& fileName,
                                               const SettingsChanges& changes) {
  return ApplySettingsChanges(text, fileName, ChangeList(changes));
}

namespace {

// A settings file's text read to be edited in place: its table, where its lines start and the
// line end it uses; not TOML at all is the error.
struct EditedText {
  toml::table Root;
  // Views the text given to readForEditing, which must therefore outlive this struct.
  LineIndex Lines;
  std::string Newline;
};

base::Result<EditedText> readForEditing(std::string_view text, const std::string& fileName) {
  try {
    toml::table root = toml::parse(text, std::string_view(fileName));
    // One CRLF anywhere makes the added lines end in CRLF; a text without any, an empty one
    // included, gets LF.
    return EditedText{std::move(root), LineIndex(text), text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n"};
  } catch (const toml::parse_error& e) {
    return base::Error(fmt::format("{}:{}: not valid TOML ({})", fileName, e.source().begin.line, e.description()));
  }
}

// Bytes [Begin, End) of the text replaced by Text (an insertion when both are the same).
struct TextEdit {
  size_t Begin, End;
  std::string Text;
};

// The edits made from the last to the first, so that each one's offsets still hold.
std::string withEdits(std::string_view text, std::vector<TextEdit> edits) {
  std::string result(text);
  // Take "a=1\nb=2\n" with bytes 2 to 3 becoming "10" and 6 to 7 becoming "3". Doing b first
  // leaves a's offsets alone; a first would move b's value to byte 7. The edits must not overlap.
  std::stable_sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.Begin > b.Begin; });
  for (const TextEdit& e : edits) result.replace(e.Begin, e.End - e.Begin, e.Text);
  return result;
}

}  // namespace

// Values the file already has are replaced where they stand; keys it lacks gather in added and go
// in as one block. An unsuitable name or a table in a value's place returns an error before any
// text is built, so the changes go in together or not at all.
base::Result<std::string> ApplySettingsChanges(std::string_view text, const std::string& fileName,
                                               const std::vector<SettingChange>& changes) {
  auto edited = readForEditing(text, fileName);
  if (!edited) return edited.error();
  const toml::table& root = edited->Root;
  const LineIndex& lines = edited->Lines;
  const std::string& newline = edited->Newline;

  std::vector<TextEdit> replacements;
  std::string added;
  for (const SettingChange& change : changes) {
    const SettingRow* row = FindSetting(change.Name);
    if (row == nullptr || !row->InFile() || !row->IsScalar()) {
      return base::Error(fmt::format("{}: {} is not a value the settings file keeps", fileName, change.Name));
    }
    const std::string value = row->FileText(change.Value);
    const toml::node* node = root.get(row->Name);
    if (node == nullptr) {
      added += fmt::format("{} = {}{}", row->Name, value, newline);
      continue;
    }
    // A [header] table has no value after "key =" whose bytes could be swapped for the new one.
    if (isHeaderTable(*node)) return base::Error(fmt::format("{}: {} is a table, not a value", fileName, row->Name));
    // An equal value keeps the spelling the player gave it, say 0x32 for 50. A value the row does
    // not take reads as nullopt, equals no number and is therefore replaced.
    if (fileValue(*row, *node) == change.Value) continue;
    replacements.push_back({lines.Offset(node->source().begin), lines.Offset(node->source().end), value});
  }

  std::string result = withEdits(text, replacements);
  if (added.empty()) return result;

  // New top-level keys go after the last top-level value, or else before the first [table]
  // and the comments that introduce it, or else at the end.
  std::optional<toml::source_position> lastValueEnd, firstHeader;
  // The table is walked in name order, not file order, so the last value and the first header have
  // to be found by comparing positions. For [[name]] the first element's position stands for the
  // header.
  for (auto&& [key, node] : root) {
    if (isHeaderTable(node)) {
      const toml::source_position at = node.is_table() ? node.source().begin : node.as_array()->front().source().begin;
      if (!firstHeader || at < *firstHeader) firstHeader = at;
    } else if (!lastValueEnd || node.source().end > *lastValueEnd) {
      lastValueEnd = node.source().end;
    }
  }
  // The replaced values all come before the insertion point or on its line, so offsets in the
  // original text are shifted by what the replacements changed before it.
  auto shifted = [&](size_t at) {
    for (const TextEdit& r : replacements) {
      // Replacing 50 with 100 before the point moves it from 40 to 40 + 3 - 2 = 41. Adding before
      // subtracting keeps the unsigned sum from wrapping when the new text is shorter.
      if (r.Begin < at) at = at + r.Text.size() - (r.End - r.Begin);
    }
    return at;
  };
  size_t at = 0;
  if (lastValueEnd && (!firstHeader || *lastValueEnd < *firstHeader)) {
    // Goes to the start of the next line instead of the value's end, so that a comment behind the
    // value stays on its line.
    at = lines.NextLineStart(lastValueEnd->line);
  } else if (firstHeader) {
    size_t line = firstHeader->line;
    while (line > 1 && trimmed(lines.Line(line - 1)).substr(0, 1) == "#") --line;
    at = lines.LineStart(line);
    // Leaves a blank line between the new keys and the header or its comments.
    added += newline;
  } else {
    at = text.size();
  }
  at = shifted(at);
  // A new line of its own, unless the text so far is nothing but the byte-order mark.
  if (at > lines.LineStart(1) && result[at - 1] != '\n') added = newline + added;
  result.insert(at, added);
  return result;
}

base::Status SaveSettingsChanges(const fs::path& given, const SettingsChanges& changes) {
  return SaveSettingsChanges(given, ChangeList(changes));
}

// Writes only the actions whose bindings differ between before and after, so the file's other
// entries keep their text. Changed entries are replaced, missing ones join their table, and a
// missing table is built in appended and put at the end of the file.
base::Result<std::string> ApplyBindingChanges(std::string_view text, const std::string& fileName,
                                              const client::Bindings& before, const client::Bindings& after) {
  auto edited = readForEditing(text, fileName);
  if (!edited) return edited.error();
  toml::table& root = edited->Root;
  const LineIndex& lines = edited->Lines;
  const std::string& newline = edited->Newline;
  std::vector<TextEdit> edits;
  std::string appended;
  auto quoted = [](const std::vector<std::string>& names) {
    std::string out = "[";
    for (size_t i = 0; i < names.size(); ++i) out += fmt::format("{}\"{}\"", i == 0 ? "" : ", ", names[i]);
    return out + "]";
  };
  for (const client::Device device : {client::Device::Keys, client::Device::Pad}) {
    const char* tableName = device == client::Device::Keys ? "keys" : "pad";
    std::vector<std::pair<std::string, std::string>> changed;  // action name, value text
    for (const client::ActionName& a : client::ActionNames()) {
      std::vector<std::string> was, now;
      if (device == client::Device::Keys) {
        // at() throws for an action without an entry, so both sides need one for every action in
        // ActionNames, even if its list is empty.
        for (int key : before.Keys.at(a.Id)) was.push_back(client::KeyName(key));
        for (int key : after.Keys.at(a.Id)) now.push_back(client::KeyName(key));
      } else {
        for (const auto& chord : before.Pad.at(a.Id)) was.push_back(client::PadChordName(chord));
        for (const auto& chord : after.Pad.at(a.Id)) now.push_back(client::PadChordName(chord));
      }
      // The lists are compared in order, so the same keys in another order count as a change.
      if (was != now) changed.emplace_back(std::string(a.Name), quoted(now));
    }
    if (changed.empty()) continue;
    toml::node* node = root.get(tableName);
    if (node == nullptr) {
      // The leading line end sets the new table off with a blank line. A header opens its table
      // wherever it stands, so the end of the file will do.
      appended += fmt::format("{}[{}]{}", newline, tableName, newline);
      for (const auto& [name, value] : changed) appended += fmt::format("{} = {}{}", name, value, newline);
      continue;
    }
    toml::table* table = node->as_table();
    // An inline table sits within a value, where entries on lines of their own cannot be added.
    if (table == nullptr || table->is_inline()) {
      return base::Error(fmt::format("{}: {} is not a [{}] table the keys can be written into", fileName, tableName,
                                     tableName));
    }
    // New entries go after the table's last entry, or right after its header.
    size_t lastLine = table->source().begin.line;
    for (auto&& [key, value] : *table) lastLine = std::max<size_t>(lastLine, value.source().end.line);
    std::string added;
    for (const auto& [name, value] : changed) {
      if (toml::node* entry = table->get(name)) {
        edits.push_back({lines.Offset(entry->source().begin), lines.Offset(entry->source().end), value});
      } else {
        added += fmt::format("{} = {}{}", name, value, newline);
      }
    }
    if (!added.empty()) {
      const size_t at = lines.NextLineStart(lastLine);
      // Without this, a last line lacking its line end would run into the first new entry.
      if (at == text.size() && !text.empty() && text.back() != '\n') added = newline + added;
      edits.push_back({at, at, added});
    }
  }
  std::string result = withEdits(text, std::move(edits));
  if (!appended.empty()) {
    // A file that starts with the new table needs no blank line above it.
    if (result.empty()) appended = appended.substr(newline.size());
    else if (result.back() != '\n') appended = newline + appended;
    result += appended;
  }
  return result;
}

base::Status SaveSettingsChanges(const fs::path& given, const std::vector<SettingChange>& changes) {
  const client::Bindings none = client::DefaultBindings();
  // The same bindings on both sides make the full version skip its binding step.
  return SaveSettingsChanges(given, changes, none, none);
}

// Checks the file, reads it, edits its text in memory and writes only if everything before that
// succeeded, so an error in editing leaves the file alone. A missing file is treated as empty text
// and its folder is created.
base::Status SaveSettingsChanges(const fs::path& given, const std::vector<SettingChange>& changes,
                                 const client::Bindings& bindingsBefore, const client::Bindings& bindingsAfter) {
  if (given.empty()) return base::Error("settings not saved: there is no settings file (neither XDG_CONFIG_HOME nor HOME is set)");
  // A settings file that is a link (kept with the player's other dotfiles, say) stays a link:
  // the file it points to is the one replaced.
  std::error_code ec;
  fs::path file = given;
  // canonical fails for a file that does not exist yet, and the given path is then used as it is.
  if (const fs::path resolved = fs::canonical(given, ec); !ec) file = resolved;
  // Messages name the path as it was given, not the one a link leads to.
  const std::string name = given.string();

  std::string text;
  struct stat st {};
  const bool exists = ::stat(file.c_str(), &st) == 0;
  if (exists) {
    // Refuses folders, devices and the like before anything is read from them.
    if (!S_ISREG(st.st_mode)) return base::Error(ownerText(name, "it is not a regular file"));
    if (st.st_uid != ::geteuid()) return base::Error(ownerText(name, "the file belongs to another user"));
    if (::access(file.c_str(), W_OK) != 0) return base::Error(ownerText(name, "the file is not writable"));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (!in) return base::Error(ownerText(name, fmt::format("the file cannot be read ({})", std::strerror(errno))));
    text = buffer.str();
  } else if (file.has_parent_path()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return base::Error(ownerText(name, fmt::format("cannot create its folder ({})", ec.message())));
  }

  auto edited = ApplySettingsChanges(text, name, changes);
  // The binding step works on the text the value step produced and parses it afresh, as the
  // earlier offsets no longer fit. It is skipped if the first step failed, and the check below
  // covers both.
  if (edited && bindingsBefore != bindingsAfter) edited = ApplyBindingChanges(*edited, name, bindingsBefore, bindingsAfter);
  if (!edited) return base::Error("settings not saved: " + edited.error().message + "; the file is left as it is");
  // Nothing to change means no write. A file that does not exist is still created, even with empty
  // contents.
  if (exists && *edited == text) return base::Status::Ok();
  const auto* bytes = reinterpret_cast<const uint8_t*>(edited->data());
  const base::Status written = base::WriteFileAtomically(file, std::span<const uint8_t>(bytes, edited->size()));
  if (!written) return base::Error("settings not saved: " + written.error().Describe());
  // The new file is made private; one the player had opened to others stays as open as it was.
  if (exists) fs::permissions(file, static_cast<fs::perms>(st.st_mode & 07777), ec);
  return base::Status::Ok();
}

}  // namespace dh::app
