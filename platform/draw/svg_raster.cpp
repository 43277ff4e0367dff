#include "svg_raster.h"

#include <cairo-tee.h>
#include <librsvg/rsvg.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <regex>
#include <vector>

#include "asset_library.h"
#include "frame_damage.h"
#include "image_header.h"
#include "svg_start.h"

namespace lk {

// The opening tags named `name`, in order.
std::vector<std::string> openingTags(const std::string& text, const std::string& name, size_t most = SIZE_MAX);

namespace {

// The value of attribute `name` in the tag text, if it is there. Found without a regular expression:
// a value may be megabytes long (an embedded image), too long for std::regex, which recurses per
// character.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
  for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
    size_t i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    size_t end = tag.find(tag[i], i + 1);
    if (end == std::string::npos) return std::nullopt;
    return tag.substr(i + 1, end - i - 1);
  }
  return std::nullopt;
}

// A length in user units: a plain number or one in px; nothing else (percentages, mm) is read.
std::optional<double> userLength(const std::optional<std::string>& text) {
  if (!text) return 0.0;  // absent: the attribute's default of 0
  const char* s = text->c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (end == s || !std::isfinite(v)) return std::nullopt;
  std::string rest(end);
  rest.erase(std::remove_if(rest.begin(), rest.end(), [](unsigned char c) { return std::isspace(c); }), rest.end());
  if (!rest.empty() && rest != "px") return std::nullopt;
  return v;
}

std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  const char* s = text.c_str();
  for (;;) {
    while (*s && (std::isspace(static_cast<unsigned char>(*s)) || *s == ',')) ++s;
    if (!*s) break;
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s) return {};
    out.push_back(v);
    s = end;
  }
  return out;
}

// The greatest common length of `lengths` on a grain of 1/1000 unit; 0 when there are none.
double commonGrain(const std::vector<double>& lengths) {
  long long g = 0;
  for (double l : lengths) {
    long long milli = std::llround(std::abs(l) * 1000);
    if (milli != 0) g = std::gcd(g, milli);
  }
  return g / 1000.0;
}

struct Pages {
  void* at;
  size_t bytes;
  std::shared_ptr<PagePool> pool;  // where they go back to; none: to the system
};

void releasePages(void* data) {
  auto* p = static_cast<Pages*>(data);
  if (p->pool)
    p->pool->give(p->at, p->bytes);
  else
    munmap(p->at, PagePool::roundUp(p->bytes));
  delete p;
}

const cairo_user_data_key_t kPagesKey{};

std::string fromBase64(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int held = 0;
  for (char ch : text) {
    int v = ch >= 'A' && ch <= 'Z' ? ch - 'A'
            : ch >= 'a' && ch <= 'z' ? ch - 'a' + 26
            : ch >= '0' && ch <= '9' ? ch - '0' + 52
            : ch == '+' || ch == '-' ? 62
            : ch == '/' || ch == '_' ? 63
                                     : -1;
    if (v < 0) continue;  // padding, white space
    bits = bits << 6 | static_cast<unsigned>(v);
    held += 6;
    if (held >= 8) {
      held -= 8;
      out += static_cast<char>((bits >> held) & 0xff);
    }
  }
  return out;
}

// Why the image an <image> tag names may not be drawn; empty when it may.
std::string imageFault(const std::string& tag, const std::filesystem::path& folder) {
  auto href = attribute(tag, "href");
  if (!href) href = attribute(tag, "xlink:href");
  if (!href || href->empty()) return {};
  std::string bytes;
  if (href->rfind("data:", 0) == 0) {
    size_t comma = href->find(',');
    if (comma == std::string::npos) return "an image inside it has no data";
    std::string_view meta = std::string_view(*href).substr(5, comma - 5);
    std::string_view data = std::string_view(*href).substr(comma + 1);
    bool base64 = meta.size() >= 7 && meta.substr(meta.size() - 7) == ";base64";
    bytes = base64 ? fromBase64(data) : std::string(data);
  } else {
    std::string name = href->rfind("file:", 0) == 0 ? std::string() : *href;
    if (name.empty() || name.find(':') != std::string::npos)
      return "an image inside it is '" + *href + "', not a file beside it";
    std::filesystem::path file = folder / name;
    if (std::string fault = assetFileFault(file, AssetLibrary::kMaxPictureBytes); !fault.empty())
      return "an image inside it: " + fault;
    try {
      bytes = readAssetText(file, AssetLibrary::kMaxPictureBytes);
    } catch (const AssetError& e) {
      return std::string("an image inside it: ") + e.what();
    }
  }
  auto header = readImageHeader(bytes);
  if (!header) return "an image inside it is not a PNG, JPEG or GIF";
  if (!withinRasterCap(header->width, header->height))
    return "an image inside it is " + std::to_string(header->width) + " x " + std::to_string(header->height) +
           " pixels, more than " + std::to_string(kMaxRasterSide) + " a side or " +
           std::to_string(kMaxRasterPixels >> 20) + " M pixels";
  return {};
}

}  // namespace

RsvgHandle* openSvgFile(const std::string& path, std::string* why, std::string* textOut) {
  awaitSvgStart();
  std::string text;
  try {
    text = readAssetText(path, AssetLibrary::kMaxPictureBytes);
  } catch (const AssetError& e) {
    // The reason alone: whoever reports it names the file.
    std::string what = e.what();
    *why = what.rfind(path + ": ", 0) == 0 ? what.substr(path.size() + 2) : what;
    return nullptr;
  }
  if (text.empty()) {
    *why = "is empty";
    return nullptr;
  }
  if (text.find("<!ENTITY") != std::string::npos) {
    *why = "declares entities, which are not read (a few of them can expand without end)";
    return nullptr;
  }
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (const std::string& tag : openingTags(text, "image")) {
    if (std::string fault = imageFault(tag, folder); !fault.empty()) {
      *why = fault;
      return nullptr;
    }
  }
  // Read from the text already checked, not from the file again; links resolve beside the file.
  GInputStream* in = g_memory_input_stream_new_from_data(g_memdup2(text.data(), text.size()), text.size(), g_free);
  GFile* base = g_file_new_for_path(path.c_str());
  GError* err = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_stream_sync(in, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &err);
  g_object_unref(base);
  g_object_unref(in);
  if (!svg) {
    *why = err && err->message && *err->message ? err->message : "not an SVG picture";
    if (err) g_error_free(err);
    return nullptr;
  }
  if (err) g_error_free(err);
  rsvg_handle_set_dpi(svg, 96);
  if (textOut) *textOut = std::move(text);
  return svg;
}

cairo_surface_t* newKeptSurface(int pw, int ph, bool prefault, const std::shared_ptr<PagePool>& pool, bool clear,
                                cairo_format_t format) {
  int stride = cairo_format_stride_for_width(format, pw);
  if (pw <= 0 || ph <= 0 || stride <= 0) return nullptr;
  size_t bytes = static_cast<size_t>(stride) * ph;
  void* at = nullptr;
  if (pool) {
    at = pool->take(bytes, prefault, clear);
  } else {
    // Fresh anonymous pages are already clear.
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (prefault ? MAP_POPULATE : 0);
    at = mmap(nullptr, PagePool::roundUp(bytes), PROT_READ | PROT_WRITE, flags, -1, 0);
    if (at == MAP_FAILED) at = nullptr;
  }
  if (!at) return nullptr;
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(static_cast<unsigned char*>(at), format, pw, ph, stride);
  auto* pages = new Pages{at, bytes, pool};
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(s, &kPagesKey, pages, releasePages) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    releasePages(pages);
    return nullptr;
  }
  return s;
}

// The opening tags named `name`, in order: "<name" then a space, '/' or '>', up to the next '>'.
std::vector<std::string> openingTags(const std::string& text, const std::string& name, size_t most) {
  std::vector<std::string> tags;
  std::string open = "<" + name;
  for (size_t at = text.find(open); at != std::string::npos && tags.size() < most; at = text.find(open, at + 1)) {
    size_t after = at + open.size();
    if (after < text.size() && !std::isspace(static_cast<unsigned char>(text[after])) && text[after] != '>' &&
        text[after] != '/')
      continue;  // a longer name
    size_t end = text.find('>', after);
    if (end == std::string::npos) break;
    tags.push_back(text.substr(at, end + 1 - at));
  }
  return tags;
}

PatternGrain patternGrainOf(const std::string& text) {
  // Most pictures have no pattern: nothing to snap, and the text is not read further.
  std::vector<std::string> patterns = openingTags(text, "pattern");
  if (patterns.empty()) return {};
  std::vector<double> xs, ys;
  // The outer view box scales user units to the picture's units.
  double rx = 1, ry = 1;
  static const std::regex translate("^\\s*translate\\s*\\(([^)]*)\\)\\s*$");
  if (auto svg = openingTags(text, "svg", 1); !svg.empty()) {
    const std::string& tag = svg.front();
    if (auto vb = attribute(tag, "viewBox")) {
      std::vector<double> v = numbers(*vb);
      auto w = attribute(tag, "width"), h = attribute(tag, "height");
      if (v.size() == 4 && v[2] > 0 && v[3] > 0) {
        auto uw = userLength(w), uh = userLength(h);
        if (!uw || !uh) return {};
        if (w) rx = *uw / v[2];
        if (h) ry = *uh / v[3];
        if (!w && h) rx = ry;
        if (w && !h) ry = rx;
        // The picture's own edges too, so that its last pixels are not partly covered.
        xs.insert(xs.end(), {v[0], v[2]});
        ys.insert(ys.end(), {v[1], v[3]});
      }
    } else {
      auto uw = userLength(attribute(tag, "width")), uh = userLength(attribute(tag, "height"));
      if (!uw || !uh) return {};
      xs.push_back(*uw);
      ys.push_back(*uh);
    }
  }
  bool any = false;
  for (const std::string& tag : patterns) {
    if (attribute(tag, "patternUnits").value_or("") != "userSpaceOnUse") return {};
    auto w = userLength(attribute(tag, "width")), h = userLength(attribute(tag, "height"));
    auto x = userLength(attribute(tag, "x")), y = userLength(attribute(tag, "y"));
    if (!w || !h || !x || !y || *w <= 0 || *h <= 0) return {};
    xs.insert(xs.end(), {*w, *x});
    ys.insert(ys.end(), {*h, *y});
    if (auto t = attribute(tag, "patternTransform")) {
      std::smatch tm;
      if (t->size() > 200 || !std::regex_match(*t, tm, translate)) return {};
      std::vector<double> v = numbers(tm[1].str());
      if (v.empty() || v.size() > 2) return {};
      xs.push_back(v[0]);
      ys.push_back(v.size() == 2 ? v[1] : 0);
    }
    any = true;
  }
  if (!any) return {};
  for (double& v : xs) v *= rx;
  for (double& v : ys) v *= ry;
  return {commonGrain(xs), commonGrain(ys)};
}

bool replaysInBands(const std::string& text) {
  for (const char* tag : {"pattern", "image", "text", "textPath", "tspan", "filter", "mask", "marker", "use", "symbol",
                          "style", "switch", "foreignObject"})
    if (!openingTags(text, tag, 1).empty()) return false;
  // By attribute or by style: an element drawn through a group of its own (opacity, unlike fill-opacity,
  // stroke-opacity and stop-opacity, is one).
  for (const char* word : {"filter", "mask", "mix-blend-mode", "isolation"})
    if (text.find(word) != std::string::npos) return false;
  for (size_t at = text.find("opacity"); at != std::string::npos; at = text.find("opacity", at + 1))
    if (at == 0 || text[at - 1] != '-') return false;
  return true;
}

double snappedScale(double scale, double grain) {
  if (!(grain > 0) || !(scale > 0)) return scale;
  double s = std::ceil(scale * grain - 1e-9) / grain;
  // Beyond this the extra pixels cost more than the whole tiles save.
  return s <= scale * 1.12 ? s : scale;
}

namespace {

// Rows [y0, y1) of `to` resampled from `from` scaled by (rx, ry). cairo rounds the transform about the
// middle of the area painted, so the rows depend on where the bands lie, never on which thread paints
// them or whether several do.
void resampleRows(cairo_surface_t* from, cairo_surface_t* to, double rx, double ry, int y0, int y1) {
  int w = cairo_image_surface_get_width(to), h = cairo_image_surface_get_height(to);
  // Surfaces of its own over the same pixels: a cairo surface may not be drawn on from two threads.
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      cairo_image_surface_get_data(from), CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(from),
      cairo_image_surface_get_height(from), cairo_image_surface_get_stride(from));
  cairo_surface_t* target = cairo_image_surface_create_for_data(cairo_image_surface_get_data(to), CAIRO_FORMAT_ARGB32,
                                                                w, h, cairo_image_surface_get_stride(to));
  cairo_t* cr = cairo_create(target);
  cairo_rectangle(cr, 0, y0, w, y1 - y0);
  cairo_clip(cr);
  cairo_scale(cr, rx, ry);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_finish(target);
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
}

int resampleBandsFor(cairo_surface_t* to) { return std::clamp(cairo_image_surface_get_height(to) / 64, 1, kResampleBands); }

// The pixels of a picture drawn at a snapped scale (tx, ty), never fewer than the raster's own.
std::pair<int, int> snappedSize(double width, double height, double tx, double ty, int pw, int ph) {
  return {std::max(pw, static_cast<int>(std::ceil(width * tx - 1e-6))),
          std::max(ph, static_cast<int>(std::ceil(height * ty - 1e-6)))};
}

}  // namespace

void resampleRaster(cairo_surface_t* from, cairo_surface_t* to, double rx, double ry, BandPool* pool) {
  cairo_surface_flush(from);
  cairo_surface_flush(to);
  int h = cairo_image_surface_get_height(to), bands = resampleBandsFor(to);
  auto band = [&](int i) { resampleRows(from, to, rx, ry, h * i / bands, h * (i + 1) / bands); };
  if (pool && bands > 1) {
    pool->run(bands, band);
  } else {
    for (int i = 0; i < bands; ++i) band(i);
  }
  cairo_surface_mark_dirty(to);
}

size_t snappedDrawingBytes(double width, double height, double sx, double sy, int pw, int ph, PatternGrain grain) {
  double tx = snappedScale(sx, grain.x), ty = snappedScale(sy, grain.y);
  if (tx == sx && ty == sy) return 0;
  auto [tw, th] = snappedSize(width, height, tx, ty, pw, ph);
  return PagePool::roundUp(static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, tw)) * th);
}

cairo_surface_t* newSvgRaster(int pw, int ph, double sx, double sy, PatternGrain grain, int bands, BandPool* pool,
                              const std::shared_ptr<PagePool>& pages) {
  // Pages touched one by one fault twice (cairo reads each before it writes it), and each fault
  // stops the other drawing threads to flush their TLBs: bands get theirs writable up front. A
  // single thread leaves them lazy, so that what stays transparent costs no memory.
  bool prefault = bands > 1 && pool;
  bool resampled = snappedScale(sx, grain.x) != sx || snappedScale(sy, grain.y) != sy;
  // Resampled, every pixel of the raster is painted over: kept pages need no clearing first.
  return newKeptSurface(pw, ph, prefault, pages, !resampled);
}

void runSteps(const std::vector<std::function<void()>>& steps, BandPool* pool) {
  std::atomic<size_t> next{0};
  auto work = [&](int) {
    for (size_t i = next++; i < steps.size(); i = next++) steps[i]();
  };
  if (pool && steps.size() > 1)
    pool->run(static_cast<int>(std::min<size_t>(steps.size(), pool->threads() + 1)), work);
  else
    work(0);
}

SvgRasterSteps::SvgRasterSteps(cairo_surface_t* out, RsvgHandle* svg, bool handleFree, std::string path, double width,
                               double height, double sx, double sy, PatternGrain grain, int bands,
                               const std::shared_ptr<PagePool>& pages, bool replays, bool cleared,
                               std::mutex* handleLock)
    : out_(out), svg_(svg), handleFree_(handleFree), handleLock_(handleLock), path_(std::move(path)), width_(width),
      height_(height), cleared_(cleared) {
  cairo_surface_flush(out);
  tx_ = snappedScale(sx, grain.x), ty_ = snappedScale(sy, grain.y);
  rx_ = sx / tx_, ry_ = sy / ty_;
  target_ = out;
  if (tx_ != sx || ty_ != sy) {
    // Drawn where the tiles land on whole pixels, then resampled once to the asked scale.
    int pw = cairo_image_surface_get_width(out), ph = cairo_image_surface_get_height(out);
    auto [tw, th] = snappedSize(width, height, tx_, ty_, pw, ph);
    // Left for the steps to clear, each its own rows, unless the pages are to be made writable here.
    snapped_ = newKeptSurface(tw, th, bands > 1 && cleared, pages, cleared);
    if (snapped_) {
      target_ = snapped_;
    } else {
      // No room for it: drawn at the asked scale instead, on pages that were not cleared.
      std::memset(cairo_image_surface_get_data(out), 0, static_cast<size_t>(cairo_image_surface_get_stride(out)) * ph);
      tx_ = sx, ty_ = sy;
    }
  }
  int th = cairo_image_surface_get_height(target_);
  bands_ = std::clamp(bands, 1, std::max(1, th / 64));
  // A last row only partly covered comes out otherwise through a recording: such a picture is read again.
  replays_ = replays && bands_ > 1 && !snapped_ && std::abs(height * ty_ - th) < 1e-6;
  missed_.assign(bands_, 0);
  rowOpacity_.assign(cairo_image_surface_get_height(out_), 0);
}

SvgRasterSteps::~SvgRasterSteps() {
  for (cairo_surface_t* r : recordings_) cairo_surface_destroy(r);
  if (snapped_) cairo_surface_destroy(snapped_);
  cairo_surface_mark_dirty(out_);
  // Every row seen as drawn; else the frame that shows it reads it.
  bool seen = std::none_of(rowOpacity_.begin(), rowOpacity_.end(), [](unsigned char r) { return r == 0; });
  bool clear = std::any_of(rowOpacity_.begin(), rowOpacity_.end(), [](unsigned char r) { return r == 2; });
  if (seen || clear) knowRasterOpacity(out_, !clear);
}

void SvgRasterSteps::noteRows(int y0, int y1) {
  const unsigned char* data = cairo_image_surface_get_data(out_);
  int w = cairo_image_surface_get_width(out_), stride = cairo_image_surface_get_stride(out_);
  for (int y = y0; y < y1; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    uint32_t every = 0xFF;
    for (int x = 0; x < w; ++x) every &= row[x] >> 24;
    rowOpacity_[y] = every == 0xFF ? 1 : 2;
  }
}

std::pair<int, int> SvgRasterSteps::rows(int i, int of) const {
  int ph = cairo_image_surface_get_height(target_);
  return {ph * i / of, ph * (i + 1) / of};
}

void SvgRasterSteps::clearRows(int y0, int y1) const {
  if (cleared_) return;
  int stride = cairo_image_surface_get_stride(target_);
  std::memset(cairo_image_surface_get_data(target_) + static_cast<size_t>(y0) * stride, 0,
              static_cast<size_t>(y1 - y0) * stride);
}

void SvgRasterSteps::drawRows(RsvgHandle* svg, int y0, int y1) const {
  unsigned char* data = cairo_image_surface_get_data(target_);
  int stride = cairo_image_surface_get_stride(target_);
  cairo_surface_t* band = cairo_image_surface_create_for_data(data + static_cast<size_t>(y0) * stride,
                                                              CAIRO_FORMAT_ARGB32,
                                                              cairo_image_surface_get_width(target_), y1 - y0, stride);
  cairo_t* cr = cairo_create(band);
  cairo_translate(cr, 0, -y0);
  cairo_scale(cr, tx_, ty_);
  RsvgRectangle viewport{0, 0, width_, height_};
  GError* err = nullptr;
  if (!rsvg_handle_render_document(svg, cr, &viewport, &err) && err) g_error_free(err);
  cairo_destroy(cr);
  cairo_surface_finish(band);
  cairo_surface_destroy(band);
}

void SvgRasterSteps::drawOwnRows(int y0, int y1) const {
  std::unique_lock<std::mutex> lock;
  if (handleLock_) lock = std::unique_lock(*handleLock_);
  drawRows(svg_, y0, y1);
}

void SvgRasterSteps::record() {
  // The picture drawn once by librsvg into a recording of each strip of rows: a tee hands every strip
  // each operation, and each recording keeps only what touches its rows. Twice as many strips as bands,
  // since the rows of a picture are seldom equally busy.
  int pw = cairo_image_surface_get_width(target_), ph = cairo_image_surface_get_height(target_);
  int strips = std::clamp(bands_ * 2, 1, std::max(1, ph / 32));
  recorded_ = true;
  for (int i = 0; i < strips; ++i) {
    auto [y0, y1] = rows(i, strips);
    cairo_rectangle_t area{0, double(y0), double(pw), double(y1 - y0)};
    recordings_.push_back(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &area));
    recorded_ = recorded_ && cairo_surface_status(recordings_.back()) == CAIRO_STATUS_SUCCESS;
  }
  if (!recorded_) return;
  std::string why;
  RsvgHandle* svg = handleFree_ ? svg_ : openSvgFile(path_, &why);
  if (!svg) {
    recorded_ = false;
    return;
  }
  cairo_surface_t* tee = cairo_tee_surface_create(recordings_[0]);
  for (size_t i = 1; i < recordings_.size(); ++i) cairo_tee_surface_add(tee, recordings_[i]);
  cairo_t* cr = cairo_create(tee);
  cairo_scale(cr, tx_, ty_);
  RsvgRectangle viewport{0, 0, width_, height_};
  GError* err = nullptr;
  std::unique_lock<std::mutex> lock;
  if (svg == svg_ && handleLock_) lock = std::unique_lock(*handleLock_);
  // A drawing librsvg gives up part way is replayed as far as it went, as drawn directly it would stay.
  if (!rsvg_handle_render_document(svg, cr, &viewport, &err) && err) g_error_free(err);
  if (lock) lock.unlock();
  recorded_ = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(tee) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(tee);
  for (cairo_surface_t* r : recordings_) recorded_ = recorded_ && cairo_surface_status(r) == CAIRO_STATUS_SUCCESS;
  if (svg != svg_) g_object_unref(svg);
}

std::vector<std::function<void()>> SvgRasterSteps::first() {
  if (replays_) return {[this] { record(); }};
  std::vector<std::function<void()>> steps;
  for (int i = 0; i < bands_; ++i)
    steps.push_back([this, i] {
      auto [y0, y1] = rows(i, bands_);
      clearRows(y0, y1);
      if (i == 0 && handleFree_) {
        drawOwnRows(y0, y1);
      } else {
        // A parsed picture may not be drawn on two threads at once: this band reads its own.
        std::string why;
        RsvgHandle* own = openSvgFile(path_, &why);
        if (!own) {
          missed_[i] = 1;
          return;
        }
        drawRows(own, y0, y1);
        g_object_unref(own);
      }
      if (!snapped_) noteRows(y0, y1);
    });
  return steps;
}

std::vector<std::function<void()>> SvgRasterSteps::second() {
  std::vector<std::function<void()>> steps;
  if (replays_ && !recorded_) {
    // No recording: drawn here, band by band.
    for (int i = 0; i < bands_; ++i) {
      clearRows(rows(i, bands_).first, rows(i, bands_).second);
      drawOwnRows(rows(i, bands_).first, rows(i, bands_).second);
      noteRows(rows(i, bands_).first, rows(i, bands_).second);
    }
    return steps;
  }
  if (replays_) {
    // Each strip's recording replayed into its rows: no recording is touched by two threads, and a
    // strip's pixels do not depend on the thread that draws it.
    for (size_t i = 0; i < recordings_.size(); ++i)
      steps.push_back([this, i] {
        auto [y0, y1] = rows(static_cast<int>(i), static_cast<int>(recordings_.size()));
        clearRows(y0, y1);
        unsigned char* data = cairo_image_surface_get_data(target_);
        int stride = cairo_image_surface_get_stride(target_);
        cairo_surface_t* strip = cairo_image_surface_create_for_data(
            data + static_cast<size_t>(y0) * stride, CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(target_),
            y1 - y0, stride);
        cairo_t* cr = cairo_create(strip);
        cairo_translate(cr, 0, -y0);
        cairo_set_source_surface(cr, recordings_[i], 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_finish(strip);
        cairo_surface_destroy(strip);
        noteRows(y0, y1);
      });
    return steps;
  }
  // A band whose thread could not read the file is drawn here.
  for (int i = 0; i < bands_; ++i)
    if (missed_[i]) {
      drawOwnRows(rows(i, bands_).first, rows(i, bands_).second);
      if (!snapped_) noteRows(rows(i, bands_).first, rows(i, bands_).second);
    }
  if (snapped_) {
    int h = cairo_image_surface_get_height(out_), n = resampleBandsFor(out_);
    for (int i = 0; i < n; ++i)
      steps.push_back([this, h, n, i] {
        resampleRows(snapped_, out_, rx_, ry_, h * i / n, h * (i + 1) / n);
        noteRows(h * i / n, h * (i + 1) / n);
      });
  }
  return steps;
}

void drawSvgRasterInto(cairo_surface_t* out, RsvgHandle* svg, const std::string& path, double width, double height,
                       double sx, double sy, PatternGrain grain, int bands, BandPool* pool,
                       const std::shared_ptr<PagePool>& pages, bool replays, bool cleared) {
  SvgRasterSteps steps(out, svg, true, path, width, height, sx, sy, grain, pool ? bands : 1, pages, replays, cleared);
  runSteps(steps.first(), pool);
  runSteps(steps.second(), pool);
}

cairo_surface_t* drawSvgRaster(RsvgHandle* svg, const std::string& path, double width, double height, double sx,
                               double sy, int pw, int ph, PatternGrain grain, int bands, BandPool* pool,
                               const std::shared_ptr<PagePool>& pages, bool replays) {
  cairo_surface_t* out = newSvgRaster(pw, ph, sx, sy, grain, bands, pool, pages);
  if (out) drawSvgRasterInto(out, svg, path, width, height, sx, sy, grain, bands, pool, pages, replays);
  return out;
}

}  // namespace lk
