#pragma once
// The program's command line. With no options the game runs as it always has: data from the
// working directory, in a window, paced to the display and at most client::kDefaultMaxFps frames
// a second.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "base/result.hpp"
#include "client/bindings.hpp"
#include "client/framepacing.hpp"
#include "gui/messagebox.hpp"

namespace dh::app {

inline constexpr int kMaxFpsLimit = 10000;
inline constexpr int kMaxVolume = 100;

struct ScreenshotAt {
  int64_t Frame = 0;  // 1 is the first frame
  std::string Path;
  bool operator==(const ScreenshotAt&) const = default;
};

// Where --start-room puts the player: stage and room, the camera (0 when not given), and with
// --at a position and angle (degrees) instead of the room's start position.
struct StartRoom {
  int64_t Stage = 0;
  int64_t Room = 0;
  int64_t Camera = 0;
  bool HasPosition = false;
  float X = 0, Y = 0, Z = 0;
  bool HasAngle = false;
  float Angle = 0;
  bool operator==(const StartRoom&) const = default;
};

// The options a settings file can hold too, as both it and the command line set them (the text
// speed aside: the file keeps whole characters a second, the command line takes fractions).
struct SettingValues {
  bool Fullscreen = false;
  bool Vsync = true;
  int MaxFps = client::kDefaultMaxFps;
  // Sound: start muted (M unmutes), and the loudness in percent.
  bool Mute = false;
  int Volume = 100;
  // The room ambiences' loudness in percent of the rest (--ambience-volume).
  int AmbienceVolume = 100;
  // --overlays on|off: whether the main game starts with its debug overlays shown (F3 toggles).
  bool Overlays = true;
  // --render-scale native: every frame drawn at 320 x 240 and shown magnified by a whole number
  // (false: the scene is drawn at the window's size).
  bool NativeRenderScale = false;
  // From the settings file only: the game saves itself on entering a room, and the keys and
  // buttons of each action.
  bool Autosave = true;
  client::Bindings Bindings = client::DefaultBindings();
  // --log CHANNEL=LEVEL: what each log channel shows.
  base::LogLevels Log;
  bool operator==(const SettingValues&) const = default;
};

struct ProgramOptions : SettingValues {
  std::string DataDir;  // empty: the working directory
  std::string RecordFile;
  std::string ReplayFile;
  std::vector<ScreenshotAt> ScreenshotsAt;
  bool ExitAfterReplay = false;
  // How fast a message box reveals its text (--text-speed N or instant).
  gui::TextSpeed TextSpeed;
  // --start-room STAGE:ROOM[:CAMERA] [--at X,Y,Z[,ANGLE]]: no title, straight into that room.
  std::optional<StartRoom> Start;
  // --save-dir DIR: the saves' folder instead of the one under the user's data folder.
  std::string SaveDir;
  // --config FILE: the settings file instead of the one under the user's config folder.
  std::string ConfigFile;
  // --print-settings: print the settings in effect and stop.
  bool PrintSettings = false;
  // --load SLOT: no title, straight into that slot's saved game (save::kAutoSlot for "auto").
  std::optional<int> LoadSlot;
  // --no-autosave: entering a room leaves the autosave slot alone.
  bool NoAutosave = false;
  bool Help = false;
  bool Version = false;
};

// Reads the arguments after the program name (the options are the rows of settingstable.hpp).
// Options take their value as the next argument or after '='; given twice, the later value counts
// (--log and --screenshot-at add up). --help and --version win over everything else.
// An unknown option, a missing or bad value, or a stray argument is an error saying which.
base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args);
// The same, starting from `base` (the settings file's values) instead of the defaults: what the
// command line gives wins.
base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args, ProgramOptions base);
// The same, also naming the settings the line gave (their rows' names, without "--").
base::Result<ProgramOptions> ParseOptions(const std::vector<std::string>& args, ProgramOptions base,
                                          std::set<std::string>& given);

// The usage text printed by --help and after a command-line error.
std::string UsageText();
// "duskhaven VERSION".
std::string VersionText();

}  // namespace dh::app
