#pragma once
// SPU ADPCM, the sample coding of the sound banks' bodies: 16-byte blocks of 28 samples. Byte 0
// holds the shift (low nibble) and the prediction filter (high nibble), byte 1 the flags, and the
// 14 bytes after them the 4-bit values, low nibble first.
#include <cstdint>
#include <vector>

namespace dh::fileio {

inline constexpr int kADPCMBlockBytes = 16;
inline constexpr int kADPCMBlockSamples = 28;

// Block flags (byte 1).
inline constexpr uint8_t kADPCMFlagEnd = 0x01;        // the sample ends (or jumps back) after this block
inline constexpr uint8_t kADPCMFlagRepeat = 0x02;     // with End: jump to the loop start instead of stopping
inline constexpr uint8_t kADPCMFlagLoopStart = 0x04;  // the loop starts at this block

struct ADPCMSample {
  std::vector<int16_t> Samples;
  // Sample index of the last block flagged as loop start before the end; -1 when none.
  int64_t LoopStart = -1;
  // The end block asks to repeat from LoopStart (a sustained sound rather than a one-shot).
  bool Repeats = false;
};

// Decodes blocks in order up to and including the first block with the End flag, or up to the
// last whole block when none has it; a trailing part block is ignored. Filters above 4 use
// filter 4, shifts above 12 act as 9, as the sound hardware treats them; results clamp to int16.
ADPCMSample DecodeSPUADPCM(const std::vector<uint8_t>& adpcm);

}  // namespace dh::fileio
