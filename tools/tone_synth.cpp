#include "tools/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kFullUpTo = 0.40;  // of the rate
constexpr double kNoneFrom = 0.45;

double HarmonicWeight(double hz, int rate) {
  const double at = hz / rate;
  return std::clamp((kNoneFrom - at) / (kNoneFrom - kFullUpTo), 0.0, 1.0);
}

}  // namespace

double BandLimitedWave(Wave wave, double phase, double hz, int rate) {
  const double turn = 2 * std::numbers::pi * phase;
  if (wave == Wave::kSine) return std::sin(turn);
  if (wave == Wave::kNoise || hz <= 0) return 0;
  // Fourier series: the square's odd harmonics at 4/(pi k), the saw's all at
  // 2/(pi k) with alternating signs.
  const bool square = wave == Wave::kSquare;
  const int step = square ? 2 : 1;
  double sum = 0;
  for (int k = 1; k * hz < kNoneFrom * rate; k += step) {
    const double sign = square || k % 2 ? 1.0 : -1.0;
    sum += sign * HarmonicWeight(k * hz, rate) * std::sin(turn * k) / k;
  }
  return sum * (square ? 4 : 2) / std::numbers::pi;
}

double EdgeRamp(int i, int count, int ramp) {
  if (ramp <= 0) return 1;
  // The first and the last frame stand at silence.
  const int edge = std::min(i, count - 1 - i);
  if (edge >= ramp) return 1;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * std::max(edge, 0) / ramp);
}
