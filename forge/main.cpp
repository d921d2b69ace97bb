// duskhaven-forge: the authoring toolchain's command line. Each subcommand is one row of the
// table below; adding a subcommand is adding a row.
#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "content/demo.hpp"
#include "content/icon.hpp"
#include "fileio/source.hpp"
#include "formats/adt_writer.hpp"
#include "formats/png_io.hpp"
#include "formats/scd_asm.hpp"
#include "formats/tim_writer.hpp"

namespace {

using Args = std::vector<std::string>;

int fail(const std::string& message) {
  std::fprintf(stderr, "duskhaven-forge: %s\n", message.c_str());
  return 1;
}

bool wantsHelp(const Args& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int cmdAdt(const Args& args) {
  if (args.size() != 2) return fail("adt: expected IN OUT.adt (see adt --help)");
  std::vector<uint8_t> raw;
  if (endsWith(args[0], ".png") || endsWith(args[0], ".PNG")) {
    auto img = dh::forge::LoadPNG(args[0]);
    if (!img) return fail(img.error().message);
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
  std::printf("%s: %zu bytes -> %zu bytes\n", args[1].c_str(), raw.size(), out.size());
  return 0;
}

int cmdTim(const Args& args) {
  std::vector<std::string> files;
  int bpp = 8, palettes = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--bpp" || args[i] == "--palettes") {
      if (i + 1 >= args.size()) return fail("tim: " + args[i] + " needs a value");
      int v = 0;
      try {
        v = std::stoi(args[i + 1]);
      } catch (...) {
        return fail("tim: " + args[i] + " needs a number, got '" + args[i + 1] + "'");
      }
      (args[i] == "--bpp" ? bpp : palettes) = v;
      ++i;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) return fail("tim: expected IN.png OUT.tim (see tim --help)");
  if (bpp != 4 && bpp != 8) return fail(fmt::format("tim: --bpp must be 4 or 8, not {}", bpp));
  auto img = dh::forge::LoadPNG(files[0]);
  if (!img) return fail(img.error().message);
  int unit = bpp == 4 ? 4 : 2;
  if (img->Width % unit != 0)
    return fail(fmt::format("{}: a {}-bit TIM must be a multiple of {} pixels wide, this picture is {}", files[0], bpp,
                            unit, img->Width));
  if (palettes < 1 || palettes > img->Width || (bpp == 4 && img->Width % palettes != 0))
    return fail(fmt::format("tim: {} palettes cannot split a {}-pixel-wide picture into equal strips", palettes,
                            img->Width));
  dh::forge::Picture16 p = dh::forge::PictureFromRGBA(img->Pixels, img->Width, img->Height);
  if (!writeFile(files[1], dh::forge::WriteTIM(p, bpp, palettes))) return fail(files[1] + ": cannot write");
  return 0;
}

int cmdAsm(const Args& args) {
  if (args.size() != 2) return fail("asm: expected IN.s OUT.scd (see asm --help)");
  auto text = dh::fileio::ReadWholeFile(args[0]);
  if (!text) return fail(text.error().message);
  auto chunk = dh::forge::AssembleSCD(std::string(text->begin(), text->end()), args[0]);
  if (!chunk) {
    std::fprintf(stderr, "%s\n", chunk.error().message.c_str());
    return 1;
  }
  if (!writeFile(args[1], *chunk)) return fail(args[1] + ": cannot write");
  return 0;
}

int cmdDisasm(const Args& args) {
  if (args.size() != 1) return fail("disasm: expected IN.scd (see disasm --help)");
  auto bytes = dh::fileio::ReadWholeFile(args[0]);
  if (!bytes) return fail(bytes.error().message);
  auto text = dh::forge::DisassembleSCD(*bytes);
  if (!text) return fail(args[0] + ": " + text.error().message);
  std::fputs(text->c_str(), stdout);
  return 0;
}

struct Command {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const Args&);
};

const Command kCommands[] = {
    {"adt", "adt IN OUT.adt",
     "Compresses IN into an ADT file. IN is raw bytes, or a 320x240 PNG, which is first\n"
     "converted to 16-bit pixels and rearranged into the stored 256-wide picture layout.",
     cmdAdt},
    {"tim", "tim IN.png OUT.tim [--bpp 4|8] [--palettes N]",
     "Writes a palette-indexed TIM (default 8 bits per pixel, one palette). With N palettes the\n"
     "picture is cut into N vertical strips, each with its own palette; colours beyond a\n"
     "palette's size are reduced by median cut. Pixels with alpha below 128 become transparent (0).",
     cmdTim},
    {"asm", "asm IN.s OUT.scd", "Assembles a script source into an SCD chunk. Errors read FILE:LINE: message.", cmdAsm},
    {"disasm", "disasm IN.scd", "Prints an SCD chunk as script source; asm of it gives the same bytes.", cmdDisasm},
    {"demo", "demo OUTDIR [--preview] [--content DIR]", "Forges the demo game from forge/content into OUTDIR/data (byte-identical on every run); --preview also writes PNGs to OUTDIR/preview. The content folder is --content DIR, else forge/content under the working folder, beside the program or in its installed share folder, else in the source tree it was built from.", dh::forge::DemoCommand},
    {"icon", "icon OUTDIR", "Draws the program's icon as OUTDIR/hicolor/NxN/apps/duskhaven.png, 16 to 256 pixels.", dh::forge::IconCommand},
};

void printUsage(std::FILE* to) {
  std::fprintf(to, "usage: duskhaven-forge COMMAND ARGS... (COMMAND --help for details)\ncommands:\n");
  for (const auto& c : kCommands) std::fprintf(to, "  %s\n", c.usage);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printUsage(stderr);
    return 1;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    printUsage(stdout);
    return 0;
  }
  Args args(argv + 2, argv + argc);
  for (const auto& c : kCommands) {
    if (name != c.name) continue;
    if (wantsHelp(args)) {
      std::printf("usage: duskhaven-forge %s\n\n%s\n", c.usage, c.help);
      return 0;
    }
    return c.run(args);
  }
  std::fprintf(stderr, "duskhaven-forge: unknown command '%s'\n", name.c_str());
  printUsage(stderr);
  return 1;
}
