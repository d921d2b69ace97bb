#include "fileio/adpcm.hpp"

#include <algorithm>

namespace dh::fileio {
namespace {

// Prediction from the two previous outputs, in 1/64.
constexpr int kFilters[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

}  // namespace

ADPCMSample DecodeSPUADPCM(const std::vector<uint8_t>& adpcm) {
  ADPCMSample out;
  int s1 = 0, s2 = 0;  // the last two outputs, carried across blocks
  for (size_t b = 0; b + kADPCMBlockBytes <= adpcm.size(); b += kADPCMBlockBytes) {
    int shift = adpcm[b] & 0x0F;
    if (shift > 12) shift = 9;
    const int filter = std::min(adpcm[b] >> 4, 4);
    const uint8_t flags = adpcm[b + 1];
    if (flags & kADPCMFlagLoopStart) out.LoopStart = static_cast<int64_t>(out.Samples.size());
    for (int i = 0; i < kADPCMBlockSamples; ++i) {
      const uint8_t byte = adpcm[b + 2 + static_cast<size_t>(i / 2)];
      const int nibble = i % 2 == 0 ? byte & 0x0F : byte >> 4;
      // The nibble is the top of a signed 16-bit value, scaled down by the shift.
      int v = static_cast<int16_t>(static_cast<uint16_t>(nibble << 12)) >> shift;
      v += (s1 * kFilters[filter][0] + s2 * kFilters[filter][1] + 32) >> 6;
      v = std::clamp(v, -32768, 32767);
      s2 = s1;
      s1 = v;
      out.Samples.push_back(static_cast<int16_t>(v));
    }
    if (flags & kADPCMFlagEnd) {
      out.Repeats = (flags & kADPCMFlagRepeat) != 0;
      break;
    }
  }
  return out;
}

}  // namespace dh::fileio
