#pragma once
// Shared pieces of dhtool, the data-tree inspector.
#include <string>

namespace dh::tools {

// Lower-case extension with its dot (".adt"), or "" when the name has none.
std::string Extension(const std::string& path);

// `dhtool json FILE`: the parsed records of a .rdt, .pld, .esp or .vab file, pretty-printed on
// stdout. Returns the exit status.
int JsonCommand(const std::string& path);

}  // namespace dh::tools
