#include "tools/wavgen/rumble.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wavgen {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kPeak = 0.86;  // of full scale, to leave headroom below clipping

// xorshift64*: white noise in [-1, 1), the same sequence from the same seed.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed) {}
  double Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<double>((state_ * 0x2545F4914F6CDD1DULL) >> 11) / static_cast<double>(1ULL << 52) -
           1.0;
  }

 private:
  uint64_t state_;
};

class LowPass {
 public:
  explicit LowPass(double cutoffHz) : a_(1 - std::exp(-kTwoPi * cutoffHz / kRumbleRate)) {}
  double operator()(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_;
  double y_ = 0;
};

// Removes the slow drift that filtered noise carries, so the output stays centred.
class DcBlocker {
 public:
  double operator()(double x) {
    double y = x - x1_ + 0.995 * y1_;
    x1_ = x;
    y1_ = y;
    return y;
  }

 private:
  double x1_ = 0, y1_ = 0;
};

double SmoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// Swells in over the first 1.4 s, peaks near the middle, fades to nothing over the last 1.8 s.
double Envelope(double t) {
  double swell = SmoothStep(t / 1.4);
  double fade = SmoothStep((kRumbleSeconds - t) / 1.8);
  double crest = 1.0 + 0.18 * std::exp(-std::pow((t - 1.9) / 0.5, 2));
  return swell * fade * crest;
}

// A low engine note whose pitch rises with the swell and sags as it fades, chugging as it runs.
class Engine {
 public:
  double operator()(double t) {
    double hz =
        38 + 9 * SmoothStep(t / 2.0) - 5 * SmoothStep((t - 2.4) / 1.6) + 0.8 * std::sin(kTwoPi * 0.9 * t);
    phase_ += hz / kRumbleRate;
    double note = 0;
    for (int k = 1; k <= 9; ++k) note += std::sin(kTwoPi * k * phase_ + 0.7 * k) / std::pow(k, 1.15);
    double chug = 1 + 0.3 * std::sin(kTwoPi * 6.5 * t) + 0.15 * std::sin(kTwoPi * 13 * t + 1.1);
    return note * chug;
  }

 private:
  double phase_ = 0;
};

}  // namespace

std::vector<uint8_t> SynthesiseRumble() {
  const auto count = static_cast<size_t>(kRumbleSeconds * kRumbleRate);
  Noise noise(0x564F524C), crackleNoise(0x52554D42), dither(0x44495448);
  LowPass rumble1(85), rumble2(85), rumble3(140);
  LowPass roll(1.2), crackle1(220), crackle2(220), crackle3(300);
  DcBlocker crackleCentre, outputCentre;
  Engine engine;

  std::vector<double> mix(count);
  double crackle = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / kRumbleRate;
    double deep = rumble3(rumble2(rumble1(noise.Next())));
    // Thunder rolls: the noise's loudness wanders slowly.
    double rolling = 0.55 + 0.45 * std::tanh(40 * roll(noise.Next()));
    // Now and then a distant crack, a soft thump in the low mids.
    if (crackleNoise.Next() > 0.996) crackle += crackleNoise.Next();
    crackle *= 0.992;
    double crack = crackleCentre(crackle3(crackle2(crackle1(crackle))));
    mix[i] = outputCentre(9.0 * deep * rolling + 0.12 * engine(t) + 2.5 * crack) * Envelope(t);
  }

  // Rounded off gently towards the peaks, so the body of the sound is loud and nothing clips.
  double power = 0;
  for (double x : mix) power += x * x;
  double rms = std::sqrt(power / static_cast<double>(count));
  for (double& x : mix) x = std::tanh(x / (3 * rms));
  double peak = 0;
  for (double x : mix) peak = std::max(peak, std::abs(x));
  std::vector<uint8_t> samples(count);
  for (size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / kRumbleRate;
    // Triangular dither of one step, faded with the sound so that silence stays exact.
    double shaped = (dither.Next() + dither.Next()) * 0.5 * Envelope(t);
    double level = 128 + 127 * kPeak * mix[i] / peak + shaped;
    samples[i] = static_cast<uint8_t>(std::clamp(std::lround(level), 1L, 255L));
  }
  return samples;
}

}  // namespace wavgen
