#pragma once
// VAB sound banks: the header chunk (header, 128 programs, tones, sample size table) and the
// sample data chunk of SPU ADPCM bodies.
#include <cstdint>
#include <vector>

#include "fileio/vab.hpp"

namespace dh::forge {

// Encodes 16-bit PCM as SPU ADPCM: 16-byte blocks of 28 samples (a shift/filter byte, a flag
// byte, 14 bytes of 4-bit values). The last block carries the end flag. Each block takes the
// filter and shift with the smallest squared error, decoding as it goes so that the prediction
// history matches what the SPU will see. A looping sample also flags its first block as the loop
// start and its last block to repeat from there.
std::vector<uint8_t> EncodeSPUADPCM(const std::vector<int16_t>& pcm, bool loop = false);
// The SPU's decoding of such blocks (for checks and previews).
std::vector<int16_t> DecodeSPUADPCM(const std::vector<uint8_t>& adpcm);

struct VABBank {
  std::vector<fileio::VABProgram> Programs;       // at most 128; the rest of the 128 are zero
  std::vector<std::vector<fileio::VABTone>> Tones;  // 16 per program (missing ones zero)
  std::vector<std::vector<uint8_t>> Samples;      // ADPCM bodies, each a multiple of 8 bytes
  uint8_t MasterVolume = 127;
  uint8_t MasterPan = 64;
};

struct VABFiles {
  std::vector<uint8_t> Header;  // the header chunk
  std::vector<uint8_t> Data;    // the sample bodies
};

// Size table: entry 0 is 0, entry k the size of sample k-1 in units of 8 bytes, padded to 256
// entries as the bank format lays it out.
VABFiles WriteVAB(const VABBank& bank);

}  // namespace dh::forge
