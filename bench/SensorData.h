#pragma once

// Sensor-like traces for the benchmarks and the snapshot: a resting level
// per channel with noise and slow drift, and touches that pull a channel
// down for a while.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>

class SensorTrace {
 public:
  SensorTrace(double rest, unsigned seed, bool touches = true)
      : m_rest(rest), m_rng(seed), m_touches(touches) {}

  double Next() {
    const double drift = 600.0 * std::sin(static_cast<double>(m_t++) * 2e-4);
    if (m_touches && m_touchLeft == 0 && m_touch(m_rng) < 0.002) {
      m_touchLeft = 200 + m_rng() % 600;
      m_depth = 4000.0 + static_cast<double>(m_rng() % 12000);
    }
    double y = m_rest + drift + m_noise(m_rng);
    if (m_touchLeft > 0) {
      --m_touchLeft;
      y -= m_depth;
    }
    return std::clamp(std::round(y), 0.0, 65535.0);
  }

 private:
  double m_rest;
  std::mt19937 m_rng;
  bool m_touches;
  std::normal_distribution<double> m_noise{0.0, 60.0};
  std::uniform_real_distribution<double> m_touch{0.0, 1.0};
  std::size_t m_t = 0;
  std::size_t m_touchLeft = 0;
  double m_depth = 0.0;
};

inline constexpr double kRestLevels[5] = {56000.0, 48000.0, 34000.0, 45000.0, 19000.0};
