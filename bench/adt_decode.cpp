// ADT decoding of a full-screen room picture, measured beside zlib inflate of the same 163,840
// bytes deflated at level 9. BM_ADTDecodeVsInflate times both on alternate turns of one loop and
// reports the ratio of their median times (ADT / zlib) as the counter "ratio".
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "fileio/adt.hpp"
#include "formats/adt_writer.hpp"
#include "median.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A pre-rendered-looking background: lighting gradients with dithering, a few flat-shaded
// objects with texture stripes, and a noisy dark area.
std::vector<uint16_t> scene() {
  std::mt19937 rng(2026);
  std::uniform_int_distribution<int> dither(-1, 1);
  std::vector<uint16_t> px(320 * 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      int r = std::clamp(6 + x * 20 / 320 + dither(rng), 0, 31);
      int g = std::clamp(4 + y * 18 / 240 + dither(rng), 0, 31);
      int b = std::clamp(10 + (x + 2 * y) * 12 / 800, 0, 31);
      if (y > 170) {  // floor tiles
        const bool tile = ((x / 24) + (y / 12)) % 2 == 0;
        r = tile ? 18 : 12;
        g = tile ? 15 : 10;
        b = 8 + dither(rng);
      }
      if (x > 40 && x < 120 && y > 60 && y < 170) {  // cupboard with wood grain
        r = 14 + ((x * 7 + y / 3) % 5 == 0);
        g = 9;
        b = 4;
      }
      if ((x - 230) * (x - 230) + (y - 90) * (y - 90) < 900) {  // lamp glow
        r = 31;
        g = std::clamp(28 - ((x - 230) * (x - 230) + (y - 90) * (y - 90)) / 90, 0, 31);
        b = 12;
      }
      if (x > 270 && y > 30 && y < 170) {  // dark doorway
        r = 1;
        g = 1;
        b = std::clamp(2 + dither(rng), 0, 31);
      }
      px[y * 320 + x] = static_cast<uint16_t>(r | g << 5 | b << 10);
    }
  }
  return px;
}

struct Inputs {
  std::vector<uint8_t> raw;
  std::vector<uint8_t> adt;
  std::vector<uint8_t> deflated;
};

const Inputs& inputs() {
  static const Inputs in = [] {
    Inputs i;
    i.raw = dh::forge::ArrangeADTPicture(scene());
    i.adt = dh::forge::CompressADT(i.raw);
    uLongf len = compressBound(i.raw.size());
    i.deflated.resize(len);
    if (compress2(i.deflated.data(), &len, i.raw.data(), i.raw.size(), 9) != Z_OK) std::abort();
    i.deflated.resize(len);
    // The measurement is meaningless unless both round-trip exactly.
    auto back = dh::fileio::unpackADT(dh::fileio::Window::FromBytes(i.adt));
    if (!back.ok() || back->Bytes != i.raw) {
      std::fprintf(stderr, "ADT round trip failed\n");
      std::abort();
    }
    return i;
  }();
  return in;
}

// The engine's full picture load: decompression, 16-bit pairing and rearrangement to 320 x 240.
void decodeADT(const dh::fileio::Window& w) {
  auto r = dh::fileio::LoadADTStream(w);
  if (!r.ok() || r->PixelData.size() != 240) std::abort();
  benchmark::DoNotOptimize(r->PixelData.data());
}

void inflate(const Inputs& in, std::vector<uint8_t>& out) {
  uLongf len = out.size();
  if (uncompress(out.data(), &len, in.deflated.data(), in.deflated.size()) != Z_OK || len != in.raw.size()) {
    std::abort();
  }
  benchmark::DoNotOptimize(out.data());
}

void BM_ADTDecode(benchmark::State& state) {
  const auto& in = inputs();
  const auto w = dh::fileio::Window::FromBytes(in.adt);
  for (auto _ : state) decodeADT(w);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.raw.size()));
  state.counters["adt_bytes"] = static_cast<double>(in.adt.size());
}
BENCHMARK(BM_ADTDecode)->Unit(benchmark::kMicrosecond);

void BM_ZlibInflate(benchmark::State& state) {
  const auto& in = inputs();
  std::vector<uint8_t> out(in.raw.size());
  for (auto _ : state) inflate(in, out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.raw.size()));
  state.counters["zlib_bytes"] = static_cast<double>(in.deflated.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMicrosecond);

// Both decoders in the same loop, so that machine load hits them alike.
void BM_ADTDecodeVsInflate(benchmark::State& state) {
  const auto& in = inputs();
  const auto w = dh::fileio::Window::FromBytes(in.adt);
  std::vector<uint8_t> out(in.raw.size());
  std::vector<double> adt;
  std::vector<double> zlib;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    decodeADT(w);
    const auto t1 = Clock::now();
    inflate(in, out);
    const auto t2 = Clock::now();
    adt.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    zlib.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double a = dh::bench::Median(adt);
  const double z = dh::bench::Median(zlib);
  state.counters["adt_us"] = a;
  state.counters["zlib_us"] = z;
  state.counters["ratio"] = z > 0 ? a / z : 0;
}
BENCHMARK(BM_ADTDecodeVsInflate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
