#pragma once
// The item table data/Common/DATP/items.msg: a message chunk in which message 2n names item type
// n and message 2n + 1 describes it. Its content is demo/items.json.
#include <cstdint>
#include <string>
#include <vector>

namespace dh::forge {

struct ItemEntry {
  int type = 0;
  std::string name;         // lower case, as it reads in "You take the NAME."
  std::string description;  // one sentence
  std::string icon;         // a 40 x 30 PNG of its own for the inventory, relative to the content folder
  int line = 0;             // where items.json lists it
};

// Reads items.json; errors read "FILE:LINE: message".
bool LoadItemTable(const std::string& path, std::vector<ItemEntry>* items, std::string* error);

// The messages of the table, two per type from type 0 to the highest listed one. A type the
// table skips gets the name the engine would show for it ("Item N") and no description.
std::vector<std::string> ItemTableMessages(const std::vector<ItemEntry>& items);

// The file's bytes.
std::vector<uint8_t> WriteItemTable(const std::vector<ItemEntry>& items);

}  // namespace dh::forge
