#include "fileio/rdt_scd.hpp"

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "base/log.hpp"

namespace dh::fileio {

uint64_t ScriptInstructionMap::nextGeneration() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

void ScriptInstructionMap::Set(int64_t addr, std::span<const uint8_t> bytes) {
  if (addr < 0) return;
  generation_ = nextGeneration();
  const size_t a = static_cast<size_t>(addr);
  if (a >= index_.size()) {
    if (bytes.empty()) return;
    index_.resize(a + 1);
  }
  Entry& e = index_[a];
  if (e.Length == 0 && !bytes.empty()) ++count_;
  if (e.Length != 0 && bytes.empty()) --count_;
  if (bytes.empty()) {
    e = Entry{};
    return;
  }
  // Replaced entries leave their old bytes behind; decoding stores each address once, so this
  // only costs anything for hand-edited maps.
  e.Offset = static_cast<uint32_t>(bytes_.size());
  e.Length = static_cast<uint32_t>(bytes.size());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

std::map<int64_t, std::vector<uint8_t>> ScriptInstructionMap::ToMap() const {
  std::map<int64_t, std::vector<uint8_t>> m;
  ForEach([&](int64_t a, std::span<const uint8_t> b) { m.emplace(a, std::vector<uint8_t>(b.begin(), b.end())); });
  return m;
}

base::Result<std::vector<uint8_t>> readRemainingBytes(Window& reader, int64_t n) {
  if (n <= 0) return std::vector<uint8_t>{};
  // Do not allocate what the window cannot hold; report the same errors a read would.
  DH_TRY(reader.CheckRoom(1, static_cast<uint64_t>(n)));
  std::vector<uint8_t> out(static_cast<size_t>(n));
  DH_TRY(reader.ReadFull(out.data(), out.size()));
  return out;
}

base::Result<std::vector<uint8_t>> generateScriptLine(Window& functionReader, int length, uint8_t opcode) {
  std::vector<uint8_t> line;
  line.reserve(static_cast<size_t>(std::max(length, 1)));
  line.push_back(opcode);
  if (length > 1) {
    auto rest = readRemainingBytes(functionReader, length - 1);
    if (!rest) return base::Unrecoverable(fmt::format("Error reading script for opcode {}", opcode));
    line.insert(line.end(), rest->begin(), rest->end());
  }
  return line;
}

base::Result<SCDOutput> LoadRDT_SCDStream(const Window& source, int64_t length) {
  Window chunk = source.Sub(0, length);

  uint8_t two[2];
  DH_TRY(base::Within("function table", chunk.ReadFull(two, 2)));
  const int64_t firstOffset = int64_t{two[0]} | int64_t{two[1]} << 8;
  std::vector<int64_t> offsets{firstOffset};
  while (chunk.Position() < firstOffset) {
    DH_TRY(base::Within("function table", chunk.ReadFull(two, 2)));
    offsets.push_back(int64_t{two[0]} | int64_t{two[1]} << 8);
  }

  SCDOutput out;
  ScriptFunction& script = out.ScriptData;
  script.StartProgramCounter.reserve(offsets.size());
  // A table entry that repeats an earlier function's byte range would decode the same bytes
  // again (a damaged table alternating two offsets makes thousands of copies): it shares the
  // first copy's addresses instead. The code is the same either way; only falling off the end
  // of such a function without an EvtEnd leads elsewhere.
  std::map<std::pair<int64_t, int64_t>, int64_t> decodedRanges;
  // Well-formed tables give functions disjoint byte ranges, so the instructions take about as
  // many addresses as the stream has bytes. Overlapping ranges of different lengths still decode
  // shared bytes more than once; past a few times the stream's length the table is damaged.
  const int64_t addressLimit = std::min(kMaxScriptAddresses, kScriptAddressesPerByte * length + 64);
  int64_t address = 0;
  for (size_t i = 0; i < offsets.size(); ++i) {
    const int64_t own = offsets[i];
    const int64_t end = i + 1 < offsets.size() ? offsets[i + 1] : length;
    // Offsets out of order give a negative length: such a function has no bytes to decode.
    const int64_t byteLength = std::max<int64_t>(end - own, 0);
    if (byteLength > 0) {
      const auto [seen, fresh] = decodedRanges.try_emplace({own, byteLength}, address);
      if (!fresh) {
        script.StartProgramCounter.push_back(seen->second);
        continue;
      }
    }
    script.StartProgramCounter.push_back(address);
    Window function = chunk.Sub(own, byteLength);
    for (int64_t n = 0; n < byteLength; ++n) {
      uint8_t opcode = 0;
      if (auto read = function.ReadFull(&opcode, 1); !read) return read.error().In(fmt::format("function {}", i));
      const int len = scriptInstructionLength[opcode];
      if (len == 0) {
        base::Printf(base::Channel::Script, base::Level::Warn, "Unknown opcode: {}", opcode);
        // Nothing tells where the next instruction starts, so the function ends here. Its
        // address stays empty (the next function starts one further on), so a thread that
        // reaches it stops with a warning instead of running on into the next function.
        ++address;
        break;
      }
      if (address + len > addressLimit) {
        return base::Error(fmt::format(
            "script chunk's function table is damaged: its functions decode to more than {} bytes of instructions",
            addressLimit));
      }
      DH_ASSIGN_OR_RETURN(std::vector<uint8_t> line, generateScriptLine(function, len, opcode));
      script.Instructions.Set(address, line);
      if (opcode == OP_SLEEP) script.Instructions.Set(address + 1, std::span<const uint8_t>(line).subspan(1));
      address += len;
      if (opcode == OP_EVT_END) break;
    }
  }
  return out;
}

}  // namespace dh::fileio
