#pragma once
// Shared pieces of dhtool, the data-tree inspector.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace dh::tools {

// Lower-case extension with its dot (".adt"), or "" when the name has none.
std::string Extension(const std::string& path);

// What ends a command: reported as one line naming the file the command was working on.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A reader's read error, thrown with its whole description, which names the file already.
struct ReaderError : ToolError {
  using ToolError::ToolError;
};

[[noreturn]] inline void Fail(const std::string& message) { throw ToolError(message); }

// A reader's error as a ToolError: a complete one (a missing file, data the engine would stop
// at) is its message alone, as the engine prints it; a read error is described in full.
[[noreturn]] inline void Fail(const base::Error& e) {
  if (e.Complete()) throw ToolError(e.message);
  throw ReaderError(e.Describe());
}

// The value, or the reader's error thrown. A read error must name the file (the file loaders do;
// wrap a stream reader's result in base::Within(path, ...)).
template <class T>
T OrFail(base::Result<T> r) {
  if (!r) Fail(r.error());
  return std::move(*r);
}

// One kind of data file and what each command does with it. A command reads the formats that
// fill its member; a new format is one entry of Formats().
struct Format {
  std::vector<std::string> extensions;  // lower case, with the dot
  // Whether a file with one of the extensions is of this format, for an extension two formats
  // share (a .bin is a TIM sequence or an indexed archive). Null: every such file is.
  bool (*claims)(const std::string& path) = nullptr;
  void (*describe)(const std::string& path) = nullptr;                                  // info
  void (*writePngs)(const std::string& path, const std::filesystem::path& outDir) = nullptr;  // png
  std::string (*json)(const std::string& path) = nullptr;                              // json, pretty-printed
};

// Every format, in the order they are tried and listed.
const std::vector<Format>& Formats();

// The format of `path` among those that fill `command`, or null.
template <class Member>
const Format* FindFormat(const std::string& path, Member Format::*command) {
  const std::string ext = Extension(path);
  for (const Format& f : Formats()) {
    if (!(f.*command)) continue;
    bool named = false;
    for (const auto& e : f.extensions) named = named || e == ext;
    if (named && (!f.claims || f.claims(path))) return &f;
  }
  return nullptr;
}

// The extensions of the formats that fill `command`, once each, in table order.
template <class Member>
std::vector<std::string> ExtensionsFor(Member Format::*command) {
  std::vector<std::string> out;
  for (const Format& f : Formats()) {
    if (!(f.*command)) continue;
    for (const auto& e : f.extensions) {
      bool seen = false;
      for (const auto& o : out) seen = seen || o == e;
      if (!seen) out.push_back(e);
    }
  }
  return out;
}

// The words with `separator` between them and `lastSeparator` before the last: "a, b and c".
std::string JoinWords(const std::vector<std::string>& words, const std::string& separator,
                      const std::string& lastSeparator);

// The JSON views, one per format that has one (dhtool_json.cpp).
std::string RoomJson(const std::string& path);
std::string PlayerModelJson(const std::string& path);
std::string SpriteEffectsJson(const std::string& path);
std::string SoundBankJson(const std::string& path);

}  // namespace dh::tools
