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
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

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

// The text form of a chunk; AssembleSCD of it gives the same bytes back. Bytes that are not
// instructions (after a function's EvtEnd, an unknown opcode, a cut-off instruction) come out as
// `.bytes` lines.
base::Result<std::string> DisassembleSCD(std::span<const uint8_t> chunk);

}  // namespace dh::forge
