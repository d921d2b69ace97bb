#pragma once
// An X display for tests that drive the real program: a private Xvfb of exactly the window's
// size, started for the test program and stopped at exit, or the one in DISPLAY when there is no
// Xvfb. A private server keeps screenshots free of other windows and of whatever screen size an
// outer xvfb-run chose.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace dh::test {

class PrivateDisplay {
 public:
  // True when a display is usable (Xvfb started, or DISPLAY was set). Sets DISPLAY for the
  // programs the test starts.
  static bool Ensure() {
    static PrivateDisplay display;
    return display.ok;
  }

 private:
  PrivateDisplay() {
    const char* d = std::getenv("DISPLAY");
    const bool haveOuter = d != nullptr && *d != '\0';
    if (!std::filesystem::exists("/usr/bin/Xvfb")) {
      ok = haveOuter;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // Xvfb picks a free display number itself and writes it to the pipe.
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid <= 0 || number.empty()) {
      ok = haveOuter;
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ok = true;
  }
  ~PrivateDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  bool ok = false;
  pid_t pid = -1;
};

}  // namespace dh::test
