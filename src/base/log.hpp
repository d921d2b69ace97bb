#pragma once
// The two loggers every module uses.
//
// Fatal() writes one line "YYYY/MM/DD HH:MM:SS message" (local time) to stderr and ends the
// process with status 1 at once, without cleanup. Its exit action can be replaced, so tests and
// fuzzers can turn a fatal end into an exception and check every fatal path in-process.
// Log() writes the same kind of line and carries on.
//
// Warnings, one way per stream: Warn() is a logger line on stderr with the text as given;
// WarnStdout() is a "Warning: ..." line on stdout, among the program's other output.
//
// FatalOn() is where the program, not a reader, decides that a reader's error ends it.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/result.hpp"

namespace dh::base {

// Text of the "YYYY/MM/DD HH:MM:SS " prefix for the current local time.
std::string LogPrefix();

[[noreturn]] void Fatal(std::string_view message);
void Log(std::string_view message);

template <typename... Args>
[[noreturn]] void Fatalf(fmt::format_string<Args...> f, Args&&... args) {
  Fatal(fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void Logf(fmt::format_string<Args...> f, Args&&... args) {
  Log(fmt::format(f, std::forward<Args>(args)...));
}

void Warn(std::string_view message);
void WarnStdout(std::string_view message);
template <typename... Args>
void Warnf(fmt::format_string<Args...> f, Args&&... args) {
  Warn(fmt::format(f, std::forward<Args>(args)...));
}
template <typename... Args>
void WarnStdoutf(fmt::format_string<Args...> f, Args&&... args) {
  WarnStdout(fmt::format(f, std::forward<Args>(args)...));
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

// Unrecoverable start-up error (the GLFW failures): the message alone on stderr, exit 1.
[[noreturn]] void Panic(std::string_view message);

}  // namespace dh::base
