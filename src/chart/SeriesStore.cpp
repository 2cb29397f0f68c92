/*
 * Appended values go to a 16-bit pyramid until one does not fit; then all move to the double
 * pyramid, which takes the later ones until Clear.
 */
#include "chart/SeriesStore.h"

#include <cmath>

namespace capmon::chart {

namespace {

// Whether y is held exactly, sign included, as a 16-bit integer.
bool IsNarrow(double y) {
  // -0.0 passes the comparisons, so only signbit rejects it; NaN already fails the first one.
  return y >= 0.0 && y <= 65535.0 && y == std::floor(y) && !std::signbit(y);
}

}  // namespace

void SeriesStore::Append(double y) {
  if (std::isfinite(y)) {
    m_finite.Add(y);
    m_hasFinite = true;
  }
  if (!m_wide) {
    if (IsNarrow(y)) {
      m_narrow.Append(static_cast<std::uint16_t>(y));
      return;
    }
    // Has to run before the append below, so that the older values keep their indexes.
    Widen();
  }
  m_doubles.Append(y);
}

void SeriesStore::Widen() {
  for (std::size_t i = 0; i < m_narrow.Count(); ++i) m_doubles.Append(m_narrow.Y(i));
  m_narrow.Clear();
  m_wide = true;
}

void SeriesStore::Clear() {
  m_narrow.Clear();
  m_doubles.Clear();
  m_wide = false;
  m_finite = MinMax{};
  m_hasFinite = false;
}

std::optional<MinMax> SeriesStore::FiniteMinMax() const {
  if (!m_hasFinite) return std::nullopt;
  return m_finite;
}

}  // namespace capmon::chart
