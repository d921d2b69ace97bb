/*
 * Builds throwaway folder trees on disk and checks what ValidateFilesExist prints and which fatal
 * error it ends with when a tree is complete, lacks a folder or cannot be looked into. The fixture
 * gives a test an empty root, MakeTree fills it, and Validate runs the check and returns the fatal
 * text together with the captured stdout. PathExists is also called directly, because its split
 * between plain absence and a failed lookup decides how the fatal text ends.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "game/filevalidation.hpp"

namespace dh::game {
namespace {

namespace fs = std::filesystem;

// In the order the check visits them, which the expected output relies on. The first five fail
// with the plain folder message, the last two with the message that names a key, so a new entry
// must go into the right group.
const std::vector<std::string> kAllFolders = {
    "data/",         "data/Common/",      "data/Common/bin/", "data/Common/Door/",
    "data/Pl0/",     "data/Pl0/RDP/",     "data/Common/DATP/",
};

// Runs each test on a fresh temporary data root, which the check looks at the folders under.
class game_FileValidation : public ::testing::Test {
 protected:
  // The process id and test name keep parallel runs apart. A tree left by an earlier process with
  // the same id is removed first.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("dh_filevalidation_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Permissions come back first: without the owner's write and search bits on data/, its contents
  // could not be deleted. The error_code overloads keep a test that never made data/ from throwing
  // here.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir / "data", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  // Leaves out the given folder and what lies below it, since create_directories makes missing
  // parents and a child would bring the folder back. With "data/Common/" just data/, data/Pl0/ and
  // data/Pl0/RDP/ are made. Nothing is deleted, so loops must clear data/ themselves.
  void MakeTree(const std::string& except = "") const {
    for (const auto& f : kAllFolders) {
      if (f == except) continue;
      if (!except.empty() && f.rfind(except, 0) == 0) continue;  // inside the missing folder
      fs::create_directories(dir / f);
    }
  }

  // Runs the check; returns the fatal message ("" when it passed) and fills stdout.
  std::string Validate(std::string& out) const {
    base::ScopedFatalThrow guard;
    std::string fatal;
    ::testing::internal::CaptureStdout();
    try {
      ValidateFilesExist(fileio::DataTree{dir});
    } catch (const base::FatalError& e) {
      fatal = e.what();
    }
    // Fetched after the try block so that capturing ends on both paths; a capture still open would
    // make the next one abort.
    out = ::testing::internal::GetCapturedStdout();
    return fatal;
  }

  fs::path dir;
};

TEST_F(game_FileValidation, CompleteTreeReportsEveryFolderWithItsEntryCount) {
  MakeTree();
  std::ofstream(dir / "data/Common/bin/roomcut.bin") << "x";
  std::ofstream(dir / "data/readme.txt") << "x";
  std::string out;
  EXPECT_EQ(Validate(out), "");
  // Subfolders and files both count; an empty folder reports 0.
  EXPECT_EQ(out,
            "Folder data/ exists and has 3 files\n"
            "Folder data/Common/ exists and has 3 files\n"
            "Folder data/Common/bin/ exists and has 1 files\n"
            "Folder data/Common/Door/ exists and has 0 files\n"
            "Folder data/Pl0/ exists and has 1 files\n"
            "Folder data/Pl0/RDP/ exists and has 0 files\n"
            "Folder data/Common/DATP/ exists and has 0 files\n");
}

TEST_F(game_FileValidation, FirstMissingRequiredFolderEndsTheRun) {
  const std::vector<std::string> required(kAllFolders.begin(), kAllFolders.begin() + 5);
  for (size_t i = 0; i < required.size(); ++i) {
    SCOPED_TRACE(required[i]);
    // MakeTree only adds, so the folder left out now would still be there from the round before.
    fs::remove_all(dir / "data");
    MakeTree(required[i]);
    std::string out;
    EXPECT_EQ(Validate(out),
              "Missing data error: Unable to find folder: " + required[i] + ". Error: <nil>");
    // Folders before the missing one were reported, none after it.
    for (size_t j = 0; j < required.size(); ++j) {
      // The " exists" ending keeps "data/" from matching the line for "data/Common/".
      bool reported = out.find("Folder " + required[j] + " exists") != std::string::npos;
      EXPECT_EQ(reported, j < i) << required[j];
    }
    EXPECT_EQ(out.find("RDP"), std::string::npos);
  }
}

TEST_F(game_FileValidation, MissingRegionFolderNamesItsKey) {
  struct Case {
    std::string folder, key;
  };
  for (const Case& c : {Case{"data/Pl0/RDP/", "RDT_FOLDER"}, Case{"data/Common/DATP/", "COMMON_DATA_FOLDER"}}) {
    SCOPED_TRACE(c.folder);
    fs::remove_all(dir / "data");
    MakeTree(c.folder);
    std::string out;
    EXPECT_EQ(Validate(out),
              "Missing data error: Unable to find region specific folder. You might need to change "
              "the value of this variable of " + c.key + " in resource. Current value of key " +
                  c.key + " = " + c.folder + ". Error: <nil>");
    // rfind at position 0 is a prefix test. The text stops before the count of data/Common/, which
    // is 3 when RDP is missing but 2 when DATP is.
    EXPECT_EQ(out.rfind("Folder data/ exists and has 2 files\n"
                        "Folder data/Common/ exists and has ", 0), 0u);
    EXPECT_NE(out.find("Folder data/Pl0/ exists"), std::string::npos);
  }
}

TEST_F(game_FileValidation, RegularFileInPlaceOfAFolderFailsAtListing) {
  MakeTree("data/Common/bin/");
  std::ofstream(dir / "data/Common/bin") << "not a folder";
  EXPECT_TRUE(PathExists((dir / "data/Common/bin/").string()).Exists);
  std::string out;
  // The existence check accepts the file despite the trailing slash, so the failure comes from
  // listing and lacks the "Missing data error" prefix.
  EXPECT_EQ(Validate(out), "open data/Common/bin/: Not a directory");
  EXPECT_EQ(out.find("Folder data/Common/bin/"), std::string::npos);
  EXPECT_EQ(out.find("Door"), std::string::npos);
}

TEST_F(game_FileValidation, LookupFailureOtherThanAbsenceCarriesTheSystemError) {
  // A symbolic-link loop cannot be resolved even by root, unlike a permission problem.
  MakeTree("data/Common/");
  // The target is relative to the link's own folder, so data/Common points at itself.
  fs::create_directory_symlink("Common", dir / "data/Common");
  PathExistsResult r = PathExists((dir / "data/Common/").string());
  EXPECT_FALSE(r.Exists);
  ASSERT_TRUE(r.Error.has_value());
  std::string out;
  // The expected text is built from the result because the wording belongs to the system.
  EXPECT_EQ(Validate(out), "Missing data error: Unable to find folder: data/Common/. Error: " + *r.Error);
  EXPECT_NE(*r.Error, "<nil>");
  EXPECT_FALSE(r.Error->empty());
}

TEST_F(game_FileValidation, PermissionDeniedCarriesTheSystemError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root bypasses folder permissions";
  MakeTree();
  // Listing "data/" still works; looking anything up inside it does not.
  fs::permissions(dir / "data", fs::perms::owner_read);
  std::string out;
  EXPECT_EQ(Validate(out),
            "Missing data error: Unable to find folder: data/Common/. Error: Permission denied");
}

TEST_F(game_FileValidation, PathExistsTellsAbsentFromPresent) {
  fs::create_directories(dir / "d");
  std::ofstream(dir / "f") << "x";
  EXPECT_TRUE(PathExists((dir / "d/").string()).Exists);
  EXPECT_TRUE(PathExists((dir / "f").string()).Exists);
  // Plain absence leaves Error unset, which the fatal message shows as "<nil>".
  PathExistsResult missing = PathExists((dir / "nothing/").string());
  EXPECT_FALSE(missing.Exists);
  EXPECT_FALSE(missing.Error.has_value());
}

}  // namespace
}  // namespace dh::game
