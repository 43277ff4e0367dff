// The walkthrough's chapter list `chapters`: a page of the video's chapters, one row each; a tap on a
// row seeks the video there. The arrows page through the list. Filled by the walkthrough player once
// its video is loaded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "play/Wiring.h"
#include "class_registry.h"
#include "video_player.h"

class ChapterList : public lk::Clip, public ChildWiring<ChapterList> {
 public:
  static void describe(lk::ClassSpec<ChapterList>& c);
  static constexpr int kRows = 8;

  // The chapters to list and what a tap on one does.
  void fill(std::vector<lk::VideoPlayer::Chapter> chapters, std::function<void(int)> chosen);
  // The page that holds chapter `index`, with that row marked.
  void showChapter(int index);

  void rowFun(lk::Event& tap);
  void upFun();
  void downFun();
  double pageShown() const { return page_; }
  double chapterCount() const { return static_cast<double>(chapters_.size()); }

 private:
  void init();
  void showPage();
  std::vector<lk::VideoPlayer::Chapter> chapters_;
  std::function<void(int)> chosen_;
  int page_ = 0;
  int marked_ = -1;
};
