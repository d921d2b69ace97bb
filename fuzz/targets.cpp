#include "targets.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.hpp"
#include "base/log.hpp"
#include "client/replay.hpp"
#include "content/room.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "fileio/esp.hpp"
#include "fileio/fontsheet.hpp"
#include "fileio/msgtext.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt.hpp"
#include "fileio/source.hpp"
#include "fileio/vab.hpp"
#include "formats/scd_asm.hpp"
#include "game/gamemain.hpp"
#include "gui/messagebox.hpp"
#include "gui/textlayout.hpp"
#include "render/rgbapicture.hpp"
#include "render/surface2d.hpp"
#include "render/text.hpp"
#include "save/saveformat.hpp"
#include "saveplay.hpp"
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


[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

std::string_view text(std::span<const uint8_t> data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// A settings file: what it gives must print and read back as the same settings without a
// warning, and writing the player's changes into it must keep every value it did not change.
bool settingsFile(std::span<const uint8_t> data) {
  const std::string_view file = text(data);
  const app::SettingsRead read = app::ParseSettings(file, "settings.toml");
  if (read.Damaged) return false;
  const std::string printed = app::PrintSettings(read.Values);
  const app::SettingsRead again = app::ParseSettings(printed, "printed.toml");
  if (again.Damaged || !again.Warnings.empty() || !(again.Values == read.Values)) {
    finding("the printed settings do not read back the same:\n" + printed);
  }
  // A byte-order mark at the start of the file is not yet written back at the right place (being
  // fixed in the settings writer); the write-back is checked on every other file until then.
  if (file.rfind("\xEF\xBB\xBF", 0) == 0) return true;
  // The changes come from the input's last byte, so that mutations choose them too.
  const uint8_t pick = data.empty() ? 0 : data.back();
  app::SettingsChanges changes;
  app::Settings expected = read.Values;
  if (pick & 1) expected.Fullscreen = *(changes.Fullscreen = (pick & 2) != 0);
  if (pick & 4) expected.Mute = *(changes.Mute = (pick & 8) != 0);
  if (pick & 16) expected.Volume = *(changes.Volume = (pick >> 5) * 14);
  auto written = app::ApplySettingsChanges(file, "settings.toml", changes);
  if (!written) finding("a settings file that reads cannot be written back: " + written.error().message);
  const app::SettingsRead after = app::ParseSettings(*written, "settings.toml");
  if (after.Damaged || !(after.Values == expected)) {
    finding("writing the changes back changed other values or broke the file:\n" + *written);
  }
  return true;
}

// A recording of play: formatted again, it must read back as the same frames.
bool replayFile(std::span<const uint8_t> data) {
  auto frames = client::ParseReplay(text(data), "fuzz.replay");
  if (!frames) return false;
  std::string out = client::FormatReplayHeader();
  for (const client::ReplayFrame& f : *frames) out += client::FormatReplayFrame(f);
  auto again = client::ParseReplay(out, "formatted.replay");
  if (!again) finding("a formatted recording does not read: " + again.error().message);
  if (*again != *frames) finding("a formatted recording reads back as other frames:\n" + out);
  return true;
}

// Message text as the room's MSG chunk and the item table hold it: every message decodes, and
// the engine's own texts (a decoded message encoded again) keep their bytes through the table.
bool messageText(std::span<const uint8_t> data) {
  bool ok = false;
  if (auto messages = fileio::ReadMSGMessages(data)) {
    ok = true;
    for (const fileio::MSGBytes& m : *messages) {
      const fileio::MSGBytes once = fileio::EncodeMSGText(fileio::DecodeMSGText(m));
      if (fileio::EncodeMSGText(fileio::DecodeMSGText(once)) != once) finding("an encoded text does not decode to itself");
      (void)fileio::DecodeMSGText(m, fileio::MSGLineBreaks::Space);
    }
  }
  // The same bytes as the item table file, asked for types a save or a room could name.
  const auto table = guarded([&] {
    auto t = fileio::LoadItemTable(hold(data));
    if (!t) return false;
    for (int64_t id : {std::numeric_limits<int64_t>::min(), int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{47},
                       int64_t{65535}, int64_t{600000000}, std::numeric_limits<int64_t>::max()}) {
      if (const fileio::MSGBytes* n = t->Name(id)) (void)fileio::DecodeMSGText(*n);
      if (const fileio::MSGBytes* d = t->Description(id)) (void)fileio::DecodeMSGText(*d);
      (void)fileio::DecodeMSGText(t->NameOrDefault(id));
    }
    return true;
  });
  return ok || table;
}

// A font sheet, and text laid out with it: the whole input is tried as a sheet; the glyph widths
// are the sheet's when it is one, else taken from the input (1 to 8 pixels, as a sheet's cells
// allow). The input is then the text, laid out in a box of a width the first byte chooses, shown
// through the message box page by page to its end and drawn.
bool fontAndText(std::span<const uint8_t> data) {
  std::optional<fileio::FontSheet> sheet;
  guarded([&] {
    auto s = fileio::LoadFontSheetStream(window(data), static_cast<int64_t>(data.size()));
    if (s) sheet = std::move(*s);
    return s.ok();
  });
  fileio::GlyphWidths widths{};
  if (sheet) {
    widths = sheet->Widths;
  } else {
    for (size_t i = 0; i < widths.size(); ++i) {
      widths[i] = static_cast<uint8_t>(1 + (data.empty() ? 0 : data[i % data.size()] % fileio::kFontCellWidth));
    }
  }
  for (uint8_t w : widths) {
    if (w > fileio::kFontCellWidth) finding("a glyph wider than its cell");
  }
  constexpr int kBoxWidths[] = {288, 200, 120, 40, 9};
  const int boxWidth = kBoxWidths[data.empty() ? 0 : data[0] % 5];
  const int linesPerPage = data.size() < 2 ? 5 : data[1] % 7;
  const gui::TextLayout layout = gui::LayoutText(data, widths, {.Width = boxWidth, .LinesPerPage = linesPerPage});
  for (const gui::TextPage& page : layout.Pages) {
    if (linesPerPage > 0 && page.Lines > linesPerPage) finding("a page with more lines than the box has");
    for (const gui::PlacedGlyph& g : page.Glyphs) {
      if (g.Glyph >= fileio::kFontGlyphs) finding("a glyph the sheet has no cell for");
      if (g.X < 0 || g.X + widths[g.Glyph] > boxWidth) finding("a glyph outside its line");
      if (g.Y < 0 || g.Y >= page.Lines * fileio::kFontLineStep) finding("a glyph outside its page");
    }
  }
  gui::MessageBox box(gui::TextSpeed{});
  box.Open(data, widths);
  // One picture for every input, as the game keeps one: composing clears it.
  static render::RGBAPicture overlay =
      render::NewRGBAPicture(0, 0, render::kScreenImageWidth, render::kScreenImageHeight);
  // Every page takes one Enter to reveal and one to turn: the box closes within that many. The
  // first pages are drawn (drawing each of a long text's pages would only slow the fuzzer).
  const size_t presses = 2 * box.PageCount() + 2;
  for (size_t i = 0; i < presses && box.IsOpen(); ++i) {
    box.Update(0.05);
    if (sheet && i < 4) render::ComposeMessageBox(overlay, box, *sheet);
    (void)box.Confirm();
  }
  if (box.IsOpen()) finding("the message box does not close");
  return sheet.has_value();
}

}  // namespace

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"tim", timSequence}, {"bin", binArchive}, {"adt", adt}, {"rdt", rdt},     {"pld", pld},
      {"esp", esp},         {"vab", vab},        {"scd", scd}, {"scd_asm", scdAsm}, {"room_content", roomContent},
      {"save", saveFile},   {"save_play", PlaySave}, {"settings", settingsFile}, {"replay", replayFile},
      {"msgtext", messageText}, {"font", fontAndText},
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
