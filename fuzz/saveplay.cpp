/*
 * Plays a fuzz input as a loaded game and aborts when a save that passed the check cannot be
 * played or saved again. PlaySave splits the input into key bytes and save content, wraps the
 * content with saveFileOf and decodes it against demoLimits. It then applies the save to a fresh
 * session, loads the room and calls playFrame once per key byte. The demo is built on first use
 * and only read afterwards, while session and script state are new for each input. An input that
 * does not decode is simply rejected with false.
 */
#include "saveplay.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/log.hpp"
#include "content/demo.hpp"
#include "fileio/datatree.hpp"
#include "fileio/msgtext.hpp"
#include "fileio/rdt.hpp"
#include "fileio/source.hpp"
#include "game/inventory.hpp"
#include "game/player.hpp"
#include "program/gamesaves.hpp"
#include "program/maingame.hpp"
#include "render/menuinventory.hpp"
#include "save/crc32.hpp"
#include "save/saveformat.hpp"
#include "script/renderhooks.hpp"
#include "script/roomstart.hpp"
#include "script/script.hpp"
#include "world/gameworld.hpp"

namespace dh::fuzz {

namespace {

// A fixed step, so that the same input plays the same way whatever the machine's speed: 30 key
// bytes are one second, and the limit of 255 is 8.5 seconds.
constexpr double kFrameSeconds = 1.0 / 30.0;
// The event zones' kind, as the main game tests it.
constexpr uint8_t kAotIdEventTrigger = 5;
// Handed to CaptureSaveGame for the save taken at the end; a constant keeps the runs repeatable.
constexpr const char* kGameId = "0123456789ab";

// The demo game, forged in memory once per process: its room files by name, and its item table.
struct Demo {
  std::map<std::string, std::vector<uint8_t>> Rooms;
  std::optional<fileio::ItemTable> Items;

  // Null when the demo has no such file. The pointer leads into the map, which does not change
  // once the demo is built.
  const std::vector<uint8_t>* Room(int64_t stage, int64_t room) const {
    const auto it = Rooms.find(fileio::datatree::RoomFile(stage, room));
    return it == Rooms.end() ? nullptr : &it->second;
  }
};

// The static is initialised by the first call, and later calls return the same object. Without a
// demo no input could be played, so a failed build ends the process.
const Demo& demo() {
  static const Demo d = [] {
    forge::DemoOptions options;
    options.contentDir = DH_FORGE_CONTENT_DIR;
    auto tree = forge::BuildDemoTree(options);
    if (!tree) {
      std::fprintf(stderr, "cannot forge the demo: %s\n", tree.error().message.c_str());
      std::abort();
    }
    Demo out;
    for (auto& [name, bytes] : tree->files) {
      // rfind with position 0 matches only at the start, so this keeps the files whose names begin
      // with the room folder.
      if (name.rfind(fileio::datatree::kRoomFolder, 0) == 0) out.Rooms[name] = bytes;
    }
    const auto items = tree->files.find(forge::kItemTableFile);
    if (items != tree->files.end()) {
      auto messages = fileio::ReadMSGMessages(items->second);
      // An item table that is absent or does not read leaves Items empty, so users of Items test
      // it first.
      if (messages) out.Items = fileio::ItemTable{std::move(*messages)};
    }
    return out;
  }();
  return d;
}

// The demo as the save check sees a data tree: a room is there when its file is, with the
// cameras its header counts (what save::GameLimitsOfDataTree reads from disk).
save::GameLimits demoLimits() {
  save::GameLimits limits;
  limits.RoomCameras = [](int64_t stage, int64_t room) -> std::optional<int64_t> {
    const std::vector<uint8_t>* file = demo().Room(stage, room);
    // No value means that the room does not exist. The size test covers the read of the second
    // byte, which holds the camera count.
    if (file == nullptr || file->size() < 2) return std::nullopt;
    return (*file)[1];
  };
  return limits;
}

// The item and sprite instructions' checks without drawing, as `dhtool script` has them.
class Hooks final : public script::RenderHooks {
 public:
  void SetItemEntity(const fileio::ScriptInstrObjModelSet&) override {}
  void AddSprite(const fileio::ScriptInstrSceEsprOn&) override {}
  int64_t ItemModelCount() const override { return 32; }
  void SetItemRotationAngle(int64_t, float) override {}
};

// Ends the process with abort, which libFuzzer reports as a crash and keeps the input for. The
// catch block in PlaySave cannot swallow it, as it is not an exception.
[[noreturn]] void playFinding(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// The room load of the main game (loadRoomState, placeLoadedPlayer) without its pictures.
bool loadRoom(program::MainGameStateInput& input, Hooks& hooks) {
  game::GameDef& g = input.Game();
  const std::vector<uint8_t>* file = demo().Room(g.StageId, g.RoomId);
  // A door of the demo leads to a room of the demo; a loaded save names one (it was checked).
  if (file == nullptr) playFinding("no room " + g.GetRoomFilename() + " to load");
  auto rdt = fileio::LoadRDT(fileio::Window::FromBytes(*file), static_cast<int64_t>(file->size()));
  if (!rdt) playFinding("the demo room does not load: " + rdt.error().message);
  g.LoadRoom(std::move(*rdt));
  // The scripts need the room that LoadRoom has just installed, and NewGame has to be read before
  // the next line clears it.
  script::StartRoomScripts(*input.ScriptDef, g.RoomScript, &g, &hooks, {.NewGame = input.Session->NewGame, .InitPass = true});
  input.Session->NewGame = false;
  if (input.Session->PlaceAfterRoomLoad) {
    // Copied because the reset below destroys the original. The reset makes the placement count
    // for one load only, and applying it after the scripts have started gives it the last word on
    // position, pose and camera.
    const program::PlayerPlacement place = *input.Session->PlaceAfterRoomLoad;
    input.Session->PlaceAfterRoomLoad.reset();
    g.Player->Position = place.Position;
    g.Player->RotationAngle = place.Angle;
    g.Player->PoseNumber = game::kPoseStanding;
    g.CameraId = g.GameWorld->GameRoom->ClampNewCameraId(place.CameraId);
  }
  // Without this, playFrame would load the room again on every frame instead of playing.
  g.StateStatus = game::RoomLoadStep::RunGameLoop;
  return true;
}

// Enter in an item zone, as the main game takes an item.
void pickUp(program::MainGameStateInput& input) {
  game::GameDef& g = input.Game();
  world::AotManager& zones = *g.GameWorld->AotManager;
  const auto index = zones.FindItemNearPlayer(g.Player->Position);
  if (!index) return;
  world::AotItem& zone = zones.Items[*index];
  const game::PickUpResult r = input.Session->Inventory.PickUp(zone.ItemId, zone.Amount);
  const std::optional<std::string> name =
      demo().Items && demo().Items->Name(zone.ItemId) ? std::optional<std::string>(fileio::DecodeMSGText(
                                                            *demo().Items->Name(zone.ItemId)))
                                                      : std::nullopt;
  (void)game::PickUpMessage(r, name, zone.ItemId, zone.Amount);
  if (r.TookAll()) {
    // The bit must be set before the erase, since zone refers to the element that is about to be
    // removed.
    input.ScriptDef->SetBitArray(game::kPickedItemsBitArray, zone.ItemPickedIndex, 1);
    zones.Items.erase(zones.Items.begin() + static_cast<std::ptrdiff_t>(*index));
  } else if (r.TookSome()) {
    // What did not fit stays in the room: if 10 of 30 are left over, the zone keeps 10 and can be
    // used again. When nothing is taken, the zone is unchanged.
    zone.Amount = static_cast<uint16_t>(r.Left);
  }
}

void playFrame(program::MainGameStateInput& input, Hooks& hooks, uint8_t keys) {
  game::GameDef& g = input.Game();
  input.Session->PlayTimeSeconds += kFrameSeconds;
  // A frame that finds a load pending is spent on it: its keys are ignored, though its play time
  // has been counted.
  if (g.StateStatus == game::RoomLoadStep::LoadRoom) {
    loadRoom(input, hooks);
    return;
  }
  game::MovementInput move;
  // Bits combine, so 0x11 walks forward and presses Enter in one frame. Movement comes first, so
  // the item, camera, door and event tests below use the new position.
  move.Forward = keys & 1;
  move.Backward = keys & 2;
  move.RotateLeft = keys & 4;
  move.RotateRight = keys & 8;
  game::ApplyMovementInput(*g.Player, g.GameWorld->GameRoom->CollisionEntities, move, kFrameSeconds);
  if (keys & 16) pickUp(input);
  g.HandleCameraSwitch(g.Player->Position);
  g.HandleRoomSwitch(g.Player->Position);
  if (const auto zone = g.GameWorld->AotManager->GetAotTriggerNearPlayer(g.Player->Position);
      zone && zone->Header.Id == kAotIdEventTrigger) {
    input.ScriptDef->StartEvent(zone->Data[0], zone->Data[3], g.RoomScript.RoomScriptData.StartProgramCounter);
  }
  input.ScriptDef->RunScript(g.RoomScript.RoomScriptData, &g, &hooks, kFrameSeconds);
}

// The save file's envelope around version 1 content (save/saveformat.hpp).
constexpr size_t kEnvelopeHead = 16;
constexpr size_t kEnvelopeTail = 4;

// The fields are written least significant byte first, so a length of 300 becomes 2C 01 00 00. The
// checksum covers everything before it and therefore has to be appended last.
std::vector<uint8_t> saveFileOf(std::span<const uint8_t> content) {
  std::vector<uint8_t> file(save::kSaveMagic, save::kSaveMagic + sizeof save::kSaveMagic);
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le32(1);
  le32(static_cast<uint32_t>(content.size()));
  file.insert(file.end(), content.begin(), content.end());
  le32(save::Crc32(file));
  return file;
}

}  // namespace

std::vector<uint8_t> PlaySaveInput(const std::vector<uint8_t>& keys, const std::vector<uint8_t>& save) {
  // The count has to fit in one byte, so keys past the 255th are dropped.
  const size_t frames = std::min<size_t>(keys.size(), 255);
  std::vector<uint8_t> out{static_cast<uint8_t>(frames)};
  out.insert(out.end(), keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(frames));
  // A file shorter than the 20 envelope bytes adds no content. Otherwise 120 bytes give 100, and
  // with 30 keys the input is 131 bytes long.
  if (save.size() >= kEnvelopeHead + kEnvelopeTail) {
    out.insert(out.end(), save.begin() + kEnvelopeHead, save.end() - kEnvelopeTail);
  }
  return out;
}

void PrepareSavePlay() { (void)demo(); }

bool PlaySave(std::span<const uint8_t> data) {
  if (data.empty()) return false;
  // Clamped to the bytes present: a first byte of 200 in a 51 byte input gives 50 frames and empty
  // content.
  const size_t frames = std::min<size_t>(data[0], data.size() - 1);
  const std::span<const uint8_t> keys = data.subspan(1, frames);
  const save::GameLimits limits = demoLimits();
  auto loaded = save::DecodeSaveGame(saveFileOf(data.subspan(1 + frames)), limits);
  if (!loaded) return false;

  base::ScopedFatalThrow fatalThrows;
  try {
    // Into a game in progress as the load screen does it: another game was being played.
    program::GameSession session = program::NewGameSession();
    program::MainGameStateInput input;
    // The input only points at the session, which is declared first and so is destroyed after it.
    input.Session = &session;
    input.ScriptDef = std::make_unique<script::ScriptDef>(session.ScriptValues);
    program::ApplySaveGame(*loaded, session);
    Hooks hooks;
    loadRoom(input, hooks);
    for (uint8_t k : keys) playFrame(input, hooks, k);

    // What the inventory page and its description would show of every slot.
    for (const game::InventoryItem& item : session.Inventory.Slots()) {
      (void)render::itemIconRect(item.Id);
      if (demo().Items) (void)demo().Items->NameOrDefault(item.Id);
      (void)session.Inventory.Count(item.Id);
    }
    const save::SaveGame again = program::CaptureSaveGame(session, kGameId, 0, {});
    // The same limits as for the load, so the room and camera reached by playing must pass the
    // check too.
    if (auto check = save::DecodeSaveGame(save::EncodeSaveGame(again), limits); !check) {
      playFinding("a loaded game cannot be saved after playing: " + check.error().Describe());
    }
  } catch (const base::FatalError& e) {
    // The save had passed the check by this point, so a fatal end counts as a finding and not as a
    // rejected input.
    playFinding(std::string("a checked save ended the game: ") + e.what());
  }
  return true;
}

}  // namespace dh::fuzz
