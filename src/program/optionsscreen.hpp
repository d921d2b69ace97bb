#pragma once
// The options screen (the title's OPTIONS, and the pause page's Options): the player's settings,
// each changed with Left and Right and in force at once, and the keys and pad buttons of every
// action, bound by choosing the action and pressing the key or button. What the command line
// fixed for this run is shown but not changed. Leaving the screen writes what changed into the
// settings file (atomically, keeping the rest of the file as it was).
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "base/result.hpp"
#include "client/bindings.hpp"
#include "program/listscreen.hpp"

namespace dh::program {

// A key or pad button pressed, whatever it is bound to, for binding it.
struct RawPress {
  client::Device On = client::Device::Keys;
  int Code = 0;  // the key code, or the pad button
};

// What the options screen needs from the program.
class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  // The settings in force now.
  virtual const app::ProgramOptions& Current() const = 0;
  // Whether the command line gave this setting (its row name) for this run.
  virtual bool FixedByCommandLine(const std::string& name) const = 0;
  // Puts the options in force at once: sound, window, text, keys, overlays, autosave.
  virtual void Apply(const app::ProgramOptions& options) = 0;
  // Writes what changed since `before` into the settings file; the reason when it could not.
  virtual base::Status Keep(const app::ProgramOptions& before) = 0;
  // The key or pad button pressed since the last call, or none.
  virtual std::optional<RawPress> TakeRawPress() = 0;
};

// The settings the screen offers, by their names in the settings file, in the order shown.
const std::vector<std::string>& OptionsScreenSettings();
// The text of a setting's value as the screen shows it ("on", "80", "instant", "no cap").
std::string OptionValueText(const std::string& name, int64_t value);
// The next value of a setting one step left (-1) or right (+1), within its range.
int64_t NextOptionValue(const std::string& name, int64_t value, int step);

class OptionsScreen final : public ListScreen {
 public:
  OptionsScreen(ListScreenSetup setup, SettingsHost& host) : ListScreen(std::move(setup)), host_(host) {}
  void Leave(GameStateManager& manager) override;

  enum class Page { Settings, Controls };
  Page Showing() const { return page_; }
  // The action waiting for a key or button, if any.
  std::optional<client::Action> Binding() const { return binding_; }

 protected:
  render::ListPageView Describe() const override;
  void Choose(int row, GameStateManager& manager) override;
  void Change(int row, int step, GameStateManager& manager) override;
  void Back(GameStateManager& manager) override;
  bool TakeKeys(GameStateManager& manager) override;
  void Opened() override;

 private:
  render::ListPageView describeSettings() const;
  render::ListPageView describeControls() const;
  void bind(const RawPress& press);
  void apply();

  SettingsHost& host_;
  Page page_ = Page::Settings;
  app::ProgramOptions options_;
  app::ProgramOptions atEntry_;
  std::optional<client::Action> binding_;
  std::string note_;  // what the last change said (a refused key, a failed save)
};

}  // namespace dh::program
