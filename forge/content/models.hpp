#pragma once
// The demo's 3D models, built procedurally: the player (15 rigid parts on a skeleton, a walk
// forward and a walk backward animation) and the small item models the rooms place.
#include <cstdint>
#include <string>
#include <vector>

#include "fileio/md1.hpp"
#include "formats/tim_writer.hpp"

namespace dh::forge {

// PL00.PLD bytes.
std::vector<uint8_t> BuildPlayerModel();

struct ItemModel {
  std::vector<uint8_t> tim;  // texture (TIM file bytes)
  std::vector<uint8_t> md1;  // mesh (MD1 bytes)
};

// Known names: gem, key, gate, book. Unknown names return false.
bool BuildItemModel(const std::string& name, ItemModel* out);

// A textured box for MD1 meshes: 8 corners, 6 quads, one UV rectangle (in the strip's pixels) per
// face, all faces on the given palette strip.
struct UVRect {
  int u0, v0, u1, v1;
};
void AppendBox(fileio::MD1Object& obj, int x0, int y0, int z0, int x1, int y1, int z1,
               const UVRect faces[6], int strip);

}  // namespace dh::forge
