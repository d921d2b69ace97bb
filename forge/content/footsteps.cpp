#include "content/footsteps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "content/synth.hpp"

namespace dh::forge {
namespace {

constexpr double kStepSeconds = 0.16;
// The toe comes down this long after the heel.
constexpr double kToeSeconds = 0.045;

using synth::LowPass;
using synth::Noise;
using synth::Resonator;
using synth::normalise;

// Envelope of a hit at `start` seconds: a rise of `attack` seconds, then an exponential decay.
double hit(double t, double start, double attack, double decay) {
  const double u = t - start;
  if (u < 0.0) return 0.0;
  const double rise = attack > 0.0 ? std::min(1.0, u / attack) : 1.0;
  return rise * std::exp(-u / decay);
}

// Stone: a hard, bright click (the noise's high end) with a short ring in the upper mids.
double stone(double t, Noise& noise, double& previous, Resonator& ring) {
  const double n = noise.Next();
  const double bright = n - previous;  // first difference: the hiss and crack of a hard heel
  previous = n;
  const double env = hit(t, 0.0, 0.0005, 0.010) + 0.55 * hit(t, kToeSeconds, 0.0005, 0.008);
  const double body = ring.Step(n * (hit(t, 0.0, 0.0005, 0.02) + 0.5 * hit(t, kToeSeconds, 0.0005, 0.015)));
  return bright * env + 0.05 * body;
}

// Wood: a knock on hollow boards, the noise exciting two low resonances that ring a little.
double wood(double t, Noise& noise, Resonator& low, Resonator& mid) {
  const double n = noise.Next();
  const double excite = n * (hit(t, 0.0, 0.0005, 0.006) + 0.6 * hit(t, kToeSeconds + 0.005, 0.0005, 0.005));
  const double click = 0.25 * n * (hit(t, 0.0, 0.0, 0.002) + 0.5 * hit(t, kToeSeconds + 0.005, 0.0, 0.002));
  return 0.06 * low.Step(excite) + 0.05 * mid.Step(excite) + click;
}

// Carpet: a soft, muffled thud: a short noise burst rings a low, heavily damped resonance, and
// low-pass filters take off any click, so little but the thump is left.
double carpet(double t, Noise& noise, Resonator& thump, LowPass (&soften)[2]) {
  const double n = noise.Next();
  const double excite = n * (hit(t, 0.0, 0.002, 0.006) + 0.45 * hit(t, kToeSeconds + 0.01, 0.002, 0.005));
  double v = thump.Step(excite);
  for (LowPass& stage : soften) v = stage.Step(v);
  return v;
}

}  // namespace

const std::vector<std::string>& FootstepSurfaces() {
  static const std::vector<std::string> surfaces = {"stone", "wood", "carpet"};
  return surfaces;
}

std::vector<int16_t> SynthesiseFootstep(const std::string& surface) {
  const auto& known = FootstepSurfaces();
  if (std::find(known.begin(), known.end(), surface) == known.end()) return {};
  const int n = static_cast<int>(kStepSeconds * kFootstepSampleRate);
  std::vector<double> wave(static_cast<size_t>(n));
  Noise noise(surface == "stone" ? 0x5703u : surface == "wood" ? 0x3009u : 0xCA4Bu);
  double previous = 0.0;
  Resonator stoneRing(2600.0, 0.985);
  Resonator woodLow(190.0, 0.994), woodMid(470.0, 0.990);
  Resonator thump(110.0, 0.9975);
  LowPass soften[2] = {LowPass(0.15), LowPass(0.15)};
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kFootstepSampleRate;
    double v = 0.0;
    if (surface == "stone") v = stone(t, noise, previous, stoneRing);
    if (surface == "wood") v = wood(t, noise, woodLow, woodMid);
    if (surface == "carpet") v = carpet(t, noise, thump, soften);
    wave[static_cast<size_t>(i)] = v;
  }
  // Carpet is the quietest surface underfoot.
  return normalise(wave, surface == "carpet" ? 0.55 : 0.75);
}

}  // namespace dh::forge
