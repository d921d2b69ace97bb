/*
 * Encodes PCM samples as SPU ADPCM, decodes them again, and lays out a sound bank as a header
 * chunk and a data chunk. Encoder and decoder share decodeNibble, so the encoder measures its
 * error on the very values the decoder will produce. WriteVAB does not encode: it takes finished
 * sample bodies, and their order in the bank sets both the size table and the data chunk.
 */
#include "formats/vab_writer.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/log.hpp"
#include "fileio/record.hpp"

namespace dh::forge {
namespace {

// Prediction filters of the SPU, in 1/64.
constexpr int kFilters[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
constexpr int kBlockSamples = 28;

int clamp16(int v) { return std::clamp(v, -32768, 32767); }

// Decodes one 4-bit value with the block's shift and filter and the history.
int decodeNibble(int nibble, int shift, int filter, int& s1, int& s2) {
  // Moving the nibble to the top of a 16-bit value makes its bit 3 the sign; the shift then sets
  // the step size. Nibble 0xF at shift 12 gives -4096 >> 12 = -1, and nibble 7 at shift 0 gives
  // 28672.
  int v = static_cast<int16_t>(static_cast<uint16_t>(nibble << 12)) >> shift;
  v += (s1 * kFilters[filter][0] + s2 * kFilters[filter][1] + 32) >> 6;
  v = clamp16(v);
  // s1 is the latest output and s2 the one before it, so s2 must be moved first.
  s2 = s1;
  s1 = v;
  return v;
}

}  // namespace

std::vector<uint8_t> EncodeSPUADPCM(const std::vector<int16_t>& pcm, bool loop) {
  std::vector<uint8_t> out;
  int s1 = 0, s2 = 0;
  // Empty input still gives one silent block, which carries the end flag. 29 samples take two
  // blocks, the second padded with zeros.
  const size_t blocks = std::max<size_t>(1, (pcm.size() + kBlockSamples - 1) / kBlockSamples);
  for (size_t b = 0; b < blocks; ++b) {
    std::array<int, kBlockSamples> in{};
    for (int i = 0; i < kBlockSamples; ++i) {
      size_t k = b * kBlockSamples + static_cast<size_t>(i);
      in[i] = k < pcm.size() ? pcm[k] : 0;
    }
    int64_t bestErr = std::numeric_limits<int64_t>::max();
    std::array<uint8_t, kBlockSamples> bestNibbles{};
    int bestShift = 0, bestFilter = 0, bestS1 = 0, bestS2 = 0;
    for (int filter = 0; filter < 5; ++filter) {
      for (int shift = 0; shift <= 12; ++shift) {
        // Each candidate starts from the history left by the previous block, so s1 and s2 must not
        // change until the search is over.
        int h1 = s1, h2 = s2;
        int64_t err = 0;
        std::array<uint8_t, kBlockSamples> nib{};
        // A candidate is dropped once its error reaches the best so far. Its unfinished nibbles
        // are not kept, because the test after the loop then fails; on a tie the earlier filter
        // and shift stay.
        for (int i = 0; i < kBlockSamples && err < bestErr; ++i) {
          int predicted = (h1 * kFilters[filter][0] + h2 * kFilters[filter][1] + 32) >> 6;
          int residual = in[i] - predicted;
          // Quantise to the nearest representable step, then decode it exactly as the SPU will.
          int rounded = (residual * (1 << shift) + (residual >= 0 ? 2048 : -2048)) / 4096;
          rounded = std::clamp(rounded, -8, 7);
          int t1 = h1, t2 = h2;
          int got = decodeNibble(rounded & 0xF, shift, filter, t1, t2);
          h1 = t1;
          h2 = t2;
          int64_t d = got - in[i];
          err += d * d;
          nib[i] = static_cast<uint8_t>(rounded & 0xF);
        }
        if (err < bestErr) {
          bestErr = err;
          bestNibbles = nib;
          bestShift = shift;
          bestFilter = filter;
          bestS1 = h1;
          bestS2 = h2;
        }
      }
    }
    s1 = bestS1;
    s2 = bestS2;
    out.push_back(static_cast<uint8_t>(bestShift | bestFilter << 4));
    // A looping sample of one block gets all three flags, 0x07; a longer one has 0x04 on its first
    // block and 0x03 on its last.
    uint8_t flags = b + 1 == blocks ? 0x01 : 0x00;  // end flag on the last block
    if (loop && b == 0) flags |= 0x04;              // the loop starts at the first block
    if (loop && b + 1 == blocks) flags |= 0x02;     // and the end jumps back to it
    out.push_back(flags);
    for (int i = 0; i < kBlockSamples; i += 2)
      out.push_back(static_cast<uint8_t>(bestNibbles[i] | bestNibbles[i + 1] << 4));
  }
  return out;
}

std::vector<int16_t> DecodeSPUADPCM(const std::vector<uint8_t>& adpcm) {
  std::vector<int16_t> out;
  int s1 = 0, s2 = 0;
  // A tail shorter than 16 bytes is ignored. The flag byte is not read, so loops are not followed
  // and each block is decoded once.
  for (size_t b = 0; b + 16 <= adpcm.size(); b += 16) {
    // kFilters has five rows, so higher filter numbers are held to 4.
    int shift = adpcm[b] & 0xF, filter = std::min(adpcm[b] >> 4, 4);
    if (shift > 12) shift = 9;  // the SPU treats shifts 13-15 as 9
    for (int i = 0; i < kBlockSamples; ++i) {
      uint8_t byte = adpcm[b + 2 + static_cast<size_t>(i / 2)];
      int nibble = i % 2 == 0 ? byte & 0xF : byte >> 4;
      out.push_back(static_cast<int16_t>(decodeNibble(nibble, shift, filter, s1, s2)));
    }
  }
  return out;
}

VABFiles WriteVAB(const VABBank& bank) {
  if (bank.Programs.size() > 128) base::Fatalf("VAB writer: {} programs, at most 128", bank.Programs.size());
  // The size table has 256 entries and entry 0 is not a sample, which leaves 255.
  if (bank.Samples.size() > 255) base::Fatalf("VAB writer: {} samples, at most 255", bank.Samples.size());
  VABFiles files;
  fileio::VABHeader h;
  h.Magic = {0x70, 0x42, 0x41, 0x56};  // "pBAV"
  h.Version = 7;
  h.ProgramCount = static_cast<uint16_t>(bank.Programs.size());
  h.ToneCount = static_cast<uint16_t>(16 * bank.Programs.size());
  h.WaveformCount = static_cast<uint16_t>(bank.Samples.size());
  h.MasterVolume = bank.MasterVolume;
  h.MasterPan = bank.MasterPan;
  size_t dataBytes = 0;
  for (const auto& s : bank.Samples) {
    if (s.empty() || s.size() % 8 != 0 || s.size() / 8 > 0xFFFF)
      base::Fatalf("VAB writer: a sample body of {} bytes is not a non-zero multiple of 8 that fits the size table", s.size());
    dataBytes += s.size();
  }
  // 2592 is the 32-byte header, 128 programs of 16 bytes and 256 sizes of 2 bytes; each program
  // adds 16 tones of 32 bytes. Two programs make 3616.
  const size_t headerBytes = 2592 + 512 * bank.Programs.size();
  h.Filesize = static_cast<uint32_t>(headerBytes + dataBytes);
  fileio::EncodeRecord(h, files.Header);
  for (size_t p = 0; p < 128; ++p)
    fileio::EncodeRecord(p < bank.Programs.size() ? bank.Programs[p] : fileio::VABProgram{}, files.Header);
  // Unlike the program table, tones are written just for the programs the bank has, which is what
  // ToneCount says.
  for (size_t p = 0; p < bank.Programs.size(); ++p)
    for (size_t t = 0; t < 16; ++t)
      fileio::EncodeRecord(p < bank.Tones.size() && t < bank.Tones[p].size() ? bank.Tones[p][t] : fileio::VABTone{},
                           files.Header);
  std::vector<uint16_t> sizes(256, 0);
  for (size_t k = 0; k < bank.Samples.size(); ++k) sizes[k + 1] = static_cast<uint16_t>(bank.Samples[k].size() / 8);
  for (uint16_t s : sizes) fileio::EncodeRecord(s, files.Header);
  for (const auto& s : bank.Samples) files.Data.insert(files.Data.end(), s.begin(), s.end());
  return files;
}

}  // namespace dh::forge
