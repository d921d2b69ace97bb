#include "app/options.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <optional>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "base/numbers.hpp"
#include "save/saveslots.hpp"

#ifndef DUSKHAVEN_VERSION
#define DUSKHAVEN_VERSION "unknown"
#endif

namespace dh::app {

namespace {

std::optional<int64_t> parseWhole(std::string_view text, int64_t min, int64_t max) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

bool endsWithPng(const std::string& path) {
  if (path.size() <= 4) return false;
  std::string ext = path.substr(path.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".png";
}

base::Error bad(const std::string& option, const std::string& value, const std::string& expected) {
  return base::Error(fmt::format("{}: \"{}\" is not {}", option, value, expected));
}

}  // namespace

base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args) {
  return ParseOptions(args, ProgramOptions{});
}

base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args, ProgramOptions base) {
  ProgramOptions& o = base;
  // --at may come before --start-room; it is joined to it at the end.
  bool atGiven = false;
  struct {
    bool HasPosition;
    float X, Y, Z;
    bool HasAngle;
    float Angle;
  } at{};
  // Checked before anything else, so that a player who asks for help gets it whatever else the
  // line holds (even a bad value, which the parser would stop at first).
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") o.Help = true;
    if (a == "--version") o.Version = true;
  }
  if (o.Help || o.Version) return o;

  // Options that take a value, each with what it does with it.
  using Setter = std::function<std::optional<base::Error>(const std::string& value)>;
  // A file or folder name: anything but empty.
  auto fileName = [](std::string& field, const char* whenEmpty) -> Setter {
    return [&field, whenEmpty](const std::string& v) -> std::optional<base::Error> {
      if (v.empty()) return base::Error(whenEmpty);
      field = v;
      return std::nullopt;
    };
  };
  auto onOff = [](const char* name, bool& field) -> Setter {
    return [name, &field](const std::string& v) -> std::optional<base::Error> {
      if (v != "on" && v != "off") return bad(name, v, "on or off");
      field = v == "on";
      return std::nullopt;
    };
  };
  const std::vector<std::pair<std::string, Setter>> valued = {
      {"--data", fileName(o.DataDir, "--data: the folder name is empty")},
      {"--config", fileName(o.ConfigFile, "--config: the file name is empty")},
      {"--vsync", onOff("--vsync", o.Vsync)},
      {"--overlays", onOff("--overlays", o.Overlays)},
      {"--render-scale",
       [&](const std::string& v) -> std::optional<base::Error> {
         if (v != "window" && v != "native") return bad("--render-scale", v, "window or native");
         o.NativeRenderScale = v == "native";
         return std::nullopt;
       }},
      {"--max-fps",
       [&](const std::string& v) -> std::optional<base::Error> {
         const auto n = parseWhole(v, 0, kMaxFpsLimit);
         if (!n) return bad("--max-fps", v, fmt::format("a whole number from 0 (no cap) to {}", kMaxFpsLimit));
         o.MaxFps = static_cast<int>(*n);
         return std::nullopt;
       }},
      {"--volume",
       [&](const std::string& v) -> std::optional<base::Error> {
         const auto n = parseWhole(v, 0, kMaxVolume);
         if (!n) return bad("--volume", v, fmt::format("a whole number from 0 to {}", kMaxVolume));
         o.Volume = static_cast<int>(*n);
         return std::nullopt;
       }},
      {"--ambience-volume",
       [&](const std::string& v) -> std::optional<base::Error> {
         const auto n = parseWhole(v, 0, kMaxVolume);
         if (!n) return bad("--ambience-volume", v, fmt::format("a whole number from 0 to {}", kMaxVolume));
         o.AmbienceVolume = static_cast<int>(*n);
         return std::nullopt;
       }},
      {"--text-speed",
       [&](const std::string& v) -> std::optional<base::Error> {
         auto speed = gui::ParseTextSpeed(v);
         if (!speed) return bad("--text-speed", v, "a number of characters a second above 0, or instant");
         o.TextSpeed = *speed;
         return std::nullopt;
       }},
      {"--start-room",
       [&](const std::string& v) -> std::optional<base::Error> {
         std::vector<std::string> parts;
         for (size_t from = 0;;) {
           const size_t colon = v.find(':', from);
           parts.push_back(v.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
           if (colon == std::string::npos) break;
           from = colon + 1;
         }
         std::vector<int64_t> n;
         for (const std::string& p : parts) {
           const auto whole = parseWhole(p, 0, 255);
           if (!whole) break;
           n.push_back(*whole);
         }
         if ((parts.size() != 2 && parts.size() != 3) || n.size() != parts.size() || n[0] < 1) {
           return bad("--start-room", v, "STAGE:ROOM or STAGE:ROOM:CAMERA (stage from 1, room and camera from 0, at most 255)");
         }
         StartRoom start = o.Start.value_or(StartRoom{});
         start.Stage = n[0];
         start.Room = n[1];
         start.Camera = n.size() == 3 ? n[2] : 0;
         o.Start = start;
         return std::nullopt;
       }},
      {"--at",
       [&](const std::string& v) -> std::optional<base::Error> {
         std::vector<float> n;
         size_t from = 0;
         for (;;) {
           const size_t comma = v.find(',', from);
           const std::string part = v.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
           const std::optional<float> value = base::ParseFloat(part);
           if (!value) return bad("--at", v, "X,Y,Z or X,Y,Z,ANGLE");
           n.push_back(*value);
           if (comma == std::string::npos) break;
           from = comma + 1;
         }
         if (n.size() != 3 && n.size() != 4) return bad("--at", v, "X,Y,Z or X,Y,Z,ANGLE");
         atGiven = true;
         at = {true, n[0], n[1], n[2], n.size() == 4, n.size() == 4 ? n[3] : 0.0f};
         return std::nullopt;
       }},
      {"--save-dir", fileName(o.SaveDir, "--save-dir: the folder name is empty")},
      {"--load",
       [&](const std::string& v) -> std::optional<base::Error> {
         auto slot = save::ParseSlotName(v);
         if (!slot) return bad("--load", v, fmt::format("a save slot (auto or 1 to {})", save::kPlayerSlotCount));
         o.LoadSlot = *slot;
         return std::nullopt;
       }},
      {"--record", fileName(o.RecordFile, "--record: the file name is empty")},
      {"--replay", fileName(o.ReplayFile, "--replay: the file name is empty")},
      {"--screenshot-at",
       [&](const std::string& v) -> std::optional<base::Error> {
         const size_t colon = v.find(':');
         const auto frame = colon == std::string::npos ? std::nullopt
                                                       : parseWhole(std::string_view(v).substr(0, colon), 1, INT64_MAX);
         const std::string path = colon == std::string::npos ? "" : v.substr(colon + 1);
         if (!frame || !endsWithPng(path)) return bad("--screenshot-at", v, "FRAME:FILE.png with FRAME from 1 on");
         o.ScreenshotsAt.push_back({*frame, path});
         return std::nullopt;
       }},
  };
  const std::vector<std::pair<std::string, bool*>> flags = {
      {"--fullscreen", &o.Fullscreen},
      {"--mute", &o.Mute},
      {"--no-autosave", &o.NoAutosave},
      {"--exit-after-replay", &o.ExitAfterReplay},
      {"--print-settings", &o.PrintSettings},
  };

  CLI::App app;
  app.set_help_flag();
  // Unknown options and stray words are collected rather than thrown, so that the message can
  // name the first of them as this program always has.
  app.allow_extras();
  std::map<const CLI::Option*, const Setter*> setters;
  for (const auto& [name, set] : valued) {
    // Every value is kept, in order, and checked in the order given.
    CLI::Option* option = app.add_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    setters[option] = &set;
  }
  std::map<const CLI::Option*, bool*> flagFields;
  for (const auto& [name, field] : flags) {
    flagFields[app.add_flag(name)->disable_flag_override()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)] =
        field;
  }

  // The parser reads "--data=" as "--data" wanting the next argument; here it is an empty value.
  // It would also take "--mute=true" as --mute, which this program has never accepted.
  std::vector<std::string> line;
  for (const std::string& a : args) {
    const size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const CLI::Option* option = eq == std::string::npos ? nullptr : app.get_option_no_throw(a.substr(0, eq));
    if (option != nullptr && flagFields.count(option) != 0) return base::Error(fmt::format("unknown option {}", a));
    if (option != nullptr && eq + 1 == a.size()) {
      line.push_back(a.substr(0, eq));
      line.emplace_back();
    } else {
      line.push_back(a);
    }
  }
  try {
    // The parser takes the arguments last first.
    std::reverse(line.begin(), line.end());
    app.parse(line);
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
    if (const auto flag = flagFields.find(option); flag != flagFields.end()) {
      *flag->second = true;
      continue;
    }
    const auto set = setters.find(option);
    if (set == setters.end()) continue;
    const std::string& value = option->results().at(used[option]++);
    if (auto error = (*set->second)(value)) return *error;
  }
  if (o.ExitAfterReplay && o.ReplayFile.empty()) return base::Error("--exit-after-replay needs --replay FILE");
  if (atGiven) {
    if (!o.Start) return base::Error("--at needs --start-room STAGE:ROOM");
    o.Start->HasPosition = true;
    o.Start->X = at.X;
    o.Start->Y = at.Y;
    o.Start->Z = at.Z;
    o.Start->HasAngle = at.HasAngle;
    o.Start->Angle = at.Angle;
  }
  return o;
}

std::string UsageText() {
  return fmt::format(
      "Usage: duskhaven [--data DIR] [--fullscreen] [--vsync on|off] [--max-fps N]\n"
      "                 [--mute] [--volume 0..100] [--ambience-volume 0..100]\n"
      "                 [--text-speed N|instant] [--overlays on|off] [--render-scale window|native]\n"
      "                 [--start-room STAGE:ROOM[:CAMERA] [--at X,Y,Z[,ANGLE]]] [--save-dir DIR]\n"
      "                 [--load auto|SLOT] [--no-autosave]\n"
      "                 [--record FILE] [--replay FILE] [--screenshot-at FRAME:FILE.png]...\n"
      "                 [--exit-after-replay] [--config FILE] [--print-settings] [--help]\n"
      "                 [--version]\n"
      "\n"
      "  --data DIR            play the game whose data/ folder is in DIR (default: the working\n"
      "                        directory); the shaders are taken from DIR/render when there,\n"
      "                        else from where the engine was built or installed\n"
      "  --fullscreen          start in full screen (Alt+Enter or F11 switch while playing)\n"
      "  --vsync on|off        present at most once per display refresh (default: on)\n"
      "  --max-fps N           at most N frames per second, 0 for no cap (default: {})\n"
      "  --mute                start with the sound off (M switches it on and off in the game)\n"
      "  --volume N            sound loudness from 0 to 100 percent (default: 100)\n"
      "  --ambience-volume N   the rooms' ambience loudness from 0 to 100 percent of the\n"
      "                        other sounds (default: 100)\n"
      "  --text-speed N|instant\n"
      "                        characters a second a message box reveals, or instant\n"
      "                        (default: 40); Enter shows the rest at once\n"
      "  --overlays on|off     start the game with its debug overlays shown or hidden\n"
      "                        (default: on; F3 switches them while playing)\n"
      "  --render-scale window|native\n"
      "                        draw the game at the window's size, or at the backgrounds' own\n"
      "                        320 x 240 shown magnified by a whole number, centred, in sharp\n"
      "                        pixels (default: window)\n"
      "  --start-room STAGE:ROOM[:CAMERA]\n"
      "                        skip the title and start a new game in that room, numbered as in\n"
      "                        its file name (1:2 is ROOM1020.RDT; camera 0 when not given), at\n"
      "                        the room's start position\n"
      "  --at X,Y,Z[,ANGLE]    with --start-room: start there instead, facing ANGLE degrees\n"
      "  --save-dir DIR        keep saved games in DIR instead of the user's data folder\n"
      "  --load auto|SLOT      skip the title and go on with the autosave or the save in SLOT\n"
      "                        (1 to 10)\n"
      "  --no-autosave         do not write the autosave when a room is entered\n"
      "  --record FILE         write every frame's time and held actions to FILE\n"
      "  --replay FILE         play a recording back, with its frame times, then hand over to\n"
      "                        the keyboard; prints the game state when it ends\n"
      "  --screenshot-at FRAME:FILE.png\n"
      "                        save frame FRAME (1 is the first) as a PNG; may be repeated\n"
      "  --exit-after-replay   end the program when the replay ends\n"
      "  --config FILE         read the settings from FILE instead of\n"
      "                        $XDG_CONFIG_HOME/duskhaven/settings.toml (~/.config when unset);\n"
      "                        the options given here win over it\n"
      "  --print-settings      print the settings in effect, in the file's syntax, and stop\n"
      "  --help                print this text\n"
      "  --version             print the version\n",
      client::kDefaultMaxFps);
}

std::string VersionText() { return fmt::format("duskhaven {}", DUSKHAVEN_VERSION); }

}  // namespace dh::app
