// The message box model: how fast a page appears, what each Enter does, and the text speed option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/msgtext.hpp"
#include "gui/messagebox.hpp"

namespace dh::gui {
namespace {

// With every glyph 6 wide, AAAA measures 4 x 6 + 3 = 27 pixels of the 288 available, so texts
// using these widths break only at their newlines.
fileio::GlyphWidths widths() {
  fileio::GlyphWidths w{};
  w.fill(6);
  return w;
}

// Text that fills `lines` lines of the box: each 'A' word is a line of its own.
std::vector<uint8_t> linesOfText(int lines) {
  std::string text;
  // The newline goes between words, not after the last one, and does not count as a glyph: 3 lines
  // give 12 glyphs.
  for (int i = 0; i < lines; ++i) text += (i ? "\n" : "") + std::string("AAAA");
  return fileio::EncodeMSGText(text);
}

TEST(gui_MessageBox, RevealsFortyCharactersASecondHoweverTheFramesFall) {
  MessageBox box;
  box.Open(linesOfText(3), widths());  // 12 glyphs
  EXPECT_EQ(box.VisibleGlyphs(), 0u);
  box.Update(0.1);
  EXPECT_EQ(box.VisibleGlyphs(), 4u);
  // Many short frames add up as one long one: 0.1 s more in 40 steps of 2.5 ms.
  for (int i = 0; i < 40; ++i) box.Update(0.0025);
  // Each short step is worth 0.1 of a character, so the box has to carry the fraction over;
  // rounding down per update would leave the count at 4.
  EXPECT_EQ(box.VisibleGlyphs(), 8u);
  EXPECT_FALSE(box.PageRevealed());
  // Five seconds are worth 200 characters, but the count stops at the 12 the page has.
  box.Update(5.0);
  EXPECT_EQ(box.VisibleGlyphs(), 12u);
  EXPECT_TRUE(box.PageRevealed());

  MessageBox slow(TextSpeed{10.0, false});
  slow.Open(linesOfText(1), widths());
  slow.Update(0.25);
  // 0.25 s at 10 per second is 2.5 characters; only whole ones show.
  EXPECT_EQ(slow.VisibleGlyphs(), 2u);

  MessageBox instant(TextSpeed{40.0, true});
  instant.Open(linesOfText(7), widths());
  EXPECT_EQ(instant.VisibleGlyphs(), 20u) << "the whole first page (5 lines of 4) at once";
  EXPECT_TRUE(instant.PageRevealed());
}

TEST(gui_MessageBox, EachEnterDoesOneThingRevealTurnOrClose) {
  MessageBox box;
  box.Open(linesOfText(kMessageLinesPerPage + 2), widths());  // two pages
  ASSERT_TRUE(box.IsOpen());
  ASSERT_EQ(box.PageCount(), 2u);
  // 0.05 s shows 2 of 20 glyphs, so the first Confirm finds the page unfinished and completes it,
  // and only the second turns it.
  box.Update(0.05);
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::RevealedPage);
  EXPECT_EQ(box.PageIndex(), 0u);
  EXPECT_EQ(box.VisibleGlyphs(), box.CurrentPage()->Glyphs.size());
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::NextPage);
  EXPECT_EQ(box.PageIndex(), 1u);
  EXPECT_EQ(box.VisibleGlyphs(), 0u) << "a new page is revealed from its start";
  box.Update(0.1);
  EXPECT_EQ(box.VisibleGlyphs(), 4u);
  // With 4 of 8 glyphs showing, the last page too takes one Enter to complete before another can
  // close the box.
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::RevealedPage);
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::Closed);
  EXPECT_FALSE(box.IsOpen());
  EXPECT_EQ(box.CurrentPage(), nullptr);
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::NothingOpen);
  // Time passing while closed reveals nothing in advance for the next message.
  box.Update(10.0);
  box.Open(linesOfText(1), widths());
  EXPECT_EQ(box.VisibleGlyphs(), 0u);
}

TEST(gui_MessageBox, AMessageOpenedWhileOneShowsWaitsItsTurn) {
  MessageBox box(TextSpeed{40.0, true});
  box.Open(fileio::EncodeMSGText("AB"), widths());
  box.Open(fileio::EncodeMSGText("CDE"), widths());
  EXPECT_EQ(box.Waiting(), 1u);
  EXPECT_EQ(box.CurrentPage()->Glyphs.size(), 2u);
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::NextMessage);
  EXPECT_EQ(box.CurrentPage()->Glyphs.size(), 3u);
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::Closed);

  // An empty message still shows a box, closed by one Enter.
  box.Open(std::vector<uint8_t>{}, widths());
  EXPECT_TRUE(box.IsOpen());
  EXPECT_EQ(box.Confirm(), ConfirmOutcome::Closed);

  box.Open(fileio::EncodeMSGText("AB"), widths());
  box.Open(fileio::EncodeMSGText("CD"), widths());
  // Unlike Confirm, which would bring up CD next, Clear drops the message on show and the queue
  // together.
  box.Clear();
  EXPECT_FALSE(box.IsOpen());
  EXPECT_EQ(box.Waiting(), 0u);
}

TEST(gui_MessageBox, BoxTextAreaHoldsFiveLinesOf288Pixels) {
  EXPECT_EQ(kMessageTextWidth, 288);
  EXPECT_LE(kMessageTextTop + kMessageLinesPerPage * fileio::kFontLineStep, kMessageBoxBottom);
  // A line of 288 pixels fits, one pixel more wraps: 48 glyphs of 5 make 48 x 5 + 47 = 287.
  fileio::GlyphWidths w{};
  w.fill(5);
  w[0x1D] = 6;  // 'A': 47 x 5 + 6 + 47 = 288
  MessageBox box(TextSpeed{40.0, true});
  box.Open(fileio::EncodeMSGText("A" + std::string(47, 'B')), w);
  EXPECT_EQ(box.CurrentPage()->Lines, 1);
  // Without this the next Open would only queue its text, and CurrentPage would still be the
  // one-line page.
  box.Clear();
  box.Open(fileio::EncodeMSGText("AA" + std::string(47, 'B')), w);
  // The 49 glyphs make 2 x 6 + 47 x 5 + 48 = 295 pixels, over the limit of 288.
  EXPECT_EQ(box.CurrentPage()->Lines, 2);
}

TEST(gui_MessageBox, LinesPrintedAboutTexts) {
  EXPECT_EQ(NoFontWarning(), "No font in the data tree (data/Common/DATP/font.tim): texts go to standard output");
  // The newline becomes a space, so the message stays on one output line.
  EXPECT_EQ(MessageOutputLine(fileio::EncodeMSGText("A cold\nportrait.")), "Message: A cold portrait.");
  EXPECT_EQ(MissingMessageWarning(7, "ROOM1010.RDT"), "Room message 7 not found in ROOM1010.RDT");
}

TEST(gui_MessageBox, TextSpeedOption) {
  struct Case {
    const char* text;
    bool ok;
    // Compared only for accepted numeric texts; the values in the other rows are never read.
    double speed;
    bool instant;
  };
  // A number has to be finite, above zero and the whole of the text: 20cps fails although it
  // begins with a valid speed.
  for (const Case& c : std::vector<Case>{{"instant", true, 40.0, true},
                                         {"40", true, 40.0, false},
                                         {"12.5", true, 12.5, false},
                                         {"0", false, 0, false},
                                         {"-3", false, 0, false},
                                         {"fast", false, 0, false},
                                         {"20cps", false, 0, false},
                                         {"", false, 0, false},
                                         {"inf", false, 0, false}}) {
    auto speed = ParseTextSpeed(c.text);
    // ASSERT ends the test on a mismatch, before the code below reads a value or an error that the
    // result does not hold.
    ASSERT_EQ(speed.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(speed.error().message.find("instant"), std::string::npos);
      continue;
    }
    EXPECT_EQ(speed->Instant, c.instant) << c.text;
    if (!c.instant) {
      EXPECT_DOUBLE_EQ(speed->CharactersPerSecond, c.speed) << c.text;
    }
  }
}

}  // namespace
}  // namespace dh::gui
