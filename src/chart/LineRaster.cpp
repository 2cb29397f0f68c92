#include "chart/LineRaster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace capmon::chart {

namespace {

std::int64_t FloorDiv(std::int64_t num, std::int64_t den) {  // den > 0
  const std::int64_t q = num / den;
  return (num % den != 0 && num < 0) ? q - 1 : q;
}

// One pixel per step of the major axis `u` from u0 to u1 (u0 < u1), the
// minor coordinate v following the exact line rounded half up:
// v(u) = v0 + floor((2 dv (u - u0) + du) / (2 du)). `put(u, v)` gets only the
// steps whose u lies in [0, uLimit); it checks v itself.
template <typename Put>
void Walk(int u0, int v0, int u1, int v1, int uLimit, Put put) {
  const std::int64_t du = std::int64_t{u1} - u0;
  const std::int64_t dv = std::int64_t{v1} - v0;
  const int from = std::max(u0, 0);
  const int to = std::min(u1, uLimit - 1);
  if (from > to) return;
  const std::int64_t den = 2 * du;
  std::int64_t v = v0;
  std::int64_t rest = du;  // in [0, den)
  if (from != u0) {        // clipped: start where the line enters
    const std::int64_t num = 2 * dv * (std::int64_t{from} - u0) + du;
    const std::int64_t q = FloorDiv(num, den);
    rest = num - q * den;
    v += q;
  }
  // |dv| <= du, so each step moves v by at most one.
  for (int u = from; u <= to; ++u) {
    put(u, v);
    rest += 2 * dv;
    if (rest >= den) {
      rest -= den;
      ++v;
    } else if (rest < 0) {
      rest += den;
      --v;
    }
  }
}

// A column's vertical run, clipped to the grid's rows; empty when top > bottom.
struct Span {
  int x = 0;
  int top = 0;
  int bottom = -1;
};

// The stride is read once: a store through a pixel pointer could, for all
// the compiler knows, change the grid it came from.
void FillColumn(const PixelGrid& grid, int x, int from, int to, std::uint32_t pixel) {
  const std::ptrdiff_t stride = grid.stride;
  std::uint32_t* p = grid.bits + from * stride + x;
  for (int y = from; y <= to; ++y, p += stride) *p = pixel;
}

}  // namespace

void DrawSegment(const PixelGrid& grid, PixelPoint a, PixelPoint b, std::uint32_t pixel) {
  const int w = grid.width;
  const int h = grid.height;
  if (w <= 0 || h <= 0) return;
  // Wholly beside the grid: nothing to set.
  if (std::max(a.x, b.x) < 0 || std::min(a.x, b.x) >= w || std::max(a.y, b.y) < 0 ||
      std::min(a.y, b.y) >= h) {
    return;
  }
  if (a.x == b.x) {  // vertical, or a single point: the column's rows between the ends
    FillColumn(grid, a.x, std::max(std::min(a.y, b.y), 0), std::min(std::max(a.y, b.y), h - 1),
               pixel);
    return;
  }
  std::uint32_t* const bits = grid.bits;
  const std::ptrdiff_t stride = grid.stride;
  if (a.y == b.y) {
    const int from = std::max(std::min(a.x, b.x), 0);
    const int to = std::min(std::max(a.x, b.x), w - 1);
    std::fill(bits + a.y * stride + from, bits + a.y * stride + to + 1, pixel);
    return;
  }
  const std::int64_t dx = std::abs(std::int64_t{b.x} - a.x);
  const std::int64_t dy = std::abs(std::int64_t{b.y} - a.y);
  if (dx >= dy) {
    if (a.x > b.x) std::swap(a, b);
    Walk(a.x, a.y, b.x, b.y, w, [&](int x, std::int64_t y) {
      if (y >= 0 && y < h) bits[y * stride + x] = pixel;
    });
  } else {
    if (a.y > b.y) std::swap(a, b);
    Walk(a.y, a.x, b.y, b.x, h, [&](int y, std::int64_t x) {
      if (x >= 0 && x < w) bits[y * stride + x] = pixel;
    });
  }
}

namespace {

// The runs of two neighbouring columns x and x + 1 (both on the grid): the
// rows they share take one 8-byte store for both pixels, which at dense
// data, where every column is a long run, halves the stores.
void FillColumnPair(const PixelGrid& grid, const Span& left, const Span& right,
                    std::uint32_t pixel) {
  const int shareTop = std::max(left.top, right.top);
  const int shareBottom = std::min(left.bottom, right.bottom);
  if (shareTop > shareBottom) {
    FillColumn(grid, left.x, left.top, left.bottom, pixel);
    FillColumn(grid, right.x, right.top, right.bottom, pixel);
    return;
  }
  FillColumn(grid, left.x, left.top, shareTop - 1, pixel);
  FillColumn(grid, right.x, right.top, shareTop - 1, pixel);
  const std::uint64_t two = (std::uint64_t{pixel} << 32) | pixel;
  const std::ptrdiff_t stride = grid.stride;
  std::uint32_t* p = grid.bits + shareTop * stride + left.x;
  for (int y = shareTop; y <= shareBottom; ++y, p += stride) std::memcpy(p, &two, 8);
  FillColumn(grid, left.x, shareBottom + 1, left.bottom, pixel);
  FillColumn(grid, right.x, shareBottom + 1, right.bottom, pixel);
}

}  // namespace

void DrawPolyline(const PixelGrid& grid, const PixelPoint* points, std::size_t count,
                  std::uint32_t pixel) {
  if (grid.width <= 0 || grid.height <= 0 || count == 0) return;
  // A run of points in one column sets the rows between its extremes, however
  // it zigzags: that span is set once (paired with the next column's where
  // they meet), and the segment into the next column drawn as it is.
  struct Run {
    int x;
    int top;
    int bottom;
    std::size_t end;  // one past its last point
  };
  const auto runFrom = [&](std::size_t i) {
    Run run{points[i].x, points[i].y, points[i].y, i + 1};
    for (; run.end < count && points[run.end].x == run.x; ++run.end) {
      run.top = std::min(run.top, points[run.end].y);
      run.bottom = std::max(run.bottom, points[run.end].y);
    }
    return run;
  };
  Span pending;  // waits for a partner in the next column
  const auto flush = [&] {
    if (pending.top <= pending.bottom)
      FillColumn(grid, pending.x, pending.top, pending.bottom, pixel);
    pending = Span{};
  };
  Run run = runFrom(0);
  while (true) {
    Span span{run.x, std::max(run.top, 0), std::min(run.bottom, grid.height - 1)};
    if (run.x < 0 || run.x >= grid.width) span = Span{};
    if (span.top <= span.bottom) {
      if (pending.top <= pending.bottom && pending.x + 1 == run.x) {
        FillColumnPair(grid, pending, span, pixel);
        pending = Span{};
      } else {
        flush();
        pending = span;
      }
    }
    if (run.end == count) break;
    const Run next = runFrom(run.end);
    // The segment between neighbouring columns sets pixels of those two
    // columns only, in the rows between its ends: when both runs hold those
    // rows, it adds nothing (on dense data, nearly always).
    const PixelPoint a = points[run.end - 1];
    const PixelPoint b = points[run.end];
    const bool covered = std::abs(next.x - run.x) == 1 &&
                         std::min(a.y, b.y) >= std::max(run.top, next.top) &&
                         std::max(a.y, b.y) <= std::min(run.bottom, next.bottom);
    if (!covered) DrawSegment(grid, a, b, pixel);
    run = next;
  }
  flush();
}

}  // namespace capmon::chart
