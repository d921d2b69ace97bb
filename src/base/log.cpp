/*
 * Writes the program's messages, filtered by a level per channel, and ends the program on a fatal
 * one. Log and Warn write time-stamped lines to stderr, while Print and WarnStdout write bare
 * lines to stdout; these four ask Shows first, but Fatal and Panic do not. The levels, the fatal
 * action and the quiet flag are process-wide, and the Scoped classes change them for the length of
 * a block. The rest translates levels to and from their text form.
 */
#include "base/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dh::base {
namespace {

// Names as the command line and the settings file write them, in the enums' order.
constexpr std::array<std::string_view, kChannelCount> kChannelNames = {
    "general", "files", "room", "zones", "script", "sound", "render", "save", "input", "settings"};
constexpr std::array<std::string_view, 6> kLevelNames = {"quiet", "error", "warn", "info", "debug", "trace"};

// This and the two below are function-local statics, built on first use, so even a call during
// another file's static initialization finds them ready.
FatalAction& action() {
  static FatalAction a;
  return a;
}
bool& quiet() {
  static bool q = false;
  return q;
}
LogLevels& levelsInForce() {
  static LogLevels levels;
  return levels;
}

// The line is put together first and written in one call, so prefix and message stay together.
void writeLine(std::string_view message) {
  std::string line = LogPrefix();
  line.append(message);
  // A message that already ends in a line break gets no second one.
  if (message.empty() || message.back() != '\n') line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Adds a line break even after one already in the message, and does not flush.
void writeStdout(std::string_view prefix, std::string_view message) {
  std::string line(prefix);
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
}

std::string_view trimmedPart(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// at() throws for a value outside the table instead of reading past it.
std::string_view ChannelName(Channel channel) { return kChannelNames.at(static_cast<size_t>(channel)); }

std::optional<Channel> ChannelFromName(std::string_view name) {
  for (size_t i = 0; i < kChannelNames.size(); ++i) {
    if (kChannelNames[i] == name) return static_cast<Channel>(i);
  }
  return std::nullopt;
}

std::string_view LevelName(Level level) { return kLevelNames.at(static_cast<size_t>(level)); }

std::optional<Level> LevelFromName(std::string_view name) {
  for (size_t i = 0; i < kLevelNames.size(); ++i) {
    if (kLevelNames[i] == name) return static_cast<Level>(i);
  }
  return std::nullopt;
}

// Works on its own copy of levels, so an error part way hands back no half-applied set. Parts
// apply from left to right and later ones win: "all=warn,sound=debug" leaves sound at debug, the
// reverse order leaves it at warn. An empty text or a trailing comma yields an empty part, which
// is an error.
Result<LogLevels> ParseLogLevels(std::string_view text, LogLevels levels) {
  for (size_t from = 0;;) {
    const size_t comma = text.find(',', from);
    const std::string_view part =
        trimmedPart(text.substr(from, comma == std::string_view::npos ? text.npos : comma - from));
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos) return Error(fmt::format("\"{}\" is not CHANNEL=LEVEL", part));
    const std::string_view name = trimmedPart(part.substr(0, eq));
    const std::optional<Level> level = LevelFromName(trimmedPart(part.substr(eq + 1)));
    if (!level) return Error(fmt::format("\"{}\" is not a level", trimmedPart(part.substr(eq + 1))));
    if (name == "all") {
      levels.Of.fill(*level);
    } else if (const std::optional<Channel> channel = ChannelFromName(name)) {
      levels[*channel] = *level;
    } else {
      return Error(fmt::format("\"{}\" is not a channel", name));
    }
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return levels;
}

// Gives the shortest text: nothing for the defaults, one "all=" when the channels agree, else just
// those off the default level. Such a list reads back correctly only over default levels, and the
// empty text must not go to ParseLogLevels, which rejects it.
std::string FormatLogLevels(const LogLevels& levels) {
  if (levels == LogLevels{}) return "";
  bool same = true;
  for (Level l : levels.Of) same = same && l == levels.Of[0];
  if (same) return fmt::format("all={}", LevelName(levels.Of[0]));
  std::string out;
  for (size_t i = 0; i < kChannelCount; ++i) {
    if (levels.Of[i] == kDefaultLogLevel) continue;
    if (!out.empty()) out += ',';
    out += fmt::format("{}={}", kChannelNames[i], LevelName(levels.Of[i]));
  }
  return out;
}

std::string LogLevelsSyntax() {
  std::string channels = "all";
  // Built from the tables the parser searches, so the help cannot drift from what is accepted.
  for (std::string_view c : kChannelNames) channels += fmt::format(", {}", c);
  std::string names;
  for (std::string_view l : kLevelNames) names += fmt::format("{}{}", names.empty() ? "" : ", ", l);
  return fmt::format("CHANNEL=LEVEL, separated by commas (channels: {}; levels: {})", channels, names);
}

void SetLogLevels(const LogLevels& levels) { levelsInForce() = levels; }
const LogLevels& CurrentLogLevels() { return levelsInForce(); }

std::string LogPrefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The text takes 20 characters and its terminator, well within 32.
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}

void Fatal(std::string_view message) {
  if (!quiet()) writeLine(message);
  // The action may throw, and control then leaves here without ending the process. If it returns,
  // the exit below follows.
  if (action()) action()(std::string(message));
  // Lines already printed on stdout must not be lost when it is a pipe.
  std::fflush(stdout);
  // Runs no exit handlers or static destructors.
  std::_Exit(1);
}

void Log(Channel channel, Level level, std::string_view message) {
  if (Shows(channel, level)) writeLine(message);
}

void Print(Channel channel, Level level, std::string_view message) {
  if (Shows(channel, level)) writeStdout("", message);
}

void Warn(Channel channel, std::string_view message) {
  if (!Shows(channel, Level::Warn)) return;
  std::string line = "Warning: ";
  line.append(message);
  writeLine(line);
}

void WarnStdout(Channel channel, std::string_view message) {
  if (Shows(channel, Level::Warn)) writeStdout("Warning: ", message);
}

void FatalOn(const Error& error, std::string_view prefix) { Fatal(error.Ending(prefix).message); }

void SetFatalAction(FatalAction a) { action() = std::move(a); }
void ResetFatalAction() { action() = nullptr; }

ScopedFatalThrow::ScopedFatalThrow() {
  // The message travels in the exception instead of being printed.
  quiet() = true;
  SetFatalAction([](const std::string& m) { throw FatalError(m); });
}
ScopedFatalThrow::~ScopedFatalThrow() {
  // Both go back to their starting values, not to whatever was set before the scope.
  quiet() = false;
  ResetFatalAction();
}

// The old levels are stored before the body replaces them; the destructor puts them back.
ScopedLogLevels::ScopedLogLevels(const LogLevels& levels) : before_(CurrentLogLevels()) { SetLogLevels(levels); }
ScopedLogLevels::~ScopedLogLevels() { SetLogLevels(before_); }

// Ignores the quiet flag and the fatal action and adds no time stamp. Unlike Fatal it leaves
// through std::exit, so exit handlers and static destructors do run.
void Panic(std::string_view message) {
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::exit(1);
}

}  // namespace dh::base
