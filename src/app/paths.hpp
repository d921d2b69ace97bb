#pragma once
// Where the engine finds what does not come with the game's data.
#include <filesystem>
#include <optional>
#include <vector>

#include "fileio/datatree.hpp"

namespace dh::app {

inline constexpr const char* kVertexShaderName = "duskhaven.vert";
inline constexpr const char* kFragmentShaderName = "duskhaven.frag";

// Folders that may hold the shaders, in the order they are tried: render/ beside the data (the
// data root), then the engine's installed share folder next to its bin folder, then the
// folders the build was configured with (installation prefix, source tree).
std::vector<std::filesystem::path> ShaderSearchPath(const std::filesystem::path& programDir,
                                                    const fileio::DataTree& data);

// The first folder holding both shader files.
std::optional<std::filesystem::path> FindShaderDir(const std::vector<std::filesystem::path>& candidates);

// The folder of the running program ("" when the system does not say).
std::filesystem::path ProgramDir();

}  // namespace dh::app
