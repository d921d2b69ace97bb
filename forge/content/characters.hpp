#pragma once
// The characters of the content: the models the forge makes (one file per model type in
// data/Common/Em/), the placements a room description lists (written into the room's init script
// as SceEmSet instructions) and what makes a placement wrong in the game.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "content/room.hpp"
#include "fileio/rdt_sca.hpp"
#include "fileio/scd_instructions.hpp"
#include "formats/vab_writer.hpp"

namespace dh::forge {

// A model the forge makes: its model type (the placement's ModelType and the number in its file
// name) and the name a room description may use for it.
struct CharacterModelInfo {
  int type = 0;
  const char* name = "";
};
const std::vector<CharacterModelInfo>& CharacterModelCatalogue();
// The model type of a name of the catalogue.
std::optional<int> CharacterModelTypeByName(const std::string& name);
bool CharacterModelMade(int type);

// The model file's bytes (the player's PLD format): animations 0 idle, 1 walk, 2 attack, 3 hurt,
// 4 fall. Empty for a type the forge does not make.
std::vector<uint8_t> BuildCharacterModel(int type);

// The behaviours by name, as the placement's Type: stand 0, wander 1, follow 2, hostile 3.
std::optional<int> CharacterBehaviourByName(const std::string& name);

// The SceEmSet record of a placement of the room description.
fileio::ScriptInstrSceEmSet CharacterPlacementRecord(const RoomCharacter& character);

// The init script chunk with one SceEmSet per placement put before the first instruction of its
// first function (the one the room load runs); the chunk as it was without placements. Fails
// when the chunk is not one (no function table) or would grow past 64 KiB.
base::Result<std::vector<uint8_t>> PlaceCharactersInInitScript(std::vector<uint8_t> chunk,
                                                               const std::vector<fileio::ScriptInstrSceEmSet>& placements);

// The room's character sound bank: one program per name of the room's "characterSounds" (the
// forge's sound effects), each playing its own sample once. No programs for a room without.
// Fails with "FILE:0: message" on a name the forge has no sound for.
base::Result<VABBank> BuildCharacterSoundBank(const RoomDesc& room);

// What is wrong with a placement in the room, as a finding's message, or nothing: a model the
// forge does not make, a sound program the room's character sound bank lacks, a place outside the room's floor (the floor rectangle, or on the upper
// level an outline of "upperFloor"), or inside one of the room's collision shapes.
std::optional<std::string> CharacterPlacementProblem(const RoomDesc& room,
                                                     const std::vector<fileio::CollisionEntity>& shapes,
                                                     const fileio::ScriptInstrSceEmSet& placement);

}  // namespace dh::forge
