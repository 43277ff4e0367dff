#include "text_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace lk {

namespace {

// One context for all measuring: unhinted metrics, so a text has the same size in design units at
// every device scale.
PangoContext* textContext() {
  static thread_local PangoContext* context = [] {
    PangoContext* c = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(c, FALSE);
    return c;
  }();
  return context;
}

double alignFactor(TextAlign a) {
  return a == TextAlign::Left ? 0 : a == TextAlign::Centre ? 0.5 : 1;
}

}  // namespace

void startLoadingFonts() { pango_cairo_font_map_get_default(); }

PangoLayout* createTextLayout(const TextStyle& style, const std::string& text, double* offsetX) {
  PangoLayout* layout = pango_layout_new(textContext());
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
