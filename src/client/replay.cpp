/*
 * Converts recordings of play between text and ReplayFrame values, in both directions. Loading
 * reads the whole file into memory and ParseReplay walks it line by line, stopping at the first
 * error; the frames it returns hold no views into the text. Recording goes through ReplayWriter:
 * Open writes the header, then each Write appends one line made by FormatReplayFrame. Parser and
 * formatter have to agree on the line format, so a change to one needs the matching change in the
 * other.
 */
#include "client/replay.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/numbers.hpp"

namespace dh::client {

namespace {

// Splits on spaces and tabs; empty words are skipped.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool parseSeconds(std::string_view word, double& seconds) {
  const std::optional<double> value = base::ParseDouble(word);
  // NaN has to be turned away here: it compares false with both limits in ParseReplay and would
  // pass as a frame time.
  if (!value || !std::isfinite(*value)) return false;
  seconds = *value;
  return true;
}

}  // namespace

base::Result<std::vector<ReplayFrame>> ParseReplay(std::string_view text, const std::string& fileName) {
  std::vector<ReplayFrame> frames;
  size_t lineNumber = 0;
  bool sawHeader = false;
  size_t pos = 0;
  auto fail = [&](const std::string& what) { return base::Error(fmt::format("{}:{}: {}", fileName, lineNumber, what)); };
  while (pos < text.size()) {
    ++lineNumber;
    const size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) return fail("the line is cut off (the file ends without a line break)");
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    // LoadReplayFile reads in binary, so a CRLF line still carries its carriage return, which
    // would otherwise stick to the last word.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (!sawHeader) {
      const auto w = words(line);
      if (w.size() != 2 || w[0] != kReplayMagic) {
        return fail(fmt::format("not a recording: the first line must be \"{} {}\"", kReplayMagic, kReplayVersion));
      }
      if (w[1] != std::to_string(kReplayVersion)) {
        return fail(fmt::format("recording version {} is not supported (this program reads version {})", w[1],
                                kReplayVersion));
      }
      sawHeader = true;
      continue;
    }
    const auto w = words(line);
    if (w.empty() || w[0].front() == '#') continue;
    ReplayFrame frame;
    if (!parseSeconds(w[0], frame.Seconds) || frame.Seconds < 0 || frame.Seconds > kReplayMaxFrameSeconds) {
      return fail(fmt::format("\"{}\" is not a frame time (seconds from 0 to {})", w[0], kReplayMaxFrameSeconds));
    }
    for (size_t i = 1; i < w.size(); ++i) {
      std::string_view name = w[i];
      const bool tap = name.starts_with(kReplayTapPrefix);
      // The rest is looked up like a held name: "tap:menu-down" becomes "menu-down" and sets its
      // bit in Taps. The error below quotes w[i], prefix included.
      if (tap) name.remove_prefix(kReplayTapPrefix.size());
      const auto action = ActionFromName(name);
      if (!action) return fail(fmt::format("unknown action \"{}\"", w[i]));
      (tap ? frame.Taps : frame.Actions).set(static_cast<size_t>(*action));
    }
    // An action held through the frame was not also tapped in it.
    frame.Taps &= ~frame.Actions;
    frames.push_back(frame);
  }
  // Without a header here the loop never ran, since a first line either sets sawHeader or returns
  // an error. lineNumber is then still 0, so the 1 is written out.
  if (!sawHeader) return base::Error(fmt::format("{}:1: the file is empty", fileName));
  if (frames.empty()) return fail("the recording holds no frames");
  return frames;
}

base::Result<std::vector<ReplayFrame>> LoadReplayFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return base::Error(fmt::format("{}: cannot open the recording: {}", fileName, std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  // An empty file sets the fail bit on text, not the bad bit on in, so it gets past this check and
  // ParseReplay reports it as empty.
  if (in.bad()) return base::Error(fmt::format("{}: cannot read the recording", fileName));
  return ParseReplay(text.str(), fileName);
}

std::string FormatReplayHeader() {
  std::string header = fmt::format("{} {}\n", kReplayMagic, kReplayVersion);
  header += "# One line per frame: seconds since the previous frame, then the actions held (tap: pressed and\n"
            "# released again between two frames).\n";
  return header;
}

std::string FormatReplayFrame(const ReplayFrame& frame) {
  std::string actions = FormatActionSet(frame.Actions);
  for (const ActionName& a : ActionNames()) {
    // Held wins over tapped, as in ParseReplay, so an action in both sets is written once, without
    // the prefix.
    if (!frame.Taps.test(static_cast<size_t>(a.Id)) || frame.Actions.test(static_cast<size_t>(a.Id))) continue;
    if (!actions.empty()) actions.push_back(' ');
    actions.append(kReplayTapPrefix);
    actions.append(a.Name);
  }
  // {} writes the shortest text that reads back as the same double.
  return actions.empty() ? fmt::format("{}\n", frame.Seconds) : fmt::format("{} {}\n", frame.Seconds, actions);
}

base::Result<std::unique_ptr<ReplayWriter>> ReplayWriter::Open(const std::string& fileName) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) return base::Error(fmt::format("{}: cannot create the recording: {}", fileName, std::strerror(errno)));
  out << FormatReplayHeader() << std::flush;
  if (!out) return base::Error(fmt::format("{}: cannot write the recording", fileName));
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<ReplayWriter>(new ReplayWriter(std::move(out), fileName));
}

void ReplayWriter::Write(const ReplayFrame& frame) {
  out << FormatReplayFrame(frame) << std::flush;
  // Once out has failed it stays failed and later writes add nothing, so the flag keeps this to
  // one message per writer.
  if (!out && !reportedFailure) {
    base::Logf(base::Channel::Input, base::Level::Error,
               "{}: cannot write the recording; the frames from here on are missing from it", fileName);
    reportedFailure = true;
  }
}

}  // namespace dh::client
