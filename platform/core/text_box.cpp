#include "text_box.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <vector>

#include "runtime.h"

namespace lk {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at s[i] and moves i past it; malformed bytes give kInvalid and are skipped.
char32_t nextCodePoint(const std::string& s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (lead >= 0xF8 || extra < 0) return kInvalid;
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  return cp;
}

std::vector<char32_t> decode(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();)
    if (char32_t cp = nextCodePoint(s, i); cp != kInvalid) out.push_back(cp);
  return out;
}

void appendUtf8(std::string& s, char32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t codePointCount(const std::string& s) {
  return std::count_if(s.begin(), s.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

char32_t otherCase(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
  return ch;
}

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
  std::string valid;
  for (char32_t cp : decode(text)) appendUtf8(valid, cp);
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

void TextBox::setText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  changed();
}

void TextBox::setStyle(TextStyle s) {
  style_ = std::move(s);
  changed();
}

void TextBox::setColor(uint32_t rgb) {
  if (style_.color.rgb == rgb) return;
  style_.color.rgb = rgb;
  changed();
}

void TextBox::changed() {
  ++revision_;
  invalidate();
}

// Ranges and single characters; "^" switches to excluding what follows (leading "^": all but those),
// a backslash takes the next character literally. The last rule that matches decides.
bool TextBox::allows(char32_t ch) const {
  if (allowed_.empty()) return true;
  struct Token {
    char32_t ch;
    bool literal;
  };
  std::vector<Token> tokens;
  std::vector<char32_t> chars = decode(allowed_);
  for (size_t i = 0; i < chars.size(); ++i) {
    bool escaped = chars[i] == '\\' && i + 1 < chars.size();
    tokens.push_back({chars[escaped ? ++i : i], escaped});
  }
  auto isOperator = [&](size_t i, char32_t op) { return !tokens[i].literal && tokens[i].ch == op; };
  bool allowed = !tokens.empty() && isOperator(0, '^');
  bool including = true;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (isOperator(i, '^')) {
      including = !including;
      continue;
    }
    char32_t from = tokens[i].ch, to = from;
    if (i + 2 < tokens.size() && isOperator(i + 1, '-')) {
      to = tokens[i + 2].ch;
      i += 2;
    }
    if (ch >= std::min(from, to) && ch <= std::max(from, to)) allowed = including;
  }
  return allowed;
}

void TextBox::typeText(const std::string& utf8) {
  std::string before = text_;
  size_t count = codePointCount(text_);
  for (char32_t ch : decode(utf8)) {
    if (maxChars_ > 0 && count >= static_cast<size_t>(maxChars_)) break;
    // A letter of the wrong case is taken in the case the field allows ("A-Z" turns "a" into "A").
    if (!allows(ch)) ch = otherCase(ch);
    if (!allows(ch)) continue;
    appendUtf8(text_, ch);
    ++count;
  }
  if (text_ == before) return;
  changed();
  auto keep = weak_from_this().lock();  // a handler may destroy the field
  Event e{EventType::Change};
  e.target = e.handledBy = this;
  dispatch(e);
}

void TextBox::deleteBackward() {
  if (text_.empty()) return;
  size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  text_.erase(end);
  changed();
  auto keep = weak_from_this().lock();
  Event e{EventType::Change};
  e.target = e.handledBy = this;
  dispatch(e);
}

bool TextBox::focused() const {
  return runtime() && runtime()->focus() == this;
}

Rect TextBox::contentBounds() const {
  if (measuredRevision_ != revision_) {
    measured_ = measureText(style_, text_);
    measuredRevision_ = revision_;
  }
  return {0, 0, style_.width > 0 ? style_.width : measured_.right(), measured_.bottom()};
}

bool TextBox::contentContains(Point local) const {
  return contentBounds().contains(local);
}

}  // namespace lk
