#include "gui/textlayout.hpp"

#include "fileio/msgtext.hpp"
#include "fileio/rdt_msg.hpp"

namespace dh::gui {

namespace {

// The width of a line once the glyph is added to it.
int widthWith(int lineWidth, bool lineEmpty, uint8_t glyph, const fileio::GlyphWidths& widths) {
  return lineWidth + (lineEmpty ? 0 : fileio::kFontSpacing) + widths[glyph];
}

}  // namespace

size_t TextLayout::GlyphCount() const {
  size_t n = 0;
  for (const TextPage& p : Pages) n += p.Glyphs.size();
  return n;
}

TextLayout LayoutText(std::span<const uint8_t> text, const fileio::GlyphWidths& widths, TextBox box) {
  // First the text as lines of glyphs, then the lines placed and cut into pages.
  std::vector<std::vector<uint8_t>> lines{{}};
  std::vector<int> lineWidth{0};
  // Spaces seen since the last word, put down only if a word follows them on the same line.
  std::vector<uint8_t> pendingSpaces;
  std::vector<uint8_t> word;

  auto newLine = [&] {
    lines.emplace_back();
    lineWidth.push_back(0);
    pendingSpaces.clear();
  };
  auto append = [&](uint8_t glyph) {
    lineWidth.back() = widthWith(lineWidth.back(), lines.back().empty(), glyph, widths);
    lines.back().push_back(glyph);
  };
  auto widthOfRun = [&](const std::vector<uint8_t>& run, int start, bool startEmpty) {
    int w = start;
    bool empty = startEmpty;
    for (uint8_t g : run) {
      w = widthWith(w, empty, g, widths);
      empty = false;
    }
    return w;
  };
  auto flushWord = [&] {
    if (word.empty()) return;
    std::vector<uint8_t> run = pendingSpaces;
    run.insert(run.end(), word.begin(), word.end());
    if (!lines.back().empty() && widthOfRun(run, lineWidth.back(), false) > box.Width) {
      newLine();  // the spaces before the word are where the line breaks
      run = word;
    }
    for (uint8_t g : run) {
      // A word wider than a whole line is cut where the line is full (a line always takes at
      // least one glyph, so a glyph wider than the box still moves on).
      if (!lines.back().empty() && widthWith(lineWidth.back(), false, g, widths) > box.Width) newLine();
      append(g);
    }
    pendingSpaces.clear();
    word.clear();
  };

  for (uint8_t b : text) {
    if (b == fileio::kMSGEndByte) break;
    if (b == fileio::kMSGLineBreak) {
      flushWord();
      newLine();
    } else if (b == fileio::kMSGSpace) {
      flushWord();
      pendingSpaces.push_back(b);
    } else if (b < fileio::kMSGCharacters) {
      word.push_back(b);
    } else if (b == fileio::kMSGAltQuestionMark) {
      word.push_back(fileio::kMSGQuestionMark);
    }
  }
  flushWord();
  // Spaces that no word follows are never put down. A closing 0xFC adds no empty page or line.
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();

  TextLayout layout;
  const size_t perPage = box.LinesPerPage > 0 ? static_cast<size_t>(box.LinesPerPage) : lines.size();
  for (size_t first = 0; first < lines.size(); first += perPage) {
    TextPage page;
    for (size_t i = first; i < lines.size() && i < first + perPage; ++i) {
      const int y = static_cast<int>(i - first) * fileio::kFontLineStep;
      int x = 0;
      for (uint8_t g : lines[i]) {
        page.Glyphs.push_back({g, x, y});
        x += widths[g] + fileio::kFontSpacing;
      }
      ++page.Lines;
    }
    layout.Pages.push_back(std::move(page));
  }
  return layout;
}

}  // namespace dh::gui
