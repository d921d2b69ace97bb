#pragma once
// The game's texts for one run: the font sheet and the item table (both optional files of the
// data tree), the message box with the 2D layer it is drawn into, and the messages of the room
// being played.
//
// Without a font nothing is drawn: each message shown is one "Message: TEXT" line on standard
// output instead, after one warning the first time (so a game that shows no text prints nothing
// new), and the world does not pause for it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fileio/datatree.hpp"
#include "fileio/fontsheet.hpp"
#include "fileio/msgtext.hpp"
#include "gui/messagebox.hpp"
#include "render/rgbapicture.hpp"

namespace dh::program {

struct GameText {
  std::optional<fileio::FontSheet> Font;
  std::optional<fileio::ItemTable> Items;
  gui::MessageBox Box = gui::MessageBox(gui::TextSpeed{});
  // The box drawn over the game picture, 320 x 240, transparent outside the box.
  render::RGBAPicture Overlay;
  // The current room's messages and its file name (for warnings).
  std::vector<fileio::MSGBytes> RoomMessages;
  std::string RoomFile;
  bool NoFontWarned = false;

  // Shows a message: in the box, or as a line on standard output without a font.
  void Show(std::span<const uint8_t> text);
  // Shows the room's message of that index; one that the room lacks only warns, naming room and
  // index.
  void ShowRoomMessage(int64_t index);
  // Whether the world waits for the player to read (a box is on screen).
  bool Paused() const { return Box.IsOpen(); }
  // The name the item table gives the type, decoded; none without a table or an entry.
  std::optional<std::string> ItemName(int64_t itemId) const;
};

// Reads the font and the item table when the data tree has them. A file that is there but cannot
// be used says why on standard error once, and the game goes on without it.
GameText LoadGameText(const fileio::DataTree& data, gui::TextSpeed speed);

}  // namespace dh::program
