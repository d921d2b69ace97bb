#pragma once
// Canonical prefix codes for the forge's compressors: code lengths from symbol counts, limited
// to a maximum length, and the canonical code values the engine's decoder assigns to them.
#include <cstdint>
#include <vector>

namespace dh::forge {

// Code lengths for the given symbol counts, none longer than maxLength. Symbols with count 0
// get length 0. When only one symbol occurs it still gets a one-bit code, because a decoder
// walking a tree needs at least one bit per symbol.
std::vector<int> BuildCodeLengths(const std::vector<uint32_t>& counts, int maxLength);

// Canonical code values for the lengths: shorter codes first, equal lengths in symbol order
// (the deflate assignment). Lengths of 0 get no code (value 0).
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lengths);

}  // namespace dh::forge
