#pragma once
// The message box as a model: the pages of the messages on show, how much of the current page is
// revealed, and what Enter does. Never draws (render/text.hpp draws what it says) and never reads
// keys: the caller passes it the frame time and calls Confirm on an Enter it has debounced.
//
//   gui::MessageBox box(speed);                     // speed from ParseTextSpeed(--text-speed)
//   box.Open(roomMessage, sheet.Widths);            // MessageOn, an examined zone, a pick-up
//   each frame:  box.Update(frameSeconds);
//                if (box.IsOpen()) -> the world pauses; draw box.CurrentPage(), box.VisibleGlyphs()
//   on Enter (once per debounce): box.Confirm();
//
// Enter while a page is still being revealed shows all of it; Enter on a fully shown page turns
// to the next page, or to the next message waiting, or closes the box. One call does one of them.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "fileio/fontsheet.hpp"
#include "gui/textlayout.hpp"

namespace dh::gui {

// The box over the lower part of the picture, in 320 x 240 screen pixels (maximum exclusive),
// and where its text starts inside it.
inline constexpr int kMessageBoxLeft = 8;
inline constexpr int kMessageBoxTop = 168;
inline constexpr int kMessageBoxRight = 312;
inline constexpr int kMessageBoxBottom = 232;
inline constexpr int kMessageTextInsetX = 8;
inline constexpr int kMessageTextInsetY = 6;
inline constexpr int kMessageTextLeft = kMessageBoxLeft + kMessageTextInsetX;
inline constexpr int kMessageTextTop = kMessageBoxTop + kMessageTextInsetY;
inline constexpr int kMessageTextWidth = kMessageBoxRight - kMessageBoxLeft - 2 * kMessageTextInsetX;  // 288
inline constexpr int kMessageLinesPerPage = 5;

inline constexpr double kDefaultCharactersPerSecond = 40.0;

struct TextSpeed {
  double CharactersPerSecond = kDefaultCharactersPerSecond;
  bool Instant = false;
};

// "instant", or characters a second as a number above 0 ("40", "12.5"). Anything else is an
// error value whose text says what is accepted.
base::Result<TextSpeed> ParseTextSpeed(std::string_view text);

// The lines the game prints about texts. Without a font sheet: the one warning at start (plain
// logger) and, for each message shown, one line on standard output instead of the box.
std::string NoFontWarning();
std::string MessageOutputLine(std::span<const uint8_t> text);  // "Message: TEXT", 0xFC as a space
// A MessageOn or zone naming a message the room does not have (plain logger; nothing is shown).
std::string MissingMessageWarning(int64_t index, std::string_view roomFile);

// What one Confirm did.
enum class ConfirmOutcome {
  NothingOpen,   // the box was closed already
  RevealedPage,  // the rest of the page appeared at once
  NextPage,      // the next page of the same message, revealed from its start
  NextMessage,   // the message was done; one waiting behind it took its place
  Closed,        // the last page of the last message was done; the box is closed
};

class MessageBox {
 public:
  explicit MessageBox(TextSpeed speed = {}) : speed_(speed) {}

  // Shows a message (its bytes in the MSG coding), laid out in the box's text area. While the box
  // is showing another message, this one waits behind it. An empty text still opens one empty
  // page, which Enter closes.
  void Open(std::span<const uint8_t> text, const fileio::GlyphWidths& widths);
  // Reveals characters for the time that passed (all at once when the speed is instant). Spaces
  // count as characters; a closed box ignores it.
  void Update(double seconds);
  ConfirmOutcome Confirm();
  // Closes the box and drops any message waiting (for example when the game ends).
  void Clear();
  // How fast the text appears from now on (the page on show included).
  void SetSpeed(TextSpeed speed) { speed_ = speed; }
  TextSpeed Speed() const { return speed_; }

  bool IsOpen() const { return !messages_.empty(); }
  // The page on show, null while closed.
  const TextPage* CurrentPage() const;
  // How many of the current page's glyphs (in reading order) are drawn now.
  size_t VisibleGlyphs() const;
  bool PageRevealed() const;
  size_t PageIndex() const { return page_; }
  size_t PageCount() const { return messages_.empty() ? 0 : messages_.front().Pages.size(); }
  size_t Waiting() const { return messages_.empty() ? 0 : messages_.size() - 1; }

 private:
  void startPage(size_t page);

  TextSpeed speed_;
  std::deque<TextLayout> messages_;
  size_t page_ = 0;
  double revealSeconds_ = 0.0;
  bool revealedAll_ = false;
};

}  // namespace dh::gui
