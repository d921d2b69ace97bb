// The Debian package, built from this build tree by scripts/package.sh, unpacked into a scratch
// root: everything a player needs is in it, and the game started through its launcher plays the
// demo's route to the same end as the engine of this build on the same data.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/demodata.hpp"
#include "e2e/display.hpp"
#include "e2e/program.hpp"

namespace dh {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Program;
using test::ReadFileText;
using test::Shell;

std::string finalLine(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("(Replay finished frame [^\n]*)\n")) ? m[1].str() : "";
}

TEST(package_Install, TheInstalledLauncherPlaysTheRouteLikeTheBuiltEngine) {
  if (!test::PrivateDisplay::Ensure()) GTEST_SKIP() << "no X display and no Xvfb to start one";
  test::TempDir dir("package_install");
  const fs::path log = dir.path() / "package.log";
  const std::string build = "bash " DH_SOURCE_DIR "/scripts/package.sh --build-dir " DH_BINARY_DIR " --out '" +
                            (dir.path() / "out").string() + "' >'" + log.string() + "' 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0) << ReadFileText(log);
  const std::string deb = Shell("tail -n 1 '" + log.string() + "'");
  ASSERT_TRUE(std::regex_match(fs::path(deb).filename().string(), std::regex("duskhaven_[0-9.]+_[a-z0-9]+\\.deb")))
      << deb;

  // Its dependencies are the libraries the programs link, found by dpkg-shlibdeps.
  const std::string depends = Shell("dpkg-deb -f '" + deb + "' Depends");
  for (const char* library : {"libc6", "libglfw3", "libopenal1"}) {
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
  }

  const fs::path root = dir.path() / "root";
  ASSERT_EQ(std::system(("dpkg -x '" + deb + "' '" + root.string() + "'").c_str()), 0);
  const fs::path usr = root / "usr";
  for (const char* file :
       {"bin/duskhaven", "games/duskhaven-demo", "bin/dhtool", "bin/duskhaven-forge", "share/duskhaven/render/duskhaven.vert",
        "share/duskhaven/render/duskhaven.frag", "share/duskhaven/demo/data/Common/DATP/Tit_bg.adt",
        "share/icons/hicolor/16x16/apps/duskhaven.png", "share/icons/hicolor/256x256/apps/duskhaven.png",
        "share/metainfo/io.duskhaven.Duskhaven.metainfo.xml", "share/man/man6/duskhaven.6.gz",
        "share/man/man1/dhtool.1.gz", "share/man/man1/duskhaven-forge.1.gz", "share/doc/duskhaven/copyright"}) {
    EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  }
  const std::string desktop = ReadFileText(usr / "share/applications/io.duskhaven.Duskhaven.desktop");
  EXPECT_NE(desktop.find("\nExec=duskhaven-demo\n"), std::string::npos) << desktop;
  EXPECT_NE(ReadFileText(usr / "games/duskhaven-demo").find("--overlays off"), std::string::npos);

  // The route, played by the installed game through its launcher, and by this build's engine on
  // the installed data; both from folders of their own.
  const std::string route = DH_SOURCE_DIR "/demo/route.replay";
  const std::vector<std::string> play = {"--replay", route, "--exit-after-replay", "--vsync", "off", "--max-fps", "0"};
  fs::create_directories(dir.path() / "installed");
  fs::create_directories(dir.path() / "built");
  std::vector<std::string> built = {"--data", (usr / "share/duskhaven/demo").string()};
  built.insert(built.end(), play.begin(), play.end());
  Program installedRun(dir.path() / "installed", play, (usr / "games/duskhaven-demo").string());
  Program builtRun(dir.path() / "built", built);
  ASSERT_EQ(installedRun.Wait(600s), 0) << installedRun.Stderr();
  ASSERT_EQ(builtRun.Wait(600s), 0) << builtRun.Stderr();
  const std::string installed = finalLine(installedRun.Stdout());
  EXPECT_FALSE(installed.empty()) << installedRun.Stdout();
  EXPECT_EQ(installed, finalLine(builtRun.Stdout()));
}

}  // namespace
}  // namespace dh
