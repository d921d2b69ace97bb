/*
 * Checks how log lines are worded, which stream and level they go by, how a fatal line ends the
 * program and how errors travel up in a Result. Fatal calls are tested in two ways: under a
 * ScopedFatalThrow they throw, so the text can be read in this process; without one they really
 * exit, so EXPECT_EXIT runs them in a child process. Tests that change the levels do so through a
 * ScopedLogLevels, which puts the old ones back. An error's kind decides, in FatalOn and in Ending
 * alike, whether the caller's words go in front.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/result.hpp"

namespace dh::base {
namespace {

TEST(base_Log, PrefixIsLocalDateAndTime) {
  // regex_match must cover the whole string, so the single space at the end is part of the prefix
  // and callers add none.
  EXPECT_TRUE(std::regex_match(LogPrefix(), std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )")));
}

TEST(base_Log, FatalRunsTheReplaceableExitAction) {
  // While the guard lives, a fatal call throws FatalError instead of ending the process; without
  // it the test program itself would exit here.
  ScopedFatalThrow guard;
  try {
    Fatalf("Invalid game state: {}", 5);
    FAIL() << "Fatal returned";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "Invalid game state: 5");
  }
}

TEST(base_Log, FatalWritesOneLineAndExitsOne) {
  // No guard here: the real exit runs in the child. The pattern is matched against the child's
  // stderr, and its two anchors rule out any text before or after the one line.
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
  // A plain Error gets the caller's words in front, and its place and offset are not printed.
  // Unrecoverable and MissingFile errors are complete, so the prefix is dropped.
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
      // ADD_FAILURE rather than FAIL, so that the remaining cases still run.
      ADD_FAILURE() << "FatalOn returned for " << c.printed;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.what(), c.printed);
    }
  }
}

TEST(base_Log, FatalOnWritesTheLineAndExitsOne) {
  // The pattern wants the message right after the date and time, so it fails if the prefix is
  // printed, and also if a second line break follows the message's own.
  EXPECT_EXIT(FatalOn(Unrecoverable("BPP 2 is not supported.\n"), "Error loading player model: "),
              ::testing::ExitedWithCode(1), "^[0-9/]+ [0-9:]+ BPP 2 is not supported.\n$");
}

TEST(base_Log, WarningsGoToTheirStreamAndTheProgramGoesOn) {
  // Stdout is buffered: flushing first keeps earlier output out of the capture, and the flush
  // after the call brings the warning into it.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  WarnStdoutf(Channel::Render, "sprite effect {} is not in {}; it is not drawn", 3, "ROOM1000.RDT");
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: sprite effect 3 is not in ROOM1000.RDT; it is not drawn\n");

  testing::internal::CaptureStderr();
  // The prefix is the function's: callers never type it.
  Warnf(Channel::Script, "terminate script thread at program counter {}", 12);
  EXPECT_TRUE(std::regex_match(testing::internal::GetCapturedStderr(),
                               std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Warning: terminate script thread at program counter 12\n)")));
}

// What each of the four ways of writing a line prints, on which stream, under which levels.
TEST(base_LogChannels, EachLineShowsUpToItsChannelsLevel) {
  struct Case {
    const char* levels;  // over the defaults
    std::string out;     // stdout
    std::string err;     // stderr, without the date prefixes
  };
  // Four lines: a zone line (debug), a room line (info), a warning on each stream.
  auto write = [] {
    Print(Channel::Zones, Level::Debug, "Create new door aot 1 with aot type 2");
    Printf(Channel::Room, Level::Info, "Loaded {}", "data/Pl0/RDP/ROOM1000.RDT");
    WarnStdout(Channel::Render, "sprite effect 3 is not in ROOM1000.RDT; it is not drawn");
    Warn(Channel::Script, "terminate script thread at program counter 12");
    // Log puts the date in front but no "Warning: ", and writes to stderr. As an error it is the
    // one line of these that still shows under "all=error".
    Log(Channel::Save, Level::Error, "Could not save the game: disk full");
  };
  const std::string zone = "Create new door aot 1 with aot type 2\n";
  const std::string loaded = "Loaded data/Pl0/RDP/ROOM1000.RDT\n";
  const std::string sprite = "Warning: sprite effect 3 is not in ROOM1000.RDT; it is not drawn\n";
  const std::string thread = "Warning: terminate script thread at program counter 12\n";
  const std::string save = "Could not save the game: disk full\n";
  // A line shows when its channel's level is at least as detailed as the line's own. In
  // "all=quiet,room=info" the later assignment reopens one channel, so only the Loaded line is
  // left. In the row with spaces, zones is not named and keeps its default of debug, so the zone
  // line still prints.
  const std::vector<Case> cases = {
      {"", zone + loaded + sprite, thread + save},
      {"zones=info", loaded + sprite, thread + save},
      {"all=info", loaded + sprite, thread + save},
      {"all=warn", sprite, thread + save},
      {"all=error", "", save},
      {"all=quiet", "", ""},
      {"all=quiet,room=info", loaded, ""},
      {"room=quiet,script=error , render = error", zone, save},
      {"all=trace", zone + loaded + sprite, thread + save},
  };
  for (const Case& c : cases) {
    // The parser refuses an empty text, so the row for the defaults builds its levels directly.
    auto levels = std::string(c.levels).empty() ? Result<LogLevels>(LogLevels{}) : ParseLogLevels(c.levels);
    ASSERT_TRUE(levels.ok()) << c.levels << ": " << levels.error().message;
    // Lives for one pass of the loop, so each case starts from the defaults again.
    ScopedLogLevels scoped(*levels);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    write();
    std::fflush(stdout);
    // Both captures end before the first check, so that a failure report is not swallowed by them.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, c.out) << c.levels;
    // Takes the date and time off the start of each line; $1 puts back the line break matched in
    // front of it, so the line structure is still compared.
    EXPECT_EQ(std::regex_replace(err, std::regex(R"((^|\n)\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )"), "$1"), c.err)
        << c.levels;
  }
  EXPECT_EQ(CurrentLogLevels(), LogLevels{}) << "the scoped levels are put back";
}

TEST(base_LogChannels, FatalLinesIgnoreTheLevels) {
  ScopedLogLevels scoped(*ParseLogLevels("all=quiet"));
  EXPECT_EXIT(Fatal("Missing data error"), ::testing::ExitedWithCode(1), "[0-9:]+ Missing data error\n$");
}

TEST(base_LogChannels, LevelTextsReadAndWriteBack) {
  struct Case {
    std::string text;
    std::vector<std::pair<Channel, Level>> differs;  // from the defaults (all debug)
    std::string shortest;
  };
  // The shortest text names only channels that differ from debug, in channel order, and is empty
  // when none does. Ten equal levels shrink to "all=error", but one channel that differs, as
  // save=info does, makes all ten be written out.
  const std::vector<Case> cases = {
      {"zones=quiet", {{Channel::Zones, Level::Quiet}}, "zones=quiet"},
      {"zones=quiet,script=trace", {{Channel::Zones, Level::Quiet}, {Channel::Script, Level::Trace}},
       "zones=quiet,script=trace"},
      // Later assignments win, "all" included.
      {"script=trace,all=warn,save=info",
       {{Channel::General, Level::Warn}, {Channel::Files, Level::Warn}, {Channel::Room, Level::Warn},
        {Channel::Zones, Level::Warn}, {Channel::Script, Level::Warn}, {Channel::Sound, Level::Warn},
        {Channel::Render, Level::Warn}, {Channel::Save, Level::Info}, {Channel::Input, Level::Warn},
        {Channel::Settings, Level::Warn}},
       "general=warn,files=warn,room=warn,zones=warn,script=warn,sound=warn,render=warn,save=info,input=warn,"
       "settings=warn"},
      {"all=error",
       {{Channel::General, Level::Error}, {Channel::Files, Level::Error}, {Channel::Room, Level::Error},
        {Channel::Zones, Level::Error}, {Channel::Script, Level::Error}, {Channel::Sound, Level::Error},
        {Channel::Render, Level::Error}, {Channel::Save, Level::Error}, {Channel::Input, Level::Error},
        {Channel::Settings, Level::Error}},
       "all=error"},
      {"input=debug", {}, ""},
      {" room = info , sound=quiet ", {{Channel::Room, Level::Info}, {Channel::Sound, Level::Quiet}},
       "room=info,sound=quiet"},
  };
  for (const Case& c : cases) {
    auto levels = ParseLogLevels(c.text);
    ASSERT_TRUE(levels.ok()) << c.text << ": " << levels.error().message;
    LogLevels expected;
    // Filled by hand rather than taken from a fresh LogLevels, so the test also notices if the
    // defaults stop being debug.
    for (Level& l : expected.Of) l = Level::Debug;
    for (const auto& [channel, level] : c.differs) expected.Of[static_cast<size_t>(channel)] = level;
    EXPECT_EQ(*levels, expected) << c.text;
    EXPECT_EQ(FormatLogLevels(*levels), c.shortest) << c.text;
    // What is written must read back to the same levels. The empty text stands for the defaults
    // but cannot be parsed, so "all=debug" takes its place.
    EXPECT_EQ(ParseLogLevels(FormatLogLevels(*levels).empty() ? "all=debug" : FormatLogLevels(*levels)).value(),
              *levels)
        << c.text;
  }
  // Names and levels must match exactly, capitals included, and each part between commas needs a
  // channel, an equals sign and a level. A trailing comma leaves an empty part, which is refused
  // too.
  for (const char* bad : {"", "zones", "zones=", "=quiet", "zone=quiet", "zones=loud", "zones=Quiet", "zones=quiet,",
                          "zones=quiet;script=trace", "all=info,script"}) {
    EXPECT_FALSE(ParseLogLevels(bad).ok()) << bad;
  }
  // Nothing of a bad text is applied: the levels given stay as they were.
  LogLevels mine;
  mine[Channel::Room] = Level::Warn;
  // The first assignment is valid and comes before the bad one, so this would show a parser that
  // writes into the caller's levels as it goes.
  EXPECT_FALSE(ParseLogLevels("all=quiet,zones=loud", mine).ok());
  EXPECT_EQ(mine[Channel::Room], Level::Warn);
  EXPECT_EQ(ParseLogLevels("zones=info", mine).value()[Channel::Room], Level::Warn) << "applied over the levels given";
}

Result<int> half(int v) {
  if (v % 2) return Error("odd");
  return v / 2;
}
Result<int> quarter(int v) {
  // Leaves quarter with half's error if there is one; otherwise h holds the value and the next
  // line goes on with it.
  DH_ASSIGN_OR_RETURN(int h, half(v));
  return half(h);
}

TEST(base_Result, PropagatesErrors) {
  EXPECT_EQ(*quarter(8), 2);
  // half(6) gives 3 and the second call fails on it, while quarter(3) already fails in the first.
  // Both ways the error reaches the caller.
  EXPECT_EQ(quarter(6).error().message, "odd");
  EXPECT_FALSE(quarter(3).ok());
}

TEST(base_Result, EndingWordsReadErrorsOnceAndLeavesCompleteOnesAlone) {
  // A read error becomes final with the caller's words in front; where and at which byte stay.
  const Error read = Error(kUnexpectedEOF).In("TIM texture").At(40);
  // Ending returns the finished error: words in front, kind now Fatal, context and offset carried
  // over. Being Fatal makes it complete, so a second Ending adds nothing.
  const Error ended = read.Ending("Error reading item texture: ");
  EXPECT_EQ(ended.message, "Error reading item texture: unexpected EOF");
  EXPECT_EQ(ended.kind, ErrorKind::Fatal);
  EXPECT_EQ(ended.context, "TIM texture");
  EXPECT_EQ(ended.offset, 40);
  // The first reader to give up has the last word: an outer reader adds no words of its own.
  EXPECT_EQ(ended.Ending("Error reading item model: ").message, ended.message);
  // A missing file is complete from the start. It keeps its kind and does not turn Fatal, so a
  // caller can still tell it from a damaged one.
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
