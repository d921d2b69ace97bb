#pragma once
// The program's one logging module: the fatal end, levelled channels, and the warning lines.
//
// Fatal() writes one line "YYYY/MM/DD HH:MM:SS message" (local time) to stderr and ends the
// process with status 1 at once, without cleanup. Its exit action can be replaced, so tests and
// fuzzers can turn a fatal end into an exception and check every fatal path in-process. A fatal
// line is always written, whatever the channels say.
//
// Every other line belongs to a channel (what it is about: the room, its zones, the scripts...)
// and has a level (error, warn, info, debug, trace). A channel shows the lines up to its level;
// by default every channel shows up to debug, which is every line the program has always printed:
// the per-zone and per-bit lines are debug, the script trace (one line per instruction) is trace
// and so hidden unless asked for. `--log CHANNEL=LEVEL` and the settings file's `log` key set them.
//
//   Log(channel, level, text)     a logger line on stderr: the date prefix, then the text
//   Print(channel, level, text)   a line on stdout, among the program's other output
//   Warn(channel, text)           a logger line on stderr: "Warning: " and the text (level warn)
//   WarnStdout(channel, text)     a line on stdout: "Warning: " and the text (level warn)
//
// One warning function per stream: the "Warning: " prefix is theirs, no caller types it. A line
// at warn level that is not worded as a warning ("No autosave: ...") is a Log at Level::Warn.
//
// FatalOn() is where the program, not a reader, decides that a reader's error ends it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/result.hpp"

namespace dh::base {

// What a line is about. Add a channel before Count and name it in log.cpp's table.
enum class Channel : uint8_t {
  General,   // the program as a whole: start-up, its own settings
  Files,     // the data tree and the readers of its formats
  Room,      // loading rooms and cameras, the player's place in them, room messages
  Zones,     // trigger zones made by the scripts, collision shapes they remove
  Script,    // the script interpreter: bit arrays, stopped threads, the trace
  Sound,     // sound output
  Render,    // OpenGL, shaders, sprites, screenshots, the window's full screen
  Save,      // saved games and the autosave
  Input,     // keys, pads, recordings and replays
  Settings,  // the settings file and its write-back
  Count
};
inline constexpr size_t kChannelCount = static_cast<size_t>(Channel::Count);

// Lowest first: a channel set to a level shows the lines of that level and every lower one;
// Quiet shows none.
enum class Level : uint8_t { Quiet, Error, Warn, Info, Debug, Trace };
inline constexpr Level kDefaultLogLevel = Level::Debug;

std::string_view ChannelName(Channel channel);
std::optional<Channel> ChannelFromName(std::string_view name);
std::string_view LevelName(Level level);
std::optional<Level> LevelFromName(std::string_view name);

// The level of every channel.
struct LogLevels {
  std::array<Level, kChannelCount> Of = filled(kDefaultLogLevel);

  Level& operator[](Channel c) { return Of[static_cast<size_t>(c)]; }
  Level operator[](Channel c) const { return Of[static_cast<size_t>(c)]; }
  bool operator==(const LogLevels&) const = default;

 private:
  static constexpr std::array<Level, kChannelCount> filled(Level level) {
    std::array<Level, kChannelCount> a{};
    a.fill(level);
    return a;
  }
};

// Applies "CHANNEL=LEVEL" assignments, separated by commas, in order over `levels`; the channel
// "all" sets every channel ("all=warn,zones=quiet"). Spaces around the parts are allowed. Nothing
// is applied when any part is wrong.
base::Result<LogLevels> ParseLogLevels(std::string_view text, LogLevels levels = {});
// The shortest text ParseLogLevels turns back into `levels` from the defaults: "" for the defaults,
// "all=LEVEL" when every channel has one level, else the channels that differ.
std::string FormatLogLevels(const LogLevels& levels);
// "CHANNEL=LEVEL, ..." with the names both may take, for messages about a bad value.
std::string LogLevelsSyntax();

// The levels in force for the whole process (the defaults until set).
void SetLogLevels(const LogLevels& levels);
const LogLevels& CurrentLogLevels();
inline bool Shows(Channel channel, Level level) {
  return level != Level::Quiet && level <= CurrentLogLevels()[channel];
}

// Text of the "YYYY/MM/DD HH:MM:SS " prefix for the current local time.
std::string LogPrefix();

[[noreturn]] void Fatal(std::string_view message);
template <typename... Args>
[[noreturn]] void Fatalf(fmt::format_string<Args...> f, Args&&... args) {
  Fatal(fmt::format(f, std::forward<Args>(args)...));
}

void Log(Channel channel, Level level, std::string_view message);
void Print(Channel channel, Level level, std::string_view message);
void Warn(Channel channel, std::string_view message);
void WarnStdout(Channel channel, std::string_view message);

template <typename... Args>
void Logf(Channel channel, Level level, fmt::format_string<Args...> f, Args&&... args) {
  if (Shows(channel, level)) Log(channel, level, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Printf(Channel channel, Level level, fmt::format_string<Args...> f, Args&&... args) {
  if (Shows(channel, level)) Print(channel, level, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Warnf(Channel channel, fmt::format_string<Args...> f, Args&&... args) {
  if (Shows(channel, Level::Warn)) Warn(channel, fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void WarnStdoutf(Channel channel, fmt::format_string<Args...> f, Args&&... args) {
  if (Shows(channel, Level::Warn)) WarnStdout(channel, fmt::format(f, std::forward<Args>(args)...));
}

// Ends the program with a reader's error: a complete message (a missing file, data that cannot
// be used) as it stands, any other after `prefix` ("Error loading RDT file. ").
[[noreturn]] void FatalOn(const Error& error, std::string_view prefix = {});

// Called by Fatal() after the line is written. It must not return normally (returning ends the
// process with status 1 anyway). The default exits at once.
using FatalAction = std::function<void(const std::string& message)>;
void SetFatalAction(FatalAction action);
void ResetFatalAction();

// What the test/fuzz fatal action throws.
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Installs an action that throws FatalError for as long as it lives (and silences the stderr
// line, which tests check through the exception's message instead).
class ScopedFatalThrow {
 public:
  ScopedFatalThrow();
  ~ScopedFatalThrow();
  ScopedFatalThrow(const ScopedFatalThrow&) = delete;
  ScopedFatalThrow& operator=(const ScopedFatalThrow&) = delete;
};

// Sets the process's levels for as long as it lives, then puts back what was there (tests).
class ScopedLogLevels {
 public:
  explicit ScopedLogLevels(const LogLevels& levels);
  ~ScopedLogLevels();
  ScopedLogLevels(const ScopedLogLevels&) = delete;
  ScopedLogLevels& operator=(const ScopedLogLevels&) = delete;

 private:
  LogLevels before_;
};

// Unrecoverable start-up error (the GLFW failures): the message alone on stderr, exit 1.
[[noreturn]] void Panic(std::string_view message);

}  // namespace dh::base
