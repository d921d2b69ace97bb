#pragma once
// Recordings of play: per frame, the frame time, the actions held and the actions tapped. Text,
// one line per frame:
//
//   duskhaven-replay 1
//   # comments and blank lines are skipped
//   0
//   0.016666666666666666 menu-down
//   0.016666666666666666 forward turn-left
//   0.016666666666666666 tap:menu-down
//
// The first line names the format and its version. Every other line that is not blank or a
// comment is one frame, in order: the seconds since the previous frame (a decimal, at least 0;
// the first frame's is 0), then the names of the held actions (see ActionNames), separated by
// spaces. "tap:" before a name marks an action pressed and released again since the previous
// frame, held in neither (a recording without taps reads as it always has). Every line ends
// with a line break, so a file cut off mid-line is noticed.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "client/actionset.hpp"

namespace dh::client {

inline constexpr std::string_view kReplayMagic = "duskhaven-replay";
inline constexpr int kReplayVersion = 1;
// Longer than any frame a running game has, short enough that the game's arithmetic stays finite.
inline constexpr double kReplayMaxFrameSeconds = 86400.0;

inline constexpr std::string_view kReplayTapPrefix = "tap:";

struct ReplayFrame {
  double Seconds = 0;
  ActionSet Actions;
  // Pressed and released since the previous frame; none of these is in Actions.
  ActionSet Taps;
  bool operator==(const ReplayFrame&) const = default;
};

// Parses a whole recording. Errors read "FILE:LINE: what is wrong".
base::Result<std::vector<ReplayFrame>> ParseReplay(std::string_view text, const std::string& fileName);
// Reads and parses the file; an unreadable file is an error naming it.
base::Result<std::vector<ReplayFrame>> LoadReplayFile(const std::string& fileName);

// The header lines a recording starts with.
std::string FormatReplayHeader();
// One frame line, line break included. The seconds are written so they read back exactly.
std::string FormatReplayFrame(const ReplayFrame& frame);

// Appends frames to a recording as they happen, each line flushed at once: a run that ends
// abruptly still leaves every frame it played.
class ReplayWriter {
 public:
  // An error names the file when it cannot be created.
  static base::Result<std::unique_ptr<ReplayWriter>> Open(const std::string& fileName);
  // A failed write (a full disk) is reported once; the game goes on.
  void Write(const ReplayFrame& frame);

 private:
  ReplayWriter(std::ofstream out, std::string fileName) : out(std::move(out)), fileName(std::move(fileName)) {}
  std::ofstream out;
  std::string fileName;
  bool reportedFailure = false;
};

}  // namespace dh::client
