#pragma once
// A demo room's RDT file: cameras and masks, switch zones, collision shapes, lights, item models,
// messages, the two scripts, sprite effects, sound bank and floor sounds.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "content/preview.hpp"
#include "content/room.hpp"
#include "formats/esp_writer.hpp"

namespace dh::forge {


// Builds the room file. Content errors (a script that does not assemble, an unknown model, a
// message character the game's text table lacks) read "FILE:LINE: message".
base::Result<std::vector<uint8_t>> BuildRoomFile(const RoomDesc& room, const std::string& contentDir,
                                                 const std::vector<CameraMasks>& masks);

// Door (green), item (yellow) and trigger (white) zones the room's init script sets up, for the
// preview pictures.
std::vector<PreviewZone> RoomPreviewZones(const RoomDesc& room, const std::string& contentDir);

ESPEffect FlameEffect(uint8_t id);

}  // namespace dh::forge
