/*
 * Turns a JSON item list into the message chunk the game reads. Loading parses the list, checks
 * type numbers and characters, and sorts by type; a second step lays the entries out as pairs of
 * name and description with the gaps filled, and a third packs those pairs into bytes. The caller
 * carries the entry vector from step to step, and there is no other shared state.
 */
#include "content/items.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/room.hpp"
#include "formats/rdt_writer.hpp"

namespace dh::forge {

namespace {

// Line of the first entry naming `type`, for error messages; 0 when not found.
int lineOfType(const std::string& text, int type) {
  const std::string needle = fmt::format("\"type\": {}", type);
  size_t at = text.find(needle);
  if (at == std::string::npos) return 0;
  // Newlines before the match plus one give a line counted from 1, which leaves 0 free to mean not
  // found.
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

bool inMessageSet(const std::string& s, std::string* bad) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    bool found = false;
    // An underscore is refused whatever MessageCharacter returns for it, so it cannot match a
    // table position.
    for (int k = 0; k < 0x60 && !found; ++k) found = c != '_' && MessageCharacter(k) == c;
    if (!found) {
      *bad = WholeCharacter(s, i);
      return false;
    }
  }
  return true;
}

}  // namespace

// Entries are appended as they pass their checks and the vector is not cleared first, so after a
// failure it still holds the entries before the bad one, unsorted.
bool LoadItemTable(const std::string& path, std::vector<ItemEntry>* items, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = fmt::format("{}:1: cannot read the item table", path);
    return false;
  }
  const std::string text(std::istreambuf_iterator<char>(in), {});
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    int line = 1;
    const std::string message = JsonSyntaxMessage(text, e.byte, e.what(), &line);
    *error = fmt::format("{}:{}: {}", path, line, message);
    return false;
  }
  std::set<int> seen;
  try {
    for (const auto& e : j.at("items")) {
      ItemEntry item{e.at("type").get<int>(), e.at("name").get<std::string>(), e.at("description").get<std::string>(),
                     e.value("icon", std::string{})};
      // The parser keeps no positions, so the line comes from a text search; a miss gives 0, which
      // is raised to 1 to keep the error format valid.
      const int line = std::max(1, lineOfType(text, item.type));
      item.line = line;
      if (item.type < 0 || item.type > 255) {
        *error = fmt::format("{}:{}: item type {} is not 0-255", path, line, item.type);
        return false;
      }
      if (!seen.insert(item.type).second) {
        *error = fmt::format("{}:{}: item type {} is listed twice", path, line, item.type);
        return false;
      }
      std::string bad;
      // An empty description passes, while an empty name is refused.
      if (item.name.empty() || !inMessageSet(item.name, &bad) || !inMessageSet(item.description, &bad)) {
        *error = fmt::format("{}:{}: item type {}: {}", path, line, item.type,
                             item.name.empty() ? std::string("no name")
                                               : fmt::format("'{}' is not in the game's text table", bad));
        return false;
      }
      items->push_back(std::move(item));
    }
  } catch (const nlohmann::json::exception& e) {
    *error = fmt::format("{}:1: {}", path, JsonValueMessage(e.what()));
    return false;
  }
  std::sort(items->begin(), items->end(), [](const ItemEntry& a, const ItemEntry& b) { return a.type < b.type; });
  return true;
}

std::vector<std::string> ItemTableMessages(const std::vector<ItemEntry>& items) {
  // Starting at -1 makes an empty list produce no messages at all.
  int highest = -1;
  for (const ItemEntry& e : items) highest = std::max(highest, e.type);
  std::vector<std::string> messages;
  // With types 0 and 2 listed this yields six messages: the pair for 0, then "Item 1" and an empty
  // string, then the pair for 2.
  for (int t = 0; t <= highest; ++t) {
    auto it = std::find_if(items.begin(), items.end(), [&](const ItemEntry& e) { return e.type == t; });
    messages.push_back(it != items.end() ? it->name : fmt::format("Item {}", t));
    messages.push_back(it != items.end() ? it->description : std::string{});
  }
  return messages;
}

std::vector<uint8_t> WriteItemTable(const std::vector<ItemEntry>& items) { return WriteMessageChunk(ItemTableMessages(items)); }

}  // namespace dh::forge
