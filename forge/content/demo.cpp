/*
 * Compiles a content folder into the data tree the engine plays. RunDemo checks the content first,
 * then BuildDemoTree loads the room descriptions, forges them one by one with ForgeRoom and lets
 * ForgeCommonFiles add what the rooms share. The forged files gather in memory in a DemoTree, and
 * RunDemo writes them once the whole tree is built, so a failed forge writes no game data.
 * Previews are the exception: they go to disk while forging is under way. Failures travel upward
 * as a base::Result whose message RunDemo prints.
 */
#include "content/demo.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/format.h>

#include "content/check.hpp"
#include "content/font.hpp"
#include "content/gltf.hpp"
#include "content/items.hpp"
#include "content/menus.hpp"
#include "content/models.hpp"
#include "content/preview.hpp"
#include "content/room.hpp"
#include "content/roomfile.hpp"
#include "fileio/datatree.hpp"
#include "fileio/menulayout.hpp"
#include "formats/adt_writer.hpp"
#include "formats/bin_writer.hpp"
#include "formats/esp_writer.hpp"
#include "formats/png_io.hpp"
#include "formats/tim_writer.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

// The content folder is recognised by its first room.
constexpr const char* kFirstRoomFile = "room1000.json";

// The inventory page's description box leaves this much width for the text.
constexpr int kItemDescriptionWidth = 190;

// The camera's mask picture: 4-bit, palette entry 0 transparent, entry 1 opaque. Only the
// transparency matters to the engine: it redraws the background's own colours through it.
std::vector<uint8_t> maskTIM(const CameraMasks& m) {
  TIMIndexed t;
  t.BitsPerPixel = 4;
  t.Width = m.atlasWidth;
  t.Height = m.atlasHeight;
  t.Palettes = {{0, 0x8000 | 0x7FFF}};
  t.Indices = m.atlas;
  return EncodeTIM(t);
}

// Joins the rows top to bottom into one run of pixels. The widths are lost, so rows of unequal
// length would shift the rest of the picture.
std::vector<uint16_t> flatten(const std::vector<std::vector<uint16_t>>& rows) {
  std::vector<uint16_t> out;
  for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
  return out;
}

}  // namespace

// The candle flame: four 16 x 16 pieces of the room's sprite sheet, flickering in turn.
ESPEffect FlameEffect(uint8_t id) {
  ESPEffect e;
  e.Id = id;
  e.Width = 16;
  e.Height = 16;
  // Frame k shows sprite k, which starts 16 * k pixels across the sheet: 0, 16, 32 and 48. The
  // offsets -8 and -16 are minus half the width and minus the full height, so they go with the
  // piece's size.
  for (int k = 0; k < 4; ++k) {
    e.Sprites.push_back({static_cast<uint8_t>(16 * k), 0, -8, -16});
    e.Frames.push_back({static_cast<uint8_t>(k), 1, 4, 16, 0, 0});
  }
  fileio::AnimMovement mv;
  mv.FunctionId0 = 1;
  mv.Speed = {0, -2, 0};
  e.Movements.push_back(mv);
  return e;
}

// Renders the cameras in order and builds the room file last, because BuildRoomFile takes the
// masks of all of them. On an error the half-filled result is dropped and the caller gets the
// message.
base::Result<ForgedRoom> ForgeRoom(const RoomDesc& room, const DemoOptions& options) {
  const fs::path content(options.contentDir);
  ForgedRoom out;
  RoomScene scene = BuildRoomScene(room);
  std::vector<SwitchZone> zones = BuildSwitchZones(room);
  std::vector<CameraMasks> masks;
  for (size_t c = 0; c < room.cameras.size(); ++c) {
    DH_ASSIGN_OR_RETURN(CameraPicture pic, CameraBackground(room, scene, c, options.contentDir));
    // Stage counts from 1 and a room owns 16 consecutive entries: stage 2, room 3, camera 1 gives
    // 512 + 48 + 1 = 561. A camera index of 16 would land on the next room's first entry.
    const size_t entry = static_cast<size_t>((room.stage - 1) * 512 + room.room * 16) + c;
    std::optional<std::vector<uint8_t>> mask;
    if (!pic.masks.empty()) mask = maskTIM(pic.masks);
    out.backgrounds[entry] = WriteRoomBackground(flatten(pic.pixels), mask);
    // Pushed even when empty, so that masks[c] stays the masks of camera c when the vector reaches
    // BuildRoomFile.
    masks.push_back(pic.masks);
    if (options.preview) {
      RGBAImage img = PreviewRoomCamera(room, c, pic, zones, RoomPreviewZones(room, content.string()));
      std::string pngName = fmt::format("preview/room{}{:02x}0_cam{}.png", room.stage, room.room, c);
      std::string tmp = (fs::path(options.outDir) / pngName).string();
      fs::create_directories(fs::path(tmp).parent_path());
      DH_TRY(WritePNG(tmp, img));
      // The depth a rendered background of this camera would carry: distance along the view axis
      // in world units, 65535 where nothing is; an author compares a 3D program's depth pass to it.
      Gray16Image depth{pic.frame.width, pic.frame.height, {}};
      // The comparison comes before the rounding, so infinite or very large distances never reach
      // the 16-bit cast, where they could turn into false near depths.
      for (float d : pic.frame.depth) depth.Pixels.push_back(d < 65535.0f ? static_cast<uint16_t>(std::lround(d)) : uint16_t{65535});
      DH_TRY(WritePNG16((fs::path(options.outDir) / fmt::format("preview/room{}{:02x}0_cam{}_depth.png", room.stage, room.room, c)).string(), depth));
    }
  }
  out.rdtName = fileio::datatree::RoomFile(room.stage, room.room);
  DH_ASSIGN_OR_RETURN(out.rdt, BuildRoomFile(room, content.string(), masks));
  return out;
}

// Turns the sparse entry map into a list in which position is entry number. Entries without a
// picture become empty vectors that hold the later ones in place: entries 0 and 16 alone give 17
// slots, with 1 to 15 empty.
std::vector<uint8_t> WriteRoomBackgrounds(const std::map<size_t, std::vector<uint8_t>>& entries) {
  std::vector<std::vector<uint8_t>> roomcut;
  for (const auto& [entry, bytes] : entries) {
    if (roomcut.size() <= entry) roomcut.resize(entry + 1);
    roomcut[entry] = bytes;
  }
  return WriteBINArchive(roomcut);
}

base::Result<DemoTree> BuildDemoTree(const DemoOptions& options) {
  const fs::path content(options.contentDir);
  std::vector<RoomDesc> rooms;
  for (const std::string& name : ListRoomFiles(options.contentDir)) {
    DH_ASSIGN_OR_RETURN(RoomDesc room, LoadRoomDesc((content / "rooms" / name).string()));
    rooms.push_back(std::move(room));
  }
  DemoTree tree;
  // Backgrounds and masks of every camera, at entry (stage - 1) * 512 + room * 16 + camera.
  std::map<size_t, std::vector<uint8_t>> backgrounds;
  for (const RoomDesc& room : rooms) {
    DH_ASSIGN_OR_RETURN(ForgedRoom forged, ForgeRoom(room, options));
    tree.files[forged.rdtName] = std::move(forged.rdt);
    // merge moves the map nodes across without copying the pictures. It leaves a key that is
    // already present untouched, so rooms must not share entry numbers.
    backgrounds.merge(forged.backgrounds);
  }
  tree.files[fileio::datatree::kRoomBackgrounds] = WriteRoomBackgrounds(backgrounds);
  DH_TRY(ForgeCommonFiles(options, tree));
  return tree;
}

// Adds its files to the caller's tree in place. The order matters: the font sheet has to exist
// before item descriptions can be measured with it, and the icons have to be loaded before
// BuildMenuFiles takes them. On an error the tree keeps what was added so far, so the caller must
// drop it, as BuildDemoTree does.
base::Status ForgeCommonFiles(const DemoOptions& options, DemoTree& tree) {
  const fs::path content(options.contentDir);
  std::map<std::string, std::vector<uint8_t>>& files = tree.files;
  // The player: the content's own model when models.json names one, else the forge's.
  DH_ASSIGN_OR_RETURN(const ContentModels models, LoadContentModels(options.contentDir));
  if (models.player) {
    auto player = ImportJointedModel(models.playerModel);
    if (!player) return base::Error(fmt::format("{}:1: the player: {}", (content / "models.json").string(), player.error().message));
    files[fileio::datatree::kPlayerModel] = player->pld;
  } else {
    files[fileio::datatree::kPlayerModel] = BuildPlayerModel();
  }
  files[fileio::datatree::kCommonSprites] = WriteESP({FlameEffect(7), FlameEffect(12)});

  // The text font and the item table: the engine draws texts and item names only when both are
  // in the tree.
  const TIMIndexed font = BuildFontSheet();
  files[kFontSheetFile] = EncodeTIM(font);
  std::map<int, std::vector<uint8_t>> ownIcons;
  {
    std::vector<ItemEntry> items;
    std::string itemError;
    if (!LoadItemTable((content / "items.json").string(), &items, &itemError)) return base::Error(itemError);
    if (items.empty()) {
      return base::Error((content / "items.json").string() + ":1: the item table lists no item");
    }
    for (const ItemEntry& item : items) {
      // Measured with the same sheet that goes into the tree, so a change to glyph widths can make
      // a description that used to fit fail here. Line breaks in the text count towards the two
      // lines as well.
      if (FontTextLines(font, item.description, kItemDescriptionWidth) > 2) {
        return base::Error(fmt::format("{}:1: the description of item type {} takes more than two lines of the inventory's box",
                             (content / "items.json").string(), item.type));
      }
    }
    files[kItemTableFile] = WriteItemTable(items);
    DH_ASSIGN_OR_RETURN(ownIcons, LoadItemIcons(options.contentDir, items));
  }
  if (options.preview) {
    // The sheet four times over on a dark ground: ink, shadow and the empty cells' grid.
    std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(font.Height), std::vector<uint16_t>(static_cast<size_t>(font.Width)));
    for (int y = 0; y < font.Height; ++y)
      for (int x = 0; x < font.Width; ++x) {
        const uint8_t i = font.Indices[static_cast<size_t>(y) * font.Width + x];
        const bool grid = (x / kFontCellWidth + y / kFontCellHeight) % 2 == 0;
        rows[y][x] = i != 0 ? font.Palettes[0][i] : static_cast<uint16_t>(grid ? (8 | 12 << 5 | 20 << 10) : (5 | 8 << 5 | 14 << 10));
      }
    std::string path = (fs::path(options.outDir) / "preview" / "font.png").string();
    fs::create_directories(fs::path(path).parent_path());
    auto st = WritePNG(path, PreviewFromPixels16(rows, 4));
    if (!st) return st.error();
  }

  DH_ASSIGN_OR_RETURN(const MenuFiles menus, BuildMenuFiles(ownIcons));
  files[fileio::datatree::kTitleBackground] = menus.titleBackground;
  files[fileio::datatree::kMenuGlyphs] = menus.titleGlyphs;
  files[fileio::datatree::kSaveScreenBackground] = menus.saveBackground;
  files[fileio::datatree::kInventoryMenuPictures] = menus.inventoryPictures;
  files[fileio::datatree::kInventoryItemPictures] = menus.itemPictures;
  if (options.preview) {
    for (const auto& [name, page] : menus.previews) {
      std::string path = (fs::path(options.outDir) / "preview" / (name + ".png")).string();
      fs::create_directories(fs::path(path).parent_path());
      DH_TRY(WritePNG(path, PreviewFromPixels16(page, 2)));
    }
  }
  return {};
}

// Reads one PNG per item that names an icon and returns the pixels by item type; items without an
// icon have no entry. The first picture that cannot be loaded or has the wrong size ends the whole
// load, with the item's own line of items.json in the message.
base::Result<std::map<int, std::vector<uint8_t>>> LoadItemIcons(const std::string& contentDir, const std::vector<ItemEntry>& items) {
  std::map<int, std::vector<uint8_t>> icons;
  const std::string table = (fs::path(contentDir) / "items.json").string();
  for (const ItemEntry& item : items) {
    if (item.icon.empty()) continue;
    const std::string file = (fs::path(contentDir) / item.icon).string();
    auto png = LoadPNG(file);
    if (!png) return base::Error(fmt::format("{}:{}: the icon of item type {}: {}", table, item.line, item.type, png.error().message));
    if (png->Width != fileio::kInventoryIconWidth || png->Height != fileio::kInventoryIconHeight)
      return base::Error(fmt::format("{}:{}: the icon of item type {}, {}, is {} x {}; an item icon is {} x {}", table, item.line,
                                     item.type, file, png->Width, png->Height, fileio::kInventoryIconWidth, fileio::kInventoryIconHeight));
    icons[item.type] = std::move(png->Pixels);
  }
  return icons;
}

// Returns bare file names, not paths. With the error_code form a missing rooms folder gives an
// empty list instead of an exception.
std::vector<std::string> ListRoomFiles(const std::string& contentDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fs::path(contentDir) / "rooms", ec)) {
    const fs::path& p = entry.path();
    if (entry.is_regular_file() && p.extension() == ".json") names.push_back(p.filename().string());
  }
  // Directory order is unspecified, so the sort is what keeps the forging order the same on each
  // run.
  std::sort(names.begin(), names.end());
  return names;
}

// Tries the working directory first, then the folders above the program, nearest first, and last
// the build's source folder when that macro is defined. The first candidate holding the first
// room's file wins; with none the result is empty, which the caller must test for.
std::string FindContentDir(const char* argv0) {
  std::vector<fs::path> candidates = {fs::current_path() / "demo"};
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // argv0 matters just when /proc/self/exe cannot be read. RunDemo passes nullptr, and then exe
  // stays empty and the walk upward is skipped.
  if (ec && argv0) exe = fs::absolute(argv0, ec);
  if (!exe.empty()) {
    // For /opt/game/bin/duskhaven-forge, p runs through /opt/game/bin, /opt/game and /opt. The
    // root test is needed because the parent of / is / again and the loop would not end.
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      candidates.push_back(p / "demo");
      // Where cmake --install puts it: PREFIX/share/duskhaven beside PREFIX/bin.
      candidates.push_back(p / "share" / "duskhaven" / "content");
    }
  }
#ifdef DUSKHAVEN_SOURCE_CONTENT_DIR
  // A build folder outside the source tree still finds the tree it was built from.
  candidates.push_back(DUSKHAVEN_SOURCE_CONTENT_DIR);
#endif
  for (const fs::path& c : candidates)
    if (fs::exists(c / "rooms" / kFirstRoomFile)) return c.string();
  return {};
}

// Returns the process exit status. options is taken by value so that the content folder found here
// can be filled in for the calls that follow.
int RunDemo(DemoOptions options) {
  if (options.contentDir.empty()) options.contentDir = FindContentDir(nullptr);
  if (options.contentDir.empty()) {
    std::fprintf(stderr, "duskhaven-forge: demo: cannot find demo/ (run from the source tree or give --content DIR)\n");
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  // What would go wrong in the game stops the forge before anything is written.
  const std::vector<Finding> findings = CheckContent(options.contentDir);
  for (const Finding& f : findings) std::fprintf(stderr, "%s\n", f.text.c_str());
  if (HasErrors(findings)) return 1;
  const base::Result<DemoTree> tree = BuildDemoTree(options);
  if (!tree) {
    std::fprintf(stderr, "%s\n", tree.error().message.c_str());
    return 1;
  }
  for (const auto& [name, bytes] : tree->files) {
    fs::path path = fs::path(options.outDir) / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test covers both failures: a stream that did not open is already in a failed state and
    // ignores the write. Files written before the failure stay on disk.
    if (!out) {
      std::fprintf(stderr, "%s: cannot write\n", path.string().c_str());
      return 1;
    }
    std::printf("forged %s (%zu bytes)\n", path.string().c_str(), bytes.size());
  }
  fs::create_directories(fs::path(options.outDir) / "data" / "Common" / "Door");
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("demo forged in %.2f s\n", secs);
  return 0;
}

}  // namespace dh::forge
