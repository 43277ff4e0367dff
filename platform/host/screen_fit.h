// How the window meets the screen it opens on. A phone's screen (a Linux phone's, about 360 x 720
// desktop units) cannot hold the game's window at its asked size: there the window fills the screen and
// a finger is the input. --fullscreen asks for the first anywhere, --touch for the second.
#pragma once

namespace lk {

struct ScreenFit {
  bool fullscreen = false;
  bool touch = false;
};

// width x height is the window asked for; usableWidth x usableHeight the screen's area for windows
// (0 when the system does not say: the window is then left as asked).
ScreenFit fitToScreen(int width, int height, int usableWidth, int usableHeight, bool askedFullscreen,
                      bool askedTouch);

}  // namespace lk
