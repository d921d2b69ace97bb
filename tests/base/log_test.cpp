#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dh::base
