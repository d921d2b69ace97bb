/*
 * Queues laid-out messages and reveals the front one page by page. Update adds up time for the
 * current page, VisibleGlyphs turns that time into a glyph count, and Confirm uses the result to
 * choose between revealing, turning the page and moving on. An empty queue is the closed state, so
 * page_ indexes a page only while a message is in front.
 */
#include "gui/messagebox.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "fileio/datatree.hpp"
#include "fileio/msgtext.hpp"

namespace dh::gui {

base::Result<TextSpeed> ParseTextSpeed(std::string_view text) {
  if (text == "instant") return TextSpeed{kDefaultCharactersPerSecond, true};
  // Text that does not parse becomes 0 and so takes the error path below.
  const double value = base::ParseDouble(text).value_or(0.0);
  // NaN passes the <= 0 comparison as false, so the finite check has to catch it.
  if (!std::isfinite(value) || value <= 0.0) {
    return base::Error("text speed must be a number of characters a second above 0, or \"instant\" (got \"" +
                       std::string(text) + "\")");
  }
  return TextSpeed{value, false};
}

std::string NoFontWarning() {
  return fmt::format("No font in the data tree ({}): texts go to standard output", fileio::datatree::kFontSheet);
}

std::string MessageOutputLine(std::span<const uint8_t> text) {
  return "Message: " + fileio::DecodeMSGText(text, fileio::MSGLineBreaks::Space);
}

std::string MissingMessageWarning(int64_t index, std::string_view roomFile) {
  return fmt::format("Room message {} not found in {}", index, roomFile);
}

void MessageBox::Open(std::span<const uint8_t> text, const fileio::GlyphWidths& widths) {
  messages_.push_back(LayoutText(text, widths, {kMessageTextWidth, kMessageLinesPerPage}));
  // Size 1 means the box was closed; a message that has to wait must not restart the page on show.
  if (messages_.size() == 1) startPage(0);
}

void MessageBox::startPage(size_t page) {
  page_ = page;
  revealSeconds_ = 0.0;
  revealedAll_ = speed_.Instant;
}

void MessageBox::Update(double seconds) {
  if (!IsOpen() || revealedAll_ || seconds <= 0.0) return;
  revealSeconds_ += seconds;
  // Latched, so a slower speed set later cannot hide glyphs again.
  if (PageRevealed()) revealedAll_ = true;
}

ConfirmOutcome MessageBox::Confirm() {
  if (!IsOpen()) return ConfirmOutcome::NothingOpen;
  if (!PageRevealed()) {
    revealedAll_ = true;
    return ConfirmOutcome::RevealedPage;
  }
  if (page_ + 1 < PageCount()) {
    startPage(page_ + 1);
    return ConfirmOutcome::NextPage;
  }
  // After the last message page_ keeps its old value until the next Open restarts it.
  messages_.pop_front();
  if (IsOpen()) {
    startPage(0);
    return ConfirmOutcome::NextMessage;
  }
  return ConfirmOutcome::Closed;
}

void MessageBox::Clear() {
  messages_.clear();
  page_ = 0;
}

const TextPage* MessageBox::CurrentPage() const {
  if (!IsOpen()) return nullptr;
  return &messages_.front().Pages[page_];
}

size_t MessageBox::VisibleGlyphs() const {
  const TextPage* page = CurrentPage();
  if (page == nullptr) return 0;
  if (revealedAll_) return page->Glyphs.size();
  // Time is summed and converted once, so many short frames reveal what one long frame would;
  // the small allowance keeps 0.025 s x 40 from coming out a hair under 1.
  const double shown = std::floor(revealSeconds_ * speed_.CharactersPerSecond + 1e-9);
  // At 40 characters a second, 0.5 s shows 20 glyphs, or the whole page if it is shorter.
  return std::min(page->Glyphs.size(), static_cast<size_t>(std::max(0.0, shown)));
}

bool MessageBox::PageRevealed() const {
  const TextPage* page = CurrentPage();
  return page == nullptr || VisibleGlyphs() >= page->Glyphs.size();
}

}  // namespace dh::gui
