// Runs the real program: the data check on an empty and a bare data tree, the window over the
// demo data, and Escape.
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

#include "demodata.hpp"
#include "display.hpp"
#include "program.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::Program;
using test::Shell;

bool hasDisplay() { return test::PrivateDisplay::Ensure(); }

// Gives each test an empty folder of its own to run the program in. A Program is a local of the
// test body, so it is destroyed before TearDown deletes the folder under it.
class e2e_Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart, and the test name keeps
    // tests within one process apart.
    dir = fs::temp_directory_path() /
          ("dh_e2e_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and process ids come round again, so a folder
    // of this name may still hold old files.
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
  // regex_match has to cover the whole of stderr, so one extra warning line fails the test; only
  // the digits of the timestamp are left open.
  EXPECT_TRUE(std::regex_match(
      err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Missing data error: Unable to find folder: data/\. Error: <nil>\n)")))
      << err;
}

// A tree with every folder but no files passes the folder check, then the program stops at the
// first file it needs.
TEST_F(e2e_Startup, BareDataTreeListsTheFoldersThenStopsNamingTheMissingPlayerModel) {
  if (!hasDisplay()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  // The counts in the listing below follow from these paths, subfolders counting as files: data/
  // holds Common and Pl0 (2), Common holds bin, Door and DATP (3), Pl0 holds RDP (1).
  for (const char* f : {"data/Common/bin", "data/Common/Door", "data/Common/DATP", "data/Pl0/RDP", "render"}) {
    fs::create_directories(dir / f);
  }
  // render/ lies beside data/, so these two shaders change none of the counts.
  for (const char* f : {"duskhaven.vert", "duskhaven.frag"}) {
    fs::copy_file(fs::path(DH_SOURCE_DIR) / "src/render" / f, dir / "render" / f);
  }
  Program program(dir);
  ASSERT_EQ(program.Wait(20s), 1) << program.Stderr();
  const std::string listing =
      "Validating game folders exist...\n"
      "Folder data/ exists and has 2 files\n"
      "Folder data/Common/ exists and has 3 files\n"
      "Folder data/Common/bin/ exists and has 0 files\n"
      "Folder data/Common/Door/ exists and has 0 files\n"
      "Folder data/Pl0/ exists and has 1 files\n"
      "Folder data/Pl0/RDP/ exists and has 0 files\n"
      "Folder data/Common/DATP/ exists and has 0 files\n"
      "Validated game folders exist\n";
  // Only the start is compared, so later output is free to change; output shorter than the listing
  // simply compares unequal.
  EXPECT_EQ(program.Stdout().substr(0, listing.size()), listing);
  EXPECT_NE(program.Stderr().find("data/Pl0/PLD/PL00.PLD"), std::string::npos) << program.Stderr();
}

TEST_F(e2e_Startup, DemoTreeOpensTheWindowAndEscapeQuits) {
  if (!test::ForgeAvailable()) GTEST_SKIP() << "duskhaven-forge was not built, so there is no demo data to run on";
  if (!hasDisplay()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  ASSERT_TRUE(test::PrepareGameFolder(dir)) << test::ReadFileText(dir / "forge.log");
  Program program(dir);
  const std::string window = test::FindProgramWindow();
  ASSERT_FALSE(window.empty()) << "no window titled Duskhaven; stderr: " << program.Stderr();
  EXPECT_NE(Shell("xdotool getwindowgeometry " + window).find("Geometry: 1024x768"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // check.
  EXPECT_EQ(program.Stdout().rfind("Validating game folders exist...\n", 0), 0u) << program.Stdout();
  EXPECT_NE(program.Stdout().find("Validated game folders exist\n"), std::string::npos) << program.Stdout();

  // A press shorter than a slow frame is never seen (the program reads held keys only): press
  // again until the program ends.
  int status = -1;
  // Here -1 means still running. Any other status ends the loop, so a failing exit code is not
  // retried but reaches the check below, as does -1 after five presses.
  for (int attempt = 0; attempt < 5 && status == -1; ++attempt) {
    test::HoldKey("Escape");
    status = program.Wait(4s);
  }
  EXPECT_EQ(status, 0) << "stderr: " << program.Stderr();
}

}  // namespace
}  // namespace dh
