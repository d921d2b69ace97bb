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

#include "display.hpp"
#include "program.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::Program;
using test::Shell;

bool hasDisplay() { return test::PrivateDisplay::Ensure(); }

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
    window = Shell("xdotool search --name '^Duskhaven$' 2>/dev/null | head -n1");
    if (window.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(window.empty()) << "no window titled Duskhaven; stderr: " << program.Stderr();
  EXPECT_NE(Shell("xdotool getwindowgeometry " + window).find("Geometry: 1024x768"), std::string::npos);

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
  Shell("xdotool mousemove 512 384; xdotool keydown Escape; sleep 0.12; xdotool keyup Escape");
  int status = program.Wait(20s);
  EXPECT_EQ(status, 0) << "stderr: " << program.Stderr();
}

}  // namespace
}  // namespace dh
