/*
 * Builds the ordered list of folders that may hold the shaders and picks the first with both
 * files; ProgramDir supplies the starting point for the installed share folder.
 */
#include "app/paths.hpp"

namespace dh::app {

namespace fs = std::filesystem;

std::vector<fs::path> ShaderSearchPath(const fs::path& programDir, const fileio::DataTree& data) {
  std::vector<fs::path> dirs = {fs::path(data.Path("render"))};
  if (!programDir.empty()) dirs.push_back(programDir / ".." / "share" / "duskhaven" / "render");
#ifdef DUSKHAVEN_INSTALLED_SHADER_DIR
  dirs.emplace_back(DUSKHAVEN_INSTALLED_SHADER_DIR);
#endif
#ifdef DUSKHAVEN_SOURCE_SHADER_DIR
  dirs.emplace_back(DUSKHAVEN_SOURCE_SHADER_DIR);
#endif
  return dirs;
}

std::optional<fs::path> FindShaderDir(const std::vector<fs::path>& candidates) {
  for (const fs::path& dir : candidates) {
    std::error_code ec;
    // With an error code, a missing or unreadable folder counts as no match instead of throwing.
    if (fs::is_regular_file(dir / kVertexShaderName, ec) && fs::is_regular_file(dir / kFragmentShaderName, ec)) {
      return dir;
    }
  }
  return std::nullopt;
}

fs::path ProgramDir() {
  std::error_code ec;
  // Linux keeps the running program's path as this link.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace dh::app
