#pragma once
// A whole room file: the header, then every chunk the engine uses, each read by its own reader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "fileio/esp.hpp"
#include "fileio/md1.hpp"
#include "fileio/rdt_flr.hpp"
#include "fileio/rdt_header.hpp"
#include "fileio/rdt_lit.hpp"
#include "fileio/rdt_rid.hpp"
#include "fileio/rdt_rvd.hpp"
#include "fileio/rdt_sca.hpp"
#include "fileio/rdt_scd.hpp"
#include "fileio/record.hpp"
#include "fileio/source.hpp"
#include "fileio/tim.hpp"
#include "fileio/vab.hpp"

namespace dh::fileio {

// The header and the offset table together.
inline constexpr int64_t kRDTHeaderSize = 100;

// One entry of the item model table.
struct RDTItemOffsets {
  uint32_t OffsetTexture = 0;  // file offset of the model's TIM texture
  uint32_t OffsetModel = 0;    // file offset of its MD1 mesh; 0: no mesh
  DH_RECORD_FIELDS(OffsetTexture, OffsetModel)
};

// A room's item textures and meshes may decode to at most this many times the file's size.
inline constexpr int64_t kItemModelBytesPerFileByte = 8;

struct RDTOutput {
  RDTHeader Header;
  fileio::RIDOutput RIDOutput;  // cameras and their masks
  RVDOutput CameraSwitchData;
  LITOutput LightData;
  SCAOutput CollisionData;
  SCDOutput InitScriptData;
  SCDOutput RoomScriptData;
  ESPOutput SpriteOutput;
  // Entry i of both lists belongs to item model i. The lists are shared with the renderer as
  // they are; a model without a mesh has a null entry. Entries naming the same texture or mesh
  // in the file share one decoded copy.
  std::vector<std::shared_ptr<TIMOutput>> ItemTextureData;
  std::vector<std::shared_ptr<MD1Output>> ItemModelData;
  // The room's sound bank and the floor areas whose footsteps play from it.
  VABOutput SoundBank;
  // The room's second bank: the sounds of its characters. Empty when the room has none, and when
  // it cannot be read (EnemySoundBankProblem then says why): the room loads without it.
  VABOutput EnemySoundBank;
  std::string EnemySoundBankProblem;
  FLROutput FloorSoundData;
  // The room's message texts in the game's character coding, without their closing 0xFE; none
  // when the room has no message chunk or it was cut short.
  std::vector<std::vector<uint8_t>> Messages;
};

// Reads a room file of fileLength bytes from offset 0 of source. Chunk read errors are read
// errors; unreadable item models and message offsets out of order are unrecoverable ones.
base::Result<RDTOutput> LoadRDT(const Window& source, int64_t fileLength);

// Opens and reads a room file; a file that cannot be opened is a complete (missing file) error.
base::Result<RDTOutput> LoadRDTFile(const std::string& fileName);

}  // namespace dh::fileio
