#pragma once
// The player's settings file: what a player sets once and expects kept from one start to the
// next. It is TOML:
//
//   fullscreen = false
//   vsync = true
//   max-fps = 120          # 0: no cap
//   volume = 100           # 0 to 100
//   mute = false
//   text-speed = 40        # characters a second, or "instant"
//   overlays = true
//   autosave = true
//
//   [keys]                 # every action, with the keys that give it
//   forward = ["W", "UP"]
//
//   [pad]                  # likewise for gamepads
//   confirm = ["A"]
//   quit = ["BACK+START"]
//
// Action names are the ones recordings use; key and button names are described in
// client/bindings.hpp. A file may name only some keys and actions: the rest keep their defaults.
// A file that is not there is the usual case and says nothing. Everything else that is wrong
// gives one warning naming the file, the line and the key, and only that key keeps its default.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.hpp"
#include "base/result.hpp"
#include "client/bindings.hpp"
#include "client/framepacing.hpp"

namespace dh::app {

inline constexpr int kDefaultTextSpeed = 40;
inline constexpr int kMaxTextSpeed = 1000;
// Text speed for a page shown whole at once.
inline constexpr int kTextSpeedInstant = 0;

struct Settings {
  bool Fullscreen = false;
  bool Vsync = true;
  int MaxFps = client::kDefaultMaxFps;  // 0: no cap
  int Volume = 100;                     // percent
  bool Mute = false;
  int TextSpeed = kDefaultTextSpeed;  // characters a second, or kTextSpeedInstant
  bool Overlays = true;
  bool NativeRenderScale = false;  // render-scale = "native"
  bool Autosave = true;
  client::Bindings Bindings = client::DefaultBindings();
  bool operator==(const Settings&) const = default;
};

// What a start runs with before its command line is read: the settings' values in the options'
// terms. The command line is then read over them (ParseOptions).
ProgramOptions OptionsFromSettings(const Settings& settings);
// The settings a run has in effect, in the file's terms (--print-settings). The file keeps whole
// characters a second: a speed given with a fraction on the command line is shown rounded.
Settings SettingsInEffect(const ProgramOptions& options);

// $XDG_CONFIG_HOME/duskhaven/settings.toml, or $HOME/.config/duskhaven/settings.toml when that
// is unset, empty or not an absolute path; empty when neither variable helps.
std::filesystem::path DefaultSettingsPath();
std::filesystem::path SettingsPathFor(const char* xdgConfigHome, const char* home);

struct SettingsRead {
  Settings Values;
  std::vector<std::string> Warnings;  // in the order of the file
  bool Found = false;                 // the file exists
  bool Damaged = false;               // not TOML at all (or unreadable): nothing in it was used
};

// Reads the settings from TOML text; `fileName` is what warnings call it.
SettingsRead ParseSettings(std::string_view text, const std::string& fileName);
// Reads the file; a missing file gives the defaults and no warning.
SettingsRead ReadSettings(const std::filesystem::path& file);
// ReadSettings, with each warning written through the plain logger.
Settings LoadSettings(const std::filesystem::path& file);

// Every setting with its value, in the file's syntax; reading it back gives the same settings.
std::string PrintSettings(const Settings& settings);

// What the player changed while playing that the next start should keep.
struct SettingsChanges {
  std::optional<bool> Fullscreen;
  std::optional<bool> Mute;
  std::optional<int> Volume;
};

// The file's text with the changed keys' values replaced where they stand; every other byte,
// comments included, stays as it was. A key the file does not have yet is added after the
// file's last top-level setting. Fails on text that is not TOML.
base::Result<std::string> ApplySettingsChanges(std::string_view text, const std::string& fileName,
                                               const SettingsChanges& changes);

// Writes the changes into the settings file (creating it and its folder when missing), atomically.
// Refuses, with the reason as the error, a file that belongs to another user or that this user
// may not write, and a damaged file, which is left as it is for the player to mend. A file
// that already holds the changed values is not written at all.
base::Status SaveSettingsChanges(const std::filesystem::path& file, const SettingsChanges& changes);

}  // namespace dh::app
