#include "base/atomicfile.hpp"
#include "support/scriptedfileops.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace dh::base {
namespace {

namespace fs = std::filesystem;
using test::ScriptedOps;

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Names in the folder, sorted.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("dh_atomic_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(base_AtomicWrite, ReplacesTheFileAndKeepsThePreviousOneAsBackup) {
  TempFolder dir;
  const fs::path target = dir.path() / "slot01.dhsave";
  ASSERT_TRUE(WriteFileAtomically(target, bytesOf("first"), {.KeepBackup = true}).ok());
  EXPECT_EQ(readText(target), "first");
  EXPECT_FALSE(fs::exists(BackupPathFor(target))) << "nothing to back up on the first write";

  ASSERT_TRUE(WriteFileAtomically(target, bytesOf("second"), {.KeepBackup = true}).ok());
  ASSERT_TRUE(WriteFileAtomically(target, bytesOf("third"), {.KeepBackup = true}).ok());
  EXPECT_EQ(readText(target), "third");
  EXPECT_EQ(readText(BackupPathFor(target)), "second");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"slot01.dhsave", "slot01.dhsave.bak"}))
      << "no temporary file is left behind";

  // The backup is a file of its own: replacing the target does not change it.
  ASSERT_TRUE(WriteFileAtomically(target, bytesOf("fourth"), {}).ok());
  EXPECT_EQ(readText(BackupPathFor(target)), "second") << "a write without backup leaves the old backup alone";
}

TEST(base_AtomicWrite, WithoutHardLinksTheBackupIsACopy) {
  TempFolder dir;
  const fs::path target = dir.path() / "settings.toml";
  writeText(target, "old");
  // No step fails (the failing step is one that never comes); only hard links are missing.
  ScriptedOps noFailure(static_cast<AtomicStep>(99), 0, false);
  noFailure.linkUnsupported = true;
  ASSERT_TRUE(WriteFileAtomically(target, bytesOf("new"), {.KeepBackup = true, .Ops = &noFailure}).ok());
  EXPECT_EQ(readText(target), "new");
  EXPECT_EQ(readText(BackupPathFor(target)), "old");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"settings.toml", "settings.toml.bak"}));
}

// Every step failing, and every step being the last one before a crash: the old file (or, once
// the rename is done, the new one) is complete under the target's name and the backup is a whole
// file too. A failure says what failed with the system's text and removes what it made.
TEST(base_AtomicWrite, AFailureOrCrashAtAnyStepLeavesCompleteFiles) {
  for (bool crash : {false, true}) {
    for (AtomicStep failAt : test::kEveryAtomicStep) {
      SCOPED_TRACE(::testing::Message() << (crash ? "crash" : "failure") << " at step " << static_cast<int>(failAt));
      TempFolder dir;
      const fs::path target = dir.path() / "slot01.dhsave";
      writeText(target, "old save");
      writeText(BackupPathFor(target), "older save");
      ScriptedOps ops(failAt, ENOSPC, crash);
      const Status s = WriteFileAtomically(target, bytesOf("the new save"), {.KeepBackup = true, .Ops = &ops});
      ASSERT_FALSE(s.ok());
      ASSERT_NE(std::find(ops.seen.begin(), ops.seen.end(), failAt), ops.seen.end()) << "the step was reached";
      EXPECT_NE(s.error().Describe().find(target.string()), std::string::npos) << s.error().Describe();
      if (!crash) {
        EXPECT_NE(s.error().message.find("No space left on device"), std::string::npos) << s.error().message;
      }

      const bool renamed = failAt == AtomicStep::SyncFolder;
      EXPECT_EQ(readText(target), renamed ? "the new save" : "old save");
      const std::string backup = readText(BackupPathFor(target));
      EXPECT_TRUE(backup == "older save" || backup == "old save") << backup;
      if (renamed) {
        EXPECT_EQ(backup, "old save") << "the replaced save is in the backup";
      }
      if (!crash) {
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"slot01.dhsave", "slot01.dhsave.bak"}))
            << "a failed write removes its temporary files";
        // And the next write is not hindered by what the failed one left.
        const std::string current = readText(target);
        ASSERT_TRUE(WriteFileAtomically(target, bytesOf("after"), {.KeepBackup = true}).ok());
        EXPECT_EQ(readText(target), "after");
        EXPECT_EQ(readText(BackupPathFor(target)), current);
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"slot01.dhsave", "slot01.dhsave.bak"}));
      }
    }
  }
}

TEST(base_AtomicWrite, TheSystemsReasonIsInTheMessage) {
  const struct {
    int errorNumber;
    const char* text;
  } cases[] = {{ENOSPC, "No space left on device"}, {EACCES, "Permission denied"}, {EROFS, "Read-only file system"}};
  for (const auto& c : cases) {
    TempFolder dir;
    const fs::path target = dir.path() / "auto.dhsave";
    writeText(target, "old");
    ScriptedOps ops(AtomicStep::CreateTemp, c.errorNumber, false);
    const Status s = WriteFileAtomically(target, bytesOf("new"), {.KeepBackup = true, .Ops = &ops});
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().Describe(), target.string() + ": creating the new file: " + c.text);
    EXPECT_EQ(readText(target), "old");
  }
}

TEST(base_AtomicWrite, AFolderThatIsAFileIsAnError) {
  TempFolder dir;
  // A "folder" that is a regular file: refused whoever runs the test.
  const fs::path notAFolder = dir.path() / "plain-file";
  writeText(notAFolder, "x");
  const Status s = WriteFileAtomically(notAFolder / "slot01.dhsave", bytesOf("new"));
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.error().message.find("Not a directory"), std::string::npos) << s.error().message;
  EXPECT_EQ(readText(notAFolder), "x");
}

// Runs fn as an unprivileged user when the test runs as root (who writes through mode bits), in a
// child process so the test's own rights are untouched. Returns fn's result, or -1 when no
// unprivileged user could be had.
int asUnprivileged(const std::function<int()>& fn) {
  if (::geteuid() != 0) return fn();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(fn());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

TEST(base_AtomicWrite, AReadOnlyFolderIsAnErrorAndTheOldFileStays) {
  TempFolder dir;
  const fs::path locked = dir.path() / "locked";
  fs::create_directories(locked);
  writeText(locked / "slot01.dhsave", "old");
  const auto readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir.path(), readable);
  fs::permissions(locked, readable);
  // 0: refused with the system's reason; 1: written anyway; 2: refused with another text.
  const int outcome = asUnprivileged([&] {
    const Status r = WriteFileAtomically(locked / "slot01.dhsave", bytesOf("new"), {.KeepBackup = true});
    if (r.ok()) return 1;
    return r.error().message.find("Permission denied") != std::string::npos ? 0 : 2;
  });
  fs::permissions(dir.path(), fs::perms::owner_all);
  fs::permissions(locked, fs::perms::owner_all);
  if (outcome < 0) GTEST_SKIP() << "running as root and no unprivileged user to switch to";
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(readText(locked / "slot01.dhsave"), "old");
  EXPECT_EQ(listing(locked), (std::vector<std::string>{"slot01.dhsave"}));
}

}  // namespace
}  // namespace dh::base
