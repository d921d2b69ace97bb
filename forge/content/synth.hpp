#pragma once
// Small building blocks of the forge's synthesised sounds (footsteps, ambience, effects), all at
// kSampleRate samples a second.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dh::forge::synth {

inline constexpr int kSampleRate = 22050;
inline constexpr double kPi = 3.14159265358979323846;

// Reproducible white noise in [-1, 1): a fixed-seed xorshift, not the library's engines, whose
// output may differ between standard libraries.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// A two-pole resonator: rings at `hz`, its ring fading faster for a smaller `r`.
class Resonator {
 public:
  Resonator(double hz, double r) : a1_(2.0 * r * std::cos(2.0 * kPi * hz / kSampleRate)), a2_(-r * r) {}
  double Step(double x) {
    const double y = x + a1_ * y1_ + a2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double a1_, a2_, y1_ = 0.0, y2_ = 0.0;
};

// A one-pole low-pass; alpha near 0 keeps only the lowest frequencies.
class LowPass {
 public:
  explicit LowPass(double alpha) : alpha_(alpha) {}
  double Step(double x) { return y_ += alpha_ * (x - y_); }
  void SetAlpha(double alpha) { alpha_ = alpha; }

 private:
  double alpha_, y_ = 0.0;
};

// 16-bit samples of the wave scaled so that its loudest sample is `peak` of full scale; silence
// stays silence.
inline std::vector<int16_t> normalise(const std::vector<double>& wave, double peak) {
  double most = 0.0;
  for (double v : wave) most = std::max(most, std::abs(v));
  std::vector<int16_t> pcm(wave.size());
  const double scale = most > 0.0 ? peak * 32767.0 / most : 0.0;
  for (size_t i = 0; i < wave.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(wave[i] * scale));
  return pcm;
}

}  // namespace dh::forge::synth
