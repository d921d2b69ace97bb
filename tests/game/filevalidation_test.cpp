#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "game/filevalidation.hpp"

namespace dh::game {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kAllFolders = {
    "data/",         "data/Common/",      "data/Common/bin/", "data/Common/Door/",
    "data/Pl0/",     "data/Pl0/RDP/",     "data/Common/DATP/",
};

// Runs each test inside a fresh temporary working directory, since the check looks at paths
// relative to it.
class game_FileValidation : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = fs::current_path();
    dir = fs::temp_directory_path() /
          ("dh_filevalidation_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(saved);
    std::error_code ec;
    fs::permissions(dir / "data", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }

  static void MakeTree(const std::string& except = "") {
    for (const auto& f : kAllFolders) {
      if (f == except) continue;
      if (!except.empty() && f.rfind(except, 0) == 0) continue;  // inside the missing folder
      fs::create_directories(f);
    }
  }

  // Runs the check; returns the fatal message ("" when it passed) and fills stdout.
  static std::string Validate(std::string& out) {
    base::ScopedFatalThrow guard;
    std::string fatal;
    ::testing::internal::CaptureStdout();
    try {
      ValidateFilesExist();
    } catch (const base::FatalError& e) {
      fatal = e.what();
    }
    out = ::testing::internal::GetCapturedStdout();
    return fatal;
  }

  fs::path saved, dir;
};

TEST_F(game_FileValidation, CompleteTreeReportsEveryFolderWithItsEntryCount) {
  MakeTree();
  std::ofstream("data/Common/bin/roomcut.bin") << "x";
  std::ofstream("data/readme.txt") << "x";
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
    fs::remove_all("data");
    MakeTree(required[i]);
    std::string out;
    EXPECT_EQ(Validate(out),
              "Missing data error: Unable to find folder: " + required[i] + ". Error: <nil>");
    // Folders before the missing one were reported, none after it.
    for (size_t j = 0; j < required.size(); ++j) {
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
    fs::remove_all("data");
    MakeTree(c.folder);
    std::string out;
    EXPECT_EQ(Validate(out),
              "Missing data error: Unable to find region specific folder. You might need to change "
              "the value of this variable of " + c.key + " in resource. Current value of key " +
                  c.key + " = " + c.folder + ". Error: <nil>");
    EXPECT_EQ(out.rfind("Folder data/ exists and has 2 files\n"
                        "Folder data/Common/ exists and has ", 0), 0u);
    EXPECT_NE(out.find("Folder data/Pl0/ exists"), std::string::npos);
  }
}

TEST_F(game_FileValidation, RegularFileInPlaceOfAFolderFailsAtListing) {
  MakeTree("data/Common/bin/");
  std::ofstream("data/Common/bin") << "not a folder";
  EXPECT_TRUE(PathExists("data/Common/bin/").Exists);
  std::string out;
  EXPECT_EQ(Validate(out), "open data/Common/bin/: Not a directory");
  EXPECT_EQ(out.find("Folder data/Common/bin/"), std::string::npos);
  EXPECT_EQ(out.find("Door"), std::string::npos);
}

TEST_F(game_FileValidation, LookupFailureOtherThanAbsenceCarriesTheSystemError) {
  // A symbolic-link loop cannot be resolved even by root, unlike a permission problem.
  MakeTree("data/Common/");
  fs::create_directory_symlink("Common", "data/Common");
  PathExistsResult r = PathExists("data/Common/");
  EXPECT_FALSE(r.Exists);
  ASSERT_TRUE(r.Error.has_value());
  std::string out;
  EXPECT_EQ(Validate(out), "Missing data error: Unable to find folder: data/Common/. Error: " + *r.Error);
  EXPECT_NE(*r.Error, "<nil>");
  EXPECT_FALSE(r.Error->empty());
}

TEST_F(game_FileValidation, PermissionDeniedCarriesTheSystemError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root bypasses folder permissions";
  MakeTree();
  // Listing "data/" still works; looking anything up inside it does not.
  fs::permissions("data", fs::perms::owner_read);
  std::string out;
  EXPECT_EQ(Validate(out),
            "Missing data error: Unable to find folder: data/Common/. Error: Permission denied");
}

TEST_F(game_FileValidation, PathExistsTellsAbsentFromPresent) {
  fs::create_directories("d");
  std::ofstream("f") << "x";
  EXPECT_TRUE(PathExists("d/").Exists);
  EXPECT_TRUE(PathExists("f").Exists);
  PathExistsResult missing = PathExists("nothing/");
  EXPECT_FALSE(missing.Exists);
  EXPECT_FALSE(missing.Error.has_value());
}

}  // namespace
}  // namespace dh::game
