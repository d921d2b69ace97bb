/*
 * Holds the table of all settings and options as one row each, with the readers for command-line
 * values that a plain switch, number or word can't express. A row carries its texts for the file
 * and the command line, and either a pair of functions or a member pointer through which its value
 * in ProgramOptions is reached. Simple values travel as int64_t through Get and Set, so FileText
 * and ParseCommandLineWord can treat switches, numbers and choices alike. Readers that need more
 * take the CommandLineRead being filled and return an error, or nothing on success. The table is
 * built on the first call of SettingsTable, and FindSetting looks rows up in it by name.
 */
#include "app/settingstable.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "app/settings.hpp"
#include "base/numbers.hpp"
#include "save/saveslots.hpp"

namespace dh::app {

namespace {

// Strict parse of a whole decimal number with both bounds included. from_chars skips no spaces and
// takes no plus sign, so " 5" and "+5" are refused, as is empty text.
std::optional<int64_t> wholeIn(std::string_view text, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The test on ptr refuses trailing characters: "12x" parses as 12 but stops before the x. A
  // number too big for int64_t comes back as an error in ec and never as a wrapped value.
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

// Ignores case, so "shot.PNG" passes. A bare ".png" is refused because something must stand before
// the extension.
bool endsWithPng(const std::string& path) {
  if (path.size() <= 4) return false;
  std::string ext = path.substr(path.size() - 4);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for bytes of a non-ASCII file name.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".png";
}

// `expected` has to read on after "is not": for --at with "1,2" the message is: --at: "1,2" is not
// X,Y,Z or X,Y,Z,ANGLE.
base::Error badArgument(const std::string& option, const std::string& value, const std::string& expected) {
  return base::Error(fmt::format("{}: \"{}\" is not {}", option, value, expected));
}

// Parts of a value split at `separator`.
std::vector<std::string> partsOf(const std::string& value, char separator) {
  // The result has at least one element, and empty parts are kept: "1::2" gives "1", "" and "2", a
  // trailing separator gives a last empty part, and empty text gives one empty part. The readers
  // rely on this to refuse doubled or missing fields by count or by parsing.
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t at = value.find(separator, from);
    parts.push_back(value.substr(from, at == std::string::npos ? std::string::npos : at - from));
    // The last part is pushed before this test, so text after the final separator isn't lost.
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

// C is deduced rather than fixed to ProgramOptions because the address of an inherited member has
// the base class's type, even when written as &O::Field. Applying it to a ProgramOptions object
// works either way.
template <class T, class C>
std::function<int64_t(const ProgramOptions&)> getter(T C::*field) {
  return [field](const ProgramOptions& o) { return static_cast<int64_t>(o.*field); };
}
// The counterpart of getter. The cast checks nothing, so the value must already be within the
// row's Min and Max or be one of its Words; for a bool field, anything but 0 becomes true.
template <class T, class C>
std::function<void(ProgramOptions&, int64_t)> setter(T C::*field) {
  return [field](ProgramOptions& o, int64_t v) { o.*field = static_cast<T>(v); };
}

// The file keeps whole characters a second (0 for instant); the command line takes fractions,
// shown rounded.
int64_t wholeTextSpeed(const ProgramOptions& o) {
  // Instant is tested first, since CharactersPerSecond has no meaning for the file while it is
  // set.
  if (o.TextSpeed.Instant) return kTextSpeedInstant;
  // The lower bound of 1 keeps a slow speed from turning into instant: 0.3 rounds to 0, which is
  // kTextSpeedInstant, and is raised to 1. At the other end 1500 becomes 1000, so the result is a
  // value the file's own range accepts.
  return std::clamp<int64_t>(std::lround(o.TextSpeed.CharactersPerSecond), 1, kMaxTextSpeed);
}
void setWholeTextSpeed(ProgramOptions& o, int64_t v) {
  // Instant has to be written before the next line reads it. Setting 0 leaves CharactersPerSecond
  // at its former value, so no speed of zero is ever stored here; setting 40 clears Instant and
  // stores 40.0.
  o.TextSpeed.Instant = v == kTextSpeedInstant;
  if (!o.TextSpeed.Instant) o.TextSpeed.CharactersPerSecond = static_cast<double>(v);
}

// Replaces ParseCommandLineWord's whole-number parse for this option, so the speed is stored as
// gui::ParseTextSpeed gives it and is rounded only when the row's Get is called. The expected text
// is repeated in the row's CommandLineExpected; change both together. Like the other readers here,
// it leaves `line` untouched when it returns an error.
std::optional<base::Error> readTextSpeed(CommandLineRead& line, const std::string& v) {
  auto speed = gui::ParseTextSpeed(v);
  if (!speed) return badArgument("--text-speed", v, "a number of characters a second above 0, or instant");
  line.Options.TextSpeed = *speed;
  return std::nullopt;
}

// Reads two or three numbers: "1:2" gives stage 1, room 2, camera 0, and "1:2:3" gives camera 3.
std::optional<base::Error> readStartRoom(CommandLineRead& line, const std::string& v) {
  const std::vector<std::string> parts = partsOf(v, ':');
  std::vector<int64_t> n;
  for (const std::string& p : parts) {
    const auto whole = wholeIn(p, 0, 255);
    // Stopping early leaves n shorter than parts, which the check after the loop takes as the sign
    // of a bad number: "1:x" ends with one number for two parts.
    if (!whole) break;
    n.push_back(*whole);
  }
  // The order of these tests matters. Only once n is known to be as long as parts, and so to hold
  // two or three numbers, may n[0] be read; for "x:1" n is empty. The shared range starts at 0 for
  // room and camera, so stage 0 is refused separately.
  if ((parts.size() != 2 && parts.size() != 3) || n.size() != parts.size() || n[0] < 1) {
    return badArgument("--start-room", v,
                       "STAGE:ROOM or STAGE:ROOM:CAMERA (stage from 1, room and camera from 0, at most 255)");
  }
  // Starts from what is already there, so that fields of StartRoom not set below survive when the
  // option is given again.
  StartRoom start = line.Options.Start.value_or(StartRoom{});
  start.Stage = n[0];
  start.Room = n[1];
  // The camera is written even when not given, so a later "1:2" doesn't inherit the camera of an
  // earlier "1:2:3".
  start.Camera = n.size() == 3 ? n[2] : 0;
  line.Options.Start = start;
  return std::nullopt;
}

// Keeps the position in CommandLineRead and leaves Options.Start alone, so this reader does not
// depend on --start-room having been read before it.
std::optional<base::Error> readAt(CommandLineRead& line, const std::string& v) {
  std::vector<float> n;
  for (const std::string& part : partsOf(v, ',')) {
    const std::optional<float> value = base::ParseFloat(part);
    // An empty part has to parse as a number like the others, and the first bad part ends the
    // reading before anything is stored.
    if (!value) return badArgument("--at", v, "X,Y,Z or X,Y,Z,ANGLE");
    n.push_back(*value);
  }
  if (n.size() != 3 && n.size() != 4) return badArgument("--at", v, "X,Y,Z or X,Y,Z,ANGLE");
  line.AtGiven = true;
  line.AtX = n[0];
  line.AtY = n[1];
  line.AtZ = n[2];
  // AtHasAngle tells a given angle of 0 from one left out, since AtAngle is 0 in both cases. Both
  // are written each time, so a repeated --at without an angle drops the earlier one.
  line.AtHasAngle = n.size() == 4;
  line.AtAngle = n.size() == 4 ? n[3] : 0.0f;
  return std::nullopt;
}

// Which names count as slots is decided by save::ParseSlotName; kPlayerSlotCount is used here only
// for the message.
std::optional<base::Error> readLoad(CommandLineRead& line, const std::string& v) {
  auto slot = save::ParseSlotName(v);
  if (!slot) return badArgument("--load", v, fmt::format("a save slot (auto or 1 to {})", save::kPlayerSlotCount));
  line.Options.LoadSlot = *slot;
  return std::nullopt;
}

std::optional<base::Error> readScreenshotAt(CommandLineRead& line, const std::string& v) {
  // Splits at the first colon only, so the path may hold more of them: "60:a:b.png" is frame 60
  // and file "a:b.png".
  const size_t colon = v.find(':');
  // Frames count from 1, so 0 is refused. INT64_MAX sets no limit of its own, as larger numbers
  // already fail in wholeIn.
  const auto frame =
      colon == std::string::npos ? std::nullopt : wholeIn(std::string_view(v).substr(0, colon), 1, INT64_MAX);
  const std::string path = colon == std::string::npos ? "" : v.substr(colon + 1);
  if (!frame || !endsWithPng(path)) return badArgument("--screenshot-at", v, "FRAME:FILE.png with FRAME from 1 on");
  // Appends where the other readers overwrite, which is what lets the option be repeated; the
  // order given is kept, and the same frame may appear twice.
  line.Options.ScreenshotsAt.push_back({*frame, path});
  return std::nullopt;
}

// A row names only what it needs; every field left out keeps its default member initializer,
// which is what designated initializers are for (GCC warns about them all the same).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<SettingRow> makeTable() {
  using K = SettingKind;
  using P = SettingPlace;
  using O = ProgramOptions;
  // What a row must fill in depends on its Kind: Switch, Whole and Choice need Get and Set, Name
  // needs Text, Value needs ParseArgument, LogLevels needs Levels, and Bindings needs Bound and
  // Device. A Whole row may add Words for values outside its range, as text-speed does with 0 for
  // "instant", and a ParseArgument of its own. Names must be unique, because FindSetting stops at
  // the first match. Designators have to follow the order in which SettingRow declares its
  // members, or the row won't compile.
  return {
      {.Name = "data",
       .DisplayName = "Game data folder",
       .Kind = K::Name,
       .Place = P::CommandLine,
       .Expected = "folder",
       .Synopsis = "[--data DIR]",
       .Label = "--data DIR",
       .Help = "play the game whose data/ folder is in DIR (default: the working\n"
               "directory); the shaders are taken from DIR/render when there,\n"
               "else from where the engine was built or installed",
       .Text = &O::DataDir},
      {.Name = "fullscreen",
       .DisplayName = "Full screen",
       .Kind = K::Switch,
       .Flag = true,
       .Synopsis = "[--fullscreen]",
       .Label = "--fullscreen",
       .Help = "start in full screen (Alt+Enter or F11 switch while playing)",
       .Get = getter(&O::Fullscreen),
       .Set = setter(&O::Fullscreen)},
      {.Name = "vsync",
       .DisplayName = "Vertical sync",
       .Kind = K::Switch,
       .Synopsis = "[--vsync on|off]",
       .Label = "--vsync on|off",
       .Help = "present at most once per display refresh (default: on)",
       .Get = getter(&O::Vsync),
       .Set = setter(&O::Vsync)},
      {.Name = "max-fps",
       .DisplayName = "Frame rate cap",
       .Kind = K::Whole,
       .Min = 0,
       .Max = kMaxFpsLimit,
       .Expected = fmt::format("a whole number from 0 (no cap) to {}", kMaxFpsLimit),
       .Synopsis = "[--max-fps N]",
       .Label = "--max-fps N",
       .Help = fmt::format("at most N frames per second, 0 for no cap (default: {})", client::kDefaultMaxFps),
       .Get = getter(&O::MaxFps),
       .Set = setter(&O::MaxFps)},
      {.Name = "mute",
       .DisplayName = "Mute",
       .Kind = K::Switch,
       .Flag = true,
       .Synopsis = "[--mute]",
       .NewSynopsisLine = true,
       .Label = "--mute",
       .Help = "start with the sound off (M switches it on and off in the game)",
       .PrintedAfter = "volume",
       .Get = getter(&O::Mute),
       .Set = setter(&O::Mute)},
      {.Name = "volume",
       .DisplayName = "Volume",
       .Kind = K::Whole,
       .Min = 0,
       .Max = kMaxVolume,
       .Expected = fmt::format("a whole number from 0 to {}", kMaxVolume),
       .Synopsis = "[--volume 0..100]",
       .Label = "--volume N",
       .Help = "sound loudness from 0 to 100 percent (default: 100)",
       .Get = getter(&O::Volume),
       .Set = setter(&O::Volume)},
      {.Name = "ambience-volume",
       .DisplayName = "Ambience volume",
       .Kind = K::Whole,
       .Min = 0,
       .Max = kMaxVolume,
       .Expected = fmt::format("a whole number from 0 to {}", kMaxVolume),
       .Synopsis = "[--ambience-volume 0..100]",
       .Label = "--ambience-volume N",
       .Help = "the rooms' ambience loudness from 0 to 100 percent of the\n"
               "other sounds (default: 100)",
       .Get = getter(&O::AmbienceVolume),
       .Set = setter(&O::AmbienceVolume)},
      {.Name = "text-speed",
       .DisplayName = "Text speed",
       .Kind = K::Whole,
       .Min = 1,
       .Max = kMaxTextSpeed,
       .Words = {{"instant", kTextSpeedInstant}},
       .Expected = fmt::format("a whole number of characters a second from 1 to {}, or \"instant\"", kMaxTextSpeed),
       .CommandLineExpected = "a number of characters a second above 0, or instant",
       .Synopsis = "[--text-speed N|instant]",
       .NewSynopsisLine = true,
       .Label = "--text-speed N|instant",
       .Help = "characters a second a message box reveals, or instant\n"
               "(default: 40); Enter shows the rest at once",
       .Get = wholeTextSpeed,
       .Set = setWholeTextSpeed,
       .ParseArgument = readTextSpeed},
      {.Name = "overlays",
       .DisplayName = "Debug overlays",
       .Kind = K::Switch,
       .Synopsis = "[--overlays on|off]",
       .Label = "--overlays on|off",
       .Help = "start the game with its debug overlays shown or hidden\n"
               "(default: on; F3 switches them while playing)",
       .Get = getter(&O::Overlays),
       .Set = setter(&O::Overlays)},
      {.Name = "render-scale",
       .DisplayName = "Render scale",
       .Kind = K::Choice,
       .Words = {{"window", 0}, {"native", 1}},
       .Synopsis = "[--render-scale window|native]",
       .Label = "--render-scale window|native",
       .Help = "draw the game at the window's size, or at the backgrounds' own\n"
               "320 x 240 shown magnified by a whole number, centred, in sharp\n"
               "pixels (default: window)",
       .Get = getter(&O::NativeRenderScale),
       .Set = setter(&O::NativeRenderScale)},
      {.Name = "start-room",
       .DisplayName = "Start room",
       .Kind = K::Value,
       .Place = P::CommandLine,
       .Synopsis = "[--start-room STAGE:ROOM[:CAMERA] [--at X,Y,Z[,ANGLE]]]",
       .NewSynopsisLine = true,
       .Label = "--start-room STAGE:ROOM[:CAMERA]",
       .Help = "skip the title and start a new game in that room, numbered as in\n"
               "its file name (1:2 is ROOM1020.RDT; camera 0 when not given), at\n"
               "the room's start position",
       .ParseArgument = readStartRoom},
      {.Name = "at",
       .DisplayName = "Start position",
       .Kind = K::Value,
       .Place = P::CommandLine,
       .Label = "--at X,Y,Z[,ANGLE]",
       .Help = "with --start-room: start there instead, facing ANGLE degrees",
       .ParseArgument = readAt},
      {.Name = "save-dir",
       .DisplayName = "Saves folder",
       .Kind = K::Name,
       .Place = P::CommandLine,
       .Expected = "folder",
       .Synopsis = "[--save-dir DIR]",
       .Label = "--save-dir DIR",
       .Help = "keep saved games in DIR instead of the user's data folder",
       .Text = &O::SaveDir},
      {.Name = "load",
       .DisplayName = "Load a save",
       .Kind = K::Value,
       .Place = P::CommandLine,
       .Synopsis = "[--load auto|SLOT]",
       .NewSynopsisLine = true,
       .Label = "--load auto|SLOT",
       .Help = fmt::format("skip the title and go on with the autosave or the save in SLOT\n(1 to {})",
                           save::kPlayerSlotCount),
       .ParseArgument = readLoad},
      {.Name = "no-autosave",
       .DisplayName = "No autosave this time",
       .Kind = K::Switch,
       .Place = P::CommandLine,
       .Flag = true,
       .Synopsis = "[--no-autosave]",
       .Label = "--no-autosave",
       .Help = "do not write the autosave when a room is entered",
       .Get = getter(&O::NoAutosave),
       .Set = setter(&O::NoAutosave)},
      {.Name = "record",
       .DisplayName = "Record to",
       .Kind = K::Name,
       .Place = P::CommandLine,
       .Expected = "file",
       .Synopsis = "[--record FILE]",
       .NewSynopsisLine = true,
       .Label = "--record FILE",
       .Help = "write every frame's time and held actions to FILE",
       .Text = &O::RecordFile},
      {.Name = "replay",
       .DisplayName = "Replay",
       .Kind = K::Name,
       .Place = P::CommandLine,
       .Expected = "file",
       .Synopsis = "[--replay FILE]",
       .Label = "--replay FILE",
       .Help = "play a recording back, with its frame times, then hand over to\n"
               "the keyboard; prints the game state when it ends",
       .Text = &O::ReplayFile},
      {.Name = "screenshot-at",
       .DisplayName = "Screenshot at",
       .Kind = K::Value,
       .Place = P::CommandLine,
       .Synopsis = "[--screenshot-at FRAME:FILE.png]...",
       .Label = "--screenshot-at FRAME:FILE.png",
       .Help = "save frame FRAME (1 is the first) as a PNG; may be repeated",
       .ParseArgument = readScreenshotAt},
      {.Name = "exit-after-replay",
       .DisplayName = "Exit after the replay",
       .Kind = K::Switch,
       .Place = P::CommandLine,
       .Flag = true,
       .Synopsis = "[--exit-after-replay]",
       .NewSynopsisLine = true,
       .Label = "--exit-after-replay",
       .Help = "end the program when the replay ends",
       .Get = getter(&O::ExitAfterReplay),
       .Set = setter(&O::ExitAfterReplay)},
      {.Name = "config",
       .DisplayName = "Settings file",
       .Kind = K::Name,
       .Place = P::CommandLine,
       .Expected = "file",
       .Synopsis = "[--config FILE]",
       .Label = "--config FILE",
       .Help = "read the settings from FILE instead of\n"
               "$XDG_CONFIG_HOME/duskhaven/settings.toml (~/.config when unset);\n"
               "the options given here win over it",
       .Text = &O::ConfigFile},
      {.Name = "print-settings",
       .DisplayName = "Print the settings",
       .Kind = K::Switch,
       .Place = P::CommandLine,
       .Flag = true,
       .Synopsis = "[--print-settings]",
       .Label = "--print-settings",
       .Help = "print the settings in effect, in the file's syntax, and stop",
       .Get = getter(&O::PrintSettings),
       .Set = setter(&O::PrintSettings)},
      {.Name = "help",
       .DisplayName = "Help",
       .Kind = K::Switch,
       .Place = P::CommandLine,
       .Flag = true,
       .WinsOverAll = true,
       .ShortName = "-h",
       .Synopsis = "[--help]",
       .Label = "--help",
       .Help = "print this text",
       .Get = getter(&O::Help),
       .Set = setter(&O::Help)},
      {.Name = "version",
       .DisplayName = "Version",
       .Kind = K::Switch,
       .Place = P::CommandLine,
       .Flag = true,
       .WinsOverAll = true,
       .Synopsis = "[--version]",
       .NewSynopsisLine = true,
       .Label = "--version",
       .Help = "print the version",
       .Get = getter(&O::Version),
       .Set = setter(&O::Version)},
      {.Name = "autosave",
       .DisplayName = "Autosave",
       .Kind = K::Switch,
       .Place = P::File,
       .Get = getter(&O::Autosave),
       .Set = setter(&O::Autosave)},
      {.Name = "log",
       .DisplayName = "Log channels",
       .Kind = K::LogLevels,
       .Expected = base::LogLevelsSyntax(),
       .Synopsis = "[--log CHANNEL=LEVEL]...",
       .NewSynopsisLine = true,
       .Label = "--log CHANNEL=LEVEL",
       .Help = "show a channel's lines up to LEVEL: quiet, error, warn, info,\n"
               "debug (the default) or trace; CHANNEL is all or one of general,\n"
               "files, room, zones, script, sound, render, save, input, settings;\n"
               "may be repeated or given as a list (all=info,script=trace)",
       .Levels = &O::Log},
      {.Name = "keys",
       .DisplayName = "Keys",
       .Kind = K::Bindings,
       .Place = P::File,
       .Device = client::Device::Keys,
       .Expected = "a table of actions",
       .Bound = &O::Bindings},
      {.Name = "pad",
       .DisplayName = "Gamepad buttons",
       .Kind = K::Bindings,
       .Place = P::File,
       .Device = client::Device::Pad,
       .Expected = "a table of actions",
       .Bound = &O::Bindings},
  };
}
#pragma GCC diagnostic pop

}  // namespace

// Reads the value out of freshly made options, so a default is changed in ProgramOptions and not
// in the table. Rows without Get, such as "data" or "keys", give 0, which then says nothing about
// their real default.
int64_t SettingRow::Default() const { return Get ? Get(ProgramOptions{}) : 0; }

// Writes a value as TOML. Kinds that don't hold a single number give an empty string, so callers
// must handle names, log levels and bindings by other means.
std::string SettingRow::FileText(int64_t value) const {
  switch (Kind) {
    case SettingKind::Switch:
      return value != 0 ? "true" : "false";
    case SettingKind::Whole:
    case SettingKind::Choice:
      // Words go before digits: for text-speed 0 becomes "instant" in quotes, while 40 matches no
      // word and is written as 40. For max-fps, which has no words, 0 stays 0. Words are inserted
      // without escaping, so one in the table must not contain a quote or backslash.
      for (const SettingWord& w : Words) {
        if (w.Value == value) return fmt::format("\"{}\"", w.Word);
      }
      return std::to_string(value);
    default:
      return "";
  }
}

// Joins the words for a message: two give "window or native", three would give "a, b or c", and
// none gives an empty string.
std::string SettingRow::WordsText(bool quoted) const {
  std::string out;
  for (size_t i = 0; i < Words.size(); ++i) {
    // The separator is put before each word but the first, and the last word is the one that gets
    // " or ".
    if (i > 0) out += i + 1 == Words.size() ? " or " : ", ";
    out += quoted ? fmt::format("\"{}\"", Words[i].Word) : Words[i].Word;
  }
  return out;
}

// Switches and choices get their text from the kind and the words, so an Expected set on such a
// row would not be used here.
std::string SettingRow::FileExpected() const {
  if (Kind == SettingKind::Switch) return "true or false";
  if (Kind == SettingKind::Choice) return WordsText(true);
  return Expected;
}

std::string SettingRow::CommandLineExpectedText() const {
  // A row's own command-line text wins over its kind. Rows need it only where the two places
  // accept different values, as with text-speed, whose command line also takes fractions.
  if (!CommandLineExpected.empty()) return CommandLineExpected;
  if (Kind == SettingKind::Switch) return "on or off";
  if (Kind == SettingKind::Choice) return WordsText(false);
  return Expected;
}

// Matches exactly and with case, so "ON" is refused, and so are the file's "true" and "false".
// Kinds other than Switch, Whole and Choice always give nullopt.
std::optional<int64_t> SettingRow::ParseCommandLineWord(std::string_view text) const {
  if (Kind == SettingKind::Switch) {
    if (text == "on") return 1;
    if (text == "off") return 0;
    return std::nullopt;
  }
  if (Kind == SettingKind::Whole) {
    // A number out of range doesn't end the search but goes on to the words. For text-speed "0"
    // fails the minimum of 1 and matches no word, so only "instant" yields 0.
    if (const auto n = wholeIn(text, Min, Max)) return n;
  }
  if (Kind == SettingKind::Whole || Kind == SettingKind::Choice) {
    // A choice is accepted by word only: "native" gives 1 for render-scale, but the text "1" gives
    // nothing.
    for (const SettingWord& w : Words) {
      if (w.Word == text) return w.Value;
    }
  }
  return std::nullopt;
}

// The table is made once, on the first call, and the language guarantees this also when threads
// race for it. Being const it never grows or moves, so references and pointers to its rows stay
// valid while the program runs.
const std::vector<SettingRow>& SettingsTable() {
  static const std::vector<SettingRow> table = makeTable();
  return table;
}

// Takes the bare name with exact case: "volume" is found, "--volume" is not. ShortName isn't
// looked at, so "-h" gives null like an unknown name, and callers must test for that. The pointer
// belongs to the table and must not be deleted.
const SettingRow* FindSetting(std::string_view name) {
  for (const SettingRow& row : SettingsTable()) {
    if (row.Name == name) return &row;
  }
  return nullptr;
}

}  // namespace dh::app
