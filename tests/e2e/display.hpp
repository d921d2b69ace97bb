#pragma once
// X displays for tests that drive the real program. PrivateDisplay: a private Xvfb of exactly the
// window's size, started for the test program and stopped at exit, or the one in DISPLAY when
// there is no Xvfb. A private server keeps screenshots free of other windows and of whatever
// screen size an outer xvfb-run chose. XvfbServer: one more server of a chosen size, for as long
// as it lives.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace dh::test {

class XvfbServer {
 public:
  // `screen` is WIDTHxHEIGHTxDEPTH. Display() is empty when no server could be started.
  explicit XvfbServer(const std::string& screen) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) return;
    // Other programs on the machine start X servers too; a number they took at the same moment
    // leaves this one dead or answering for someone else. Check the screen answering is ours.
    std::string size = screen.substr(0, screen.rfind('x'));
    size[size.find('x')] = ' ';  // as xdotool prints it
    for (int attempt = 0; attempt < 3 && display.empty(); ++attempt) {
      start(screen);
      if (!display.empty() && !answers(size)) stop();
    }
  }
  ~XvfbServer() { stop(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& Display() const { return display; }

 private:
  void start(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // Xvfb picks a free display number itself and writes it to the pipe. -noreset: by default
      // an X server resets when its last client leaves, and a program connecting during that
      // reset is refused ("Failed to open display"); the tests connect and leave all the time.
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid > 0 && !number.empty()) display = ":" + number;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
    display.clear();
  }
  // The display reports the screen size this server was started with.
  bool answers(const std::string& size) const {
    std::string reply;
    const std::string command = "DISPLAY=" + display + " xdotool getdisplaygeometry 2>/dev/null";
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[128];
      while (fgets(buf, sizeof buf, p) != nullptr) reply += buf;
      pclose(p);
    }
    return reply == size + "\n";
  }

  pid_t pid = -1;
  std::string display;
};

class PrivateDisplay {
 public:
  // True when a display is usable (Xvfb started, or DISPLAY was set). Sets DISPLAY for the
  // programs the test starts.
  static bool Ensure() {
    static PrivateDisplay display;
    return display.ok;
  }

 private:
  PrivateDisplay() : server("1024x768x24") {
    const char* d = std::getenv("DISPLAY");
    const bool haveOuter = d != nullptr && *d != '\0';
    if (server.Display().empty()) {
      ok = haveOuter;
      return;
    }
    setenv("DISPLAY", server.Display().c_str(), 1);
    ok = true;
  }
  XvfbServer server;
  bool ok = false;
};

// Points DISPLAY somewhere else for the rest of the scope (programs and X tools started in it).
class ScopedDisplay {
 public:
  explicit ScopedDisplay(const std::string& display) {
    if (const char* d = std::getenv("DISPLAY")) old = d;
    setenv("DISPLAY", display.c_str(), 1);
  }
  ~ScopedDisplay() { setenv("DISPLAY", old.c_str(), 1); }
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

 private:
  std::string old;
};

}  // namespace dh::test
