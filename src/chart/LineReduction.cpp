#include "chart/LineReduction.h"

#include <cmath>
#include <cstdint>

namespace capmon::chart {

namespace {

// Columns with this many points or fewer are passed through whole.
constexpr std::size_t kSmallColumn = 4;

// Up to this many points per column on average, the columns are found by
// walking the points rather than by inverting the mapping.
constexpr std::size_t kSparse = 4;

// Indexes stay far below 2^63: converting them as signed takes one
// instruction, as unsigned a branch and several.
double AsDouble(std::size_t i) { return static_cast<double>(static_cast<std::int64_t>(i)); }

int PixelX(const AxisMapping& x, std::size_t i) { return x.ToPixel(AsDouble(i)); }

// First index in [lo, hi) whose column lies right of `column`, or hi.
std::size_t ColumnEnd(const AxisMapping& x, std::size_t lo, std::size_t hi, int column) {
  if (lo >= hi) return hi;
  // The inverse mapping nearly always lands on the answer; confirm it, else
  // search (the mapping is monotone, so bisection is exact).
  const double guess = std::ceil(x.ToValue(static_cast<double>(column) + 0.5));
  if (guess >= static_cast<double>(lo) && guess <= static_cast<double>(hi)) {
    const auto g = static_cast<std::size_t>(guess);
    if ((g == lo || PixelX(x, g - 1) <= column) && (g == hi || PixelX(x, g) > column)) return g;
  }
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (PixelX(x, mid) > column) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// bounds = a, then the first index of every column after a's, up to b (the
// last entry); columns[k] = the pixel column of range k. Each column's end is
// guessed from the inverse mapping and confirmed on its own, not from the
// column before, so that the columns do not wait on each other; the guess is
// nearly always right, and searched for otherwise.
void ColumnBounds(const AxisMapping& x, std::size_t a, std::size_t b,
                  std::vector<std::size_t>& bounds, std::vector<int>& columns) {
  bounds.assign(1, a);
  columns.clear();
  if (a >= b) return;
  const double perPixel = 1.0 / x.PixelsPerUnit();
  const double lo = AsDouble(a);
  const double hi = AsDouble(b);
  const int first = PixelX(x, a);
  const int last = PixelX(x, b - 1);
  for (int column = first; column <= last; ++column) {
    // The first index in [a, b] right of `column`.
    const double v = x.Lo() + (static_cast<double>(column) + 0.5) * perPixel;
    std::size_t g = a;
    if (v >= hi) {
      g = b;
    } else if (v > lo) {
      g = static_cast<std::size_t>(static_cast<std::int64_t>(v));
      if (AsDouble(g) < v) ++g;  // ceil
    }
    if (!((g == a || x.AtOrBefore(AsDouble(g - 1), column)) &&
          (g == b || !x.AtOrBefore(AsDouble(g), column)))) {
      g = ColumnEnd(x, a, b, column);
    }
    if (g == bounds.back()) continue;  // no point in this column
    bounds.push_back(g);
    columns.push_back(column);
  }
}

class Reducer {
 public:
  Reducer(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out)
      : m_store(store), m_view(view), m_out(out) {}

  void Run() {
    const std::size_t n = m_store.Count();
    const AxisMapping& x = m_view.x;
    // [a, b): the points in the view's columns.
    const std::size_t a = ColumnEnd(x, 0, n, -1);
    const std::size_t b = ColumnEnd(x, a, n, m_view.width - 1);

    // Of the segments outside the view's columns only the two that cross
    // into them can set a pixel.
    if (a >= 1) Push(a - 1);
    if (b - a <= kSparse * static_cast<std::size_t>(m_view.width)) {
      // Few points per column: walking them is cheaper than jumping.
      std::size_t begin = a;
      int column = a < b ? PixelX(x, a) : 0;
      for (std::size_t i = a + 1; i < b; ++i) {
        const int c = PixelX(x, i);
        if (c != column) {
          Column(begin, i);
          begin = i;
          column = c;
        }
      }
      if (begin < b) Column(begin, b);
    } else {
      // Many points per column: find every column's range, then its
      // extremes from the pyramid.
      ColumnBounds(x, a, b, m_bounds, m_columns);
      const std::size_t columns = m_bounds.size() - 1;
      const std::size_t start = m_out.size();
      m_out.resize(start + 4 * columns);
      PixelPoint* out = m_out.data() + start;
      const AxisMapping& y = m_view.y;
      for (std::size_t k = 0; k < columns; ++k, out += 4) {
        // First, top, bottom, last: what the column's segments set, however
        // few points it holds.
        const std::size_t from = m_bounds[k];
        const std::size_t to = m_bounds[k + 1];
        const MinMax all = m_store.RangeMinMax(from, to);
        const int column = m_columns[k];
        int rows[4];
        y.ToPixels(m_store.Y(from), all.max, rows[0], rows[1]);
        y.ToPixels(all.min, m_store.Y(to - 1), rows[2], rows[3]);
        for (int r = 0; r < 4; ++r) out[r] = {column, rows[r]};
      }
    }
    if (b < n) Push(b);
  }

 private:
  int Row(double key) const { return m_view.y.ToPixel(key); }
  void Push(std::size_t i) { m_out.push_back({PixelX(m_view.x, i), Row(m_store.Y(i))}); }

  // The points [a, e), all in one column. The segments inside it set the
  // rows from its top to its bottom row and nothing else; the first and last
  // point start the segments to the columns on either side.
  void Column(std::size_t a, std::size_t e) {
    if (e - a <= kSmallColumn) {
      for (std::size_t i = a; i < e; ++i) Push(i);
      return;
    }
    const MinMax all = m_store.RangeMinMax(a, e);
    const int x = PixelX(m_view.x, a);
    Push(a);
    m_out.push_back({x, Row(all.max)});
    m_out.push_back({x, Row(all.min)});
    Push(e - 1);
  }

  const SeriesStore& m_store;
  const LineView& m_view;
  std::vector<PixelPoint>& m_out;
  std::vector<std::size_t> m_bounds;
  std::vector<int> m_columns;
};

}  // namespace

void FullPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out) {
  out.clear();
  out.reserve(store.Count());
  for (std::size_t i = 0; i < store.Count(); ++i) {
    out.push_back({PixelX(view.x, i), view.y.ToPixel(store.Y(i))});
  }
}

void ReducedPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out) {
  out.clear();
  Reducer(store, view, out).Run();
}

}  // namespace capmon::chart
