#pragma once
// The operands of the two text and item instructions given an effect in the game (the decoded
// record and the trace keep their raw form; these read what the game acts on).
//   MessageOn (6 bytes):   byte 1 = the room message to show; bytes 2-5 unused.
//   SceItemLost (2 bytes): byte 1 = the item type to take out of the inventory.
// Both take the instruction's bytes, opcode first, and give nothing when they are too short.
#include <cstdint>
#include <optional>
#include <span>

namespace dh::game {

std::optional<int> MessageOnIndex(std::span<const uint8_t> instruction);
std::optional<int64_t> SceItemLostType(std::span<const uint8_t> instruction);

}  // namespace dh::game
