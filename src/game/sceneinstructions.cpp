/*
 * Reads byte 1 of an instruction as its operand, after a length check that keeps the access in
 * bounds; an empty span gives nothing too.
 */
#include "game/sceneinstructions.hpp"

namespace dh::game {

namespace {
constexpr size_t kMessageOnLength = 6;
constexpr size_t kSceItemLostLength = 2;
}  // namespace

std::optional<int> MessageOnIndex(std::span<const uint8_t> instruction) {
  if (instruction.size() < kMessageOnLength) return std::nullopt;
  return instruction[1];
}

std::optional<int64_t> SceItemLostType(std::span<const uint8_t> instruction) {
  if (instruction.size() < kSceItemLostLength) return std::nullopt;
  return instruction[1];
}

}  // namespace dh::game
