// dhtool: inspects, converts and checks a data tree through the engine's own readers.
//
//   dhtool info FILE           short summary (type by extension)
//   dhtool png FILE OUTDIR     pictures as PNG
//   dhtool raw FILE.adt OUT    decompressed ADT bytes
//   dhtool json FILE           parsed records as JSON
//
// info, png and json do what the file's entry in the table of formats (dhtool_formats.cpp) says.
//   dhtool disasm FILE.rdt     both room scripts, one instruction a line
//   dhtool validate DIR        every file the engine reads under DIR/data (character models too)
//   dhtool script FILE --ticks K [...]  a room's scripts run headless, then the script state
//
// The readers return their errors; a command that meets one stops with a ToolError, reported as
// one line naming the file, and validate carries on with the next file. `script` is the
// exception: it runs the engine's code as the game would, so a fatal ends it the way it ends the
// game.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "dhtool.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "fileio/datatree.hpp"
#include "fileio/pld.hpp"
#include "fileio/rdt.hpp"
#include "fileio/scd_instructions.hpp"
#include "fileio/tim.hpp"
#include "scriptrun.hpp"

namespace fs = std::filesystem;
namespace datatree = dh::fileio::datatree;

namespace dh::tools {

namespace {

struct Command {
  std::string usage;
  std::string help;
  int args;  // -1: the command checks its arguments itself
  std::function<int(const std::vector<std::string>&)> run;
  bool engineFatal = false;  // runs engine code that may end through its fatal logger (line on stderr, exit 1)
};

std::vector<fileio::TIMOutput> loadTims(const std::string& path) { return OrFail(fileio::LoadTIMImages(path)); }

fileio::ADTOutput loadAdt(const std::string& path) { return OrFail(fileio::LoadADTFile(path)); }

int infoCommand(const std::vector<std::string>& a) {
  const Format* format = FindFormat(a[0], &Format::describe);
  if (!format) Fail("unsupported file type (" + JoinWords(ExtensionsFor(&Format::describe), " ", " ") + ")");
  format->describe(a[0]);
  return 0;
}

int pngCommand(const std::vector<std::string>& a) {
  const fs::path out = a[1];
  fs::create_directories(out);
  const Format* format = FindFormat(a[0], &Format::writePngs);
  if (!format) Fail("png reads " + JoinWords(ExtensionsFor(&Format::writePngs), ", ", " and ") + " files");
  format->writePngs(a[0], out);
  return 0;
}

int jsonCommand(const std::vector<std::string>& a) {
  const Format* format = FindFormat(a[0], &Format::json);
  if (!format) Fail("json reads " + JoinWords(ExtensionsFor(&Format::json), ", ", " and ") + " files");
  const std::string text = format->json(a[0]);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

int rawCommand(const std::vector<std::string>& a) {
  auto adt = loadAdt(a[0]);
  std::FILE* f = std::fopen(a[1].c_str(), "wb");
  if (!f) Fail("cannot write " + a[1]);
  const size_t n = std::fwrite(adt.RawData.data(), 1, adt.RawData.size(), f);
  if (std::fclose(f) != 0 || n != adt.RawData.size()) Fail("cannot write " + a[1]);
  return 0;
}

void disasmScript(const char* title, const fileio::ScriptFunction& script) {
  std::printf("# %s: %zu functions\n", title, script.StartProgramCounter.size());
  std::map<int64_t, std::vector<size_t>> starts;
  for (size_t i = 0; i < script.StartProgramCounter.size(); ++i) starts[script.StartProgramCounter[i]].push_back(i);
  script.Instructions.ForEach([&](int64_t addr, std::span<const uint8_t> bytes) {
    if (auto it = starts.find(addr); it != starts.end()) {
      for (size_t fn : it->second) std::printf("# function %zu\n", fn);
    }
    const char* name = fileio::scriptFunctionName[bytes[0]];
    std::string line = fmt::format("{:04x}  {:<18}", addr, name ? name : "?");
    for (size_t i = 1; i < bytes.size(); ++i) line += fmt::format(" {:02x}", bytes[i]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::printf("%s\n", line.c_str());
  });
}

int disasmCommand(const std::vector<std::string>& a) {
  if (Extension(a[0]) != ".rdt") Fail("disasm reads .rdt files");
  auto r = OrFail(fileio::LoadRDTFile(a[0]));
  disasmScript("init script", r.InitScriptData.ScriptData);
  disasmScript("room script", r.RoomScriptData.ScriptData);
  return 0;
}

// What went wrong with `file`, naming it once: a reader's error names it already.
std::string problemText(const std::string& file, const ToolError& e) {
  std::string m = e.what();
  while (!m.empty() && m.back() == '\n') m.pop_back();
  if (dynamic_cast<const ReaderError*>(&e)) return m;
  return file + ": " + m;
}

// Runs one check, turning an error into a problem line.
bool check(const std::string& file, int* problems, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const ToolError& e) {
    std::fprintf(stderr, "%s\n", problemText(file, e).c_str());
    ++*problems;
    return false;
  }
}

int validateCommand(const std::vector<std::string>& a) {
  const fs::path root = a[0];
  int problems = 0;
  auto problem = [&](const fs::path& p, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", p.string().c_str(), what.c_str());
    ++problems;
  };
  std::vector<std::string_view> folders(datatree::kRequiredFolders.begin(), datatree::kRequiredFolders.end());
  folders.insert(folders.end(), {datatree::kRoomFolder, datatree::kCommonDataFolder});
  for (std::string_view dir : folders) {
    std::error_code ec;
    if (!fs::is_directory(root / dir, ec)) problem(root / dir, "missing folder");
  }

  auto file = [&](const char* rel, const std::function<void(const std::string&)>& fn) {
    const fs::path p = root / rel;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) {
      problem(p, "missing file");
      return;
    }
    check(p.string(), &problems, [&] { fn(p.string()); });
  };
  auto picture = [](const std::string& p) {
    if (loadAdt(p).PixelData.empty()) Fail("holds no 320x240 picture");
  };
  auto timSequence = [](const std::string& p) {
    if (loadTims(p).empty()) Fail("holds no TIM image");
  };
  file(datatree::kTitleBackground, picture);
  file(datatree::kMenuGlyphs, timSequence);
  file(datatree::kSaveScreenBackground, picture);
  file(datatree::kInventoryMenuPictures, timSequence);
  file(datatree::kInventoryItemPictures, timSequence);
  file(datatree::kPlayerModel, [](const std::string& p) { OrFail(fileio::LoadPLDFile(p)); });
  // The characters' models, when the tree has any: every EM0xx.PLD of their folder.
  std::error_code emc;
  std::vector<fs::path> characterModels;
  for (const auto& e : fs::directory_iterator(root / datatree::kCharacterModelFolder, emc)) {
    if (e.is_regular_file() && Extension(e.path().string()) == ".pld") characterModels.push_back(e.path());
  }
  std::sort(characterModels.begin(), characterModels.end());
  for (const fs::path& model : characterModels) {
    check(model.string(), &problems, [&] { OrFail(fileio::LoadPLDFile(model.string())); });
  }
  file(datatree::kCommonSprites, [](const std::string& p) { OrFail(fileio::LoadESPFile(p)); });
  file(datatree::kRoomBackgrounds, [&](const std::string& p) {
    auto bin = OrFail(fileio::LoadBINFile(p));
    for (size_t i = 0; i < bin.ImagesIndex.size(); ++i) {
      if (bin.ImagesIndex[i].Length == 0) continue;
      check(fmt::format("{} entry {}", p, i), &problems,
            [&] { OrFail(fileio::ExtractRoomBackground(p, bin, static_cast<int>(i))); });
    }
  });

  std::error_code ec;
  std::vector<fs::path> rooms;
  const fs::path roomFolder = (root / datatree::kRoomFolder).parent_path();  // named without the slash
  if (fs::is_directory(roomFolder, ec)) {
    for (const auto& e : fs::directory_iterator(roomFolder, ec)) {
      if (e.is_regular_file() && Extension(e.path().string()) == ".rdt") rooms.push_back(e.path());
    }
  }
  std::sort(rooms.begin(), rooms.end());
  if (rooms.empty()) problem(roomFolder, "holds no room files");
  for (const auto& room : rooms) {
    check(room.string(), &problems, [&] { OrFail(fileio::LoadRDTFile(room.string())); });
  }
  std::printf("%d problem%s\n", problems, problems == 1 ? "" : "s");
  return problems == 0 ? 0 : 1;
}

int scriptCommand(const std::vector<std::string>& a) {
  ScriptRunOptions options;
  auto file = ParseScriptArgs(a, options);
  if (!file) {
    std::fprintf(stderr, "dhtool script: %s\n", file.error().message.c_str());
    return 1;
  }
  RunScriptFile(*file, options);
  return 0;
}

const std::map<std::string, Command>& commands() {
  static const std::map<std::string, Command> c = {
      {"info",
       {"info FILE", "Short summary of a " + JoinWords(ExtensionsFor(&Format::describe), " ", " or ") + " file.", 1,
        infoCommand}},
      {"png",
       {"png FILE OUTDIR",
        "Writes the pictures of FILE as PNG into OUTDIR: a TIM sequence as NNN.png, an .adt as picture.png,\n"
        "an indexed archive (roomcut.bin) as NNNN.png and NNNN-mask.png, a room's item textures and sprite\n"
        "sheets, a player model's texture. Pixel value 0 is transparent.",
        2, pngCommand}},
      {"raw", {"raw FILE.adt OUT", "Writes the decompressed bytes of an ADT file to OUT.", 2, rawCommand}},
      {"json",
       {"json FILE", "Prints the parsed records of a " + JoinWords(ExtensionsFor(&Format::json), " ", " or ") +
                         " file as JSON.",
        1, jsonCommand}},
      {"disasm", {"disasm FILE.rdt", "Lists both scripts of a room: address, instruction name, operand bytes.", 1,
                  disasmCommand}},
      {"validate",
       {"validate DIR",
        "Checks every file the engine reads under DIR/data: folders, menu and inventory pictures,\n"
        "player model, the character models in data/Common/Em/ (EM0xx.PLD, model type xx in hex; the\n"
        "folder is optional), common effects, background archive and every room file. One line per\n"
        "problem on stderr; exit status 0 when all is well, 1 otherwise.",
        1, validateCommand}},
      {"script",
       {"script FILE --ticks K [--trace] [--init-pass] [--program-start] [--cameras N] [--collision LIST] "
        "[--item-models N]",
        "Runs a room's scripts with the engine's interpreter in a headless game and prints every line the\n"
        "engine prints, then '=== state ===' and the variables and bit arrays. FILE is a room file (.rdt)\n"
        "or a raw script chunk, used as both init and room script; for a chunk the room has --cameras\n"
        "cameras (4), collision shapes with the ids of --collision (0,1,2,3,4,5,6,7) and --item-models\n"
        "item models (32). Order: every thread reset; --program-start: bit 25 of array 0 and variable 26\n"
        "set to 0; --init-pass: init script function 0 on thread 0 and one 10 s pass; room script\n"
        "function 0 on thread 0 and function 1 on thread 1 (when it exists); K passes of 0.05 s.\n"
        "--trace prints the interpreter's trace. A fatal ends it as in the game: the line, exit 1.",
        -1, scriptCommand, true}},
  };
  return c;
}

void usage(std::FILE* to) {
  std::fprintf(to, "usage: dhtool COMMAND ARGS (dhtool COMMAND --help for details)\n");
  for (const auto& [name, c] : commands()) std::fprintf(to, "  dhtool %s\n", c.usage.c_str());
}

}  // namespace

}  // namespace dh::tools

int main(int argc, char** argv) {
  using namespace dh::tools;
  CLI::App app("", "dhtool");
  app.set_help_flag();
  // A word that names no command is reported as this tool always has, not as the parser words it.
  app.allow_extras();
  // One command a run: a command's arguments may themselves be command names (a file called info).
  app.require_subcommand(0, 1);
  bool help = false;
  app.add_flag("-h,--help", help);
  app.add_subcommand("help")->set_help_flag();
  // Each command takes the rest of the line as it is (a file name may start with a dash) and
  // checks it itself: its --help, the number of its arguments, script's own options.
  for (const auto& [name, c] : commands()) {
    CLI::App* command = app.add_subcommand(name);
    command->set_help_flag();
    command->prefix_command();
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "dhtool: %s\n", e.what());
    usage(stderr);
    return 1;
  }
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  if (help || (!chosen.empty() && chosen.front()->get_name() == "help")) {
    usage(stdout);
    return 0;
  }
  if (const std::vector<std::string> words = app.remaining(); !words.empty()) {
    std::fprintf(stderr, "dhtool: unknown command %s\n", words.front().c_str());
    usage(stderr);
    return 1;
  }
  if (chosen.empty()) {
    usage(stderr);
    return 1;
  }
  const std::string command = chosen.front()->get_name();
  const Command& c = commands().at(command);
  const std::vector<std::string> rest = chosen.front()->remaining();
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end() ||
      std::find(rest.begin(), rest.end(), "-h") != rest.end()) {
    std::printf("usage: dhtool %s\n%s\n", c.usage.c_str(), c.help.c_str());
    return 0;
  }
  if (c.args >= 0 && static_cast<int>(rest.size()) != c.args) {
    std::fprintf(stderr, "usage: dhtool %s\n", c.usage.c_str());
    return 1;
  }
  if (c.engineFatal) {
    const int status = c.run(rest);
    std::fflush(stdout);
    return status;
  }
  // A reader's error or the command's own becomes an error line naming the file.
  try {
    const int status = c.run(rest);
    std::fflush(stdout);
    return status;
  } catch (const ToolError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "dhtool %s: %s\n", command.c_str(), problemText(rest[0], e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "dhtool %s: %s: %s\n", command.c_str(), rest[0].c_str(), e.what());
    return 1;
  }
}
