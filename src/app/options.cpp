#include "app/options.hpp"

#include <map>
#include <optional>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "app/settingstable.hpp"

#ifndef DUSKHAVEN_VERSION
#define DUSKHAVEN_VERSION "unknown"
#endif

namespace dh::app {

namespace {

base::Error bad(const std::string& option, const std::string& value, const std::string& expected) {
  return base::Error(fmt::format("{}: \"{}\" is not {}", option, value, expected));
}

// One value of a row's option, checked and put where the row says.
std::optional<base::Error> readArgument(const SettingRow& row, CommandLineRead& line, const std::string& value) {
  const std::string option = "--" + row.Name;
  if (row.ParseArgument) return row.ParseArgument(line, value);
  ProgramOptions& o = line.Options;
  switch (row.Kind) {
    case SettingKind::Switch:
    case SettingKind::Whole:
    case SettingKind::Choice: {
      const std::optional<int64_t> v = row.ParseCommandLineWord(value);
      if (!v) return bad(option, value, row.CommandLineExpectedText());
      row.Set(o, *v);
      return std::nullopt;
    }
    case SettingKind::Name:
      if (value.empty()) return base::Error(fmt::format("{}: the {} name is empty", option, row.Expected));
      o.*row.Text = value;
      return std::nullopt;
    case SettingKind::LogLevels: {
      auto levels = base::ParseLogLevels(value, o.*row.Levels);
      if (!levels) return bad(option, value, row.CommandLineExpectedText());
      o.*row.Levels = *levels;
      return std::nullopt;
    }
    case SettingKind::Value:
    case SettingKind::Bindings:
      break;
  }
  return base::Error(fmt::format("{} cannot be given on the command line", option));
}

// What the parser needs changed before it sees the arguments. It reads "--data=" as "--data"
// wanting the next argument; here it is an empty value. It would also take "--mute=true" as
// --mute, which this program has never accepted.
base::Result<std::vector<std::string>> spelledOut(const std::vector<std::string>& args, const CLI::App& app,
                                                  const std::map<const CLI::Option*, const SettingRow*>& rowOf) {
  std::vector<std::string> line;
  for (const std::string& a : args) {
    const size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const CLI::Option* option = eq == std::string::npos ? nullptr : app.get_option_no_throw(a.substr(0, eq));
    const auto row = option == nullptr ? rowOf.end() : rowOf.find(option);
    if (row != rowOf.end() && !row->second->TakesValue()) return base::Error(fmt::format("unknown option {}", a));
    if (option != nullptr && eq + 1 == a.size()) {
      line.push_back(a.substr(0, eq));
      line.emplace_back();
    } else {
      line.push_back(a);
    }
  }
  return line;
}

}  // namespace

base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args) {
  return ParseOptions(args, ProgramOptions{});
}

base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args, ProgramOptions base) {
  std::set<std::string> given;
  return ParseOptions(args, std::move(base), given);
}

base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args, ProgramOptions base,
                                          std::set<std::string>& given) {
  CommandLineRead read{base};
  // Checked before anything else, so that a player who asks for help gets it whatever else the
  // line holds (even a bad value, which the parser would stop at first).
  bool stop = false;
  for (const SettingRow& row : SettingsTable()) {
    if (!row.WinsOverAll) continue;
    for (const std::string& a : args) {
      if (a == "--" + row.Name || (!row.ShortName.empty() && a == row.ShortName)) {
        row.Set(base, 1);
        stop = true;
      }
    }
  }
  if (stop) return base;

  CLI::App app;
  app.set_help_flag();
  // Unknown options and stray words are collected rather than thrown, so that the message can
  // name the first of them as this program always has.
  app.allow_extras();
  std::map<const CLI::Option*, const SettingRow*> rowOf;
  for (const SettingRow& row : SettingsTable()) {
    if (!row.OnCommandLine() || row.WinsOverAll) continue;
    const std::string name = "--" + row.Name;
    // Every value is kept, in order, and checked in the order given.
    CLI::Option* option =
        row.TakesValue()
            ? app.add_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            : app.add_flag(name)->disable_flag_override()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    rowOf[option] = &row;
  }

  DH_ASSIGN_OR_RETURN(const std::vector<std::string> line, spelledOut(args, app, rowOf));
  std::vector<const char*> argv = {"duskhaven"};
  for (const std::string& a : line) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ArgumentMismatch&) {
    // Every option takes the next argument whatever it is, so only the last can lack a value.
    return base::Error(fmt::format("{} needs a value", args.back().substr(0, args.back().find('='))));
  } catch (const CLI::ParseError& e) {
    return base::Error(e.what());
  }
  if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
    if (extra.front().rfind("-", 0) == 0) return base::Error(fmt::format("unknown option {}", extra.front()));
    return base::Error(fmt::format("unexpected argument \"{}\"", extra.front()));
  }
  std::map<const CLI::Option*, size_t> used;
  for (const CLI::Option* option : app.parse_order()) {
    const SettingRow& row = *rowOf.at(option);
    given.insert(row.Name);
    if (!row.TakesValue()) {
      row.Set(base, 1);
      continue;
    }
    const std::string& value = option->results().at(used[option]++);
    if (auto error = readArgument(row, read, value)) return *error;
  }
  if (base.ExitAfterReplay && base.ReplayFile.empty()) return base::Error("--exit-after-replay needs --replay FILE");
  if (read.AtGiven) {
    if (!base.Start) return base::Error("--at needs --start-room STAGE:ROOM");
    base.Start->HasPosition = true;
    base.Start->X = read.AtX;
    base.Start->Y = read.AtY;
    base.Start->Z = read.AtZ;
    base.Start->HasAngle = read.AtHasAngle;
    base.Start->Angle = read.AtAngle;
  }
  return base;
}

std::string UsageText() {
  constexpr std::string_view kUsage = "Usage: duskhaven ";
  const std::string indent(kUsage.size(), ' ');
  std::string synopsis(kUsage);
  bool lineStart = true;
  for (const SettingRow& row : SettingsTable()) {
    if (row.Synopsis.empty()) continue;
    if (row.NewSynopsisLine) {
      synopsis += "\n" + indent;
      lineStart = true;
    }
    if (!lineStart) synopsis += ' ';
    synopsis += row.Synopsis;
    lineStart = false;
  }
  // Each option, its description in a column of its own; an option too long for the first
  // column has its description start on the next line.
  constexpr size_t kColumn = 24;
  std::string list;
  for (const SettingRow& row : SettingsTable()) {
    if (row.Label.empty()) continue;
    std::string first = "  " + row.Label;
    if (first.size() + 2 <= kColumn) {
      first.resize(kColumn, ' ');
    } else {
      first += "\n" + std::string(kColumn, ' ');
    }
    list += first;
    for (char c : row.Help) list += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
    list += '\n';
  }
  return synopsis + "\n\n" + list;
}

std::string VersionText() { return fmt::format("duskhaven {}", DUSKHAVEN_VERSION); }

}  // namespace dh::app
