#include "content/ambience.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "content/synth.hpp"

namespace dh::forge {
namespace {

using synth::kPi;
using synth::kSampleRate;
using synth::LowPass;
using synth::Noise;
using synth::Resonator;
using synth::normalise;

// Four seconds, a whole number of 28-sample blocks (88200 = 28 x 3150).
constexpr int kLoopSamples = 4 * kSampleRate;
static_assert(kLoopSamples % 28 == 0, "the loop must end on an ADPCM block boundary");
// The loop's start is cross-faded with what follows its end over this many samples.
constexpr int kFadeSamples = kSampleRate / 4;

// The generator is sampled for the loop and the fade after it; the fade region is mixed into the
// start with equal-power weights, so the last sample is followed by exactly the sample that the
// generator would have made next.
std::vector<double> loopOf(const std::function<double(int, double)>& generate) {
  std::vector<double> wave(static_cast<size_t>(kLoopSamples + kFadeSamples));
  for (int i = 0; i < kLoopSamples + kFadeSamples; ++i)
    wave[static_cast<size_t>(i)] = generate(i, static_cast<double>(i) / kSampleRate);
  std::vector<double> loop(wave.begin(), wave.begin() + kLoopSamples);
  for (int i = 0; i < kFadeSamples; ++i) {
    const double in = static_cast<double>(i) / kFadeSamples;
    loop[static_cast<size_t>(i)] = std::sqrt(in) * wave[static_cast<size_t>(i)] +
                                   std::sqrt(1.0 - in) * wave[static_cast<size_t>(kLoopSamples + i)];
  }
  return loop;
}

// The loop turned so that it starts where its first ADPCM block is quietest: the engine decodes
// the first block from silence, which a block of small values follows exactly, so the jump from
// the last sample back to the first stays as small as every other step.
std::vector<int16_t> quietStart(const std::vector<int16_t>& loop) {
  const size_t n = loop.size();
  size_t best = 0;
  int bestPeak = 1 << 16;
  for (size_t i = 0; i < n; ++i) {
    int peak = 0;
    for (size_t k = 0; k < 28 && peak < bestPeak; ++k) peak = std::max(peak, std::abs(int{loop[(i + k) % n]}));
    if (peak < bestPeak) {
      bestPeak = peak;
      best = i;
    }
  }
  std::vector<int16_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = loop[(best + i) % n];
  return out;
}

// Periodic over the loop, so that slow swells return to where they began.
double swell(double t, double cycles, double phase) {
  return std::sin(2.0 * kPi * cycles * t / (static_cast<double>(kLoopSamples) / kSampleRate) + phase);
}

// A low draught: dark noise whose brightness and strength rise and fall in slow gusts, with a
// faint hollow whistle where it finds a gap.
std::vector<double> draught() {
  Noise noise(0xD2A7u);
  LowPass dark(0.02), darker(0.05);
  Resonator whistle(310.0, 0.9992);
  return loopOf([&](int, double t) {
    const double gust = 0.5 + 0.3 * swell(t, 1, 0.0) + 0.2 * swell(t, 3, 1.3);
    dark.SetAlpha(0.008 + 0.02 * gust);
    const double v = darker.Step(dark.Step(noise.Next()));
    return v * (0.35 + 0.65 * gust) + 0.0015 * whistle.Step(v) * gust;
  });
}

// The fountain: a murmur of band-limited noise and, several times a second, a drop that rings
// with a rising pitch.
std::vector<double> water() {
  Noise noise(0x3A7Eu), drops(0x0D1Du);
  LowPass high(0.35), low(0.04);
  struct Drop {
    double start, hz, rise, gain;
  };
  std::vector<Drop> list;
  for (double t = 0.0; t < static_cast<double>(kLoopSamples + kFadeSamples) / kSampleRate;) {
    t += 0.04 + 0.16 * (0.5 + 0.5 * drops.Next());
    list.push_back({t, 700.0 + 500.0 * (0.5 + 0.5 * drops.Next()), 9000.0 + 6000.0 * drops.Next(),
                    0.5 + 0.5 * (0.5 + 0.5 * drops.Next())});
  }
  size_t first = 0;
  return loopOf([&](int, double t) {
    const double n = noise.Next();
    const double murmur = high.Step(n) - low.Step(n);
    double v = 0.5 * murmur * (0.8 + 0.2 * swell(t, 2, 0.4));
    while (first < list.size() && list[first].start + 0.08 < t) ++first;
    for (size_t k = first; k < list.size() && list[k].start <= t; ++k) {
      const double u = t - list[k].start;
      v += 0.35 * list[k].gain * std::sin(2.0 * kPi * (list[k].hz * u + 0.5 * list[k].rise * u * u)) * std::exp(-u / 0.014);
    }
    return v;
  });
}

// A slow clock: tick and tock a second apart, each a click ringing in the case, over a faint hiss
// of the room.
std::vector<double> clockTicks() {
  Noise noise(0xC10Cu), hissNoise(0x4155u);
  LowPass hiss(0.1);
  Resonator tick(3100.0, 0.9965), tock(2300.0, 0.9965), body(820.0, 0.998);
  return loopOf([&](int, double t) {
    const double second = t - std::floor(t);
    const bool isTick = static_cast<int>(std::floor(t)) % 2 == 0;
    const double u = second - 0.5;  // beats fall on the half seconds, clear of the cross-faded start
    const double click = u >= 0.0 ? noise.Next() * std::exp(-u / 0.0015) : 0.0;
    const double ring = (isTick ? tick.Step(click) : tock.Step(click)) * 0.04 + body.Step(click) * 0.01;
    return ring + 0.5 * click + 0.01 * hiss.Step(hissNoise.Next());
  });
}

// The gate: a rough stone-and-iron grind rising and falling over a second, a rattle of chain, then
// the clunk of the gate settling in its slot.
std::vector<double> gate() {
  const int n = static_cast<int>(1.6 * kSampleRate);
  std::vector<double> wave(static_cast<size_t>(n));
  Noise noise(0x6A7Eu), rough(0x0B0Bu);
  LowPass grind(0.06), roughness(0.002), thumpSoft(0.2);
  Resonator chain(190.0, 0.995), clunkLow(68.0, 0.9992), clunkMid(150.0, 0.998);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double env = t < 1.1 ? std::min(1.0, t / 0.15) * std::min(1.0, (1.1 - t) / 0.2) : 0.0;
    const double am = 0.5 + 4.0 * roughness.Step(rough.Next());
    double v = grind.Step(noise.Next()) * env * am * 2.5;
    // Chain links every 40 ms while the gate moves.
    const bool link = env > 0.0 && i % (kSampleRate / 25) == 0;
    v += 0.02 * chain.Step(link ? 1.0 : 0.0);
    const double u = t - 1.15;
    const double hit = u >= 0.0 ? noise.Next() * std::exp(-u / 0.008) : 0.0;
    v += 0.012 * clunkLow.Step(hit) + 0.02 * clunkMid.Step(hit) + 0.6 * thumpSoft.Step(hit);
    wave[static_cast<size_t>(i)] = v;
  }
  return wave;
}

// A small bell on a swinging lantern: two strikes of a bright partial and its octave, ringing out.
std::vector<double> chime() {
  const int n = static_cast<int>(1.2 * kSampleRate);
  std::vector<double> wave(static_cast<size_t>(n));
  Resonator high(1480.0, 0.99993), octave(2960.0, 0.9999), body(740.0, 0.9998);
  for (int i = 0; i < n; ++i) {
    const bool strike = i == 0 || i == kSampleRate / 7;
    const double hit = strike ? (i == 0 ? 1.0 : 0.6) : 0.0;
    wave[static_cast<size_t>(i)] = high.Step(hit) + 0.5 * octave.Step(hit) + 0.3 * body.Step(hit);
  }
  return wave;
}

// A heavy thing swept through the air: a rising and falling rush of filtered noise.
std::vector<double> swing() {
  const int n = static_cast<int>(0.45 * kSampleRate);
  std::vector<double> wave(static_cast<size_t>(n));
  Noise noise(0x5EEDu);
  LowPass rush(0.12);
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    wave[static_cast<size_t>(i)] = rush.Step(noise.Next()) * std::sin(kPi * t) * std::sin(kPi * t);
  }
  return wave;
}

}  // namespace

const std::vector<std::string>& AmbienceNames() {
  static const std::vector<std::string> names = {"draught", "water", "clock"};
  return names;
}

std::vector<int16_t> SynthesiseAmbience(const std::string& name) {
  if (name == "draught") return quietStart(normalise(draught(), 0.45));
  if (name == "water") return quietStart(normalise(water(), 0.4));
  if (name == "clock") return quietStart(normalise(clockTicks(), 0.5));
  return {};
}

const std::vector<std::string>& EffectNames() {
  static const std::vector<std::string> names = {"gate", "chime", "swing"};
  return names;
}

std::vector<int16_t> SynthesiseEffect(const std::string& name) {
  if (name == "gate") return normalise(gate(), 0.8);
  if (name == "chime") return normalise(chime(), 0.7);
  if (name == "swing") return normalise(swing(), 0.8);
  return {};
}

}  // namespace dh::forge
