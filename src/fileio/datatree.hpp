#pragma once
// The layout of a game's data tree, and where it is on disk.
//
// Files and folders are named relative to the data root, the folder that holds data/: that is
// how the program's messages name them ("Loaded data/Pl0/RDP/ROOM1000.RDT"), wherever the tree
// really is. DataTree::Path() turns such a name into the path to open.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dh::fileio {

namespace datatree {

inline constexpr const char* kPlayerModel = "data/Pl0/PLD/PL00.PLD";
inline constexpr const char* kCommonSprites = "data/Common/DATP/CORE00.ESP";
inline constexpr const char* kRoomBackgrounds = "data/Common/bin/roomcut.bin";
inline constexpr const char* kTitleBackground = "data/Common/DATP/Tit_bg.adt";
inline constexpr const char* kMenuGlyphs = "data/Common/DATP/tmojipal.bin";
inline constexpr const char* kSaveScreenBackground = "data/Common/DATP/type00.adt";
inline constexpr const char* kInventoryMenuPictures = "data/Common/DATP/st0_pl.tim";
inline constexpr const char* kInventoryItemPictures = "data/Common/DATP/itemall.bin";
// Optional: without them no text is drawn and items have no names (fileio/fontsheet.hpp,
// fileio/msgtext.hpp).
inline constexpr const char* kFontSheet = "data/Common/DATP/font.tim";
inline constexpr const char* kItemTable = "data/Common/DATP/items.msg";

// Optional: the models of the characters the rooms place, one file per model type (the PLD format
// of the player's model). A placement whose model file is missing places nobody.
inline constexpr const char* kCharacterModelFolder = "data/Common/Em/";

// The folder of the room files, and the one of the pictures and sprites shared by all rooms.
inline constexpr const char* kRoomFolder = "data/Pl0/RDP/";
inline constexpr const char* kCommonDataFolder = "data/Common/DATP/";

// The folders every game has besides those two, outermost first.
inline constexpr std::array<std::string_view, 5> kRequiredFolders = {
    "data/", "data/Common/", "data/Common/bin/", "data/Common/Door/", "data/Pl0/",
};

// "data/Pl0/RDP/ROOM" + stage (decimal) + room (two lower-case hex digits) + "0.RDT".
std::string RoomFile(int64_t stage, int64_t room);

// "data/Common/Em/EM0" + model type (two lower-case hex digits) + ".PLD": EM001.PLD is model 1,
// EM01a.PLD model 26. Model types are 0-255.
std::string CharacterModelFile(int64_t modelType);

}  // namespace datatree

// Where one game's data tree is on disk. The program chooses it once at start and hands it to
// whatever reads the data.
struct DataTree {
  // The folder that holds data/; empty (the default) means the working directory.
  std::filesystem::path Root;

  // Where to open the data-tree name `name`: under the root. With no root it is the name itself,
  // so paths and messages are exactly the names.
  std::string Path(std::string_view name) const;
};

}  // namespace dh::fileio
