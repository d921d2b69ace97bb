/*
 * Gathers what a room's scripts need and turns them into its init and main chunks.
 * CompileRoomScripts reads each script file and picks the path by extension: language files are
 * compiled with the room's names and the shared names text, other files go to the assembler
 * without names. The first error ends the run and is passed to the caller.
 */
#include "content/scripts.hpp"

#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "content/gltf.hpp"
#include "content/items.hpp"
#include "fileio/source.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

base::Result<ScriptText> readScript(const std::string& contentDir, const std::string& name) {
  const std::string path = (fs::path(contentDir) / "scripts" / name).string();
  auto text = fileio::ReadWholeFile(path);
  if (!text) return base::Error(fmt::format("{}:1: cannot read the script", path));
  return ScriptText{std::string(text->begin(), text->end()), path};
}

}  // namespace

bool IsLanguageScript(const std::string& fileName) { return fs::path(fileName).extension() == ".dhs"; }

ScriptNames RoomScriptNames(const RoomDesc& room, const std::string& contentDir) {
  ScriptNames n;
  n.messages = room.messageNames;
  std::vector<ItemEntry> items;
  std::string error;
  // If the item table fails to load, its error is not passed on and the item names stay empty.
  if (LoadItemTable((fs::path(contentDir) / "items.json").string(), &items, &error))
    for (const ItemEntry& i : items) n.items[i.type] = i.name;
  // A model of the author's is called by its file's name: models/lantern.gltf is lantern.
  for (const std::string& m : room.itemModels) n.itemModels.push_back(IsModelFile(m) ? fs::path(m).stem().string() : m);
  for (const RoomCamera& c : room.cameras) n.cameras.push_back(c.name);
  for (const RoomShape& s : room.shapes) n.shapes.push_back(s.name);
  // The bank's programs in the order the room file writes them: steps, ambience, effects.
  n.sounds = room.stepSounds;
  // Without an ambience no placeholder is added, so later sounds move up: after 4 steps the first
  // effect is at index 5 with ambience, 4 without.
  if (!room.ambience.empty()) n.sounds.push_back(room.ambience);
  n.sounds.insert(n.sounds.end(), room.soundEffects.begin(), room.soundEffects.end());
  n.effects = room.effects;
  return n;
}

ScriptText GameNames(const std::string& contentDir) {
  const std::string path = (fs::path(contentDir) / kGameNamesFile).string();
  auto text = fileio::ReadWholeFile(path);
  if (!text) return {"", path};
  return {std::string(text->begin(), text->end()), path};
}

base::Result<RoomScripts> CompileRoomScripts(const RoomDesc& room, const std::string& contentDir) {
  RoomScripts out;
  std::optional<CompiledRoomScript> compiled;  // the .dhs file, compiled once for both chunks
  for (const bool init : {true, false}) {
    const std::string& name = init ? room.initScript : room.mainScript;
    DH_ASSIGN_OR_RETURN(ScriptText src, readScript(contentDir, name));
    (init ? out.initFile : out.mainFile) = src.file;
    if (IsLanguageScript(name)) {
      // When both names match, the second pass reuses the first result. Two different language
      // files are compiled separately, and each supplies only its own chunk.
      if (!compiled || room.initScript != room.mainScript) {
        DH_ASSIGN_OR_RETURN(compiled, CompileRoomScript(src, GameNames(contentDir), RoomScriptNames(room, contentDir)));
      }
      (init ? out.init : out.main) = init ? compiled->init : compiled->main;
    } else {
      DH_ASSIGN_OR_RETURN((init ? out.init : out.main), AssembleSCDListing(src.text, src.file));
    }
  }
  return out;
}

}  // namespace dh::forge
