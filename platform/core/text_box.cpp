/*
 * Holds a field's UTF-8 text, edits it by whole code points and measures it for layout. Typed text
 * is decoded, filtered by the allowed characters and the length limit, and encoded again. Changes
 * to text or style raise a revision and invalidate the field, and the next request for bounds
 * measures again because of it. Typing and deleting also dispatch events, after the new text is in
 * place; the setters do not.
 */
#include "text_box.h"

#include <algorithm>
#include <vector>

#include "runtime.h"

namespace lk {

namespace {

// Above 0x10FFFF, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at s[i] and moves i past it; malformed bytes give kInvalid and are skipped.
char32_t nextCodePoint(const std::string& s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  // The number of continuation bytes. Stray continuation bytes and 0xC0 or 0xC1, which could only
  // begin an overlong form, give -1.
  int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (lead >= 0xF8 || extra < 0) return kInvalid;
  // Keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. E2 82 AC goes 0x2,
  // 0x82, 0x20AC.
  char32_t cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so C3 41 loses only C3 and still yields
    // "A".
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past the Unicode range.
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  return cp;
}

std::vector<char32_t> decode(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();)
    if (char32_t cp = nextCodePoint(s, i); cp != kInvalid) out.push_back(cp);
  return out;
}

// Does no range check; the callers pass code points that came from decode.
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

// Counts the bytes that start a character, which equals the number of code points only in valid
// UTF-8.
size_t codePointCount(const std::string& s) {
  return std::count_if(s.begin(), s.end(),
                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

char32_t otherCase(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 'a';
  return ch;
}

}  // namespace

std::string validUtf8(const std::string& text) {
  std::string valid;
  for (char32_t cp : decode(text)) appendUtf8(valid, cp);
  return valid;
}

bool isUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();)
    if (nextCodePoint(text, i) == kInvalid) return false;
  return true;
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
    // A backslash at the very end has nothing to escape and stands for itself.
    bool escaped = chars[i] == '\\' && i + 1 < chars.size();
    tokens.push_back({chars[escaped ? ++i : i], escaped});
  }
  auto isOperator = [&](size_t i, char32_t op) { return !tokens[i].literal && tokens[i].ch == op; };
  // With a leading "^" everything is allowed until a rule excludes it. In "A-Z^Q", Q is first
  // allowed by the range and then excluded by the later rule.
  bool allowed = !tokens.empty() && isOperator(0, '^');
  bool including = true;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (isOperator(i, '^')) {
      including = !including;
      continue;
    }
    char32_t from = tokens[i].ch, to = from;
    // A "-" forms a range only with a character on both sides, so "a-" allows "a" and "-". The
    // ends may come in either order.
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
  // The limit counts code points, not bytes; zero or less means no limit.
  size_t count = codePointCount(text_);
  for (char32_t ch : decode(utf8)) {
    if (maxChars_ > 0 && count >= static_cast<size_t>(maxChars_)) break;
    // A letter of the wrong case is taken in the case the field allows ("A-Z" turns "a" into "A").
    if (!allows(ch)) ch = otherCase(ch);
    // Characters allowed in neither case are dropped, and the rest of the input goes on.
    if (!allows(ch)) continue;
    appendUtf8(text_, ch);
    ++count;
  }
  // If everything was filtered out, there is no new revision and no event.
  if (text_ == before) return;
  changed();
  auto keep = weak_from_this().lock();  // a handler may destroy the field
  Event e{EventType::Change};
  e.target = e.handledBy = this;
  dispatch(e);
}

void TextBox::deleteBackward() {
  if (text_.empty()) {
    // Nothing to delete here: a row of one-letter boxes steps back to the box before.
    auto keep = weak_from_this().lock();
    Event e{EventType::DeleteWhenEmpty};
    e.target = e.handledBy = this;
    dispatch(e);
    return;
  }
  // Steps back over continuation bytes to the lead byte, so a two-byte letter goes as a whole. A
  // combining mark is a code point of its own and goes alone.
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
  const TextMeasurer* measurer = runtime() ? &runtime()->textMeasurer() : nullptr;
  // Measures again when the text or style changed, or when the field came under another measurer.
  // Without a runtime the size measured is empty.
  if (measuredRevision_ != revision_ || measuredBy_ != measurer) {
    measured_ = measurer ? measurer->measure(style_, text_) : Rect{};
    measuredRevision_ = revision_;
    measuredBy_ = measurer;
  }
  // A positive style width fixes the width; otherwise it follows the text. The height is always
  // the measured one.
  return {0, 0, style_.width > 0 ? style_.width : measured_.right(), measured_.bottom()};
}

bool TextBox::contentContains(Point local) const {
  return contentBounds().contains(local);
}

}  // namespace lk
