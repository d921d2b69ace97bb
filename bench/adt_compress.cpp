// ADT compression of a full-screen room picture, measured beside zlib level 9 on the same bytes.
// Reports the compressed sizes and the size ratio ADT / zlib as counters.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/adt_writer.hpp"

namespace {

// A realistic pre-rendered background: smooth lighting gradients with dithering noise, a
// lit disc, a striped crate and a dark doorway, in the stored 256-wide arrangement.
const std::vector<uint8_t>& roomPicture() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-1, 1);
    std::vector<uint16_t> px(320 * 240);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        int r = std::clamp(x * 31 / 320 + noise(rng), 0, 31);
        int g = std::clamp(y * 31 / 240 + noise(rng), 0, 31);
        int b = (x + y) * 31 / 560;
        if ((x - 160) * (x - 160) + (y - 120) * (y - 120) < 3600) { r = 28; g = 4 + (x & 1); b = 4; }
        if (x > 20 && x < 90 && y > 150 && y < 220) { r = 3; g = 20; b = (x / 8) % 2 ? 25 : 10; }
        if (x > 230 && x < 300 && y > 40 && y < 200) { r = 2; g = 2; b = std::clamp(3 + noise(rng), 0, 31); }
        px[y * 320 + x] = static_cast<uint16_t>(r | g << 5 | b << 10);
      }
    }
    return dh::forge::ArrangeADTPicture(px);
  }();
  return bytes;
}

size_t zlibSize() {
  const auto& raw = roomPicture();
  uLongf len = compressBound(raw.size());
  std::vector<uint8_t> out(len);
  compress2(out.data(), &len, raw.data(), raw.size(), 9);
  return len;
}

void BM_ADTCompress(benchmark::State& state) {
  const auto& raw = roomPicture();
  size_t size = 0;
  for (auto _ : state) {
    auto out = dh::forge::CompressADT(raw);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["ratio_vs_zlib9"] = static_cast<double>(size) / static_cast<double>(zlibSize());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_ADTCompress)->Unit(benchmark::kMillisecond);

void BM_Zlib9Compress(benchmark::State& state) {
  const auto& raw = roomPicture();
  std::vector<uint8_t> out(compressBound(raw.size()));
  uLongf len = 0;
  for (auto _ : state) {
    len = out.size();
    compress2(out.data(), &len, raw.data(), raw.size(), 9);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(len);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_Zlib9Compress)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
