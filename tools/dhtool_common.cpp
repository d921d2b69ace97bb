#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dhtool.hpp"

namespace dh::tools {

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace dh::tools
