// Text laid out with pango: the measurer the runtime lays text boxes out by, and the layouts the
// renderer draws. Both use one unhinted context, so a text has one size at every device scale.
#pragma once

#include <string>

#include "text_box.h"

typedef struct _PangoLayout PangoLayout;

namespace lk {

// Makes this thread's font map now: pango then reads the font configuration on a thread of its own,
// which the first text measured would otherwise wait for.
void startLoadingFonts();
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
