#pragma once
// What the room scripts ask of the game beyond the world and the renderer: texts, sounds and the
// inventory. The interpreter only passes the instructions on; the program decides what they do.
// Without a handler attached (the tools, most tests) these instructions have no effect, as before
// they had a meaning in this engine.
#include <cstdint>
#include <span>

#include "fileio/scd_instructions.hpp"

namespace dh::script {

class GameEvents {
 public:
  virtual ~GameEvents() = default;

  // MessageOn: show a room message (game::MessageOnIndex reads which).
  virtual void MessageOn(std::span<const uint8_t> instruction) = 0;
  // SeOn: play a program of the room's sound bank once at a world position.
  virtual void SeOn(std::span<const uint8_t> instruction) = 0;
  // SceBgmControl: start, stop or set the volume of the room's ambience.
  virtual void SceBgmControl(const fileio::ScriptInstrSceBgmControl& instruction) = 0;
  // SceItemLost: take an item type out of the inventory.
  virtual void SceItemLost(std::span<const uint8_t> instruction) = 0;
  // Whether the item zone with this picked index was emptied earlier in the game: the zone is
  // then not registered, and the model it names is hidden.
  virtual bool ItemPicked(int64_t itemPickedIndex) = 0;
  virtual void HideItemModel(int64_t modelIndex) = 0;
  // Whether characters of this model type can be shown; SceEmSet places nobody when they cannot
  // (the game warns about the model file once). Every type can unless the game says otherwise.
  virtual bool CharacterModelAvailable(int /*modelType*/) { return true; }
};

}  // namespace dh::script
