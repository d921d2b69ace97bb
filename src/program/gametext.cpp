/*
 * Loads the font and item table and routes messages to the box or to standard output. LoadGameText
 * fills what the data tree offers, and the presence of Font then decides the route in Show.
 * ShowRoomMessage checks the index and passes the message on to Show.
 */
#include "program/gametext.hpp"

#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "base/log.hpp"
#include "render/surface2d.hpp"

namespace dh::program {

namespace datatree = fileio::datatree;

void GameText::Show(std::span<const uint8_t> text) {
  if (Font) {
    Box.Open(text, Font->Widths);
    return;
  }
  if (!NoFontWarned) {
    base::Log(base::Channel::Files, base::Level::Warn, gui::NoFontWarning());
    NoFontWarned = true;
  }
  fmt::print("{}\n", gui::MessageOutputLine(text));
  std::fflush(stdout);
}

void GameText::ShowRoomMessage(int64_t index) {
  // The negative test comes first because the cast to size_t below would turn -1 into a huge
  // index.
  if (index < 0 || index >= static_cast<int64_t>(RoomMessages.size())) {
    base::Log(base::Channel::Room, base::Level::Warn, gui::MissingMessageWarning(index, RoomFile));
    return;
  }
  Show(RoomMessages[static_cast<size_t>(index)]);
}

std::optional<std::string> GameText::ItemName(int64_t itemId) const {
  if (!Items) return std::nullopt;
  const fileio::MSGBytes* name = Items->Name(itemId);
  if (name == nullptr) return std::nullopt;
  // Line breaks in the stored name become spaces, so the name fits on one line.
  return fileio::DecodeMSGText(*name, fileio::MSGLineBreaks::Space);
}

GameText LoadGameText(const fileio::DataTree& data, gui::TextSpeed speed) {
  GameText text;
  text.Box = gui::MessageBox(speed);
  text.Overlay = render::NewRGBAPicture(0, 0, render::kScreenImageWidth, render::kScreenImageHeight);
  const std::string fontPath = data.Path(datatree::kFontSheet);
  // An absent file is skipped quietly; a warning is given only when the file exists but does not
  // load.
  if (std::filesystem::exists(fontPath)) {
    auto font = fileio::LoadFontSheet(fontPath);
    if (font) {
      text.Font = std::move(*font);
    } else {
      // Said once here; messages then go to standard output without the no-font warning.
      base::Warnf(base::Channel::Files, "the font cannot be used, texts go to standard output: {}",
                  font.error().message);
      text.NoFontWarned = true;
    }
  }
  const std::string itemsPath = data.Path(datatree::kItemTable);
  if (std::filesystem::exists(itemsPath)) {
    auto items = fileio::LoadItemTable(itemsPath);
    if (items) {
      text.Items = std::move(*items);
    } else {
      // Items stays empty, so ItemName returns no name for whatever type is asked.
      base::Warnf(base::Channel::Files, "the item table cannot be used, items have no names: {}",
                  items.error().message);
    }
  }
  return text;
}

}  // namespace dh::program
