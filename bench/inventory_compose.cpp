// CPU cost of composing the inventory page, which the inventory state does on every frame (the
// item cursor pulses and the health trace moves). Pictures are the demo's own, forged in memory.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "content/menus.hpp"
#include "fileio/bin.hpp"
#include "gui/inventorymenu.hpp"
#include "render/rgbapicture.hpp"
#include "render/menuinventory.hpp"

namespace {

using namespace dh;

std::vector<render::RGBAPicture> imagesFrom(const std::vector<uint8_t>& bytes, const char* name) {
  const auto path = std::filesystem::temp_directory_path() / name;
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  auto tims = fileio::LoadTIMImages(path.string());
  std::filesystem::remove(path);
  std::vector<render::RGBAPicture> images;
  if (tims.ok()) {
    for (const auto& t : *tims) images.push_back(render::ConvertPixelsToRGBAPicture(t.PixelData, name));
  }
  return images;
}

struct Pictures {
  std::vector<render::RGBAPicture> menu, items;
  Pictures() {
    const base::Result<forge::MenuFiles> files = forge::BuildMenuFiles();
    if (!files) {
      std::fprintf(stderr, "menu pictures: %s\n", files.error().message.c_str());
      return;
    }
    menu = imagesFrom(files->inventoryPictures, "dh_bench_st0_pl.tim");
    items = imagesFrom(files->itemPictures, "dh_bench_itemall.bin");
  }
};

const Pictures& pictures() {
  static const Pictures p;
  return p;
}

// One frame at 60 frames per second: clear, backdrop, portrait, health trace, tabs, grid, icons,
// pulsing cursor.
void BM_ComposeInventoryPage(benchmark::State& state) {
  const Pictures& p = pictures();
  if (p.menu.size() < render::kInventoryMenuImagesRequired || p.items.size() < render::kInventoryItemImagesRequired) {
    state.SkipWithError("demo pictures unavailable");
    return;
  }
  render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
  gui::InventoryMenu menu = gui::NewInventoryMenu();
  render::MenuAnimationState animation;
  const game::Inventory carried = game::NewInventory();
  for (auto _ : state) {
    render::composeInventoryImage(page, p.menu, p.items, menu, 1.0 / 60.0, animation, carried.Slots());
    benchmark::DoNotOptimize(page.Pix.data());
  }
}
BENCHMARK(BM_ComposeInventoryPage)->Unit(benchmark::kMicrosecond);

// The page turned into the bytes its texture holds, also done every frame.
void BM_InventoryPagePixelsForUpload(benchmark::State& state) {
  const Pictures& p = pictures();
  if (p.menu.size() < render::kInventoryMenuImagesRequired || p.items.size() < render::kInventoryItemImagesRequired) {
    state.SkipWithError("demo pictures unavailable");
    return;
  }
  render::RGBAPicture page = render::NewRGBAPicture(0, 0, 320, 240);
  gui::InventoryMenu menu = gui::NewInventoryMenu();
  render::MenuAnimationState animation;
  render::composeInventoryImage(page, p.menu, p.items, menu, 1.0 / 60.0, animation, game::NewInventory().Slots());
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    page.GetTextureBytes(pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_InventoryPagePixelsForUpload)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
