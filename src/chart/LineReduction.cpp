#include "chart/LineReduction.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "chart/UpperState.h"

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

}  // namespace

void LineReducer::Plan(const AxisMapping& x, int width, std::size_t count) {
  // Found once for a paint's five series instead of once each, and the
  // sparse walk maps each point once (it mapped them twice):
  // BM_Reduce/1000 32-72 us without, 16-18 us with (README.md).
  Columns& c = m_columns;
  if (c.valid && c.count == count && c.width == width && c.x == x) return;
  c.x = x;
  c.width = width;
  c.count = count;
  c.valid = true;
  c.a = ColumnEnd(x, 0, count, -1);
  c.b = ColumnEnd(x, c.a, count, width - 1);
  c.beforeX = c.a >= 1 ? PixelX(x, c.a - 1) : 0;
  c.afterX = c.b < count ? PixelX(x, c.b) : 0;
  c.sparse = c.b - c.a <= kSparse * static_cast<std::size_t>(width);
  if (!c.sparse) {
    ColumnBounds(x, c.a, c.b, c.bounds, c.columns);
    return;
  }
  // Few points per column: walking them is cheaper than jumping.
  c.bounds.assign(1, c.a);
  c.columns.clear();
  if (c.a >= c.b) return;
  int column = PixelX(x, c.a);
  for (std::size_t i = c.a + 1; i < c.b; ++i) {
    const int next = PixelX(x, i);
    if (next != column) {
      c.bounds.push_back(i);
      c.columns.push_back(column);
      column = next;
    }
  }
  c.bounds.push_back(c.b);
  c.columns.push_back(column);
}

template <typename Value>
void LineReducer::ReduceValues(const SeriesPyramid<Value>& values, const AxisMapping& y,
                               std::vector<PixelPoint>& out) const {
  // A paint reaches here after Qt's drawing and glibc's AVX-512 copies
  // (UpperState.h): BM_Paint/1000 101-129 us without, 49-77 us with;
  // BM_Paint/100000 259-287 / 121-187 us; the live program's share of this
  // function 7.1-7.8 % / 4.7-5.1 % of its samples (README.md).
  ClearUpperState();
  const Columns& c = m_columns;
  const auto row = [&](double v) { return y.ToPixel(v); };
  // Of the segments outside the view's columns only the two that cross into
  // them can set a pixel.
  if (c.a >= 1) out.push_back({c.beforeX, row(static_cast<double>(values.Y(c.a - 1)))});
  const std::size_t columns = c.columns.size();
  for (std::size_t k = 0; k < columns; ++k) {
    const std::size_t from = c.bounds[k];
    const std::size_t to = c.bounds[k + 1];
    const int column = c.columns[k];
    if (c.sparse && to - from <= kSmallColumn) {
      // The segments inside a column set the rows from its top to its bottom
      // row and nothing else; so few points are cheaper passed through.
      for (std::size_t i = from; i < to; ++i) {
        out.push_back({column, row(static_cast<double>(values.Y(i)))});
      }
      continue;
    }
    // First, top, bottom, last: what the column's segments set, however few
    // points it holds; the first and last point start the segments to the
    // columns on either side.
    double first;
    double last;
    MinMax all;
    bool read = false;
    if constexpr (std::is_same_v<Value, std::uint16_t>) {
      // A column of a few hundred values or fewer: its ends and extremes
      // from one run of the values, not three lookups. BM_Reduce/30000
      // 62-73 us without, 49-51 us with (README.md, "SSE2 scans").
      const std::size_t n = to - from;
      if (n <= SeriesPyramid<Value>::kDirectScan && values.RunLength(from) >= n) {
        const std::uint16_t* run = values.RunFrom(from);
        const Extremes16 e = ScanExtremes16(run, n);
        first = run[0];
        last = run[n - 1];
        all = {static_cast<double>(e.min), static_cast<double>(e.max)};
        read = true;
      }
    }
    if (!read) {
      first = static_cast<double>(values.Y(from));
      last = static_cast<double>(values.Y(to - 1));
      all = values.RangeMinMax(from, to);
    }
    int rows[4];
    y.ToPixels(first, all.max, rows[0], rows[1]);
    y.ToPixels(all.min, last, rows[2], rows[3]);
    for (int r = 0; r < 4; ++r) out.push_back({column, rows[r]});
  }
  if (c.b < c.count) out.push_back({c.afterX, row(static_cast<double>(values.Y(c.b)))});
}

void LineReducer::Reduce(const SeriesStore& store, const LineView& view,
                         std::vector<PixelPoint>& out) {
  out.clear();
  Plan(view.x, view.width, store.Count());
  store.VisitValues([&](const auto& values) { ReduceValues(values, view.y, out); });
}

void FullPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out) {
  out.clear();
  out.reserve(store.Count());
  for (std::size_t i = 0; i < store.Count(); ++i) {
    out.push_back({PixelX(view.x, i), view.y.ToPixel(store.Y(i))});
  }
}

void ReducedPolyline(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out) {
  LineReducer().Reduce(store, view, out);
}

}  // namespace capmon::chart
