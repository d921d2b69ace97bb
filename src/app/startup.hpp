#pragma once
// What one start of the engine runs with: the settings file read first, the command line over it;
// and, when the run ends, what the player changed while playing going back into that file.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/settings.hpp"
#include "base/result.hpp"

namespace dh::app {

struct StartOptions {
  ProgramOptions Options;
  // The file the settings came from and where changes go back (may not exist yet; empty when
  // neither --config, XDG_CONFIG_HOME nor HOME names one).
  std::filesystem::path SettingsFile;
  // The settings the command line gave, by their names in the settings table: they hold for this
  // run whatever the file says.
  std::set<std::string> GivenOnCommandLine;
};

// Reads the command line, then the settings file it names with --config (else `defaultFile`),
// its warnings going to the settings log channel, then the command line again over the file's
// values. A bad command line is the error, before any file is read. --help and --version read
// no file. The log levels the result names (the file's `log`, the command line's --log over it)
// are put in force for the process (base::SetLogLevels); the file's warnings obey the command
// line's alone.
base::Result<StartOptions> ReadStartOptions(const std::vector<std::string>& args,
                                            const std::filesystem::path& defaultFile);

// The state the player left the game in, against what the run started with.
struct FinalState {
  bool Fullscreen = false;
  bool Mute = false;
  int Volume = 100;
};
// Only what differs from the start is kept: an option that held for this run alone
// (--fullscreen, --mute) does not become the player's setting unless the player changed it.
SettingsChanges ChangesMadeInGame(const ProgramOptions& atStart, const FinalState& final);
bool AnyChanges(const SettingsChanges& changes);

}  // namespace dh::app
