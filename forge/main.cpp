// duskhaven-forge: the authoring toolchain's command line. Each subcommand is one row of the
// table below (its options declared to CLI11, its arguments checked by its own function); adding a
// subcommand is adding a row.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "content/build.hpp"
#include "content/check.hpp"
#include "content/demo.hpp"
#include "content/gltf.hpp"
#include "content/icon.hpp"
#include "content/newroom.hpp"
#include "content/room.hpp"
#include "content/scripts.hpp"
#include "content/watch.hpp"
#include "fileio/source.hpp"
#include "formats/adt_writer.hpp"
#include "formats/dhs.hpp"
#include "formats/png_io.hpp"
#include "formats/scd_asm.hpp"
#include "formats/tim_writer.hpp"

namespace {

using Args = std::vector<std::string>;

// A subcommand's command line once CLI11 has read it: the plain arguments in order, the value of
// each value option that was given, and the flags that were.
struct Parsed {
  Args positional;
  // Keyed by the option as declared, dashes included, such as "--bpp". An option that was not
  // given has no entry, so find() tells the two cases apart.
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
};

// Returns the exit status 1, so that a command can report an error and stop with `return
// fail(...)`.
int fail(const std::string& message) {
  std::fprintf(stderr, "duskhaven-forge: %s\n", message.c_str());
  return 1;
}

// Looks at the whole argument list, so `adt in.png --help` shows the help although an argument is
// missing.
bool wantsHelp(const Args& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps the bytes free of newline translation. If the file cannot be opened, the
  // stream is already in a failed state, the write does nothing and the result is false.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool endsWith(const std::string& s, const std::string& suffix) {
  // The length test comes first because the subtraction is unsigned and would wrap for a string
  // shorter than the suffix.
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The input's ending picks the path: a .png or .PNG file is converted to 16-bit pixels and
// rearranged, anything else is compressed byte for byte.
int cmdAdt(const Parsed& parsed) {
  const Args& args = parsed.positional;
  if (args.size() != 2) return fail("adt: expected IN OUT.adt (see adt --help)");
  std::vector<uint8_t> raw;
  if (endsWith(args[0], ".png") || endsWith(args[0], ".PNG")) {
    auto img = dh::forge::LoadPNG(args[0]);
    if (!img) return fail(img.error().message);
    // Checked before the conversion because the arranging step receives the pixels alone, without
    // their width and height.
    if (img->Width != 320 || img->Height != 240)
      return fail(fmt::format("{}: a picture must be 320x240, this one is {}x{}", args[0], img->Width, img->Height));
    dh::forge::Picture16 p = dh::forge::PictureFromRGBA(img->Pixels, img->Width, img->Height);
    raw = dh::forge::ArrangeADTPicture(p.Pixels);
  } else {
    auto bytes = dh::fileio::ReadWholeFile(args[0]);
    if (!bytes) return fail(bytes.error().message);
    raw = std::move(*bytes);
  }
  std::vector<uint8_t> out = dh::forge::CompressADT(raw);
  if (!writeFile(args[1], out)) return fail(args[1] + ": cannot write");
  // The first number is the size of what was compressed; for a PNG that is the arranged picture
  // and not the PNG file.
  std::printf("%s: %zu bytes -> %zu bytes\n", args[1].c_str(), raw.size(), out.size());
  return 0;
}

// Repeats the size limits of QuantiseTIM and EncodeTIM before calling them. Those end the program
// on a bad size, whereas here the user gets a message that names the file or the numbers, and exit
// status 1. A limit changed there has to be changed here too.
int cmdTim(const Parsed& parsed) {
  const Args& files = parsed.positional;
  int bpp = 8, palettes = 1;
  // The command table declares just --bpp and --palettes for this command, so a name other than
  // --bpp must be --palettes. std::stoi throws both for text that is not a number and for one too
  // large for an int.
  for (const auto& [name, value] : parsed.values) {
    int v = 0;
    try {
      v = std::stoi(value);
    } catch (...) {
      return fail("tim: " + name + " needs a number, got '" + value + "'");
    }
    (name == "--bpp" ? bpp : palettes) = v;
  }
  if (files.size() != 2) return fail("tim: expected IN.png OUT.tim (see tim --help)");
  if (bpp != 4 && bpp != 8) return fail(fmt::format("tim: --bpp must be 4 or 8, not {}", bpp));
  auto img = dh::forge::LoadPNG(files[0]);
  if (!img) return fail(img.error().message);
  int unit = bpp == 4 ? 4 : 2;
  if (img->Width % unit != 0)
    return fail(fmt::format("{}: a {}-bit TIM must be a multiple of {} pixels wide, this picture is {}", files[0], bpp,
                            unit, img->Width));
  // The strips must divide evenly at 4 bits only: a 320-pixel-wide picture takes 3 palettes at 8
  // bits, but not at 4, since 320 % 3 is 2.
  if (palettes < 1 || palettes > img->Width || (bpp == 4 && img->Width % palettes != 0))
    return fail(fmt::format("tim: {} palettes cannot split a {}-pixel-wide picture into equal strips", palettes,
                            img->Width));
  dh::forge::Picture16 p = dh::forge::PictureFromRGBA(img->Pixels, img->Width, img->Height);
  if (!writeFile(files[1], dh::forge::WriteTIM(p, bpp, palettes))) return fail(files[1] + ": cannot write");
  return 0;
}

int cmdAsm(const Parsed& parsed) {
  const Args& args = parsed.positional;
  if (args.size() != 2) return fail("asm: expected IN.s OUT.scd (see asm --help)");
  auto text = dh::fileio::ReadWholeFile(args[0]);
  if (!text) return fail(text.error().message);
  auto chunk = dh::forge::AssembleSCD(std::string(text->begin(), text->end()), args[0]);
  if (!chunk) {
    // Assembler errors already start with FILE:LINE, so they are printed without the program name
    // that fail() would put in front.
    std::fprintf(stderr, "%s\n", chunk.error().message.c_str());
    return 1;
  }
  if (!writeFile(args[1], *chunk)) return fail(args[1] + ": cannot write");
  return 0;
}

// A room file's two scripts in the script language, with the names its description in CONTENT
// gives (the room whose file name matches), or with numbers when there is none.
int disasmLanguage(const std::string& file, const std::vector<uint8_t>& bytes, const std::string& contentDir) {
  auto chunks = dh::forge::RoomFileScriptChunks(bytes);
  if (!chunks) return fail(file + ": " + chunks.error().message);
  dh::forge::ScriptNames names;
  dh::forge::ScriptText globals;
  // Without a content folder, `names` and `globals` stay empty and the scripts are printed with
  // numbers.
  if (!contentDir.empty()) {
    int stage = 0, room = 0;
    std::string base = std::filesystem::path(file).filename().string();
    // The match below is case-sensitive, so the name is upper-cased first and room1050.rdt works
    // as well as ROOM1050.RDT.
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // One decimal digit of stage, then two hex digits of room: ROOM1050.RDT is stage 1, room 5,
    // and ROOM11A0.RDT is stage 1, room 26. The digit after them is not looked at.
    if (std::sscanf(base.c_str(), "ROOM%1d%2x", &stage, &room) != 2)
      return fail(file + ": --content needs a room file named ROOMSRR0.RDT");
    const std::string desc = (std::filesystem::path(contentDir) / "rooms" / dh::forge::RoomDescFileName(stage, room)).string();
    auto r = dh::forge::LoadRoomDesc(desc);
    if (!r) return fail(r.error().message);
    names = dh::forge::RoomScriptNames(*r, contentDir);
    globals = dh::forge::GameNames(contentDir);
  }
  auto text = dh::forge::DecompileRoomScript(chunks->first, chunks->second, names, globals);
  if (!text) return fail(file + ": " + text.error().message);
  // fputs prints the text as it is; as a printf format, a percent sign in a script would be taken
  // for a conversion.
  std::fputs(text->c_str(), stdout);
  return 0;
}

int cmdDisasm(const Parsed& parsed) {
  const Args& args = parsed.positional;
  if (args.size() != 1) return fail("disasm: expected IN.scd or ROOM.RDT (see disasm --help)");
  auto bytes = dh::fileio::ReadWholeFile(args[0]);
  if (!bytes) return fail(bytes.error().message);
  const bool language = parsed.flags.count("--lang") > 0;
  const auto content = parsed.values.find("--content");
  // An empty folder name stands for "no --content" in disasmLanguage.
  if (language) return disasmLanguage(args[0], *bytes, content == parsed.values.end() ? "" : content->second);
  // The plain listing uses no names, so --content without --lang is refused instead of being
  // silently ignored.
  if (content != parsed.values.end()) return fail("disasm: --content goes with --lang");
  auto text = dh::forge::DisassembleSCD(*bytes);
  if (!text) return fail(args[0] + ": " + text.error().message);
  std::fputs(text->c_str(), stdout);
  return 0;
}

// Reads STAGE:ROOM in decimal, or gives nothing when the text has another form. Whether such a
// room exists is not checked here.
std::optional<std::pair<int, int>> parseStageRoom(const std::string& s) {
  int stage = 0, room = 0;
  char colon = 0, extra = 0;
  // The fourth conversion is there to catch trailing text: "1:5" converts three items, while
  // "1:5x" converts four and is refused. "1-5" also converts three, which is why the separator is
  // compared as well.
  if (std::sscanf(s.c_str(), "%d%c%d%c", &stage, &colon, &room, &extra) != 3 || colon != ':') return std::nullopt;
  return std::pair{stage, room};
}

int cmdNewRoom(const Parsed& parsed) {
  dh::forge::NewRoomOptions o;
  const Args& positional = parsed.positional;
  if (auto it = parsed.values.find("--name"); it != parsed.values.end()) o.name = it->second;
  // The assignment inside the condition stores the parsed room in the options and at the same time
  // tests whether parsing worked. Without --door-from, doorFrom keeps its default.
  if (auto it = parsed.values.find("--door-from"); it != parsed.values.end() && !(o.doorFrom = parseStageRoom(it->second)))
    return fail("new-room: --door-from needs STAGE:ROOM, got '" + it->second + "'");
  if (positional.size() != 3) return fail("new-room: expected CONTENT STAGE ROOM --name NAME (see new-room --help)");
  o.contentDir = positional[0];
  // std::stoi throws for text that is not a number and for values beyond int; both end in the same
  // message.
  try {
    o.stage = std::stoi(positional[1]);
    o.room = std::stoi(positional[2]);
  } catch (...) {
    return fail("new-room: STAGE and ROOM are numbers");
  }
  return dh::forge::NewRoomCommand(o);
}

int cmdCheck(const Parsed& parsed) { return dh::forge::CheckCommand(parsed.positional); }

int cmdImportModel(const Parsed& parsed) {
  if (parsed.positional.size() != 2) return fail("import-model: expected FILE.gltf OUT --as player|character|item|door (see import-model --help)");
  // An option that was not given reads as an empty string. --as is required and checked below,
  // while --clips and --scale are handed on empty.
  const auto get = [&](const char* name) {
    auto it = parsed.values.find(name);
    return it == parsed.values.end() ? std::string() : it->second;
  };
  if (get("--as").empty()) return fail("import-model: --as player|character|item|door is needed");
  // The kind goes between the input and the output path, unlike the order on the command line.
  return dh::forge::ImportModelCommand(parsed.positional[0], get("--as"), parsed.positional[1], get("--clips"), get("--scale"));
}

int cmdInit(const Parsed& parsed) {
  if (parsed.positional.size() != 1) return fail("init: expected DIR (see init --help)");
  return dh::forge::InitCommand(parsed.positional[0]);
}

int cmdWatch(const Parsed& parsed) {
  if (parsed.positional.size() != 2) return fail("watch: expected CONTENT OUT (see watch --help)");
  dh::forge::WatchOptions o;
  o.contentDir = parsed.positional[0];
  o.outDir = parsed.positional[1];
  for (const auto& [name, value] : parsed.values) {
    double v = 0;
    try {
      size_t used = 0;
      v = std::stod(value, &used);
      // std::stod stops at the first character it cannot use, so "2s" would pass as 2. Comparing
      // the used length refuses it, and the throw lands in the catch below to share its message.
      if (used != value.size()) throw std::invalid_argument(value);
    } catch (...) {
      return fail("watch: " + name + " needs a number of seconds, got '" + value + "'");
    }
    // A negative value is refused for both options, and the interval must be at least 0.05
    // seconds. A timeout of 0 passes this check.
    if (v < 0 || (name == "--interval" && v < 0.05)) return fail("watch: " + name + " of " + value + " s is too short");
    (name == "--timeout" ? o.timeoutSeconds : o.intervalSeconds) = v;
  }
  return dh::forge::WatchCommand(o);
}
int cmdBuild(const Parsed& parsed) { return dh::forge::BuildCommand(parsed.positional); }
int cmdIcon(const Parsed& parsed) { return dh::forge::IconCommand(parsed.positional); }

int cmdDemo(const Parsed& parsed) {
  dh::forge::DemoOptions options;
  options.preview = parsed.flags.count("--preview") > 0;
  if (auto it = parsed.values.find("--content"); it != parsed.values.end()) options.contentDir = it->second;
  // Tested before the empty case so that the message can quote the first argument that is too
  // many.
  if (parsed.positional.size() > 1) {
    std::fprintf(stderr, "duskhaven-forge: demo: unexpected argument '%s'\n", parsed.positional[1].c_str());
    return 1;
  }
  if (parsed.positional.empty()) {
    std::fprintf(stderr, "duskhaven-forge: demo: expected OUTDIR (see demo --help)\n");
    return 1;
  }
  options.outDir = parsed.positional[0];
  return dh::forge::RunDemo(options);
}

// One row of the command table. main finds it by `name`, prints `usage` and `help` for --help, and
// otherwise calls `run` with the parsed arguments. The option strings become the keys in Parsed,
// so a command must look its options up in the same spelling, dashes included.
struct Command {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const Parsed&);
  std::vector<const char*> valueOptions = {};  // each takes the next argument (or =VALUE)
  std::vector<const char*> flagOptions = {};
};

// The order of the rows is the order printUsage lists them in. An option that a command reads but
// its row does not declare is refused by parseCommand before the command runs.
const Command kCommands[] = {
    {"adt", "adt IN OUT.adt",
     "Compresses IN into an ADT file. IN is raw bytes, or a 320x240 PNG, which is first\n"
     "converted to 16-bit pixels and rearranged into the stored 256-wide picture layout.",
     cmdAdt},
    {"tim", "tim IN.png OUT.tim [--bpp 4|8] [--palettes N]",
     "Writes a palette-indexed TIM (default 8 bits per pixel, one palette). With N palettes the\n"
     "picture is cut into N vertical strips, each with its own palette; colours beyond a\n"
     "palette's size are reduced by median cut. Pixels with alpha below 128 become transparent (0).",
     cmdTim, {"--bpp", "--palettes"}},
    {"asm", "asm IN.s OUT.scd", "Assembles a script source into an SCD chunk. Errors read FILE:LINE: message.", cmdAsm},
    {"disasm", "disasm IN.scd | disasm ROOM.RDT --lang [--content DIR]",
     "Prints an SCD chunk as script source; asm of it gives the same bytes. With --lang, prints both\n"
     "scripts of a room file in the script language (.dhs), using the names of the room's description\n"
     "in the content folder DIR when given; the forge compiles that text back to the same scripts.",
     cmdDisasm, {"--content"}, {"--lang"}},
    {"check", "check CONTENT",
     "Looks for what would go wrong in the game before forging: doors to rooms that do not exist or\n"
     "arriving inside a shape or a door zone, floor no camera shows, rooms no door reaches, messages,\n"
     "items and item models with nothing behind them, scripts that do not assemble. One line\n"
     "FILE:LINE: message each; exit status 1 when any is an error (warnings say so and exit 0).",
     cmdCheck},
    {"build", "build CONTENT OUT",
     "Forges the content folder CONTENT into OUT/data like demo, but only what changed since the\n"
     "last build into OUT: a room whose description, scripts and background pictures are as they\n"
     "were is not painted again, and a file that comes out the same is not written again.\n"
     "OUT/.forge-build/ keeps what that takes (manifest.json and each camera's background).\n"
     "Runs the checks of check first and stops on errors.",
     cmdBuild},
    {"import-model", "import-model FILE.gltf OUT --as player|character|item|door [--clips NAME=N,...] [--scale S]",
     "Converts a glTF 2.0 model (.gltf or .glb). As a player or character: a skinned mesh to a\n"
     "jointed model OUT (a PLD): one rigid part per joint, each clip named in --clips played as\n"
     "that animation number (default: walk = 0, walk back = 1, the player's walks). As an item or\n"
     "door: the mesh as it stands to OUT.md1 and OUT.tim. The texture is the base colour picture\n"
     "(at most 256 x 256), else the base and vertex colours. glTF metres become --scale world\n"
     "units (1000); Y up and +Z forward become the engine's Y down and +X forward. What does not\n"
     "fit the engine (joints, vertices, 16-bit coordinates, texture size) is said, with the file.",
     cmdImportModel, {"--as", "--clips", "--scale"}},
    {"init", "init DIR",
     "Writes a starting game into the new folder DIR: room 1:0 around the place a new game starts,\n"
     "with a door (leading back into the room until you add rooms with new-room), its script,\n"
     "scripts/game.dhs and an item table. It passes check and plays once built.",
     cmdInit},
    {"watch", "watch CONTENT OUT [--timeout SECONDS] [--interval SECONDS]",
     "Builds CONTENT into OUT as build does, then again every time a file of CONTENT is saved,\n"
     "looking every --interval seconds (0.5); --timeout stops it after that long. Press F5 in the\n"
     "running game to see the room again after a build.",
     cmdWatch, {"--timeout", "--interval"}},
    {"new-room", "new-room CONTENT STAGE ROOM --name NAME [--door-from STAGE:ROOM]",
     "Adds a room to a content folder that works as it is: floor, walls, one camera with its\n"
     "region, an init and a main script. With --door-from the room STAGE:ROOM gets a door to it\n"
     "(painted on one of its walls) and the new room a door back. Files already there are never\n"
     "replaced.",
     cmdNewRoom, {"--name", "--door-from"}},
    {"demo", "demo OUTDIR [--preview] [--content DIR]", "Forges the demo game from demo/ into OUTDIR/data (byte-identical on every run); --preview also writes PNGs to OUTDIR/preview. The content folder is --content DIR, else demo/ under the working folder, beside the program or in its installed share folder, else in the source tree it was built from.", cmdDemo, {"--content"}, {"--preview"}},
    {"icon", "icon OUTDIR", "Draws the program's icon as OUTDIR/hicolor/NxN/apps/duskhaven.png, 16 to 256 pixels.",
     cmdIcon},
};

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong.
void printUsage(std::FILE* to) {
  std::fprintf(to, "usage: duskhaven-forge COMMAND ARGS... (COMMAND --help for details)\ncommands:\n");
  for (const auto& c : kCommands) std::fprintf(to, "  %s\n", c.usage);
}

// Reads a subcommand's options with CLI11. Returns the exit status when the command line is
// wrong: a value option without its value says so (status 1, as the commands' own argument
// errors); anything else CLI11 refuses gives the reason and the usage (status 2).
std::optional<int> parseCommand(const Command& c, const Args& args, Parsed& parsed) {
  CLI::App app{"", c.name};
  // Called without arguments, this removes CLI11's built-in help option. main answers --help and
  // -h from the table before it gets here.
  app.set_help_flag();
  app.add_option("arguments", parsed.positional);
  std::map<std::string, CLI::Option*> values;
  std::map<std::string, bool> flags;
  // CLI11 writes through the reference it is given, so the entry must exist before parsing. A
  // std::map keeps references to its elements valid while more keys are added, which binding
  // several options in turn depends on.
  for (const char* name : c.valueOptions) values[name] = app.add_option(name, parsed.values[name]);
  for (const char* name : c.flagOptions) app.add_flag(name, flags[name]);
  // CLI11's parse of a vector takes the arguments from the back, so they are handed over in
  // reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ArgumentMismatch&) {
    // Searches from the end and names the last value option on the line: `tim a.png b.tim --bpp`
    // reports that --bpp needs a value.
    for (auto it = args.rbegin(); it != args.rend(); ++it)
      if (values.count(*it)) return fail(std::string(c.name) + ": " + *it + " needs a value");
    return fail(std::string(c.name) + ": an option needs a value");
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "duskhaven-forge: %s: %s\nusage: duskhaven-forge %s\n", c.name, e.what(), c.usage);
    return 2;
  }
  // Binding created an empty entry for each declared option. Those not given are removed again;
  // otherwise cmdTim would try to read "" as a number whenever --bpp is left out.
  for (const auto& [name, option] : values)
    if (option->count() == 0) parsed.values.erase(name);
  for (const auto& [name, set] : flags)
    if (set) parsed.flags.insert(name);
  // No status means that the command line was accepted and the command may run.
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Without a command the usage goes to stderr with status 1; asked for by name, it goes to stdout
  // with status 0.
  if (argc < 2) {
    printUsage(stderr);
    return 1;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    printUsage(stdout);
    return 0;
  }
  // Leaves out the program name and the command; with no further arguments the list is empty.
  Args args(argv + 2, argv + argc);
  for (const auto& c : kCommands) {
    if (name != c.name) continue;
    // Comes before parsing, so that help is shown even when the rest of the line would be refused.
    if (wantsHelp(args)) {
      std::printf("usage: duskhaven-forge %s\n\n%s\n", c.usage, c.help);
      return 0;
    }
    Parsed parsed;
    if (auto status = parseCommand(c, args, parsed)) return *status;
    // The command's own result becomes the exit status of the program.
    return c.run(parsed);
  }
  std::fprintf(stderr, "duskhaven-forge: unknown command '%s'\n", name.c_str());
  printUsage(stderr);
  return 1;
}
