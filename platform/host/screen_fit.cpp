/*
 * Compares the asked window with a known usable area; one side too large, 800 against 360, turns
 * both modes on.
 */
#include "screen_fit.h"

namespace lk {

ScreenFit fitToScreen(int width, int height, int usableWidth, int usableHeight, bool askedFullscreen,
                      bool askedTouch) {
  bool known = usableWidth > 0 && usableHeight > 0;
  bool small = known && (width > usableWidth || height > usableHeight);
  return {.fullscreen = askedFullscreen || small, .touch = askedTouch || small};
}

}  // namespace lk
