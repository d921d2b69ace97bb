// dhtool's table of formats: for each kind of data file, how it is read, summarised and exported.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/colour15.hpp"
#include "base/png.hpp"
#include "dhtool.hpp"
#include "fileio/adt.hpp"
#include "fileio/bin.hpp"
#include "fileio/esp.hpp"
#include "fileio/pld.hpp"
#include "fileio/msgtext.hpp"
#include "fileio/rdt.hpp"
#include "fileio/streamreader.hpp"
#include "fileio/tim.hpp"
#include "fileio/vab.hpp"
#include "game/character.hpp"

namespace fs = std::filesystem;

namespace dh::tools {

namespace {

using Rows = std::vector<std::vector<uint16_t>>;

// Pixels as the engine shows them: 0 is transparent, anything else opaque, channels x 8.
void writePng(const fs::path& path, const Rows& rows) {
  // The width comes from the first row, so an empty picture has to be turned away before that row
  // is read.
  if (rows.empty() || rows[0].empty()) Fail("picture has no pixels");
  const size_t w = rows[0].size();
  const size_t h = rows.size();
  // Starts all zero, so a pixel skipped below stays transparent black.
  std::vector<uint8_t> rgba(w * h * 4);
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      // A row shorter than the first is padded with transparent pixels, and a longer one is cut at
      // the first row's width.
      const uint16_t v = x < rows[y].size() ? rows[y][x] : 0;
      uint8_t* p = &rgba[(y * w + x) * 4];
      if (v == 0) continue;
      const base::Rgb8 c = base::UnpackColour15(v);
      p[0] = c.R;
      p[1] = c.G;
      p[2] = c.B;
      p[3] = 255;
    }
  }
  if (!base::WritePNG(path.string(), static_cast<int>(w), static_cast<int>(h), 4, rgba)) {
    Fail("cannot write " + path.string());
  }
  // Printed only once the write has succeeded, so the output lists the files written.
  std::printf("%s\n", path.string().c_str());
}

// TIM sequences (.tim, and a .bin that starts with a TIM header): menu pictures and fonts.

bool isTimSequence(const std::string& path) {
  // A .tim is accepted by its name alone; a .bin has to be opened and looked into.
  if (Extension(path) == ".tim") return true;
  auto f = fileio::FileSource::Open(path);
  // Failing to open throws rather than answering no, since a no would send the .bin on to the
  // archive entry of the table.
  if (!f) Fail(f.error().message);
  fileio::StreamReader r(fileio::Window(*f, 0, (*f)->Size()));
  uint32_t magic = 0;
  uint32_t bpp = 0;
  // A file too short for the two words is no TIM sequence, but not an error either, so the archive
  // format still gets its turn.
  if (!r.ReadData(magic).ok() || !r.ReadData(bpp).ok()) return false;
  // Both words have to fit: an archive whose first word happened to equal the magic would still
  // need a matching depth in the second to be taken for a TIM.
  return magic == fileio::kTIMMagic && (bpp == fileio::kTIMBPP4 || bpp == fileio::kTIMBPP8);
}

void describeTims(const std::string& path) {
  auto images = OrFail(fileio::LoadTIMImages(path));
  std::printf("%s: TIM sequence, %zu images\n", path.c_str(), images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const auto& t = images[i];
    std::printf("  %03zu: %dx%d, %d palettes, %lld bytes\n", i, t.ImageWidth, t.ImageHeight, t.NumPalettes,
                static_cast<long long>(t.NumBytes));
  }
}

void timPngs(const std::string& path, const fs::path& out) {
  auto images = OrFail(fileio::LoadTIMImages(path));
  // Numbered from 0 with three digits, as describeTims lists them, so image 3 of the listing is
  // 003.png.
  for (size_t i = 0; i < images.size(); ++i) writePng(out / fmt::format("{:03}.png", i), images[i].PixelData);
}

// Indexed archives (.bin): the room backgrounds, one compressed picture and mask per entry.

void describeArchive(const std::string& path) {
  auto bin = OrFail(fileio::LoadBINFile(path));
  size_t used = 0;
  for (const auto& e : bin.ImagesIndex) used += e.Length != 0;
  std::printf("%s: indexed archive, %zu entries (%zu with data), %lld bytes\n", path.c_str(), bin.ImagesIndex.size(),
              used, static_cast<long long>(bin.FileLength));
}

// Files are named by the entry's place in the archive, so skipped entries leave gaps in the
// numbers: with data in entries 0 and 2 only, the pictures are 0000.png and 0002.png.
void archivePngs(const std::string& path, const fs::path& out) {
  auto bin = OrFail(fileio::LoadBINFile(path));
  for (size_t i = 0; i < bin.ImagesIndex.size(); ++i) {
    if (bin.ImagesIndex[i].Length == 0) continue;
    auto room = OrFail(fileio::ExtractRoomBackground(path, bin, static_cast<int>(i)));
    // An entry with data may still yield no background. That is no error and the loop goes on,
    // whereas a read error ends the command with the earlier pictures already written.
    if (!room) continue;
    writePng(out / fmt::format("{:04}.png", i), room->BackgroundImage.PixelData);
    if (room->ImageMask) writePng(out / fmt::format("{:04}-mask.png", i), room->ImageMask->PixelData);
  }
}

// ADT compressed pictures.

void describeAdt(const std::string& path) {
  auto adt = OrFail(fileio::LoadADTFile(path));
  std::printf("%s: ADT, %zu decompressed bytes, %s\n", path.c_str(), adt.RawData.size(),
              adt.PixelData.empty() ? "no 320x240 picture" : "320x240 picture");
}

void adtPng(const std::string& path, const fs::path& out) {
  auto adt = OrFail(fileio::LoadADTFile(path));
  // The load can succeed without a picture, as describeAdt reports; here there would be nothing to
  // write, so the command fails with its own message.
  if (adt.PixelData.empty()) Fail("holds no 320x240 picture");
  writePng(out / "picture.png", adt.PixelData);
}

// Room files.

void describeRoom(const std::string& path) {
  auto r = OrFail(fileio::LoadRDTFile(path));
  std::printf("%s: room, %d cameras, %zu camera switches, %zu collision shapes, %zu lights, %zu sprites, "
              "%zu item models\n",
              path.c_str(), r.Header.NumCameras, r.CameraSwitchData.CameraSwitches.size(),
              r.CollisionData.CollisionEntities.size(), r.LightData.Lights.size(), r.SpriteOutput.SpriteData.size(),
              r.ItemModelData.size());
  for (const auto& [name, script] : {std::pair{"init", &r.InitScriptData}, std::pair{"room", &r.RoomScriptData}}) {
    std::printf("  %s script: %zu functions, %zu instructions\n", name, script->ScriptData.StartProgramCounter.size(),
                script->ScriptData.Instructions.Size());
  }
  for (size_t i = 0; i < r.Messages.size(); ++i) {
    std::printf("  message %zu: %s\n", i, fileio::DecodeMSGText(r.Messages[i], fileio::MSGLineBreaks::Space).c_str());
  }
  // The characters the init script places, and the bank of their sounds (rooms without either
  // print nothing more).
  for (const fileio::ScriptInstrSceEmSet& c : game::CharacterPlacements(r.InitScriptData.ScriptData)) {
    std::printf("  character %d: model %d at %d %d %d facing %d, type %d, status %d, motion %d, remembered by bit %d\n",
                c.Id, c.ModelType, c.X, c.Y, c.Z, c.DirY, c.Type, c.Status, c.Motion, c.EmSetFlag);
  }
  if (r.EnemySoundBank.Header.NumBytes != 0) {
    std::printf("  character sound bank: %d programs, %zu samples\n", r.EnemySoundBank.Header.Header.ProgramCount,
                r.EnemySoundBank.Data.RawADPCMData.size());
  }
  // A bank that cannot be read does not fail the room: the load keeps the problem as text, and the
  // rest of the room is described all the same.
  if (!r.EnemySoundBankProblem.empty()) std::printf("  character sound bank unreadable: %s\n", r.EnemySoundBankProblem.c_str());
}

void roomPngs(const std::string& path, const fs::path& out) {
  auto r = OrFail(fileio::LoadRDTFile(path));
  for (size_t i = 0; i < r.ItemTextureData.size(); ++i) {
    // Slots may be null or hold no pixels. Both are skipped here because writePng would end the
    // whole command on an empty picture.
    if (r.ItemTextureData[i] && !r.ItemTextureData[i]->PixelData.empty()) {
      writePng(out / fmt::format("item-{:02}.png", i), r.ItemTextureData[i]->PixelData);
    }
  }
  for (const auto& s : r.SpriteOutput.SpriteData) {
    if (s.ImageData && !s.ImageData->PixelData.empty()) {
      writePng(out / fmt::format("sprite-{:02}.png", s.Id), s.ImageData->PixelData);
    }
  }
}

// Player models.

void describePlayerModel(const std::string& path) {
  auto p = OrFail(fileio::LoadPLDFile(path));
  // The same format holds the player's model and, in their own folder, the characters'.
  const bool character = fs::path(path).parent_path().filename() == "Em";
  std::printf("%s: %s model, %zu animations, %d frames, %zu bones, %zu mesh components, texture %dx%d\n",
              path.c_str(), character ? "character" : "player", p.AnimationData.AnimationIndexFrames.size(), p.AnimationData.NumFrames,
              p.SkeletonData.RelativePositionData.size(), p.MeshData.Components.size(), p.TextureData.ImageWidth,
              p.TextureData.ImageHeight);
}

void playerModelPng(const std::string& path, const fs::path& out) {
  auto p = OrFail(fileio::LoadPLDFile(path));
  writePng(out / "texture.png", p.TextureData.PixelData);
}

// Sprite effects and sound banks.

void describeSpriteEffects(const std::string& path) {
  auto e = OrFail(fileio::LoadESPFile(path));
  std::printf("%s: sprite effects, %d used slots\n", path.c_str(), e.ValidSpriteCount);
  for (const auto& s : e.SpriteData) {
    std::printf("  effect %d: %zu frames, %zu pieces, %zu movements\n", s.Id, s.FrameData.size(),
                s.FramePositions.size(), s.AnimMovements.size());
  }
}

void describeSoundBank(const std::string& path) {
  auto f = fileio::FileSource::Open(path);
  if (!f) Fail(f.error().message);
  const int64_t size = (*f)->Size();
  // Only the header is parsed here. The loader is given a window and not a name, so Within adds
  // the path that OrFail needs in a read error.
  auto h = OrFail(base::Within(path, fileio::LoadVABHeaderStream(fileio::Window(*f, 0, size), size)));
  std::printf("%s: sound bank, %d programs, %d tones, %d waveforms, header %lld bytes\n", path.c_str(),
              h.Header.ProgramCount, h.Header.ToneCount, h.Header.WaveformCount, static_cast<long long>(h.NumBytes));
}

}  // namespace

// Order decides between formats that share an extension: the TIM entry must stand before the
// archive entry, which has no claims test and would take every .bin. A null member keeps a format
// out of that command, so .esp and .vab have no PNG export. The table is built on the first call
// and lives until the program ends, so the pointers FindFormat returns stay valid.
const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {{".tim", ".bin"}, isTimSequence, describeTims, timPngs, nullptr},
      {{".bin"}, nullptr, describeArchive, archivePngs, nullptr},
      {{".adt"}, nullptr, describeAdt, adtPng, nullptr},
      {{".rdt"}, nullptr, describeRoom, roomPngs, RoomJson},
      {{".pld"}, nullptr, describePlayerModel, playerModelPng, PlayerModelJson},  // the player's and characters' models
      {{".esp"}, nullptr, describeSpriteEffects, nullptr, SpriteEffectsJson},
      {{".vab"}, nullptr, describeSoundBank, nullptr, SoundBankJson},
  };
  return formats;
}

}  // namespace dh::tools
