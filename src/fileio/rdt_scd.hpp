#pragma once
// The room file's script chunks (init script and room script).
//
// A chunk starts with a table of uint16 function offsets (the first entry also gives the table's
// size), followed by the functions' instructions. Decoding keeps every instruction as its raw
// bytes under a program address. Addresses are not file offsets: one running address starts at 0
// and grows by each decoded instruction's length, continuing from one function into the next, so
// within a function address distances equal byte distances and block lengths can be added to
// addresses.
//
// A Sleep instruction at address a is also stored, from its second byte on, at a + 1: that
// three-byte entry starts with the Sleeping opcode and is what the interpreter steps onto while a
// thread sleeps.
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "fileio/scd_instructions.hpp"
#include "fileio/source.hpp"

namespace dh::fileio {

// Instructions by program address. Addresses are dense (they grow by instruction lengths from 0),
// so the map is a table indexed by address over one flat byte store: a lookup is one bounds check
// and one load, which the interpreter does on every step.
class ScriptInstructionMap {
 public:
  ScriptInstructionMap() : generation_(nextGeneration()) {}
  ScriptInstructionMap(const ScriptInstructionMap& o)
      : index_(o.index_), bytes_(o.bytes_), count_(o.count_), generation_(nextGeneration()) {}
  ScriptInstructionMap(ScriptInstructionMap&& o) noexcept
      : index_(std::move(o.index_)), bytes_(std::move(o.bytes_)), count_(o.count_), generation_(o.generation_) {
    o.clear();
  }
  ScriptInstructionMap& operator=(const ScriptInstructionMap& o) {
    if (this != &o) {
      index_ = o.index_;
      bytes_ = o.bytes_;
      count_ = o.count_;
      generation_ = nextGeneration();
    }
    return *this;
  }
  ScriptInstructionMap& operator=(ScriptInstructionMap&& o) noexcept {
    if (this != &o) {
      index_ = std::move(o.index_);
      bytes_ = std::move(o.bytes_);
      count_ = o.count_;
      generation_ = o.generation_;
      o.clear();
    }
    return *this;
  }

  // The bytes of the instruction at addr; empty when no instruction is stored there.
  std::span<const uint8_t> Find(int64_t addr) const {
    if (addr < 0 || addr >= static_cast<int64_t>(index_.size())) return {};
    const Entry& e = index_[static_cast<size_t>(addr)];
    return {bytes_.data() + e.Offset, e.Length};
  }
  bool Contains(int64_t addr) const { return !Find(addr).empty(); }

  // Stores (or replaces) the instruction at addr. An empty byte list removes the entry.
  void Set(int64_t addr, std::span<const uint8_t> bytes);

  // Number of addresses holding an instruction.
  size_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // One past the highest address that can hold an instruction.
  int64_t AddressLimit() const { return static_cast<int64_t>(index_.size()); }

  // Calls fn(address, bytes) for every stored instruction in address order.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (size_t a = 0; a < index_.size(); ++a) {
      if (index_[a].Length != 0) fn(static_cast<int64_t>(a), std::span<const uint8_t>(bytes_.data() + index_[a].Offset, index_[a].Length));
    }
  }
  // An ordinary ordered map of the same contents (for tools, tests and dumps).
  std::map<int64_t, std::vector<uint8_t>> ToMap() const;

  // A number no other map content ever had in this process: it changes with every Set and is
  // new for every map made, so whoever keeps something derived from the instructions (the
  // interpreter's decoded form) knows by it whether that is still current.
  uint64_t Generation() const { return generation_; }

 private:
  static uint64_t nextGeneration();
  void clear() {
    index_.clear();
    bytes_.clear();
    count_ = 0;
    generation_ = nextGeneration();
  }

  struct Entry {
    uint32_t Offset = 0;
    uint32_t Length = 0;
  };
  std::vector<Entry> index_;
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
  uint64_t generation_;
};

// A decoded script chunk.
struct ScriptFunction {
  ScriptInstructionMap Instructions;
  // Program address of each function's first instruction, in table order. The index is the
  // function number used by EvtExec, Gosub and the host.
  std::vector<int64_t> StartProgramCounter;
};

struct SCDOutput {
  ScriptFunction ScriptData;
};

// Decoding stops (with an error) once a chunk's instructions would take more than this many
// addresses, or more than kScriptAddressesPerByte times the stream length (plus a little for
// tiny chunks). Function offsets come from the file and ranges may overlap, so without a bound a
// damaged table could make the decoder re-decode the same bytes for every one of up to 32768
// functions. Functions whose byte range repeats an earlier one's are decoded once and share its
// addresses.
inline constexpr int64_t kMaxScriptAddresses = int64_t{1} << 24;
inline constexpr int64_t kScriptAddressesPerByte = 4;

// Decodes the script chunk at offset 0 of source. length is the stream length that bounds the
// last function (the room loader passes the whole room file's length). A short read of the
// offset table or of an opcode returns the reader's error. An opcode the bytecode does not define
// prints "Unknown opcode: N" and ends that function's decoding there (there is no length to step
// over it); its address is left without an instruction and the functions after it are still
// decoded. Operand bytes that cannot be read are a fatal error ("Error reading script for opcode N").
base::Result<SCDOutput> LoadRDT_SCDStream(const Window& source, int64_t length);

// The opcode followed by the next length - 1 bytes of functionReader; a fatal error when those
// bytes cannot be read.
base::Result<std::vector<uint8_t>> generateScriptLine(Window& functionReader, int length, uint8_t opcode);

// Exactly n bytes from reader.
base::Result<std::vector<uint8_t>> readRemainingBytes(Window& reader, int64_t n);

}  // namespace dh::fileio
