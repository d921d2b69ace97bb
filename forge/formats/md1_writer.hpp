#pragma once
// MD1 mesh writing: components of triangle and quad lists, laid out one component after the
// other so that the last component's quad textures end the mesh.
#include <cstdint>
#include <vector>

#include "fileio/md1.hpp"

namespace dh::forge {

// Texture records must match their index records in number (the file has one count for both).
std::vector<uint8_t> WriteMD1(const std::vector<fileio::MD1Object>& components);

}  // namespace dh::forge
