#pragma once

// What the simulated board measures: five capacitive channels, each a baseline
// in the tens of thousands with slow drift and a little noise, and now and then
// a finger that raises one channel by some thousands for a while.
//
// Report n is a pure function of the seed, the sample rate and n, so a run can
// be replayed and tests can look at any report without a thread or a clock.
// Everything is built from integer hashing and plain arithmetic (no library
// distributions or transcendental functions), so the bytes do not change with
// the standard library's version.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace capmon {

inline constexpr std::size_t kSensorChannelCount = 5;
// Report id, 16-bit counter, five 16-bit channels, status, two spare bytes and
// a checksum.
inline constexpr std::size_t kSimulatedReportSize = 17;
using SimulatedReport = std::array<std::uint8_t, kSimulatedReportSize>;

// Byte offsets inside a report.
inline constexpr std::size_t kReportCounterOffset = 1;
inline constexpr std::size_t kReportChannelOffset = 3;
inline constexpr std::size_t kReportStatusOffset = 13;
inline constexpr std::size_t kReportChecksumOffset = 16;

// One finger on one channel: rise, hold, fall, in seconds of simulated time.
struct Touch {
  std::size_t channel = 0;
  double start = 0;
  double rise = 0;
  double hold = 0;
  double fall = 0;
  double amplitude = 0;  // counts added at full contact

  double End() const { return start + rise + hold + fall; }
};

class SensorModel {
 public:
  // sampleRateHz spaces the reports in simulated time (report n is taken at
  // n / sampleRateHz seconds), so a touch lasts the same time at any rate.
  // It must be greater than zero.
  SensorModel(std::uint64_t seed, double sampleRateHz);

  SimulatedReport Report(std::uint64_t n) const;
  std::array<std::uint16_t, kSensorChannelCount> Channels(std::uint64_t n) const;

  // The level a channel idles at, before drift and noise.
  double Baseline(std::size_t channel) const;
  // The touch under way at report n, if any.
  std::optional<Touch> TouchAt(std::uint64_t n) const;

  double SampleRate() const { return m_rate; }

 private:
  std::array<std::uint16_t, kSensorChannelCount> Channels(std::uint64_t n,
                                                          const std::optional<Touch>& touch) const;
  double TimeOf(std::uint64_t n) const;
  double Drift(std::size_t channel, double t) const;
  double Noise(std::size_t channel, std::uint64_t n) const;
  std::optional<Touch> TouchInSlot(std::uint64_t slot) const;
  static double Envelope(const Touch& touch, double t);

  double m_rate = 0;
  // Each stream's key, so that a report hashes from it instead of from the
  // seed: half the mixing. With making the touch once per report instead of
  // twice, BM_SimulatedReport (capmon_bench) went from 240 ns to 115 ns.
  std::uint64_t m_driftKey = 0;
  std::uint64_t m_noiseKey = 0;
  std::uint64_t m_touchKey = 0;
  std::array<double, kSensorChannelCount> m_baseline{};
};

}  // namespace capmon
