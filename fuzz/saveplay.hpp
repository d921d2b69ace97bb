#pragma once
// The save fuzz target that plays: a save decoded and checked against the demo game, put into a
// game in progress the way the load screen does it, and played for a few frames in its room. The
// game logic runs as the main game runs it, without a window: the room's scripts, walking and
// turning, camera switches, doors, event zones and picking items up. A game that was loaded must
// be one that can be saved again: the save taken at the end must pass the same check.
//
// Input: one byte F (frames to play, 0 to 255), F bytes of keys (bit 0 forward, 1 backward,
// 2 turn left, 3 turn right, 4 Enter), then the content of a version 1 save. The target puts the
// content into the file's envelope (magic, version, length, checksum) itself, so that every
// mutation reaches the values rather than the checksum (the `save` target and the save tests
// take the envelope apart).
#include <cstdint>
#include <span>
#include <vector>

namespace dh::fuzz {

bool PlaySave(std::span<const uint8_t> data);
// Forges the demo the target plays in (seconds; more in a sanitizer build): the libFuzzer program
// does it before the first input, whose time limit it would otherwise take.
void PrepareSavePlay();

// An input for PlaySave: the keys of each frame, then the content of the save file `save`.
std::vector<uint8_t> PlaySaveInput(const std::vector<uint8_t>& keys, const std::vector<uint8_t>& save);

}  // namespace dh::fuzz
