#pragma once
// Starting the real program in a folder of its own and talking to it through the X tools.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dh::test {

inline std::string ReadFileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Output of a shell command, trailing newlines removed.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The program (`binary`, the build's duskhaven unless named) started in `dir` with the given arguments
// and, on top of this process's environment, the variables in `env`; stdout and stderr sent to
// files there. XDG_DATA_HOME is dir/xdg-data unless `env` names it, so saves stay in the test.
class Program {
 public:
  explicit Program(const std::filesystem::path& dir, const std::vector<std::string>& args = {},
                   const std::string& binary = DH_BINARY_DIR "/duskhaven",
                   const std::vector<std::pair<std::string, std::string>>& env = {})
      : dir(dir) {
    // The player's own settings are never read nor written by a test: each program has a
    // settings folder of its own beside its output (a test may name another through `env`).
    const std::string config = (std::filesystem::absolute(dir) / "config").string();
    std::vector<char*> argv = {const_cast<char*>("duskhaven")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string saves = (std::filesystem::absolute(dir) / "xdg-data").string();
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      setenv("XDG_CONFIG_HOME", config.c_str(), 1);
      // Saves go into the test's folder, never into the user's (`env` may name another).
      setenv("XDG_DATA_HOME", saves.c_str(), 1);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Program() {
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Exit status, or -1 if the program is still running after the timeout.
  int Wait(std::chrono::milliseconds timeout) {
    using namespace std::chrono_literals;
    auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }
  bool Running() {
    int status = 0;
    if (exited) return false;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
      return false;
    }
    return true;
  }
  std::string Stdout() const { return ReadFileText(dir / "stdout.txt"); }
  std::string Stderr() const { return ReadFileText(dir / "stderr.txt"); }

 private:
  std::filesystem::path dir;
  pid_t pid = -1;
  bool exited = false;
};

// The settings file of a program started in `dir` (Program points XDG_CONFIG_HOME at dir/config).
inline std::filesystem::path SettingsFileIn(const std::filesystem::path& dir) {
  return dir / "config" / "duskhaven" / "settings.toml";
}

inline void WriteSettingsFile(const std::filesystem::path& dir, const std::string& text) {
  std::filesystem::create_directories(SettingsFileIn(dir).parent_path());
  std::ofstream(SettingsFileIn(dir), std::ios::binary) << text;
}

// The id of the window titled Duskhaven, waiting up to 10 s for it; empty if none appears.
inline std::string FindProgramWindow() {
  using namespace std::chrono_literals;
  std::string window;
  for (int i = 0; i < 200 && window.empty(); ++i) {
    window = Shell("xdotool search --name '^Duskhaven$' 2>/dev/null | head -n1");
    if (window.empty()) std::this_thread::sleep_for(50ms);
  }
  return window;
}

// The program sees held keys only: hold the key long enough for a few frames. Without a window
// manager the pointer decides which window has the keyboard.
// One xdotool process for the whole press, so that starting a process on a busy machine does not
// stretch the hold past the program's 0.2 s debounce.
inline void HoldKey(const std::string& key) {
  Shell("xdotool mousemove 512 384 keydown " + key + " sleep 0.12 keyup " + key);
}

}  // namespace dh::test
