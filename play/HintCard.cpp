/*
 * Shows the hints of one solution step in three stages and can hand over to the walkthrough. open
 * asks the hint service for the step and its stage, and showStage paints the whole card from step_
 * and stage_, so whatever changes either must call it again. moreFun reports each advance to the
 * service, which keeps it between openings.
 */
#include "play/HintCard.h"

#include "play/ChapterCue.h"
#include "play/HelpMenu.h"
#include "play/HintService.h"
#include "play/PlayScreen.h"
#include "runtime.h"
#include "text_box.h"

namespace {

// Frame labels of stageMc, indexed by stage_ like kHeadings and the texts in showStage; the three
// must keep the same order and length.
constexpr const char* kStageLabels[] = {"nudge", "stronger", "answer"};
constexpr const char* kHeadings[] = {"A little hint", "A bigger hint", "The answer"};

}  // namespace

void HintCard::describe(lk::ClassSpec<HintCard>& c) {
  c.frame(1, &HintCard::init);
  c.call("open", &HintCard::open);
  c.field("step", &HintCard::stepName);
  c.field("stage", &HintCard::stage);
}

void HintCard::init() {
  stop();
  // The dots' frames are its looks, never played.
  if (auto* dots = childAs<lk::Clip>("stageMc")) dots->showFrame(1);
  setVisible(false);
}

std::string HintCard::stepName() const {
  return step_ ? step_->name : std::string();
}

void HintCard::open() {
  auto* screen = dynamic_cast<PlayScreen*>(parent());
  HintService* hints = hintService(*this);
  // Asked anew at each opening, so a step done since then gives way to the next. A step is found
  // only when hints is not null, which the next line relies on; without one, stage_ is 0.
  step_ = screen && hints ? hints->next(*screen).step : nullptr;
  stage_ = step_ ? hints->opened(step_->name) : 0;
  wire("clsBtn", &HintCard::closeFun);
  wire("moreBtn", &HintCard::moreFun);
  wire("showBtn", &HintCard::showMeFun);
  setVisible(true);
  showStage();
}

void HintCard::showStage() {
  auto* text = childAs<lk::TextBox>("hintTxt");
  auto* heading = childAs<lk::TextBox>("heading");
  auto* title = childAs<lk::TextBox>("titleTxt");
  if (!step_) {
    // Nothing left that a hint could point to: only the way out.
    if (heading) heading->setText("No more hints");
    if (title) title->setText("");
    if (text) text->setText("You have done everything there is to do. Well done!");
  } else {
    const std::string* texts[] = {&step_->nudge, &step_->stronger, &step_->answer};
    if (heading) heading->setText(kHeadings[stage_]);
    if (title) title->setText(stage_ == 2 ? step_->title : std::string());
    if (text) text->setText(*texts[stage_]);
  }
  if (auto* dots = childAs<lk::Clip>("stageMc")) dots->showFrame(kStageLabels[stage_]);
  // Gone at stage 2, where moreFun would do nothing.
  if (lk::DisplayObject* more = child("moreBtn")) more->setVisible(step_ && stage_ < 2);
  if (lk::DisplayObject* show = child("showBtn")) show->setVisible(step_ != nullptr);
  if (lk::DisplayObject* dots = child("stageMc")) dots->setVisible(step_ != nullptr);
}

void HintCard::moreFun() {
  // Keeps stage_ within 0 to 2, the range of the arrays showStage indexes.
  if (!step_ || stage_ >= 2) return;
  ++stage_;
  if (HintService* hints = hintService(*this)) hints->open(step_->name, stage_);
  showStage();
}

void HintCard::showMeFun() {
  if (!step_) return;
  // The step's title doubles as the chapter name given to cueChapter, so it is more than display
  // text.
  const std::string chapter = step_->title;
  // Closed first, so that sendHelpPanelsHome, run by wthrwfun, finds the card already hidden.
  closeFun();
  auto* screen = dynamic_cast<PlayScreen*>(parent());
  if (!screen) return;
  // The walkthrough opens as from the help menu, then waits at the step's chapter, paused.
  if (HelpMenu* menu = screen->helpMenu()) menu->wthrwfun();
  if (auto* player = dynamic_cast<ChapterCue*>(screen->child("wthrough1"))) player->cueChapter(chapter);
}

// Leaves step_ and stage_ set and the pause untouched: the menu beneath still holds the game.
void HintCard::closeFun() {
  unwire("clsBtn", &HintCard::closeFun);
  unwire("moreBtn", &HintCard::moreFun);
  unwire("showBtn", &HintCard::showMeFun);
  setVisible(false);
}
