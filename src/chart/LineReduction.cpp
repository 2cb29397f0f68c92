#include "chart/LineReduction.h"

#include <algorithm>
#include <cmath>

namespace capmon::chart {

namespace {

constexpr std::size_t kNotFound = SeriesStore::kNotFound;

// Columns this far outside the device are reduced as well, so that every
// segment the stroker may touch is one of the reference's own segments.
constexpr int kColumnMargin = 4;

// Columns with this many points or fewer are passed through whole.
constexpr std::size_t kSmallColumn = 8;

// Up to this many points per column on average, the columns are found by
// walking the points rather than by inverting the mapping.
constexpr std::size_t kSparse = 4;

// The stroker clips segments in floating point to the device rectangle grown
// by one pixel above and left and two pixels below and right; a segment
// whose ends both lie beyond one of those lines draws nothing and forgets the
// last pixel it drew.
constexpr int kClipTop = -1;
int ClipBottom(int height) { return height + 1; }

int PixelX(const AxisMapping& x, std::size_t i) { return x.ToPixel(static_cast<double>(i)); }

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

class Reducer {
 public:
  Reducer(const SeriesStore& store, const LineView& view, std::vector<PixelPoint>& out)
      : m_store(store), m_view(view), m_out(out) {}

  void Run() {
    const std::size_t n = m_store.Count();
    const AxisMapping& x = m_view.x;
    const int firstColumn = -kColumnMargin;
    const int lastColumn = m_view.width - 1 + kColumnMargin;
    const std::size_t a = ColumnEnd(x, 0, n, firstColumn - 1);
    const std::size_t b = ColumnEnd(x, a, n, lastColumn);

    // Outside the reduced columns every segment is clipped away whole except
    // the ones that cross into them. Two points on each side keep those
    // crossing segments and keep them from being the polyline's first or
    // last segment where the reference's are not (the ends get caps).
    if (a >= 2) Push(a - 2);
    if (a >= 1) Push(a - 1);
    if (b - a <= kSparse * static_cast<std::size_t>(lastColumn - firstColumn + 1)) {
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
      // Column ends are found a few columns ahead, so the memory each
      // column reads is already on its way when the column is reduced.
      constexpr std::size_t kAhead = 4;
      std::size_t ends[kAhead];
      std::size_t end = a;
      for (auto& slot : ends) {
        end = end < b ? ColumnEnd(x, end + 1, b, PixelX(x, end)) : b;
        slot = end;
        m_store.Prefetch(end);
      }
      std::size_t begin = a;
      for (std::size_t k = 0; begin < b; k = (k + 1) % kAhead) {
        const std::size_t e = ends[k];
        end = end < b ? ColumnEnd(x, end + 1, b, PixelX(x, end)) : b;
        ends[k] = end;
        m_store.Prefetch(end);
        Column(begin, e);
        begin = e;
      }
    }
    if (b < n) Push(b);
    if (b + 1 < n) Push(b + 1);
  }

 private:
  int Row(double key) const { return m_view.y.ToPixel(key); }
  int RowAt(std::size_t i) const { return Row(m_store.Y(i)); }
  void Push(std::size_t i) { m_out.push_back({PixelX(m_view.x, i), RowAt(i)}); }

  // -1 above the stroker's clip line, +1 below it, 0 between.
  int Side(int row) const {
    if (row <= kClipTop) return -1;
    if (row >= ClipBottom(m_view.height)) return 1;
    return 0;
  }

  auto RowDiffers(int row) const {
    // Rows fall as values grow: a block's rows lie in [Row(max), Row(min)].
    return [this, row](const MinMax& m) {
      return !m_view.y.MapsTo(m.max, row) || !m_view.y.MapsTo(m.min, row);
    };
  }
  auto OffSide(int side) const {
    return [this, side](const MinMax& m) {
      return side < 0 ? Row(m.min) > kClipTop : Row(m.max) < ClipBottom(m_view.height);
    };
  }

  // The exact path: the column keeps its first and last moving segments as
  // they are (with the second and second-to-last points: at the polyline's
  // ends a zero-length first or last segment swallows the cap, and leaves
  // the last pixel undrawn), and visits the top and bottom rows of the
  // points between them (a bottom visited there is a turn, so its pixel is
  // drawn, as in the reference).
  void ExactColumn(std::size_t a, std::size_t e) {
    if (e - a <= kSmallColumn) {
      for (std::size_t i = a; i < e; ++i) Push(i);
      return;
    }
    const int x = PixelX(m_view.x, a);
    const int firstRow = RowAt(a);
    const int lastRow = RowAt(e - 1);
    // Second and second-to-last too: a zero-length first or last segment
    // swallows the polyline's cap in the reference.
    Push(a);
    Push(a + 1);
    // The end of the first segment that moves: the first point off the first row.
    const std::size_t firstMove =
        RowAt(a + 1) != firstRow ? a + 1 : m_store.FindFirst(a + 2, e, RowDiffers(firstRow));
    if (firstMove == kNotFound) {  // one row throughout
      Push(e - 2);
      Push(e - 1);
      return;
    }
    // The start of the last segment that moves: the last point off the last row.
    const std::size_t lastMove =
        RowAt(e - 2) != lastRow ? e - 2 : m_store.FindLast(a, e - 2, RowDiffers(lastRow));
    // The points taken by index go out in index order; the tail (e-2, e-1)
    // covers a first or last move that falls on it.
    if (firstMove > a + 1 && firstMove < e - 2) Push(firstMove);
    if (lastMove != kNotFound && firstMove < lastMove) {
      const MinMax inner = m_store.RangeMinMax(firstMove, lastMove + 1);
      const int top = Row(inner.max);
      const int bottom = Row(inner.min);
      // Nearer extreme first: fewer pixels drawn twice, same pixels.
      const int from = RowAt(firstMove);
      if (from - top <= bottom - from) {
        m_out.push_back({x, top});
        m_out.push_back({x, bottom});
      } else {
        m_out.push_back({x, bottom});
        m_out.push_back({x, top});
      }
      // Segments wholly beyond a clip line draw nothing and leave the
      // stroker's direction as the last drawn one set it; the segment into
      // the next column starts from that direction (its cap depends on
      // it), so keep the last segment that crossed the line.
      const int side = Side(RowAt(lastMove));
      if (side != 0) {
        const std::size_t p = m_store.FindLast(firstMove, lastMove, OffSide(side));
        if (p != kNotFound) {
          Push(p);
          if (p + 1 < lastMove) Push(p + 1);
        }
      }
      if (lastMove < e - 2) Push(lastMove);
    }
    Push(e - 2);
    Push(e - 1);
  }

  // The points of one column, [a, e), all mapping to the same x. Within a
  // column the stroker draws vertical runs that include their upper end but
  // not their lower one, except where the line turns back up, and every row
  // between the column's top and bottom row gets drawn. Point sequences with
  // the same top and bottom rows differ only in:
  //  - the first segment's direction, where the column starts on its top or
  //    bottom row (from the top it can only go down, from inside it changes
  //    no pixel);
  //  - whether the bottom pixel is drawn: where the line turns there, or
  //    where it ends there and the segment to the next column starts;
  //  - the last segment's direction and end, which set the last pixel and
  //    direction the stroker carries into the segment to the next column.
  // A column that starts off its bottom row and ends inside the device goes
  // out as its first point, its top and bottom rows in an order that keeps
  // those, the start of its last moving segment where the end row does not
  // imply that segment's direction, and its last point. Other columns, and
  // the polyline's end columns, take the exact path.
  void Column(std::size_t a, std::size_t e) {
    if (e - a <= kSmallColumn) {
      for (std::size_t i = a; i < e; ++i) Push(i);
      return;
    }
    const std::size_t n = m_store.Count();
    const MinMax all = m_store.RangeMinMax(a, e);
    const int top = Row(all.max);
    const int bottom = Row(all.min);
    const int firstRow = RowAt(a);
    const int lastRow = RowAt(e - 1);
    if (a == 0 || e == n || firstRow == bottom || Side(lastRow) != 0) {
      ExactColumn(a, e);
      return;
    }
    const int x = PixelX(m_view.x, a);
    Push(a);
    if (top != bottom) {
      // Nearer end first: fewer pixels drawn twice. From the top row that is
      // down, as the reference goes.
      if (firstRow - top <= bottom - firstRow) {
        m_out.push_back({x, top});
        m_out.push_back({x, bottom});
      } else {
        m_out.push_back({x, bottom});
        m_out.push_back({x, top});
      }
      // Ending on the top row, the last move came from below; on the bottom
      // row, from above. In between, keep where it started.
      if (lastRow != top && lastRow != bottom) {
        const std::size_t lastMove =
            RowAt(e - 2) != lastRow ? e - 2 : m_store.FindLast(a, e - 2, RowDiffers(lastRow));
        if (lastMove != kNotFound) Push(lastMove);
      }
    }
    Push(e - 1);
  }

  const SeriesStore& m_store;
  const LineView& m_view;
  std::vector<PixelPoint>& m_out;
};

}  // namespace

std::vector<M4Column> M4Columns(const SeriesStore& store, const AxisMapping& x, int firstColumn,
                                int lastColumn) {
  std::vector<M4Column> columns;
  const std::size_t n = store.Count();
  const std::size_t a = ColumnEnd(x, 0, n, firstColumn - 1);
  const std::size_t b = ColumnEnd(x, a, n, lastColumn);
  for (std::size_t i = a; i < b;) {
    M4Column c;
    c.column = PixelX(x, i);
    c.begin = i;
    c.end = ColumnEnd(x, i + 1, b, c.column);
    c.first = c.begin;
    c.last = c.end - 1;
    const MinMax mm = store.RangeMinMax(c.begin, c.end);
    c.maxIndex = store.FindFirst(c.begin, c.end, [&](const MinMax& m) { return m.max >= mm.max; });
    c.minIndex = store.FindFirst(c.begin, c.end, [&](const MinMax& m) { return m.min <= mm.min; });
    columns.push_back(c);
    i = c.end;
  }
  return columns;
}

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
