#include "fileio/rdt.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "fileio/rdt_esp.hpp"
#include "fileio/rdt_flr.hpp"
#include "fileio/rdt_msg.hpp"
#include "fileio/rdt_vab.hpp"
#include "fileio/streamreader.hpp"

namespace dh::fileio {

namespace {

// The bytes from a chunk's offset to the end of the file. An offset past the end gives an empty
// window, so the chunk's reader reports end of data.
Window chunkToEnd(const Window& file, int64_t fileLength, uint32_t offset) {
  return file.Sub(offset, std::max<int64_t>(0, fileLength - offset));
}

// Item models the room cannot be shown without: every failure here is unrecoverable.
base::Status loadItemModels(const Window& file, int64_t fileLength, const RDTHeader& header,
                            const RDTOffsets& offsets, RDTOutput& out) {
  StreamReader reader(file);
  reader.SetPosition(offsets.OffsetItems);
  std::vector<RDTItemOffsets> items(header.NumModels);  // at most 255 entries of 8 bytes
  if (auto st = reader.ReadData(items); !st) return st.error().Ending("Error reading item model data ");

  // Entries may name the same texture or mesh; each distinct offset is decoded once and shared.
  // What a room's models may take in memory is bounded by its size: distinct models lie side by
  // side in the file, and a 4-bit texture decodes to four bytes per byte, so well past that the
  // entries overlap (nested images, meshes over one stretch) and the file is damaged.
  const int64_t budget = kItemModelBytesPerFileByte * fileLength + (int64_t{1} << 16);
  int64_t used = 0;
  auto charge = [&](int64_t bytes) -> base::Status {
    used += bytes;
    if (used > budget) {
      return base::Unrecoverable(fmt::format(
          "Room item models are damaged: they decode to more than {} bytes from a file of {} bytes", budget, fileLength));
    }
    return {};
  };

  // Every texture is read through the same length: the file's tail from the model image offset.
  const int64_t textureLength = std::max<int64_t>(0, fileLength - offsets.OffsetModelImage);
  std::map<uint32_t, std::shared_ptr<TIMOutput>> textures;
  for (const RDTItemOffsets& item : items) {
    auto& shared = textures[item.OffsetTexture];
    if (!shared) {
      auto tim = LoadTIMStream(file.Sub(item.OffsetTexture, textureLength), textureLength);
      if (!tim) return tim.error().Ending("Error reading item texture: ");
      DH_TRY(charge(int64_t{tim->ImageWidth} * tim->ImageHeight * 2 +
                    int64_t{tim->ImageHeight} * static_cast<int64_t>(sizeof(tim->PixelData[0])) + tim->NumBytes));
      shared = std::make_shared<TIMOutput>(std::move(*tim));
    }
    out.ItemTextureData.push_back(shared);
  }

  std::map<uint32_t, std::shared_ptr<MD1Output>> meshes;
  for (const RDTItemOffsets& item : items) {
    if (item.OffsetModel == 0) {
      out.ItemModelData.push_back(nullptr);
      continue;
    }
    auto& shared = meshes[item.OffsetModel];
    if (!shared) {
      const int64_t modelLength = std::max<int64_t>(0, fileLength - item.OffsetModel);
      auto md1 = LoadMD1Stream(file.Sub(item.OffsetModel, modelLength), modelLength);
      if (!md1) return md1.error().Ending("Error reading item model: ");
      DH_TRY(charge(MD1DecodedBytes(*md1)));
      shared = std::make_shared<MD1Output>(std::move(*md1));
    }
    out.ItemModelData.push_back(shared);
  }
  return {};
}

}  // namespace

base::Result<RDTOutput> LoadRDT(const Window& source, int64_t fileLength) {
  using base::Within;
  const Window file = source.Sub(0, fileLength);
  RDTOutput out;

  StreamReader reader(file);
  DH_TRY(Within("header", reader.ReadData(out.Header)));
  RDTOffsets offsets;
  DH_TRY(Within("offset table", reader.ReadData(offsets)));
  const RDTHeader& header = out.Header;

  DH_ASSIGN_OR_RETURN(out.RIDOutput, Within("RID chunk", LoadRDT_RID(file, fileLength, header, offsets)));
  DH_ASSIGN_OR_RETURN(out.CameraSwitchData, Within("RVD chunk", LoadRDT_RVD(file, fileLength, header, offsets)));
  DH_ASSIGN_OR_RETURN(out.CollisionData, Within("SCA chunk", LoadRDT_SCA(file, fileLength, header, offsets)));
  DH_ASSIGN_OR_RETURN(out.LightData, Within("LIT chunk", LoadRDT_LIT(file, fileLength, header, offsets)));

  if (header.NumModels > 0) DH_TRY(Within("item models", loadItemModels(file, fileLength, header, offsets, out)));

  // A message chunk cut short must not keep the room from loading: the room then has no
  // messages. Offsets out of order are another matter: the room ends there.
  if (offsets.OffsetLang1 != 0) {
    auto messages = LoadRDT_MSGStream(chunkToEnd(file, fileLength, offsets.OffsetLang1), fileLength);
    if (!messages && messages.error().Complete()) return messages.error().In("MSG chunk");
    if (messages) out.Messages = std::move(*messages);
  }

  auto script = [&](const char* which, uint32_t offset) {
    return Within(which, LoadRDT_SCDStream(chunkToEnd(file, fileLength, offset), fileLength));
  };
  DH_ASSIGN_OR_RETURN(out.InitScriptData, script("init script SCD chunk", offsets.OffsetInitScript));
  DH_ASSIGN_OR_RETURN(out.RoomScriptData, script("room script SCD chunk", offsets.OffsetExecuteScript));
  DH_ASSIGN_OR_RETURN(out.SpriteOutput, Within("ESP chunk", LoadRDT_ESP(file, fileLength, header, offsets)));
  DH_ASSIGN_OR_RETURN(out.SoundBank, Within("VAB chunk", LoadRDT_VABStream(file, fileLength, header, offsets)));
  // Only the characters' sounds depend on the second bank: a room whose bank is damaged loads, and
  // plays, without them.
  if (auto enemies = Within("enemy VAB chunk", LoadRDT_EnemyVABStream(file, fileLength, offsets))) {
    out.EnemySoundBank = std::move(*enemies);
  } else {
    out.EnemySoundBankProblem = enemies.error().Describe();
  }
  DH_ASSIGN_OR_RETURN(out.FloorSoundData, Within("FLR chunk", LoadRDT_FLRStream(file, fileLength, offsets)));
  return out;
}

base::Result<RDTOutput> LoadRDTFile(const std::string& fileName) {
  auto opened = FileSource::Open(fileName);
  if (!opened) {
    // Opening failed ("open ..."), or the file opened but its size could not be had (a folder,
    // a failed stat): the second says what went wrong in its own words.
    if (opened.error().message.rfind("open ", 0) == 0) {
      return base::MissingFile("RDT file doesn't exist. Filename:" + fileName);
    }
    return base::MissingFile(opened.error().message);
  }
  // The size comes with the open file; the source closes the file when the window goes away,
  // which is before this returns.
  std::shared_ptr<const ByteSource> file = std::move(*opened);
  const int64_t size = file->Size();
  Window window(file, 0, size);
  return base::Within(fileName, LoadRDT(window, size));
}

}  // namespace dh::fileio
