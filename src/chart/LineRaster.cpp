#include "chart/LineRaster.h"

#include <algorithm>
#include <cstdlib>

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
  if (from != u0) {  // clipped: start where the line enters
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
  std::uint32_t* const bits = grid.bits;
  const std::ptrdiff_t stride = grid.stride;
  if (a.x == b.x) {  // vertical, or a single point: the column's rows between the ends
    const int from = std::max(std::min(a.y, b.y), 0);
    const int to = std::min(std::max(a.y, b.y), h - 1);
    std::uint32_t* p = bits + from * stride + a.x;
    for (int y = from; y <= to; ++y, p += stride) *p = pixel;
    return;
  }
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

void DrawPolyline(const PixelGrid& grid, const PixelPoint* points, std::size_t count,
                  std::uint32_t pixel) {
  // A run of points in one column sets the rows between its extremes, however
  // it zigzags: draw that span once, then the segment into the next column.
  std::size_t i = 0;
  while (i < count) {
    const int x = points[i].x;
    int top = points[i].y;
    int bottom = top;
    std::size_t j = i + 1;
    for (; j < count && points[j].x == x; ++j) {
      top = std::min(top, points[j].y);
      bottom = std::max(bottom, points[j].y);
    }
    DrawSegment(grid, {x, top}, {x, bottom}, pixel);
    if (j < count) DrawSegment(grid, points[j - 1], points[j], pixel);
    i = j;
  }
}

}  // namespace capmon::chart
