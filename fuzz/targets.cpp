#include "targets.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.hpp"
#include "content/room.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "fileio/esp.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt.hpp"
#include "fileio/source.hpp"
#include "fileio/vab.hpp"
#include "formats/scd_asm.hpp"
#include "game/gamemain.hpp"
#include "save/saveformat.hpp"
#include "scriptrun.hpp"
#include "world/gameworld.hpp"

namespace dh::fuzz {

namespace {

// Readers that take a file name get the bytes through an in-memory file, so they run exactly as
// they do on the data tree, without touching the disk.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("dh_fuzz_input", 0)) {
    if (fd_ < 0) std::abort();
  }
  ~MemoryFile() { ::close(fd_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // The file now holds exactly `data`; returns a path that opens it.
  std::string Hold(std::span<const uint8_t> data) {
    if (::ftruncate(fd_, 0) != 0) std::abort();
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(done));
      if (n <= 0) std::abort();
      done += static_cast<size_t>(n);
    }
    return "/proc/self/fd/" + std::to_string(fd_);
  }

 private:
  int fd_;
};

std::string hold(std::span<const uint8_t> data) {
  static MemoryFile file;
  return file.Hold(data);
}

fileio::Window window(std::span<const uint8_t> data) {
  return fileio::Window::FromBytes(std::vector<uint8_t>(data.begin(), data.end()));
}

// Runs fn with fatal ends thrown and caught; true when fn ran to its end and said it succeeded.
template <class Fn>
bool guarded(Fn&& fn) {
  base::ScopedFatalThrow fatalThrows;
  try {
    return fn();
  } catch (const base::FatalError&) {
    return false;
  }
}

bool timSequence(std::span<const uint8_t> data) {
  return guarded([&] { return fileio::LoadTIMImages(hold(data)).ok(); });
}

// The room background archive: its index, then every entry as the main game extracts it (the
// first three; the ADT target covers the decoder itself).
bool binArchive(std::span<const uint8_t> data) {
  const std::string path = hold(data);
  fileio::BinOutput bin;
  if (!guarded([&] {
        auto index = fileio::LoadBINFile(path);
        if (!index) return false;
        bin = std::move(*index);
        return true;
      })) {
    return false;
  }
  bool ok = true;
  const size_t entries = std::min<size_t>(bin.ImagesIndex.size(), 3);
  for (size_t i = 0; i < entries; ++i) {
    ok &= guarded([&] {
      return fileio::ExtractRoomBackground(path, bin, static_cast<int>(i)).ok();
    });
  }
  return ok;
}

bool adt(std::span<const uint8_t> data) {
  return guarded([&] { return fileio::LoadADTFile(hold(data)).ok(); });
}

// A whole room load: every chunk and both scripts decoded, then made the game's current room.
bool rdt(std::span<const uint8_t> data) {
  return guarded([&] {
    auto room = fileio::LoadRDT(window(data), static_cast<int64_t>(data.size()));
    if (!room) return false;
    game::GameDef g = game::NewGame();
    g.GameWorld = world::NewGameWorld();
    g.LoadRoom(std::move(*room));
    return true;
  });
}

bool pld(std::span<const uint8_t> data) {
  return guarded([&] { return fileio::LoadPLDFile(hold(data)).ok(); });
}

bool esp(std::span<const uint8_t> data) {
  return guarded([&] {
    return fileio::LoadESPFile(hold(data)).ok();
  });
}

// A sound bank as the room loader reads one: the header, then the sample bodies after it.
bool vab(std::span<const uint8_t> data) {
  return guarded([&] {
    const auto size = static_cast<int64_t>(data.size());
    const fileio::Window w = window(data);
    auto header = fileio::LoadVABHeaderStream(w, size);
    if (!header) return false;
    return fileio::LoadVABDataStream(w.Sub(header->NumBytes, size - header->NumBytes), size - header->NumBytes,
                                     *header)
        .ok();
  });
}

// A raw script chunk through `dhtool script`: decoded, the init pass and a few passes run. The
// instruction budget is lowered so that a script that never yields is caught in milliseconds.
bool scd(std::span<const uint8_t> data) {
  tools::ScriptRunOptions options;
  options.Ticks = 4;
  options.InitPass = true;
  options.ProgramStart = true;
  options.InstructionBudget = 20'000;
  return guarded([&] {
    tools::RunScriptBytes(data, false, options);
    return true;
  });
}

// A chunk the disassembler accepts must assemble back from its text to the same bytes.
void disassemblyRoundTrip(std::span<const uint8_t> chunk) {
  auto text = forge::DisassembleSCD(chunk);
  if (!text) return;
  auto again = forge::AssembleSCD(*text);
  if (!again || !std::equal(again->begin(), again->end(), chunk.begin(), chunk.end())) {
    std::fprintf(stderr, "disassembly does not assemble to the chunk's bytes (%s):\n%s\n",
                 again ? "other bytes" : again.error().message.c_str(), text->c_str());
    std::abort();
  }
}

// The assembler on any text; what it assembles must disassemble and assemble back to the same
// bytes. The same input taken as a chunk goes through the disassembler first.
bool scdAsm(std::span<const uint8_t> data) {
  return guarded([&] {
    disassemblyRoundTrip(data);
    const std::string text(data.begin(), data.end());
    auto chunk = forge::AssembleSCD(text);
    if (!chunk) return false;
    auto back = forge::DisassembleSCD(*chunk);
    if (!back) {
      std::fprintf(stderr, "assembled chunk does not disassemble: %s\n", back.error().message.c_str());
      std::abort();
    }
    auto again = forge::AssembleSCD(*back);
    if (!again || *again != *chunk) {
      std::fprintf(stderr, "disassembly does not assemble to the same bytes:\n%s\n", back->c_str());
      std::abort();
    }
    return true;
  });
}

bool roomContent(std::span<const uint8_t> data) {
  return guarded([&] {
    return forge::LoadRoomDesc(hold(data)).ok();
  });
}

// A save the game loads must come back the same after saving it again.
bool saveFile(std::span<const uint8_t> data) {
  auto game = save::DecodeSaveGame(data);
  if (!game) return false;
  auto again = save::DecodeSaveGame(save::EncodeSaveGame(*game));
  if (!again || !(*again == *game)) {
    std::fprintf(stderr, "a loaded save does not load the same after saving it again\n");
    std::abort();
  }
  return true;
}

}  // namespace

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"tim", timSequence}, {"bin", binArchive}, {"adt", adt}, {"rdt", rdt},     {"pld", pld},
      {"esp", esp},         {"vab", vab},        {"scd", scd}, {"scd_asm", scdAsm}, {"room_content", roomContent},
      {"save", saveFile},
  };
  return targets;
}

bool RunTarget(const std::string& name, std::span<const uint8_t> data) {
  for (const Target& t : Targets()) {
    if (name == t.Name) return t.Run(data);
  }
  std::fprintf(stderr, "no fuzz target %s\n", name.c_str());
  std::abort();
}

}  // namespace dh::fuzz
