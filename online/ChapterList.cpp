/*
 * Shows a list of chapters eight rows at a time and reports which one was tapped. The list, page
 * and mark are stored, and showPage redraws rows, page text and arrows from them, so every method
 * that changes them ends up calling it. A tap goes through rowFun, which marks the chapter before
 * calling the function handed to fill.
 */
#include "online/ChapterList.h"

#include <algorithm>
#include <cmath>

#include "text_box.h"

namespace {

std::string clock(double seconds) {
  // Negative, infinite and NaN times count as 0, and fractions are cut off. Minutes don't roll
  // over into hours: 3725.9 gives "62:05".
  int s = std::isfinite(seconds) && seconds > 0 ? static_cast<int>(seconds) : 0;
  std::string ss = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" + ss : ss);
}

std::string rowName(int k) {
  return "row" + std::to_string(k + 1);
}

}  // namespace

void ChapterList::describe(lk::ClassSpec<ChapterList>& c) {
  c.frame(1, &ChapterList::init);
  c.field("page", &ChapterList::pageShown);
  c.field("count", &ChapterList::chapterCount);
}

void ChapterList::init() {
  stop();
  for (int k = 0; k < kRows; ++k)
    if (lk::DisplayObject* row = child(rowName(k))) row->on(lk::EventType::Tap, this, &ChapterList::rowFun);
  wire("upBtn", &ChapterList::upFun);
  wire("downBtn", &ChapterList::downFun);
  showPage();
}

void ChapterList::fill(std::vector<lk::VideoPlayer::Chapter> chapters, std::function<void(int)> chosen) {
  chapters_ = std::move(chapters);
  chosen_ = std::move(chosen);
  page_ = 0;
  showPage();
}

void ChapterList::showChapter(int index) {
  marked_ = index;
  // A negative index clears the mark but keeps the current page.
  if (index >= 0) page_ = index / kRows;
  showPage();
}

void ChapterList::showPage() {
  // Rounded up: 17 chapters give (17 + 7) / 8 = 3 pages. An empty list still counts as one, which
  // keeps the clamp's range valid.
  const int pages = std::max(1, static_cast<int>((chapters_.size() + kRows - 1) / kRows));
  // upFun and downFun step without checking; a step past either end is pulled back here.
  page_ = std::clamp(page_, 0, pages - 1);
  for (int k = 0; k < kRows; ++k) {
    const int index = page_ * kRows + k;
    auto* row = childAs<lk::Clip>(rowName(k));
    if (!row) continue;
    const bool used = index < static_cast<int>(chapters_.size());
    // A row's two frames are its looks, never played.
    row->showFrame(used && index == marked_ ? 2 : 1);
    row->setVisible(used);
    if (!used) continue;
    if (auto* title = row->childAs<lk::TextBox>("label"))
      title->setText(std::to_string(index + 1) + ". " + chapters_[static_cast<size_t>(index)].title);
    if (auto* time = row->childAs<lk::TextBox>("time")) time->setText(clock(chapters_[static_cast<size_t>(index)].start));
  }
  if (auto* pageText = childAs<lk::TextBox>("pageTxt"))
    pageText->setText(chapters_.empty() ? std::string("No chapters")
                                        : std::to_string(page_ + 1) + " / " + std::to_string(pages));
  if (lk::DisplayObject* up = child("upBtn")) up->setVisible(page_ > 0);
  if (lk::DisplayObject* down = child("downBtn")) down->setVisible(page_ + 1 < pages);
}

void ChapterList::rowFun(lk::Event& tap) {
  for (int k = 0; k < kRows; ++k) {
    if (tap.handledBy != child(rowName(k))) continue;
    // Both count from 0: row 2 of page 1 is index 1 * 8 + 2 = 10.
    const int index = page_ * kRows + k;
    if (index >= static_cast<int>(chapters_.size())) return;
    showChapter(index);
    if (chosen_) chosen_(index);
    return;
  }
}

void ChapterList::upFun() {
  --page_;
  showPage();
}

void ChapterList::downFun() {
  ++page_;
  showPage();
}
