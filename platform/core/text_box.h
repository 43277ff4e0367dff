// Text: display fields and one-line input fields typed on a keyboard. The drawing library measures
// and draws it; the core only lays it out by the measurer the runtime holds.
#pragma once

#include <string>

#include "display_object.h"

namespace lk {

enum class TextAlign { Left, Centre, Right };

struct TextStyle {
  std::string font = "Quicksand";  // family; DejaVu Sans stands in when it is missing
  double size = 20;                // in design units
  bool bold = false;
  Color color{0x2b2320, 1};
  TextAlign align = TextAlign::Left;
  double width = 0;  // box width; 0 sizes the box to the text
  bool multiline = false;
};

class TextBox : public DisplayObject {
 public:
  explicit TextBox(TextStyle style = {}, bool input = false) : style_(std::move(style)), input_(input) {}

  const std::string& text() const { return text_; }
  void setText(std::string t);
  const TextStyle& style() const { return style_; }
  void setStyle(TextStyle s);
  void setColor(uint32_t rgb);

  // Input fields.
  bool isInput() const { return input_; }
  bool interactive() const override { return input_; }
  // Allowed characters, as ranges and single characters: "A-Z", "0-9", "A-Za-z ". Empty allows all.
  void setAllowedChars(std::string chars) { allowed_ = std::move(chars); }
  const std::string& allowedChars() const { return allowed_; }
  void setMaxChars(int n) { maxChars_ = n; }
  int maxChars() const { return maxChars_; }
  void setTabOrder(int i) { tabOrder_ = i; }
  int tabOrder() const { return tabOrder_; }
  bool allows(char32_t ch) const;
  // Typing: appends what the field allows (up to its length) and sends Change when the text changed.
  void typeText(const std::string& utf8);
  // Deletes the last character and sends Change; in an empty field sends DeleteWhenEmpty instead.
  void deleteBackward();
  bool focused() const;

  // Layout size in design units, by the runtime's text measurer (empty off a runtime).
  Rect contentBounds() const override;
  bool contentContains(Point local) const override;
  // Bumped on every change of text or style; the renderer keys its caches on it.
  uint64_t revision() const { return revision_; }

 private:
  void changed();
  TextStyle style_;
  bool input_;
  std::string text_;
  std::string allowed_;
  int maxChars_ = 0;  // 0: no limit
  int tabOrder_ = -1;
  uint64_t revision_ = 0;
  mutable Rect measured_{};
  mutable uint64_t measuredRevision_ = ~0ull;
  mutable const void* measuredBy_ = nullptr;
};

// Measures texts for layout. The drawing library provides the real one; the runtime holds it.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The ink-independent logical extent of a text as a field of this style shows it, in design units
  // (a one-line text in a box of set width is placed in it by its alignment).
  virtual Rect measure(const TextStyle& style, const std::string& text) const = 0;
};

// The stand-in without a drawing library: every text measures empty.
class NoTextMeasurer : public TextMeasurer {
 public:
  Rect measure(const TextStyle&, const std::string&) const override { return {}; }
};

// The text with malformed UTF-8 dropped (a text library would refuse the whole text).
std::string validUtf8(const std::string& text);
// Whether the text is well-formed UTF-8 throughout.
bool isUtf8(const std::string& text);

}  // namespace lk
