/*
 * Turns a path into the extension that formats are matched by, and joins words into a readable
 * list.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dhtool.hpp"

namespace dh::tools {

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // Taken as unsigned char because tolower is undefined for the negative values a plain char can
  // hold.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string JoinWords(const std::vector<std::string>& words, const std::string& separator,
                      const std::string& lastSeparator) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? lastSeparator : separator;
    out += words[i];
  }
  return out;
}

}  // namespace dh::tools
