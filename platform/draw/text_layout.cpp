#include "text_layout.h"

#include <pango/pangocairo.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lk {

namespace {

// Unhinted metrics, so a text has the same size in design units at every device scale.
PangoContext* newTextContext(PangoFontMap* map) {
  PangoContext* c = pango_font_map_create_context(map);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(c, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(c, FALSE);
  return c;
}

PangoLayout* newLayout(PangoContext* context, const TextStyle& style, const std::string& text, double* offsetX);

// Fonts made ready before the thread that starts the game lays out its first text. Pango's font map
// is the thread's own, and every text size new to it costs 1-3 ms of font matching and loading (the
// title's first frame met six of them): a map is made on a thread of its own, laid out with the
// coming texts' styles in turn, and handed whole to the starting thread when that first needs it.
class FontWarmup {
 public:
  ~FontWarmup() { finish(); }

  void start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || done_) return;
    owner_ = std::this_thread::get_id();
    thread_ = std::thread(&FontWarmup::run, this);
    // Named by its maker, so that the name holds from its first moment (and can be looked for).
    pthread_setname_np(thread_.native_handle(), "font warm-up");
  }
  void add(std::vector<std::pair<TextStyle, std::string>> texts) {
    std::lock_guard lock(mutex_);
    for (auto& t : texts) texts_.push_back(std::move(t));
    wake_.notify_all();
  }
  // On the thread that started it, once: the warmed map (nullptr on any other thread, or when none
  // was started). The text the warm-up is laying out now is finished first.
  PangoFontMap* takeOver() {
    {
      std::lock_guard lock(mutex_);
      if (std::this_thread::get_id() != owner_) return nullptr;
    }
    finish();
    return std::exchange(map_, nullptr);
  }
  // Ends the warm-up; a map nobody took over is let go, and a later run may start one of its own.
  void end() {
    finish();
    if (map_) g_object_unref(std::exchange(map_, nullptr));
    std::lock_guard lock(mutex_);
    texts_.clear();
    done_ = false;
    owner_ = {};  // a thread made later may be given the same id
  }

 private:
  void finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
      wake_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }
  void run() {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = newTextContext(map);
    auto layOut = [&](const TextStyle& style, const std::string& text) {
      PangoLayout* layout = newLayout(context, style, text, nullptr);
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      g_object_unref(layout);
    };
    // The first text waits for the font configuration, which the map has begun to load on a thread of
    // pango's own: no text of a size the game does not show is laid out before the ones it does.
    bool laidOut = false;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return done_ || !texts_.empty(); });
      if (done_) break;
      auto [style, text] = std::move(texts_.front());
      texts_.pop_front();
      lock.unlock();
      layOut(style, text);
      laidOut = true;
      lock.lock();
    }
    lock.unlock();
    // Pango's loading thread must not outlast this one (nor the run): a text laid out waits for it.
    if (!laidOut) layOut(TextStyle{}, "Latchkey");
    g_object_unref(context);
    map_ = map;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<TextStyle, std::string>> texts_;
  bool done_ = false;
  std::thread::id owner_;
  std::thread thread_;
  PangoFontMap* map_ = nullptr;  // set by the warm-up as it ends; read after it is joined
};

// The process's one warm-up: the font maps it serves are the process's too.
FontWarmup& fontWarmup() {
  static FontWarmup warmup;
  return warmup;
}

// One context a thread for all measuring.
PangoContext* textContext() {
  static thread_local PangoContext* context = [] {
    if (PangoFontMap* warmed = fontWarmup().takeOver()) pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(warmed));
    return newTextContext(pango_cairo_font_map_get_default());
  }();
  return context;
}

double alignFactor(TextAlign a) {
  return a == TextAlign::Left ? 0 : a == TextAlign::Centre ? 0.5 : 1;
}

}  // namespace

FontLoading startLoadingFonts() {
  fontWarmup().start();
  return {};
}

FontLoading::~FontLoading() { fontWarmup().end(); }

void warmFonts(std::vector<std::pair<TextStyle, std::string>> texts) { fontWarmup().add(std::move(texts)); }

PangoLayout* createTextLayout(const TextStyle& style, const std::string& text, double* offsetX) {
  return newLayout(textContext(), style, text, offsetX);
}

namespace {

PangoLayout* newLayout(PangoContext* context, const TextStyle& style, const std::string& text, double* offsetX) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_new();
  std::string families = style.font.empty() ? "DejaVu Sans" : style.font + ",DejaVu Sans";
  pango_font_description_set_family(font, families.c_str());
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, std::max(style.size, 0.1) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Invalid bytes would make pango refuse the whole text; show what is valid.
  std::string valid = validUtf8(text);
  pango_layout_set_text(layout, valid.c_str(), static_cast<int>(valid.size()));

  PangoAlignment align = style.align == TextAlign::Left     ? PANGO_ALIGN_LEFT
                         : style.align == TextAlign::Centre ? PANGO_ALIGN_CENTER
                                                            : PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(layout, align);
  double offset = 0;
  if (style.multiline) {
    if (style.width > 0) {
      pango_layout_set_width(layout, static_cast<int>(style.width * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
  } else {
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    if (style.width > 0) {
      // A set width would wrap the line; place it in its box instead.
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      offset = (style.width - logical.width / double(PANGO_SCALE)) * alignFactor(style.align);
    }
  }
  if (offsetX) *offsetX = offset;
  return layout;
}

}  // namespace

Rect measureText(const TextStyle& style, const std::string& text) {
  double offset = 0;
  PangoLayout* layout = createTextLayout(style, text, &offset);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  double s = PANGO_SCALE;
  return {offset + logical.x / s, logical.y / s, logical.width / s, logical.height / s};
}

}  // namespace lk
