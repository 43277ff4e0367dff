// Text laid out with pango: the measurer the runtime lays text boxes out by, and the layouts the
// renderer draws. Both use one unhinted context, so a text has one size at every device scale.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "text_box.h"

typedef struct _PangoLayout PangoLayout;

namespace lk {

// Makes a font map on a thread of its own, its font configuration loading meanwhile, for this thread
// to take over when it first measures or draws a text; until then the texts given to warmFonts are
// laid out with it in turn, so that the sizes they use are matched and loaded before they are needed.
// The warm-up lasts as long as what this returns: its thread must end before the process exits, or it
// could still be laying out a text while the font libraries' exit handlers free their shared state.
class FontLoading {
 public:
  FontLoading() = default;
  FontLoading(const FontLoading&) = delete;
  FontLoading& operator=(const FontLoading&) = delete;
  ~FontLoading();
};
[[nodiscard]] FontLoading startLoadingFonts();
// Styles (each with a text of its own) to lay out with the map startLoadingFonts makes, most urgent
// first. Nothing when none was started or it has been taken over.
void warmFonts(std::vector<std::pair<TextStyle, std::string>> texts);
// The ink-independent logical size of a text, as TextMeasurer::measure describes it.
Rect measureText(const TextStyle& style, const std::string& text);
// The layout a field draws, in design units; drawn at (*offsetX, 0) in the field's space (the offset
// aligns a one-line text within its box). The caller owns it (g_object_unref).
PangoLayout* createTextLayout(const TextStyle& style, const std::string& text, double* offsetX);

class PangoTextMeasurer : public TextMeasurer {
 public:
  Rect measure(const TextStyle& style, const std::string& text) const override { return measureText(style, text); }
};

}  // namespace lk
