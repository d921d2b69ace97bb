#pragma once
// VAB sound banks: a header chunk (programs, tones and a table of sample sizes) and a data chunk
// with the raw ADPCM sample bodies. The engine keeps the bank to play the room's floor sounds.
#include <array>
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

struct VABHeader {
  std::array<uint8_t, 4> Magic{};  // "pBAV"
  uint32_t Version = 0;
  uint32_t Id = 0;
  uint32_t Filesize = 0;
  uint16_t Reserved0 = 0;
  uint16_t ProgramCount = 0;  // programs with tones; at most 128
  uint16_t ToneCount = 0;
  uint16_t WaveformCount = 0;  // the size table has one entry more
  uint8_t MasterVolume = 0;
  uint8_t MasterPan = 0;
  uint8_t BankAttribute1 = 0;
  uint8_t BankAttribute2 = 0;
  uint32_t Reserved1 = 0;
  DH_RECORD_FIELDS(Magic, Version, Id, Filesize, Reserved0, ProgramCount, ToneCount, WaveformCount,
                   MasterVolume, MasterPan, BankAttribute1, BankAttribute2, Reserved1)
};

struct VABProgram {
  uint8_t Tones = 0;
  uint8_t Volume = 0;
  uint8_t Priority = 0;
  uint8_t Mode = 0;
  uint8_t Pan = 0;
  uint8_t Reserved0 = 0;
  int16_t Attribute = 0;
  std::array<uint32_t, 2> Reserved1{};
  DH_RECORD_FIELDS(Tones, Volume, Priority, Mode, Pan, Reserved0, Attribute, Reserved1)
};

struct VABTone {
  uint8_t Priority = 0;
  uint8_t Mode = 0;
  uint8_t Volume = 0;
  uint8_t Pan = 0;
  uint8_t Center = 0;
  uint8_t Shift = 0;
  uint8_t NoteMin = 0;
  uint8_t NoteMax = 0;
  uint8_t VibratoWidth = 0;
  uint8_t VibratoTime = 0;
  uint8_t PortamentoWidth = 0;
  uint8_t PortamentoTime = 0;
  uint8_t PitchBendMin = 0;
  uint8_t PitchBendMax = 0;
  uint8_t Reserved1 = 0;
  uint8_t Reserved2 = 0;
  uint16_t Adsr1 = 0;
  uint16_t Adsr2 = 0;
  int16_t Program = 0;
  int16_t Vag = 0;
  std::array<int16_t, 4> Reserved3{};
  DH_RECORD_FIELDS(Priority, Mode, Volume, Pan, Center, Shift, NoteMin, NoteMax, VibratoWidth,
                   VibratoTime, PortamentoWidth, PortamentoTime, PitchBendMin, PitchBendMax, Reserved1,
                   Reserved2, Adsr1, Adsr2, Program, Vag, Reserved3)
};

// The header always holds 128 program records, whatever ProgramCount says.
inline constexpr int kVABProgramSlots = 128;
inline constexpr int kVABTonesPerProgram = 16;

struct VABHeaderOutput {
  VABHeader Header;
  std::vector<VABProgram> Programs;  // all 128 slots
  std::vector<VABTone> Tones;        // 16 per program with tones: ProgramCount x 16, program by program
  std::vector<uint16_t> AudioSizes;  // sample sizes in units of 8 bytes
  // Size of a header with a full 256-entry size table: 2592 + 512 x ProgramCount.
  int64_t NumBytes = 0;
};

struct VABDataOutput {
  std::vector<std::vector<uint8_t>> RawADPCMData;  // one body per non-zero size, in table order
  int64_t NumBytes = 0;
};

// A room's whole bank: the header chunk and the sample bodies it sizes.
struct VABOutput {
  VABHeaderOutput Header;
  VABDataOutput Data;
};

// The body of the sample a tone's Vag names: entry Vag of the size table (entry 0 is the table's
// leading zero). Null when Vag is outside the table, its size is zero or the body was not read.
const std::vector<uint8_t>* FindVABSampleBody(const VABOutput& bank, int vag);

// Header chunk from offset 0 of source. A bad magic or more than 128 programs are unrecoverable
// errors.
base::Result<VABHeaderOutput> LoadVABHeaderStream(const Window& source, int64_t length);
// Sample bodies from offset 0 of source, in the order and sizes of the header's size table.
base::Result<VABDataOutput> LoadVABDataStream(const Window& source, int64_t length,
                                              const VABHeaderOutput& header);

}  // namespace dh::fileio
