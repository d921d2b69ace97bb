// Runs the real program: the data check on an empty and a bare data tree, the window, and Escape.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Output of a shell command, trailing newline removed.
std::string shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool hasDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d != nullptr && *d != '\0';
}

// The program started in its own working directory with stdout and stderr sent to files.
class Program {
 public:
  explicit Program(const fs::path& dir) : dir(dir) {
    pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      execl(DH_BINARY_DIR "/duskhaven", "duskhaven", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Program() {
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // Exit status, or -1 if the program is still running after the timeout (it is then killed).
  int Wait(std::chrono::milliseconds timeout) {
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
  std::string Stdout() const { return readFile(dir / "stdout.txt"); }
  std::string Stderr() const { return readFile(dir / "stderr.txt"); }

 private:
  fs::path dir;
  pid_t pid = -1;
  bool exited = false;
};

class e2e_Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("dh_e2e_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(e2e_Startup, EmptyFolderEndsWithTheMissingDataMessage) {
  Program program(dir);
  ASSERT_EQ(program.Wait(20s), 1);
  EXPECT_EQ(program.Stdout(), "Validating game folders exist...\n");
  std::string err = program.Stderr();
  EXPECT_TRUE(std::regex_match(
      err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Missing data error: Unable to find folder: data/\. Error: <nil>\n)")))
      << err;
}

TEST_F(e2e_Startup, BareDataTreeOpensTheWindowAndEscapeQuits) {
  if (!hasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
  for (const char* f : {"data/Common/bin", "data/Common/Door", "data/Common/DATP", "data/Pl0/RDP"}) {
    fs::create_directories(dir / f);
  }
  Program program(dir);

  std::string window;
  for (int i = 0; i < 200 && window.empty(); ++i) {
    window = shell("xdotool search --name '^Duskhaven$' 2>/dev/null | head -n1");
    if (window.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(window.empty()) << "no window titled Duskhaven; stderr: " << program.Stderr();
  EXPECT_NE(shell("xdotool getwindowgeometry " + window).find("Geometry: 1024x768"), std::string::npos);

  EXPECT_EQ(program.Stdout(),
            "Validating game folders exist...\n"
            "Folder data/ exists and has 2 files\n"
            "Folder data/Common/ exists and has 3 files\n"
            "Folder data/Common/bin/ exists and has 0 files\n"
            "Folder data/Common/Door/ exists and has 0 files\n"
            "Folder data/Pl0/ exists and has 1 files\n"
            "Folder data/Pl0/RDP/ exists and has 0 files\n"
            "Folder data/Common/DATP/ exists and has 0 files\n"
            "Validated game folders exist\n");

  // The engine only sees held keys, and without a window manager the pointer decides focus.
  shell("xdotool mousemove 512 384; xdotool keydown Escape; sleep 0.12; xdotool keyup Escape");
  int status = program.Wait(20s);
  EXPECT_EQ(status, 0) << "stderr: " << program.Stderr();
}

}  // namespace
}  // namespace dh
