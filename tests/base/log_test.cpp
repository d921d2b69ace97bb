#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "base/log.hpp"
#include "base/result.hpp"

namespace dh::base {
namespace {

TEST(base_Log, PrefixIsLocalDateAndTime) {
  EXPECT_TRUE(std::regex_match(LogPrefix(), std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )")));
}

TEST(base_Log, FatalRunsTheReplaceableExitAction) {
  ScopedFatalThrow guard;
  try {
    Fatalf("Invalid game state: {}", 5);
    FAIL() << "Fatal returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Invalid game state: 5");
  }
}

TEST(base_Log, FatalWritesOneLineAndExitsOne) {
  EXPECT_EXIT(Fatal("Missing data error"), ::testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Missing data error\n$");
}

TEST(base_Log, AMessageEndingInALineBreakGetsNoSecondOne) {
  EXPECT_EXIT(Fatal("BPP 2 is not supported.\n"), ::testing::ExitedWithCode(1),
              "^[0-9/]+ [0-9:]+ BPP 2 is not supported.\n$");
}

// The program decides what ends it: a reader's complete error is printed as it stands, a read
// error after the caller's words.
TEST(base_Log, FatalOnPrintsCompleteErrorsAsTheyStandAndReadErrorsAfterThePrefix) {
  struct Case {
    Error error;
    std::string printed;
  };
  const Case cases[] = {
      {Error("unexpected EOF"), "Error loading RDT file. unexpected EOF"},
      {Error("unexpected EOF").In("ROOM1000.RDT").At(8), "Error loading RDT file. unexpected EOF"},
      {Unrecoverable("MSG offsets are not sorted").In("ROOM1000.RDT"), "MSG offsets are not sorted"},
      {MissingFile("RDT file doesn't exist. Filename:x.rdt"), "RDT file doesn't exist. Filename:x.rdt"},
  };
  ScopedFatalThrow guard;
  for (const auto& c : cases) {
    try {
      FatalOn(c.error, "Error loading RDT file. ");
      ADD_FAILURE() << "FatalOn returned for " << c.printed;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.what(), c.printed);
    }
  }
}

TEST(base_Log, FatalOnWritesTheLineAndExitsOne) {
  EXPECT_EXIT(FatalOn(Unrecoverable("BPP 2 is not supported.\n"), "Error loading player model: "),
              ::testing::ExitedWithCode(1), "^[0-9/]+ [0-9:]+ BPP 2 is not supported.\n$");
}

TEST(base_Log, WarningsGoToTheirStreamAndTheProgramGoesOn) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  WarnStdoutf("sprite effect {} is not in {}; it is not drawn", 3, "ROOM1000.RDT");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: sprite effect 3 is not in ROOM1000.RDT; it is not drawn\n");

  testing::internal::CaptureStderr();
  Warnf("Warning: terminate script thread at program counter {}", 12);
  EXPECT_TRUE(std::regex_match(testing::internal::GetCapturedStderr(),
                               std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Warning: terminate script thread at program counter 12\n)")));
}

Result<int> half(int v) {
  if (v % 2) return Error("odd");
  return v / 2;
}
Result<int> quarter(int v) {
  DH_ASSIGN_OR_RETURN(int h, half(v));
  return half(h);
}

TEST(base_Result, PropagatesErrors) {
  EXPECT_EQ(*quarter(8), 2);
  EXPECT_EQ(quarter(6).error().message, "odd");
  EXPECT_FALSE(quarter(3).ok());
}

TEST(base_Result, EndingWordsReadErrorsOnceAndLeavesCompleteOnesAlone) {
  // A read error becomes final with the caller's words in front; where and at which byte stay.
  const Error read = Error(kUnexpectedEOF).In("TIM texture").At(40);
  const Error ended = read.Ending("Error reading item texture: ");
  EXPECT_EQ(ended.message, "Error reading item texture: unexpected EOF");
  EXPECT_EQ(ended.kind, ErrorKind::Fatal);
  EXPECT_EQ(ended.context, "TIM texture");
  EXPECT_EQ(ended.offset, 40);
  // The first reader to give up has the last word: an outer reader adds no words of its own.
  EXPECT_EQ(ended.Ending("Error reading item model: ").message, ended.message);
  const Error missing = MissingFile("ADT file doesn't exist");
  EXPECT_EQ(missing.Ending("prefix: ").message, "ADT file doesn't exist");
  EXPECT_EQ(missing.Ending("prefix: ").kind, ErrorKind::Missing);
  // The kind travels with the error through every level that names where it happened.
  EXPECT_EQ(Unrecoverable("x").In("MSG chunk").In("ROOM1000.RDT").At(4).kind, ErrorKind::Fatal);
  EXPECT_FALSE(Error("EOF").Complete());
  EXPECT_TRUE(Unrecoverable("x").Complete());
  EXPECT_TRUE(missing.Complete());
}

}  // namespace
}  // namespace dh::base
