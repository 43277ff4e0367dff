#include "turned_quad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "frame_damage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lk {

namespace {

// Where the four pixels of a sample are one colour: per pair of raster rows, a bit for each block of
// two by two pixels whose top-left pixel is at that column. Blocks side by side that are both flat
// share two pixels, so a stretch of set bits is one colour, its first pixel's: samples are found flat
// by testing a few bits, and where their stretch ends by a scan of them, with nothing searched.
struct FlatRuns {
  int width = 0, height = 0;
  int words = 0;               // 64-bit words a row pair, one to spare; none when no block is kept flat
  std::vector<uint64_t> bits;  // row pair j's words start at j * words; columns w - 1 on are clear
  const unsigned char* rowPair(int64_t j) const {
    return reinterpret_cast<const unsigned char*>(bits.data() + static_cast<size_t>(j) * static_cast<size_t>(words));
  }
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
// out in floating point and put right by the exact products.
[[gnu::always_inline]] inline int64_t stepsWithin(int64_t v, int64_t step, int64_t lo, int64_t hi, double perStep) {
  if (step == 0) return std::numeric_limits<int64_t>::max();
  const int64_t room = step > 0 ? hi - 1 - v : v - lo, size = step > 0 ? step : -step;
  auto k = static_cast<int64_t>(static_cast<double>(room) * std::abs(perStep));
  while (k > 0 && k * size > room) --k;
  while ((k + 1) * size <= room) ++k;
  return k + 1;
}

// Whether the blocks of columns [from, to] of a row pair are all flat (to - from < 57).
[[gnu::always_inline]] inline bool allFlat(const unsigned char* rowPair, int64_t from, int64_t to) {
  uint64_t window;
  std::memcpy(&window, rowPair + (from >> 3), sizeof window);
  const uint64_t want = (uint64_t{2} << (to - from)) - 1;
  return ((window >> (from & 7)) & want) == want;
}

// Of a row pair's flat blocks, the column after the stretch of them that holds column `at`, and the
// first column of that stretch (columns from the raster's last on are clear, so a stretch ends there).
int64_t flatEnd(const unsigned char* rowPair, int64_t at) {
  const auto* bits = reinterpret_cast<const uint64_t*>(rowPair);
  int64_t word = at >> 6;
  uint64_t clear = ~bits[word] >> (at & 63);
  if (clear) return at + __builtin_ctzll(clear);
  while (!(clear = ~bits[++word])) {}
  return (word << 6) + __builtin_ctzll(clear);
}
int64_t flatStart(const unsigned char* rowPair, int64_t at) {
  const auto* bits = reinterpret_cast<const uint64_t*>(rowPair);
  int64_t word = at >> 6;
  uint64_t clear = ~bits[word] << (63 - (at & 63));
  if (clear) return at - __builtin_clzll(clear) + 1;
  while (word > 0)
    if ((clear = ~bits[--word])) return (word << 6) + (63 - __builtin_clzll(clear)) + 1;
  return 0;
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

uint32_t overPortable(uint32_t s, uint32_t d) { return over(s, d); }

void overStretch(uint32_t* to, int n, uint32_t c) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi16(static_cast<short>(255 - (c >> 24)));
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i colour = _mm_set1_epi32(static_cast<int>(c));
  // times(): t = d * k + 128, then (t + (t >> 8)) >> 8, which stays within 16 bits.
  auto scaled = [&](__m128i d) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, keep), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; n >= 4; n -= 4, to += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
    __m128i lo = scaled(_mm_unpacklo_epi8(d, zero)), hi = scaled(_mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_add_epi8(colour, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; n > 0; --n, ++to) *to = over(c, *to);
}

void overFour(const uint32_t s[4], const uint32_t d[4], uint32_t out[4]) {
#if defined(__SSE2__)
  // overStretch's sums, with each pixel's own alpha spread over its channels.
  const __m128i zero = _mm_setzero_si128();
  const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  __m128i keep = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(source, 24));
  keep = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
  const __m128i half = _mm_set1_epi16(0x80);
  auto scaled = [&](__m128i c, __m128i k) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, k), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  const __m128i lo = scaled(_mm_unpacklo_epi8(under, zero), _mm_unpacklo_epi32(keep, keep));
  const __m128i hi = scaled(_mm_unpackhi_epi8(under, zero), _mm_unpackhi_epi32(keep, keep));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_add_epi8(source, _mm_packus_epi16(lo, hi)));
#else
  for (int k = 0; k < 4; ++k) out[k] = over(s[k], d[k]);
#endif
}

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

void blendFourAlong(const uint32_t* top, const uint32_t* bottom, uint32_t fx, uint32_t stepX, uint32_t fy, uint32_t stepY,
                    uint32_t out[4]) {
#if defined(__SSE2__)
  // blendFour's sums for four samples at once. The samples' left pixels are top[0..3] and their right
  // ones top[1..4], so each is one load; a pixel's weights are spread over its four channels.
  const __m128i zero = _mm_setzero_si128();
  auto lanes = [](uint32_t from, uint32_t step) {
    return _mm_set_epi32(static_cast<int>(from + 3 * step), static_cast<int>(from + 2 * step),
                         static_cast<int>(from + step), static_cast<int>(from));
  };
  const __m128i x = _mm_srli_epi32(lanes(fx, stepX), 24), y = _mm_srli_epi32(lanes(fy, stepY), 25);
  // Per pixel k: y in each of its four 16-bit channels, pixels 0 and 1 in yA, 2 and 3 in yB.
  __m128i y16 = _mm_packs_epi32(y, y);
  y16 = _mm_unpacklo_epi16(y16, y16);
  const __m128i yA = _mm_unpacklo_epi32(y16, y16), yB = _mm_unpackhi_epi32(y16, y16);
  const __m128i full = _mm_set1_epi16(128);
  const __m128i uA = _mm_sub_epi16(full, yA), uB = _mm_sub_epi16(full, yB);
  auto load = [](const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  const __m128i tl = load(top), tr = load(top + 1), bl = load(bottom), br = load(bottom + 1);
  auto rows = [&](__m128i t, __m128i b, __m128i u, __m128i v) {
    return _mm_add_epi16(_mm_mullo_epi16(t, u), _mm_mullo_epi16(b, v));
  };
  const __m128i leftA = rows(_mm_unpacklo_epi8(tl, zero), _mm_unpacklo_epi8(bl, zero), uA, yA);
  const __m128i leftB = rows(_mm_unpackhi_epi8(tl, zero), _mm_unpackhi_epi8(bl, zero), uB, yB);
  const __m128i rightA = rows(_mm_unpacklo_epi8(tr, zero), _mm_unpacklo_epi8(br, zero), uA, yA);
  const __m128i rightB = rows(_mm_unpackhi_epi8(tr, zero), _mm_unpackhi_epi8(br, zero), uB, yB);
  // Column weights (256 - x, x) as the 16-bit pair of each pixel's 32-bit lane.
  const __m128i weights = _mm_or_si128(_mm_slli_epi32(x, 16), _mm_sub_epi32(_mm_set1_epi32(256), x));
  const __m128i half = _mm_set1_epi32(16384);
  auto sums = [&](__m128i pairs, __m128i weight) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weight), half), 15);
  };
  const __m128i p0 = sums(_mm_unpacklo_epi16(leftA, rightA), _mm_shuffle_epi32(weights, 0x00));
  const __m128i p1 = sums(_mm_unpackhi_epi16(leftA, rightA), _mm_shuffle_epi32(weights, 0x55));
  const __m128i p2 = sums(_mm_unpacklo_epi16(leftB, rightB), _mm_shuffle_epi32(weights, 0xAA));
  const __m128i p3 = sums(_mm_unpackhi_epi16(leftB, rightB), _mm_shuffle_epi32(weights, 0xFF));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3)));
#else
  for (uint32_t k = 0; k < 4; ++k)
    out[k] = blendFourPortable(top + k, bottom + k, (fx + k * stepX) >> 24, (fy + k * stepY) >> 25);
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
  const int w = runs->width = cairo_image_surface_get_width(raster);
  const int h = runs->height = cairo_image_surface_get_height(raster);
  if (w >= 2 && h >= 2) {
    runs->words = (w + 63) / 64 + 1;
    runs->bits.assign(static_cast<size_t>(runs->words) * static_cast<size_t>(h - 1), 0);
    size_t flat = 0;
    for (int j = 0; j + 1 < h; ++j) {
      const uint32_t* a = rowOf(raster, j);
      const uint32_t* b = rowOf(raster, j + 1);
      uint64_t* bits = runs->bits.data() + static_cast<size_t>(j) * static_cast<size_t>(runs->words);
      for (int i = 0; i + 1 < w; ++i)
        if (a[i] == a[i + 1] && a[i] == b[i] && a[i] == b[i + 1]) {
          bits[i >> 6] |= uint64_t{1} << (i & 63);
          ++flat;
        }
    }
    // A raster with little flat colour (a photograph) keeps no bits: it is blended pixel by pixel.
    if (flat < static_cast<size_t>(w - 1) * static_cast<size_t>(h - 1) / 8) {
      runs->words = 0;
      runs->bits = {};
    }
  }
  if (cairo_surface_set_user_data(raster, &kFlatRunsKey, runs, dropFlatRuns) != CAIRO_STATUS_SUCCESS) delete runs;
}

namespace {

// Walks a turned quad over an area row by row, handing each stretch of one colour and each blended
// pixel to an emitter (colours premultiplied, the quad's alpha applied). The steps along a row start
// from the quad alone, so that each pixel comes out the same whatever area it is walked in.
class TurnedWalk {
 public:
  TurnedWalk(const DrawQuad& q, const PixelRect& area) : area_(area) {
    if (area.isEmpty() || !isTurned(q)) return;
    alpha_ = static_cast<uint32_t>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
    if (alpha_ == 0) return;
    prepareTurned(q.raster);
    runs_ = flatRunsOf(q.raster);
    if (!runs_ || runs_->width <= 0 || runs_->height <= 0) return;
    w_ = runs_->width;
    h_ = runs_->height;
    source_ = cairo_image_surface_get_data(q.raster);
    sourceStride_ = cairo_image_surface_get_stride(q.raster);
    // Device pixel centres to raster coordinates, less half a pixel: the sample's top-left pixel.
    inverse_ = q.matrix.inverted();
    stepX_ = std::llround(inverse_.a * kOne);
    stepY_ = std::llround(inverse_.b * kOne);
    perStepX_ = stepX_ ? 1.0 / static_cast<double>(stepX_) : 0;
    perStepY_ = stepY_ ? 1.0 / static_cast<double>(stepY_) : 0;
    fetched_.assign(static_cast<size_t>(h_), 0);
    for (int y = area.y; y < area.y + kRowsAhead && y < area.y + area.height; ++y) fetchAhead(y);
    ok_ = true;
  }
  bool ok() const { return ok_; }

  // Row y of the area (rows in order): emit.flat(x, count, colour) and emit.blended(x, colour), in order.
  template <class Emit>
  void row(int y, Emit& emit) {
    if (y + kRowsAhead < area_.y + area_.height) fetchAhead(y + kRowsAhead);
    const int w = w_, h = h_;
    const double rowX = inverse_.c * (y + 0.5) + inverse_.tx + 0.5 * inverse_.a - 0.5;
    const double rowY = inverse_.d * (y + 0.5) + inverse_.ty + 0.5 * inverse_.b - 0.5;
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
    within(rowX, inverse_.a, -1, w);
    within(rowY, inverse_.b, -1, h);
    if (!(lo < hi)) return;
    const auto start = static_cast<int64_t>(lo);
    const int64_t startX = std::llround((rowX + static_cast<double>(start) * inverse_.a) * kOne);
    const int64_t startY = std::llround((rowY + static_cast<double>(start) * inverse_.b) * kOne);
    int x = static_cast<int>(std::max<double>(lo, area_.x));
    const int end = static_cast<int>(std::min<double>(hi, area_.x + area_.width));
    const int64_t stepX = stepX_, stepY = stepY_;
    int64_t fx = startX + (x - start) * stepX, fy = startY + (x - start) * stepY;
    auto next = [&] {
      ++x;
      fx += stepX;
      fy += stepY;
    };
    const uint32_t alpha = alpha_;
    auto faded = [alpha](uint32_t c) { return alpha < 255 ? times(c, alpha) : c; };
    while (x < end) {
      const int64_t ix = fx >> kFraction, iy = fy >> kFraction;
      if (ix < -1 || iy < -1 || ix >= w || iy >= h) {
        next();
        continue;
      }
      const auto x256 = static_cast<uint32_t>(fx >> (kFraction - 8)) & 255;
      const auto y128 = static_cast<uint32_t>(fy >> (kFraction - 7)) & 127;
      const auto* top = reinterpret_cast<const uint32_t*>(source_ + static_cast<size_t>(std::max<int64_t>(iy, 0)) * sourceStride_);
      const auto* bottom = reinterpret_cast<const uint32_t*>(source_ + static_cast<size_t>(std::min<int64_t>(iy + 1, h - 1)) * sourceStride_);
      if (ix >= 0 && iy >= 0 && ix + 1 < w && iy + 1 < h) {
        // Within the raster: as far as the samples stay on this row pair and off its last column.
        const int64_t n = std::min({int64_t{end - x}, stepsWithin(fy, stepY, iy << kFraction, (iy + 1) << kFraction, perStepY_),
                                    stepsWithin(fx, stepX, 0, int64_t{w - 1} << kFraction, perStepX_)});
        rowPair(static_cast<int>(n), top, bottom, runs_->words ? runs_->rowPair(iy) : nullptr, x, fx, fy, emit);
        continue;
      } else {
        // At the raster's edge: pixels beyond it are clear.
        uint32_t t[2] = {0, 0}, b[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
          int64_t at = ix + i;
          if (at < 0 || at >= w) continue;
          if (iy >= 0) t[i] = top[at];
          if (iy + 1 < h) b[i] = bottom[at];
        }
        emit.blended(x, faded(blendFourPortable(t, b, x256, y128)));
      }
      next();
    }
  }

  // n samples on one row pair, all within the raster, from target pixel x on: four at a time, flat
  // ones (whose colour is their first pixel's) as one stretch, the others blended together where
  // their left pixels lie side by side.
  template <class Emit>
  void rowPair(int n, const uint32_t* top, const uint32_t* bottom, const unsigned char* flat, int& x, int64_t& fx,
               int64_t& fy, Emit& emit) {
    const int64_t stepX = stepX_, stepY = stepY_;
    const uint32_t alpha = alpha_;
    auto faded = [alpha](uint32_t c) { return alpha < 255 ? times(c, alpha) : c; };
    auto advance = [&](int k) {
      x += k;
      fx += k * stepX;
      fy += k * stepY;
      n -= k;
    };
    // Whether every block from column `from` to `to`, either way, is flat.
    auto flatBetween = [flat](int64_t from, int64_t to) {
      return flat && std::abs(to - from) < 57 && allFlat(flat, std::min(from, to), std::max(from, to));
    };
    while (n >= 4) {
      const int64_t at = fx >> kFraction;
      int64_t last = (fx + 3 * stepX) >> kFraction;
      if (flatBetween(at, last)) {
        // A stretch of one colour: as far as the samples stay on flat blocks.
        int64_t k = n;
        if (stepX > 0)
          k = std::min(k, stepsWithin(fx, stepX, 0, flatEnd(flat, at) << kFraction, perStepX_));
        else if (stepX < 0)
          k = std::min(k, stepsWithin(fx, stepX, flatStart(flat, at) << kFraction, 0, perStepX_));
        emit.flat(x, static_cast<int>(k), faded(top[at]));
        advance(static_cast<int>(k));
        continue;
      }
      uint32_t four[4];
      if (last - at == 3) {
        blendFourAlong(top + at, bottom + at, static_cast<uint32_t>(fx), static_cast<uint32_t>(stepX),
                       static_cast<uint32_t>(fy), static_cast<uint32_t>(stepY), four);
      } else {
        for (int k = 0; k < 4; ++k) {
          const int64_t kx = fx + k * stepX, ky = fy + k * stepY;
          four[k] = blendFour(top + (kx >> kFraction), bottom + (kx >> kFraction),
                              static_cast<uint32_t>(kx >> (kFraction - 8)) & 255, static_cast<uint32_t>(ky >> (kFraction - 7)) & 127);
        }
      }
      if (alpha < 255)
        for (uint32_t& c : four) c = times(c, alpha);
      emit.four(x, four);
      advance(4);
    }
    for (; n > 0; advance(1)) {
      const int64_t at = fx >> kFraction;
      const uint32_t c = flatBetween(at, at)
                             ? top[at]
                             : blendFour(top + at, bottom + at, static_cast<uint32_t>(fx >> (kFraction - 8)) & 255,
                                         static_cast<uint32_t>(fy >> (kFraction - 7)) & 127);
      emit.blended(x, faded(c));
    }
  }

 private:
  // A raster row is wanted first at the far end of a target row's samples and then, a target row
  // later, a little nearer, so all of it soon after: each row is fetched ahead as a whole, rows
  // before the samples reach it. A frame's raster is not in the caches after the sleep between
  // frames, and a blend waiting for its pixels from memory was most of the time.
  static constexpr int kRowsAhead = 2;
  void fetchAhead(int y) {
    const Matrix& inverse = inverse_;
    double fromX = inverse.a * (area_.x + 0.5) + inverse.c * (y + 0.5) + inverse.tx;
    double fromY = inverse.b * (area_.x + 0.5) + inverse.d * (y + 0.5) + inverse.ty;
    double toX = fromX + inverse.a * area_.width, toY = fromY + inverse.b * area_.width;
    auto clampTo = [](double v, int n) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(n - 1))); };
    int r0 = clampTo(std::floor(std::min(fromY, toY)) - 1, h_), r1 = clampTo(std::ceil(std::max(fromY, toY)) + 1, h_);
    int c0 = clampTo(std::floor(std::min(fromX, toX)) - 1, w_), c1 = clampTo(std::ceil(std::max(fromX, toX)) + 1, w_);
    for (int r = r0; r <= r1; ++r) {
      if (fetched_[static_cast<size_t>(r)]) continue;
      fetched_[static_cast<size_t>(r)] = 1;
      const unsigned char* line = source_ + static_cast<size_t>(r) * sourceStride_;
      for (int c = c0; c <= c1; c += 16) __builtin_prefetch(line + static_cast<size_t>(c) * 4);
      if (runs_->words && r + 1 < h_) {
        const unsigned char* flat = runs_->rowPair(r);
        for (int c = c0 >> 3; c <= (c1 >> 3) + 8; c += 64) __builtin_prefetch(flat + c);
      }
    }
  }

  PixelRect area_;
  bool ok_ = false;
  uint32_t alpha_ = 0;
  const FlatRuns* runs_ = nullptr;
  int w_ = 0, h_ = 0;
  const unsigned char* source_ = nullptr;
  int sourceStride_ = 0;
  Matrix inverse_;
  int64_t stepX_ = 0, stepY_ = 0;
  double perStepX_ = 0, perStepY_ = 0;
  std::vector<char> fetched_;
};

// n pixels of colour c over what they hold: opaque ones filled, clear ones left.
void paintStretch(uint32_t* to, int n, uint32_t c) {
  if (c >> 24 == 255)
    fill(to, n, c);
  else if (c)
    overStretch(to, n, c);
}

// Emits straight onto the target's row.
struct PaintEmit {
  uint32_t* row = nullptr;
  void flat(int x, int count, uint32_t c) { paintStretch(row + x, count, c); }
  void blended(int x, uint32_t s) {
    if (s) row[x] = over(s, row[x]);
  }
  void four(int x, const uint32_t s[4]) { overFour(s, row + x, row + x); }
};

}  // namespace

void paintTurned(unsigned char* pixels, int stride, const PixelRect& area, const DrawQuad& q) {
  TurnedWalk walk(q, area);
  if (!walk.ok()) return;
  PaintEmit emit;
  for (int y = area.y; y < area.y + area.height; ++y) {
    emit.row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    walk.row(y, emit);
  }
}

namespace {

// Emits onto the target's row what lies under with the quad over it, from `done` on: where the quad
// is opaque what lies under is never read.
struct OverUnderEmit {
  uint32_t* row = nullptr;
  const uint32_t* below = nullptr;  // below[x - ux] lies under device pixel x
  int ux = 0;
  int done = 0;
  void under(int to) {
    if (done < to) std::copy(below + (done - ux), below + (to - ux), row + done);
    done = to;
  }
  void flat(int x, int count, uint32_t c) {
    under(x);
    if (c >> 24 == 255) {
      fill(row + x, count, c);
    } else {
      std::copy(below + (x - ux), below + (x + count - ux), row + x);
      if (c) overStretch(row + x, count, c);
    }
    done = x + count;
  }
  void blended(int x, uint32_t s) {
    under(x);
    row[x] = s >> 24 == 255 ? s : s ? over(s, below[x - ux]) : below[x - ux];
    done = x + 1;
  }
  void four(int x, const uint32_t s[4]) {
    under(x);
    if ((s[0] & s[1] & s[2] & s[3]) >> 24 == 255)
      std::copy_n(s, 4, row + x);
    else
      overFour(s, below + (x - ux), row + x);
    done = x + 4;
  }
};

}  // namespace

void paintTurnedOver(unsigned char* pixels, int stride, const PixelRect& area, const DrawQuad& q, const Underlay& under) {
  const PixelRect within = q.clip ? intersection(area, *q.clip) : area;
  TurnedWalk walk(q, within);
  OverUnderEmit emit;
  emit.ux = under.x;
  for (int y = area.y; y < area.y + area.height; ++y) {
    emit.row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
    emit.below = reinterpret_cast<const uint32_t*>(under.pixels + static_cast<ptrdiff_t>(y - under.y) * under.stride);
    emit.done = area.x;
    if (walk.ok() && y >= within.y && y < within.y + within.height) walk.row(y, emit);
    emit.under(area.x + area.width);
  }
}

}  // namespace lk
