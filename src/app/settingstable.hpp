#pragma once
// Every setting and command-line option, once: one row each. The rows drive the command line
// (CLI11 registration and each value's check), the settings file's reader, --print-settings, the
// write-back of what the player changed, and the usage text; an options screen walks them to show
// and change each setting.
//
// Adding a setting is one row in settingstable.cpp (plus the field it lands in: in SettingValues
// when the settings file may hold it, else in ProgramOptions). Its kind gives the syntax, the
// checks and the messages; its help text goes into --help in the row's place.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "base/log.hpp"
#include "base/result.hpp"
#include "client/bindings.hpp"

namespace dh::app {

enum class SettingKind {
  Switch,     // on or off (a bool). Command line: alone (Flag) or "on|off"; file: true or false
  Whole,      // a whole number from Min to Max, or one of Words for a special value ("instant")
  Choice,     // one of Words (file: a string)
  Name,       // a file or folder name, not empty (command line only)
  Value,      // a value with a syntax of its own, read by ParseArgument (command line only)
  Bindings,   // the [keys] or [pad] table of the settings file (settings file only)
  LogLevels,  // CHANNEL=LEVEL assignments (base/log.hpp)
};

// Where a setting can be given.
enum class SettingPlace { CommandLine, File, Both };

// A word a value may be written as, and the value it stands for.
struct SettingWord {
  std::string Word;
  int64_t Value = 0;
};

// What the command line is read into: the options, and --at's place until --start-room is known.
struct CommandLineRead {
  ProgramOptions& Options;
  bool AtGiven = false;
  bool AtHasAngle = false;
  float AtX = 0, AtY = 0, AtZ = 0, AtAngle = 0;
};

struct SettingRow {
  std::string Name;         // the settings file's key; the option is "--" + Name
  std::string DisplayName;  // what an options screen calls it
  SettingKind Kind = SettingKind::Switch;
  SettingPlace Place = SettingPlace::Both;

  // Switch: on the command line, given alone to turn it on (--fullscreen) rather than "on|off".
  bool Flag = false;
  // --help and --version: win over every other argument, whatever it holds; also ShortName.
  bool WinsOverAll = false;
  std::string ShortName;
  // Whole: the range. Whole and Choice: the words (Choice: in the order they are offered).
  int64_t Min = 0, Max = 0;
  std::vector<SettingWord> Words;
  // Bindings: which table.
  client::Device Device = client::Device::Keys;

  // What a bad value "is not", in the file's terms (and the command line's unless given below).
  // Switch and Choice rows leave both empty: their words say it. Name rows: what the name is of
  // ("file", "folder").
  std::string Expected;
  std::string CommandLineExpected;

  // The usage text: the synopsis item ("[--vsync on|off]"; empty when another row's item shows
  // it), whether it starts a new synopsis line, the option as the help list shows it, and its
  // description (lines separated by '\n').
  std::string Synopsis;
  bool NewSynopsisLine = false;
  std::string Label;
  std::string Help;

  // --print-settings writes the file's keys in the table's order, except that a row naming
  // another here comes right after that one (the file has always put volume before mute).
  std::string PrintedAfter;

  // Where the value lands in ProgramOptions. Switch, Whole and Choice rows: the value as a whole
  // number (Switch: 0 or 1; Choice: the chosen word's value).
  std::function<int64_t(const ProgramOptions&)> Get;
  std::function<void(ProgramOptions&, int64_t)> Set;
  // Name rows, LogLevels rows, Bindings rows.
  std::string ProgramOptions::*Text = nullptr;
  base::LogLevels ProgramOptions::*Levels = nullptr;
  client::Bindings ProgramOptions::*Bound = nullptr;
  // Value rows, and rows whose command line takes more than the file (text-speed's fractions):
  // reads one argument, or says why not.
  std::function<std::optional<base::Error>(CommandLineRead&, const std::string&)> ParseArgument;

  bool OnCommandLine() const { return Place != SettingPlace::File; }
  bool InFile() const { return Place != SettingPlace::CommandLine; }
  // Whether the command-line option takes a value.
  bool TakesValue() const { return !(Kind == SettingKind::Switch && Flag); }
  // A single value an options screen can show and change with Get/Set.
  bool IsScalar() const {
    return Kind == SettingKind::Switch || Kind == SettingKind::Whole || Kind == SettingKind::Choice;
  }
  // The value a start without settings or options has.
  int64_t Default() const;

  // The file's text for a scalar value: true/false, the number, or the word in quotes.
  std::string FileText(int64_t value) const;
  // "window or native"; the file's words are quoted: "\"window\" or \"native\"".
  std::string WordsText(bool quoted) const;
  // What a bad value in the file / on the command line is not.
  std::string FileExpected() const;
  std::string CommandLineExpectedText() const;
  // A command-line value as the row reads it (Switch on|off, Whole, Choice), or nullopt.
  std::optional<int64_t> ParseCommandLineWord(std::string_view text) const;
};

// The rows, in the order of the usage text.
const std::vector<SettingRow>& SettingsTable();
// The row of a key or option name (without "--"), or null.
const SettingRow* FindSetting(std::string_view name);

}  // namespace dh::app
