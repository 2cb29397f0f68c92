#include "hidlib/SensorModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace capmon {
namespace {

// splitmix64's finaliser: a cheap bijective mix with good avalanche.
constexpr std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Independent streams of numbers per purpose, so that changing one part of the
// model does not reshuffle the others.
enum class Stream : std::uint64_t { Baseline = 1, Drift, Noise, Touch };

// The first half of Hash: a stream's key under a seed, made once per model.
std::uint64_t StreamKey(std::uint64_t seed, Stream stream) {
  return Mix(Mix(seed) ^ static_cast<std::uint64_t>(stream));
}

std::uint64_t Hash(std::uint64_t key, std::uint64_t a, std::uint64_t b = 0) {
  return Mix(Mix(key ^ a) ^ b);
}

// Uniform in [0, 1) from the top 53 bits.
double Unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

double Lerp(double lo, double hi, double u) { return lo + (hi - lo) * u; }

double SmoothStep(double f) { return f * f * (3.0 - 2.0 * f); }

// floor(x) as an index; clamped, since a cast of an out-of-range double is
// undefined.
std::uint64_t IndexOf(double x) {
  constexpr double kMax = 0x1.0p63;
  if (!(x > 0)) return 0;
  if (x >= kMax) return std::uint64_t{1} << 63;
  return static_cast<std::uint64_t>(x);
}

constexpr double kBaselineMin = 22000;
constexpr double kBaselineSpan = 16000;
// Two octaves of value noise: a slow wander and a slower one.
constexpr std::array<double, 2> kDriftPeriod = {5.0, 41.0};        // seconds between knots
constexpr std::array<double, 2> kDriftAmplitude = {120.0, 450.0};  // counts
constexpr double kNoiseAmplitude = 12.0;                           // counts, triangular
// Time is cut into slots; a slot holds at most one touch, which fits inside it.
constexpr double kTouchSlot = 4.0;  // seconds
constexpr double kTouchChance = 0.7;

}  // namespace

SensorModel::SensorModel(std::uint64_t seed, double sampleRateHz)
    : m_rate(sampleRateHz),
      m_driftKey(StreamKey(seed, Stream::Drift)),
      m_noiseKey(StreamKey(seed, Stream::Noise)),
      m_touchKey(StreamKey(seed, Stream::Touch)) {
  if (!(sampleRateHz > 0) || !std::isfinite(sampleRateHz))
    throw std::invalid_argument("sensor model: sample rate must be a positive number");
  for (std::size_t c = 0; c < kSensorChannelCount; ++c)
    m_baseline[c] =
        kBaselineMin + std::floor(Unit(Hash(StreamKey(seed, Stream::Baseline), c)) * kBaselineSpan);
}

double SensorModel::Baseline(std::size_t channel) const { return m_baseline.at(channel); }

double SensorModel::TimeOf(std::uint64_t n) const { return static_cast<double>(n) / m_rate; }

double SensorModel::Drift(std::size_t channel, double t) const {
  double drift = 0;
  for (std::size_t octave = 0; octave < kDriftPeriod.size(); ++octave) {
    const double x = t / kDriftPeriod[octave];
    const std::uint64_t k = IndexOf(x);
    const double f = std::clamp(x - static_cast<double>(k), 0.0, 1.0);
    const std::uint64_t key = channel * kDriftPeriod.size() + octave;
    const double v0 = Unit(Hash(m_driftKey, key, k)) * 2.0 - 1.0;
    const double v1 = Unit(Hash(m_driftKey, key, k + 1)) * 2.0 - 1.0;
    drift += kDriftAmplitude[octave] * Lerp(v0, v1, SmoothStep(f));
  }
  return drift;
}

double SensorModel::Noise(std::size_t channel, std::uint64_t n) const {
  const std::uint64_t h = Hash(m_noiseKey, n, channel);
  const double a = static_cast<double>(h & 0xFFFFFFFFu) * 0x1.0p-32;
  const double b = static_cast<double>(h >> 32) * 0x1.0p-32;
  return (a + b - 1.0) * kNoiseAmplitude;
}

std::optional<Touch> SensorModel::TouchInSlot(std::uint64_t slot) const {
  auto draw = [&](std::uint64_t what) { return Unit(Hash(m_touchKey, slot, what)); };
  if (draw(0) >= kTouchChance) return std::nullopt;
  Touch touch;
  touch.channel = static_cast<std::size_t>(Hash(m_touchKey, slot, 1) % kSensorChannelCount);
  touch.start = static_cast<double>(slot) * kTouchSlot + Lerp(0.2, 1.5, draw(2));
  touch.rise = Lerp(0.020, 0.060, draw(3));
  touch.hold = Lerp(0.300, 1.500, draw(4));
  touch.fall = Lerp(0.040, 0.120, draw(5));
  touch.amplitude = Lerp(2000, 6000, draw(6));
  return touch;
}

double SensorModel::Envelope(const Touch& touch, double t) {
  double since = t - touch.start;
  if (since < 0) return 0;
  if (since < touch.rise) return touch.amplitude * SmoothStep(since / touch.rise);
  since -= touch.rise;
  if (since < touch.hold) return touch.amplitude;
  since -= touch.hold;
  if (since < touch.fall) return touch.amplitude * (1.0 - SmoothStep(since / touch.fall));
  return 0;
}

std::optional<Touch> SensorModel::TouchAt(std::uint64_t n) const {
  const double t = TimeOf(n);
  auto touch = TouchInSlot(IndexOf(t / kTouchSlot));
  if (touch && t >= touch->start && t < touch->End()) return touch;
  return std::nullopt;
}

std::array<std::uint16_t, kSensorChannelCount> SensorModel::Channels(std::uint64_t n) const {
  return Channels(n, TouchAt(n));
}

std::array<std::uint16_t, kSensorChannelCount> SensorModel::Channels(
    std::uint64_t n, const std::optional<Touch>& touch) const {
  const double t = TimeOf(n);
  std::array<std::uint16_t, kSensorChannelCount> values{};
  for (std::size_t c = 0; c < kSensorChannelCount; ++c) {
    double v = m_baseline[c] + Drift(c, t) + Noise(c, n);
    if (touch && touch->channel == c) v += Envelope(*touch, t);
    v = std::clamp(std::floor(v + 0.5), 0.0, 65535.0);
    values[c] = static_cast<std::uint16_t>(v);
  }
  return values;
}

SimulatedReport SensorModel::Report(std::uint64_t n) const {
  SimulatedReport r{};
  r[0] = 0;  // the board has no numbered reports
  r[kReportCounterOffset] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
  r[kReportCounterOffset + 1] = static_cast<std::uint8_t>(n & 0xFF);
  // The touch once for both, not once each.
  const auto touch = TouchAt(n);
  const auto values = Channels(n, touch);
  for (std::size_t c = 0; c < kSensorChannelCount; ++c) {
    r[kReportChannelOffset + 2 * c] = static_cast<std::uint8_t>(values[c] >> 8);
    r[kReportChannelOffset + 2 * c + 1] = static_cast<std::uint8_t>(values[c] & 0xFF);
  }
  // Status: one bit per channel with a finger on it.
  if (touch) r[kReportStatusOffset] = static_cast<std::uint8_t>(1u << touch->channel);
  // Bytes 1 to 16 sum to zero modulo 256.
  unsigned sum = 0;
  for (std::size_t i = 1; i < kReportChecksumOffset; ++i) sum += r[i];
  r[kReportChecksumOffset] = static_cast<std::uint8_t>((256u - (sum & 0xFFu)) & 0xFFu);
  return r;
}

}  // namespace capmon
