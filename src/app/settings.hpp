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
//   render-scale = "window"  # or "native"
//   autosave = true
//   log = "zones=quiet,script=trace"  # what each log channel shows, as --log takes it
//
//   [keys]                 # every action, with the keys that give it
//   forward = ["W", "UP"]
//
//   [pad]                  # likewise for gamepads
//   confirm = ["A"]
//   quit = ["BACK+START"]
//
// The keys, their values and their checks are the rows of settingstable.hpp. Action names are the
// ones recordings use; key and button names are described in client/bindings.hpp. A file may name
// only some keys and actions: the rest keep their defaults. A file may start with a UTF-8
// byte-order mark, and keeps it when written back. A file that is not there is the usual case
// and says nothing. Everything else that is wrong gives one warning naming the file, the line
// and the key, and only that key keeps its default.
#include <cstdint>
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

// The settings file's values: the options' SettingValues, with the text speed in whole
// characters a second (or kTextSpeedInstant) as the file keeps it.
struct Settings : SettingValues {
  int TextSpeed = kDefaultTextSpeed;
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
// ReadSettings, with each warning written to the settings log channel (standard error).
Settings LoadSettings(const std::filesystem::path& file);

// Every setting with its value, in the file's syntax; reading it back gives the same settings.
std::string PrintSettings(const Settings& settings);

// What the player changed while playing that the next start should keep.
struct SettingsChanges {
  std::optional<bool> Fullscreen;
  std::optional<bool> Mute;
  std::optional<int> Volume;
};

// One setting's new value, as its row holds it (SettingRow::Get): any key of the file whose row
// is a single value (a switch, a whole number, a choice).
struct SettingChange {
  std::string Name;
  int64_t Value = 0;
  bool operator==(const SettingChange&) const = default;
};
// The changes one by one: full screen, mute, volume.
std::vector<SettingChange> ChangeList(const SettingsChanges& changes);

// The file's text with the changed keys' values replaced where they stand; every other byte,
// comments included, stays as it was. A key the file does not have yet is added after the
// file's last top-level setting. Fails on text that is not TOML.
base::Result<std::string> ApplySettingsChanges(std::string_view text, const std::string& fileName,
                                               const SettingsChanges& changes);
base::Result<std::string> ApplySettingsChanges(std::string_view text, const std::string& fileName,
                                               const std::vector<SettingChange>& changes);

// Writes the changes into the settings file (creating it and its folder when missing), atomically.
// Refuses, with the reason as the error, a file that belongs to another user or that this user
// may not write, and a damaged file, which is left as it is for the player to mend. A file
// that already holds the changed values is not written at all.
base::Status SaveSettingsChanges(const std::filesystem::path& file, const SettingsChanges& changes);

// The file's text with the [keys] and [pad] entries of every action whose keys or buttons differ
// between `before` and `after` written anew (`forward = ["W", "UP"]`) where they stand, or added
// to their table (the table added at the end when the file has none). Every other byte stays.
base::Result<std::string> ApplyBindingChanges(std::string_view text, const std::string& fileName,
                                              const client::Bindings& before, const client::Bindings& after);
base::Status SaveSettingsChanges(const std::filesystem::path& file, const std::vector<SettingChange>& changes);
// The same with the key and button changes of the options screen (ApplyBindingChanges).
base::Status SaveSettingsChanges(const std::filesystem::path& file, const std::vector<SettingChange>& changes,
                                 const client::Bindings& before, const client::Bindings& after);

}  // namespace dh::app
