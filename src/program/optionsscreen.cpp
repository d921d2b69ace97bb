/*
 * Edits a working copy of the program's options through a settings page and a page of key and pad
 * bindings. Opened fills the copy from the host; a change alters it and passes the whole of it
 * back, so it is in force at once, and Leave has the host write the differences since entry. The
 * settings rows follow one name list and the fixed rows come after it, so the describing and
 * choosing methods must keep the same order. While an action waits in binding_, TakeKeys turns the
 * next raw press into a binding.
 */
#include "program/optionsscreen.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app/settingstable.hpp"
#include "base/log.hpp"
#include "client/actionset.hpp"

namespace dh::program {

namespace {

// Steps offered for the settings whose range is too wide to walk one by one.
constexpr std::array<int64_t, 8> kTextSpeeds = {0, 10, 20, 40, 60, 80, 120, 200};
// Zero stands for no cap yet sorts lowest, so Left from 30 lifts the cap and Right from 0 sets 30.
constexpr std::array<int64_t, 6> kFrameCaps = {0, 30, 60, 120, 144, 240};
constexpr int64_t kVolumeStep = 10;

// The settings page's rows after the settings themselves.
enum ExtraRow { Controls, ResetSettings, BackRow, ExtraRowCount };

// The next of a list of steps from `value` (the nearest one on the way when it is between two).
template <size_t N>
int64_t nextStep(const std::array<int64_t, N>& steps, int64_t value, int step) {
  // The steps must be ascending. The first one strictly above the value is taken going right and
  // the last one strictly below it going left: from 50 in kTextSpeeds that is 60 or 40. At 200,
  // Right finds nothing higher and stays.
  if (step > 0) {
    for (int64_t s : steps) {
      if (s > value) return s;
    }
    return steps.back();
  }
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (*it < value) return *it;
  }
  return steps.front();
}

std::string actionTitle(client::Action action) { return std::string(client::NameOfAction(action)); }

// The actions the controls page lists: all but the debug dump, which exists in debug builds only.
std::vector<client::Action> boundActions() {
  // This order is the row order of the controls page: a row number there indexes this list, both
  // when drawn and when chosen.
  std::vector<client::Action> out;
  for (const client::ActionName& a : client::ActionNames()) {
    if (a.Id != client::ActionDebugDump) out.push_back(a.Id);
  }
  return out;
}

std::string keysText(const client::Bindings& b, client::Action action) {
  std::string out;
  for (int key : b.Keys.at(action)) out += (out.empty() ? "" : ", ") + client::KeyName(key);
  return out.empty() ? "none" : out;
}

std::string padText(const client::Bindings& b, client::Action action) {
  std::string out;
  for (const client::PadChord& chord : b.Pad.at(action)) out += (out.empty() ? "" : ", ") + client::PadChordName(chord);
  return out.empty() ? "none" : out;
}

}  // namespace

// Built once, on the first call; the row numbers of the settings page index it. A name the table
// lacks, or whose row is not a single value kept in the file, is left out, so row arithmetic must
// use this list's size and not a fixed count.
const std::vector<std::string>& OptionsScreenSettings() {
  // Those of the list the settings table has as single values.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> shown;
    for (const char* name : {"volume", "ambience-volume", "mute", "text-speed", "fullscreen", "max-fps", "vsync",
                             "render-scale", "overlays", "autosave", "controls"}) {
      const app::SettingRow* row = app::FindSetting(name);
      if (row != nullptr && row->IsScalar() && row->InFile()) shown.emplace_back(name);
    }
    return shown;
  }();
  return names;
}

std::string OptionValueText(const std::string& name, int64_t value) {
  const app::SettingRow* row = app::FindSetting(name);
  if (row == nullptr) return std::to_string(value);
  switch (row->Kind) {
    case app::SettingKind::Switch:
      return value != 0 ? "on" : "off";
    case app::SettingKind::Choice:
    case app::SettingKind::Whole:
      for (const app::SettingWord& w : row->Words) {
        if (w.Value == value) return w.Word;
      }
      if (name == "max-fps" && value == 0) return "no cap";
      return std::to_string(value);
    default:
      return {};
  }
}

int64_t NextOptionValue(const std::string& name, int64_t value, int step) {
  const app::SettingRow* row = app::FindSetting(name);
  if (row == nullptr) return value;
  switch (row->Kind) {
    case app::SettingKind::Switch:
      return value != 0 ? 0 : 1;
    case app::SettingKind::Choice: {
      const auto& words = row->Words;
      if (words.empty()) return value;
      // The choice wraps round at both ends. Adding n before the second remainder is needed
      // because % keeps the sign of a negative left side: with three words, Left from index 0
      // gives (-1 % 3 + 3) % 3 = 2, the last one. A value that matches no word counts as index 0.
      auto at = std::find_if(words.begin(), words.end(), [&](const app::SettingWord& w) { return w.Value == value; });
      const int64_t n = static_cast<int64_t>(words.size());
      const int64_t index = at == words.end() ? 0 : at - words.begin();
      return words[static_cast<size_t>(((index + step) % n + n) % n)].Value;
    }
    case app::SettingKind::Whole:
      if (name == "text-speed") return nextStep(kTextSpeeds, value, step);
      if (name == "max-fps") return nextStep(kFrameCaps, value, step);
      if (name == "volume" || name == "ambience-volume") {
        // A value off the tens keeps its offset, 45 going to 55, and a step past an end stops at
        // the row's limit.
        return std::clamp<int64_t>(value + step * kVolumeStep, row->Min, row->Max);
      }
      return std::clamp<int64_t>(value + step, row->Min, row->Max);
    default:
      return value;
  }
}

void OptionsScreen::Opened() {
  // The screen edits options_, while atEntry_ stays as the baseline that Leave hands to Keep. Both
  // are copies, as the host may refill the object behind Current.
  options_ = atEntry_ = host_.Current();
  page_ = Page::Settings;
  binding_.reset();
  note_.clear();
  (void)host_.TakeRawPress();
}

void OptionsScreen::Leave(GameStateManager&) {
  if (base::Status kept = host_.Keep(atEntry_); !kept) {
    base::Log(base::Channel::Settings, base::Level::Error, kept.error().message);
  }
  atEntry_ = options_;
}

void OptionsScreen::apply() { host_.Apply(options_); }

render::ListPageView OptionsScreen::Describe() const {
  return page_ == Page::Settings ? describeSettings() : describeControls();
}

render::ListPageView OptionsScreen::describeSettings() const {
  render::ListPageView view;
  view.Heading = "OPTIONS";
  const std::vector<std::string>& names = OptionsScreenSettings();
  for (const std::string& name : names) {
    const app::SettingRow* row = app::FindSetting(name);
    if (row == nullptr) continue;
    render::ListPageRow line{row->DisplayName, OptionValueText(name, row->Get(options_))};
    line.Dim = host_.FixedByCommandLine(name);
    view.Rows.push_back(line);
  }
  view.Rows.push_back({"Keys and buttons"});
  view.Rows.push_back({"Reset to defaults"});
  view.Rows.push_back({"Back"});
  // The fixed rows are counted off the end: with eleven settings there are 14 rows, 14 - 3 = 11,
  // and a cursor at 11 is on the first row that is not a setting.
  const int settings = static_cast<int>(view.Rows.size()) - ExtraRowCount;
  const int cursor = Cursor();
  // A note outranks the row's help until a choice, an accepted change or a reopening clears it.
  if (!note_.empty()) {
    view.Help = note_;
  } else if (cursor < settings && view.Rows[static_cast<size_t>(cursor)].Dim) {
    view.Help = "Given on the command line: it holds for this run and cannot be changed here.";
  } else if (cursor < settings) {
    view.Help = "Left and Right: change. Backspace: back (changes are kept).";
  } else {
    view.Help = "Enter: choose. Backspace: back (changes are kept).";
  }
  return view;
}

render::ListPageView OptionsScreen::describeControls() const {
  render::ListPageView view;
  view.Heading = "KEYS AND BUTTONS";
  const client::Bindings& b = options_.Bindings;
  for (client::Action action : boundActions()) view.Rows.push_back({actionTitle(action), keysText(b, action)});
  view.Rows.push_back({"Reset keys and buttons"});
  view.Rows.push_back({"Back"});
  const std::vector<client::Action> actions = boundActions();
  const int cursor = Cursor();
  if (binding_) {
    view.Help = fmt::format("Press a key or a pad button for {}. Backspace: cancel.", actionTitle(*binding_));
  } else if (!note_.empty()) {
    view.Help = note_;
  } else if (cursor < static_cast<int>(actions.size())) {
    const client::Action action = actions[static_cast<size_t>(cursor)];
    view.Help = fmt::format("Pad: {}. Enter: bind a key or button.", padText(b, action));
  } else {
    view.Help = "Enter: choose. Backspace: back.";
  }
  return view;
}

void OptionsScreen::Choose(int row, GameStateManager& manager) {
  note_.clear();
  if (page_ == Page::Controls) {
    const std::vector<client::Action> actions = boundActions();
    const int count = static_cast<int>(actions.size());
    if (row < count) {
      binding_ = actions[static_cast<size_t>(row)];
      (void)host_.TakeRawPress();  // the Enter that chose the action binds nothing
    } else if (row == count) {
      options_.Bindings = client::DefaultBindings();
      apply();
      note_ = "Every action has its usual keys and buttons again.";
    } else {
      page_ = Page::Settings;
      SetCursor(static_cast<int>(OptionsScreenSettings().size()) + Controls);
    }
    return;
  }
  const int settings = static_cast<int>(OptionsScreenSettings().size());
  // Taking off the number of settings turns the row into an ExtraRow value: with eleven settings,
  // row 12 gives 1, ResetSettings, while row 4 gives -7 and falls to the default.
  switch (row - settings) {
    case Controls:
      page_ = Page::Controls;
      SetCursor(0);
      break;
    case ResetSettings:
      for (const std::string& name : OptionsScreenSettings()) {
        const app::SettingRow* setting = app::FindSetting(name);
        // What the command line fixed for this run keeps its value; the rest changes in the copy
        // first and goes to the host in one Apply.
        if (setting != nullptr && !host_.FixedByCommandLine(name)) setting->Set(options_, setting->Default());
      }
      apply();
      note_ = "Every setting has its usual value again.";
      break;
    case BackRow:
      Back(manager);
      break;
    default:
      // Enter on a setting changes it as Right does.
      Change(row, 1, manager);
      break;
  }
}

void OptionsScreen::Change(int row, int step, GameStateManager&) {
  if (page_ != Page::Settings) return;
  const std::vector<std::string>& names = OptionsScreenSettings();
  if (row < 0 || row >= static_cast<int>(names.size())) return;
  const std::string& name = names[static_cast<size_t>(row)];
  const app::SettingRow* setting = app::FindSetting(name);
  if (setting == nullptr || host_.FixedByCommandLine(name)) return;
  note_.clear();
  setting->Set(options_, NextOptionValue(name, setting->Get(options_), step));
  apply();
}

// One call undoes one level: a waiting binding first, then the controls page, then the screen
// itself, which gives way to the state its opener left in OptionsReturnTo.
void OptionsScreen::Back(GameStateManager& manager) {
  if (binding_) {
    binding_.reset();
    return;
  }
  if (page_ == Page::Controls) {
    page_ = Page::Settings;
    SetCursor(static_cast<int>(OptionsScreenSettings().size()) + Controls);
    return;
  }
  manager.UpdateGameState(Context().OptionsReturnTo);
}

// With an action waiting this returns true even when nothing was pressed, so the keys count as
// taken until the binding is made, refused or cancelled.
bool OptionsScreen::TakeKeys(GameStateManager& manager) {
  if (!binding_) return false;
  const std::optional<RawPress> press = host_.TakeRawPress();
  if (!press) return true;
  // Backspace is caught before bind, so it cancels and cannot be bound here.
  if (press->On == client::Device::Keys && press->Code == client::KeyBackspace) {
    binding_.reset();
    return true;
  }
  (void)manager;
  bind(*press);
  return true;
}

// The caller has checked that binding_ holds an action. It is cleared first, so a refused press
// ends the waiting too, and the binding is tried on a copy, so a refusal leaves options_ as it
// was.
void OptionsScreen::bind(const RawPress& press) {
  const client::Action action = *binding_;
  binding_.reset();
  client::Bindings next = options_.Bindings;
  std::string name;
  if (press.On == client::Device::Keys) {
    name = client::KeyName(press.Code);
    if (const auto use = client::ReservedKeyUse(press.Code)) {
      note_ = fmt::format("{} {} and cannot be bound.", name, *use);
      return;
    }
    // The pressed key replaces the action's whole list of keys and leaves its pad buttons; the
    // other branch does the reverse.
    next.Keys[action] = {press.Code};
  } else {
    const client::PadChord chord{{press.Code}};
    name = client::PadChordName(chord);
    next.Pad[action] = {chord};
  }
  for (const client::BindingConflict& c : client::FindConflicts(next)) {
    // A conflict between two other actions does not block this one. The first that involves it is
    // named in the note and ends the attempt before anything is applied.
    if (c.First != action && c.Second != action) continue;
    const client::Action other = c.First == action ? c.Second : c.First;
    note_ = fmt::format("{} is already {}'s in {}: not bound.", name, actionTitle(other), c.Screen);
    return;
  }
  options_.Bindings = next;
  apply();
  note_ = fmt::format("{} is {}'s now.", name, actionTitle(action));
}

}  // namespace dh::program
