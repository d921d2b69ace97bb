#include "base/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dh::base {
namespace {

FatalAction& action() {
  static FatalAction a;
  return a;
}
bool& quiet() {
  static bool q = false;
  return q;
}

void writeLine(std::string_view message) {
  std::string line = LogPrefix();
  line.append(message);
  // A message that already ends in a line break gets no second one.
  if (message.empty() || message.back() != '\n') line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string LogPrefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return buf;
}

void Fatal(std::string_view message) {
  if (!quiet()) writeLine(message);
  if (action()) action()(std::string(message));
  // Lines already printed on stdout must not be lost when it is a pipe.
  std::fflush(stdout);
  std::_Exit(1);
}

void Log(std::string_view message) { writeLine(message); }

void Warn(std::string_view message) { writeLine(message); }

void WarnStdout(std::string_view message) {
  std::string line = "Warning: ";
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void FatalOn(const Error& error, std::string_view prefix) { Fatal(error.Ending(prefix).message); }

void SetFatalAction(FatalAction a) { action() = std::move(a); }
void ResetFatalAction() { action() = nullptr; }

ScopedFatalThrow::ScopedFatalThrow() {
  quiet() = true;
  SetFatalAction([](const std::string& m) { throw FatalError(m); });
}
ScopedFatalThrow::~ScopedFatalThrow() {
  quiet() = false;
  ResetFatalAction();
}

void Panic(std::string_view message) {
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::exit(1);
}

}  // namespace dh::base
