#include "turned_quad.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lk {

namespace {

// Where the four pixels of a sample are one colour: per pair of raster rows, the runs of such
// blocks of two by two along them, in order, each with its colour.
struct FlatRuns {
  struct Run {
    uint16_t start, end;  // samples whose top-left pixel is in [start, end) blend only `colour`
    uint32_t colour;
  };
  int width = 0, height = 0;
  std::vector<uint32_t> rowStart;  // the runs of row pair j are [rowStart[j], rowStart[j + 1])
  std::vector<Run> runs;
};
const cairo_user_data_key_t kFlatRunsKey{};

void dropFlatRuns(void* runs) { delete static_cast<FlatRuns*>(runs); }

const FlatRuns* flatRunsOf(cairo_surface_t* raster) {
  return static_cast<const FlatRuns*>(cairo_surface_get_user_data(raster, &kFlatRunsKey));
}

const uint32_t* rowOf(cairo_surface_t* raster, int y) {
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(raster) +
                                           static_cast<size_t>(y) * cairo_image_surface_get_stride(raster));
}

// Each channel of p times a / 255, rounded.
uint32_t times(uint32_t p, uint32_t a) {
  uint32_t rb = (p & 0xFF00FF) * a + 0x800080;
  rb = ((rb + ((rb >> 8) & 0xFF00FF)) >> 8) & 0xFF00FF;
  uint32_t ag = ((p >> 8) & 0xFF00FF) * a + 0x800080;
  ag = (ag + ((ag >> 8) & 0xFF00FF)) & 0xFF00FF00;
  return rb | ag;
}

// Premultiplied s over d. Channels cannot overflow: each of s is at most its alpha.
uint32_t over(uint32_t s, uint32_t d) { return s + times(d, 255 - (s >> 24)); }

// How many steps k >= 0 keep v + k * step within [lo, hi), v being within (perStep = 1 / step): worked
// out in floating point and put right by the exact sums.
int64_t stepsWithin(int64_t v, int64_t step, int64_t lo, int64_t hi, double perStep) {
  if (step == 0) return std::numeric_limits<int64_t>::max();
  int64_t bound = step > 0 ? hi - 1 : lo;
  auto k = static_cast<int64_t>(static_cast<double>(bound - v) * perStep);
  auto inside = [&](int64_t n) { return n >= 0 && v + n * step >= lo && v + n * step < hi; };
  while (k > 0 && !inside(k)) --k;
  while (inside(k + 1)) ++k;
  return k + 1;
}

// Source coordinates in 1/2^32 of a pixel.
constexpr double kOne = 4294967296.0;
constexpr int kFraction = 32;

}  // namespace

namespace {

// n pixels of one colour.
void fill(uint32_t* to, int n, uint32_t colour) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
  for (; n >= 4; n -= 4, to += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to), four);
#endif
  std::fill_n(to, n, colour);
}

}  // namespace

uint32_t blendFourPortable(const uint32_t top[2], const uint32_t bottom[2], uint32_t x256, uint32_t y128) {
  // Two channels a word, 24 bits apart: a channel times both weights stays below 2^23.
  auto blueRed = [](uint32_t p) -> uint64_t { return (p & 0xFF) | (uint64_t((p >> 16) & 0xFF) << 24); };
  auto greenAlpha = [](uint32_t p) -> uint64_t { return ((p >> 8) & 0xFF) | (uint64_t(p >> 24) << 24); };
  const uint64_t half = 16384 | (uint64_t(16384) << 24);
  uint32_t out = 0;
  for (auto [channels, shift] : {std::pair{+blueRed, 0}, std::pair{+greenAlpha, 8}}) {
    uint64_t left = channels(top[0]) * (128 - y128) + channels(bottom[0]) * y128;
    uint64_t right = channels(top[1]) * (128 - y128) + channels(bottom[1]) * y128;
    uint64_t sum = left * (256 - x256) + right * x256 + half;
    out |= uint32_t((sum >> 15) & 0xFF) << shift | uint32_t((sum >> 39) & 0xFF) << (shift + 16);
  }
  return out;
}

uint32_t blendFour(const uint32_t top[2], const uint32_t bottom[2], uint32_t x256, uint32_t y128) {
#if defined(__SSE2__)
  // The same sums, four channels at once: rows first in 16 bits, then columns in 32.
  const __m128i zero = _mm_setzero_si128();
  __m128i t = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), zero);
  __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), zero);
  __m128i rows = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<short>(128 - y128))),
                               _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(y128))));
  __m128i pairs = _mm_unpacklo_epi16(rows, _mm_unpackhi_epi64(rows, rows));
  __m128i sums = _mm_madd_epi16(pairs, _mm_set1_epi32(static_cast<int>((x256 << 16) | (256 - x256))));
  sums = _mm_srli_epi32(_mm_add_epi32(sums, _mm_set1_epi32(16384)), 15);
  sums = _mm_packs_epi32(sums, sums);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sums, sums)));
#else
  return blendFourPortable(top, bottom, x256, y128);
#endif
}

bool isTurned(const DrawQuad& q) {
  const Matrix& m = q.matrix;
  if (!q.smooth || (m.b == 0 && m.c == 0) || !q.raster) return false;
  if (cairo_surface_get_type(q.raster) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(q.raster) != CAIRO_FORMAT_ARGB32)
    return false;
  Matrix inverse = m.inverted();
  // Far beyond any picture's scale, the fixed-point steps would not hold; cairo draws those.
  for (double v : {inverse.a, inverse.b, inverse.c, inverse.d})
    if (!std::isfinite(v) || std::abs(v) > 1e6) return false;
  return std::isfinite(inverse.tx) && std::isfinite(inverse.ty) && m.determinant() != 0;
}

void prepareTurned(cairo_surface_t* raster) {
  if (flatRunsOf(raster)) return;
  cairo_surface_flush(raster);
  auto* runs = new FlatRuns;
  runs->width = cairo_image_surface_get_width(raster);
  runs->height = cairo_image_surface_get_height(raster);
  // A raster with little flat colour (a photograph) keeps no runs: it is blended pixel by pixel.
  const size_t most = static_cast<size_t>(runs->width) * runs->height / 16;
  runs->rowStart.reserve(static_cast<size_t>(std::max(runs->height, 1)));
  for (int j = 0; j + 1 < runs->height && runs->runs.size() <= most; ++j) {
    runs->rowStart.push_back(static_cast<uint32_t>(runs->runs.size()));
    const uint32_t* a = rowOf(raster, j);
    const uint32_t* b = rowOf(raster, j + 1);
    for (int i = 0; i + 1 < runs->width;) {
      int from = i;
      while (i + 1 < runs->width && a[i] == a[i + 1] && a[i] == b[i] && a[i] == b[i + 1]) ++i;
      // Two samples or more; a lone one is no quicker than a blend.
      if (i - from >= 2) runs->runs.push_back({static_cast<uint16_t>(from), static_cast<uint16_t>(i), a[from]});
      if (i == from) ++i;
    }
  }
  if (runs->runs.size() > most) {
    runs->runs.clear();
    runs->rowStart.clear();
  }
  runs->rowStart.resize(static_cast<size_t>(std::max(runs->height, 1)), static_cast<uint32_t>(runs->runs.size()));
  if (cairo_surface_set_user_data(raster, &kFlatRunsKey, runs, dropFlatRuns) != CAIRO_STATUS_SUCCESS) delete runs;
}

void paintTurned(unsigned char* pixels, int stride, const PixelRect& area, const DrawQuad& q) {
  if (area.isEmpty() || !isTurned(q)) return;
  auto alpha = static_cast<uint32_t>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
  if (alpha == 0) return;
  prepareTurned(q.raster);
  const FlatRuns* runs = flatRunsOf(q.raster);
  if (!runs) return;
  const int w = runs->width, h = runs->height;
  if (w <= 0 || h <= 0) return;
  const unsigned char* source = cairo_image_surface_get_data(q.raster);
  const int sourceStride = cairo_image_surface_get_stride(q.raster);
  // Device pixel centres to raster coordinates, less half a pixel: the sample's top-left pixel.
  const Matrix inverse = q.matrix.inverted();
  const int64_t stepX = std::llround(inverse.a * kOne), stepY = std::llround(inverse.b * kOne);
  const double perStepX = stepX ? 1.0 / static_cast<double>(stepX) : 0, perStepY = stepY ? 1.0 / static_cast<double>(stepY) : 0;
  auto place = [&](uint32_t* row, int x, uint32_t s) {
    if (alpha < 255) s = times(s, alpha);
    if (s) row[x] = over(s, row[x]);
  };
  // A raster row is wanted first at the far end of a target row's samples and then, a target row
  // later, a little nearer, so all of it soon after: each row is fetched ahead as a whole, rows
  // before the samples reach it. A frame's raster is not in the caches after the sleep between
  // frames, and a blend waiting for its pixels from memory was most of the time.
  std::vector<char> fetched(static_cast<size_t>(h), 0);
  constexpr int kRowsAhead = 2;
  auto fetchAhead = [&](int y) {
    double fromX = inverse.a * (area.x + 0.5) + inverse.c * (y + 0.5) + inverse.tx;
    double fromY = inverse.b * (area.x + 0.5) + inverse.d * (y + 0.5) + inverse.ty;
    double toX = fromX + inverse.a * area.width, toY = fromY + inverse.b * area.width;
    auto clampTo = [](double v, int n) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(n - 1))); };
    int r0 = clampTo(std::floor(std::min(fromY, toY)) - 1, h), r1 = clampTo(std::ceil(std::max(fromY, toY)) + 1, h);
    int c0 = clampTo(std::floor(std::min(fromX, toX)) - 1, w), c1 = clampTo(std::ceil(std::max(fromX, toX)) + 1, w);
    for (int r = r0; r <= r1; ++r) {
      if (fetched[static_cast<size_t>(r)]) continue;
      fetched[static_cast<size_t>(r)] = 1;
      const unsigned char* line = source + static_cast<size_t>(r) * sourceStride;
      for (int c = c0; c <= c1; c += 16) __builtin_prefetch(line + static_cast<size_t>(c) * 4);
    }
  };
  for (int y = area.y; y < area.y + kRowsAhead && y < area.y + area.height; ++y) fetchAhead(y);
  for (int y = area.y; y < area.y + area.height; ++y) {
    if (y + kRowsAhead < area.y + area.height) fetchAhead(y + kRowsAhead);
    double rowX = inverse.c * (y + 0.5) + inverse.tx + 0.5 * inverse.a - 0.5;
    double rowY = inverse.d * (y + 0.5) + inverse.ty + 0.5 * inverse.b - 0.5;
    // The pixels of this row whose samples may touch the raster (a pixel wider each side); found from
    // the quad alone, so that the steps below start from the same place whatever the area.
    double lo = -1e9, hi = 1e9;
    auto within = [&](double at, double step, double from, double to) {
      if (step == 0) {
        if (at < from || at >= to) hi = lo;
        return;
      }
      double p = (from - at) / step, r = (to - at) / step;
      if (p > r) std::swap(p, r);
      lo = std::max(lo, std::floor(p) - 1);
      hi = std::min(hi, std::ceil(r) + 1);
    };
    within(rowX, inverse.a, -1, w);
    within(rowY, inverse.b, -1, h);
    if (!(lo < hi)) continue;
    const auto start = static_cast<int64_t>(lo);
    const int64_t startX = std::llround((rowX + static_cast<double>(start) * inverse.a) * kOne);
    const int64_t startY = std::llround((rowY + static_cast<double>(start) * inverse.b) * kOne);
    int x = static_cast<int>(std::max<double>(lo, area.x));
    const int end = static_cast<int>(std::min<double>(hi, area.x + area.width));
    auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    int64_t fx = startX + (x - start) * stepX, fy = startY + (x - start) * stepY;
    auto next = [&] {
      ++x;
      fx += stepX;
      fy += stepY;
    };
    // The runs of the row pair last sampled, and the first of them that ends after the sample.
    int64_t rowPair = -2;
    const FlatRuns::Run *first = nullptr, *last = nullptr, *run = nullptr;
    while (x < end) {
      const int64_t ix = fx >> kFraction, iy = fy >> kFraction;
      if (ix < -1 || iy < -1 || ix >= w || iy >= h) {
        next();
        continue;
      }
      const auto x256 = static_cast<uint32_t>(fx >> (kFraction - 8)) & 255;
      const auto y128 = static_cast<uint32_t>(fy >> (kFraction - 7)) & 127;
      const auto* top = reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(std::max<int64_t>(iy, 0)) * sourceStride);
      const auto* bottom = reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(std::min<int64_t>(iy + 1, h - 1)) * sourceStride);
      if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
        if (iy != rowPair) {
          rowPair = iy;
          first = runs->runs.data() + runs->rowStart[static_cast<size_t>(iy)];
          last = runs->runs.data() + runs->rowStart[static_cast<size_t>(iy) + 1];
          run = std::partition_point(first, last, [&](const FlatRuns::Run& r) { return r.end <= ix; });
        } else {
          while (run < last && run->end <= ix) ++run;
          while (run > first && (run - 1)->end > ix) --run;
        }
        if (run < last && run->start <= ix) {
          // A stretch of one colour: as far as the samples stay on this run and this row pair.
          const int64_t xFrom = int64_t{run->start} << kFraction, xTo = int64_t{run->end} << kFraction;
          const int64_t yFrom = iy << kFraction, yTo = (iy + 1) << kFraction;
          const int64_t k = std::min({int64_t{end - x}, stepsWithin(fx, stepX, xFrom, xTo, perStepX),
                                      stepsWithin(fy, stepY, yFrom, yTo, perStepY)});
          const int count = static_cast<int>(std::max<int64_t>(k, 1));
          const uint32_t c = alpha < 255 ? times(run->colour, alpha) : run->colour;
          if (c >> 24 == 255)
            fill(row + x, count, c);
          else if (c)
            for (uint32_t* p = row + x; p < row + x + count; ++p) *p = over(c, *p);
          x += count;
          fx += count * stepX;
          fy += count * stepY;
          continue;
        }
        place(row, x, blendFour(top + ix, bottom + ix, x256, y128));
      } else {
        // At the raster's edge: pixels beyond it are clear.
        uint32_t t[2] = {0, 0}, b[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
          int64_t at = ix + i;
          if (at < 0 || at >= w) continue;
          if (iy >= 0) t[i] = top[at];
          if (iy + 1 < h) b[i] = bottom[at];
        }
        place(row, x, blendFourPortable(t, b, x256, y128));
      }
      next();
    }
  }
}

}  // namespace lk
