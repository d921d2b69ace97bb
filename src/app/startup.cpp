#include "app/startup.hpp"

#include "base/log.hpp"

namespace dh::app {

base::Result<StartOptions> ReadStartOptions(const std::vector<std::string>& args,
                                            const std::filesystem::path& defaultFile) {
  DH_ASSIGN_OR_RETURN(ProgramOptions line, ParseOptions(args));
  StartOptions start;
  if (line.Help || line.Version) {
    start.Options = std::move(line);
    return start;
  }
  start.SettingsFile = line.ConfigFile.empty() ? defaultFile : std::filesystem::path(line.ConfigFile);
  // The file's own warnings already obey the command line's --log.
  base::SetLogLevels(line.Log);
  // Read twice so that every option keeps one meaning: the second reading only starts from the
  // file's values instead of the defaults, and cannot fail where the first did not.
  DH_ASSIGN_OR_RETURN(start.Options, ParseOptions(args, OptionsFromSettings(LoadSettings(start.SettingsFile)),
                                                  start.GivenOnCommandLine));
  base::SetLogLevels(start.Options.Log);
  return start;
}

SettingsChanges ChangesMadeInGame(const ProgramOptions& atStart, const FinalState& final) {
  SettingsChanges changes;
  if (final.Fullscreen != atStart.Fullscreen) changes.Fullscreen = final.Fullscreen;
  if (final.Mute != atStart.Mute) changes.Mute = final.Mute;
  if (final.Volume != atStart.Volume) changes.Volume = final.Volume;
  return changes;
}

bool AnyChanges(const SettingsChanges& changes) {
  return changes.Fullscreen.has_value() || changes.Mute.has_value() || changes.Volume.has_value();
}

}  // namespace dh::app
