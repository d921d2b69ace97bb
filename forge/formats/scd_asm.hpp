#pragma once
// The script assembler and disassembler: a readable text form of a script chunk.
//
//   ; comments start with ';' or '#'
//   func main                    ; a function; functions are numbered in the order written
//     IfStart else_part          ; a bare label is the block's end (BlockLength is computed)
//       CheckBit BitArray=1 BitNumber=3 Value=1
//       AotSet Aot=3 Id=5 Type=2 X=-100 Z=200 Width=1000 Depth=800 Data=1,0,0,4,0,0
//     ElseStart done
//   else_part:
//       Gosub Event=helper       ; function numbers may be given by name
//   done:
//     EvtEnd
//   func helper
//     Sleep Count=30
//     EvtEnd
//
// Operands are the fields of the instruction's record, by name, in any order; fields left out
// are 0 (a Sleep's Dummy defaults to the Sleeping opcode it must hold). Instructions without a
// record take their operand bytes as Bytes=1,2,...; bytes after a record (Calc's last byte) as
// Extra=... `.bytes 1,2,3` places raw bytes. Numbers are decimal or 0x hex.
//
// Three instructions without a record have named operands (their Bytes= form is still read):
//   MessageOn Message=N                       room message N (byte 1); bytes 2-5 Reserved=0,0,0,0
//   SeOn Program=P Volume=V X=x Y=y Z=z       bank program P once at (x, y, z), volume 0-127 (0:
//                                             127); byte 3 Reserved, bytes 10-11 Reserved2
//   SceItemLost ItemId=T                      takes every item of type T from the inventory
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "fileio/record.hpp"

namespace dh::forge {

// Assembles a chunk: the function offset table, then the functions. Errors read
// "FILE:LINE: message".
base::Result<std::vector<uint8_t>> AssembleSCD(std::string_view source, std::string_view fileName = "<script>");

// Where each instruction of an assembled chunk came from, for tools that report on a script's
// instructions by source line.
struct SCDSourceLine {
  int Offset = 0;    // byte offset in the chunk
  int Line = 0;      // 1-based line of the source
  int Function = 0;  // function number, in the order written
};
struct SCDListing {
  std::vector<uint8_t> Chunk;
  std::vector<SCDSourceLine> Lines;  // in chunk order
};
base::Result<SCDListing> AssembleSCDListing(std::string_view source, std::string_view fileName = "<script>");

// One function's instructions written in the text form without its `func` line (the script
// language's `asm` blocks): `firstLine` is the line of the file the text starts on, and Event
// operands may also name the functions in `functions` (name -> number). The listing's offsets
// count from the body's first byte.
base::Result<SCDListing> AssembleSCDBody(std::string_view text, std::string_view fileName, int firstLine,
                                         const std::map<std::string, int>& functions);

// An instruction's operands by field name, as the text form names them (Bytes, Extra and the
// named operands of MessageOn, SeOn and SceItemLost included); each field has its values.
using SCDFieldValues = std::map<std::string, std::vector<int64_t>>;
std::span<const fileio::RecordField> SCDInstructionFields(uint8_t opcode);
// The value of a field left out (a Sleep's second byte holds the Sleeping opcode).
int64_t SCDFieldDefault(uint8_t opcode, std::string_view field);
// The instruction's bytes; fields not given take their default. Errors name the field.
base::Result<std::vector<uint8_t>> EncodeSCDInstruction(uint8_t opcode, const SCDFieldValues& values);
// Every field of the instruction at the front of `bytes`; empty when the bytes are too few.
SCDFieldValues DecodeSCDInstruction(std::span<const uint8_t> bytes);

// The text form of a chunk; AssembleSCD of it gives the same bytes back. Bytes that are not
// instructions (after a function's EvtEnd, an unknown opcode, a cut-off instruction) come out as
// `.bytes` lines.
base::Result<std::string> DisassembleSCD(std::span<const uint8_t> chunk);

}  // namespace dh::forge
