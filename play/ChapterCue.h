// What the hint card asks of the walkthrough overlay: to wait at the start of a chapter, paused. The
// overlay implements it, so the play layer needs nothing of the online one.
#pragma once

#include <string>

class ChapterCue {
 public:
  virtual ~ChapterCue() = default;
  virtual void cueChapter(const std::string& title) = 0;
};
