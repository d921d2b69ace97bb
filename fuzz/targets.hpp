#pragma once
// The fuzz targets: one per input the engine and the tools read. Each runs the bytes through the
// same entry points the engine and dhtool use, with fatal ends turned into exceptions and caught:
// a fatal end naming the problem is the sound outcome for damaged data. A crash, a sanitizer
// report, a hang or an allocation beyond reason is a finding.
//
// The libFuzzer programs (fuzz/*_fuzzer.cpp, preset `fuzz`) and the regression test that
// replays every kept finding (tests/fuzz) both call these.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dh::fuzz {

struct Target {
  const char* Name;  // also the folder of its kept inputs under tests/fuzz
  // True when the input was read (and run) without a fatal end or a read error.
  bool (*Run)(std::span<const uint8_t> data);
};

// Every target, in a fixed order.
const std::vector<Target>& Targets();

// Runs the named target on the bytes; aborts when there is no such target.
bool RunTarget(const std::string& name, std::span<const uint8_t> data);

}  // namespace dh::fuzz
