/*
 * Keeps a small persistent record of launches and answers, and builds a dialog of three buttons
 * once that record meets the thresholds. create() has to come before launch(), which does nothing
 * until then; launch() updates the record, saves it and calls show() if due() agrees. A tapped
 * button updates and saves the record first, then goes through choose(), which closes the dialog
 * before the caller's listener runs. dialog_ is the handle of the open dialog, shared by
 * showing(), layOut() and close().
 */
#include "online/RatingPrompt.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sketch.h"
#include "runtime.h"
#include "text_box.h"

namespace lk {

namespace {

// In seconds, like the clock and the stored times. The 64-bit type matters: 25000 days make
// 2160000000 seconds, more than a 32-bit int holds.
constexpr int64_t kDay = 24 * 60 * 60;

int64_t wallClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::shared_ptr<TextBox> label(const std::string& text, double size, bool bold, double width,
                                 uint32_t rgb) {
  TextStyle style;
  style.size = size;
  style.bold = bold;
  style.width = width;
  style.align = TextAlign::Centre;
  style.multiline = true;
  style.color = Color{rgb, 1};
  auto field = std::make_shared<TextBox>(style);
  field->setText(text);
  return field;
}

}  // namespace

// The record is read in the body, when the members are already initialised; keys absent from the
// file keep the defaults of Memory.
RatingPrompt::RatingPrompt(Runtime& rt, std::string ratingPage, std::string memoryFile)
    : rt_(rt), ratingPage_(std::move(ratingPage)), memoryFile_(std::move(memoryFile)), now_(wallClock) {
  loadMemory();
}

// Releasing dialog_ alone would not do: the stage has adopted the dialog too, and its handlers
// capture this.
RatingPrompt::~RatingPrompt() {
  if (dialog_) dialog_->destroy();
}

bool RatingPrompt::available() const {
  return Application::isWebAddress(ratingPage_);
}

// Without a web address created_ stays false, so launch() neither counts nor prompts.
void RatingPrompt::create(Texts texts, int launchesUntilPrompt, int daysUntilPrompt, int daysAfterLater) {
  if (!available()) return;
  texts_ = std::move(texts);
  launchesUntilPrompt_ = launchesUntilPrompt;
  daysUntilPrompt_ = daysUntilPrompt;
  daysAfterLater_ = daysAfterLater;
  created_ = true;
}

void RatingPrompt::launch() {
  if (!created_) return;
  int64_t now = now_();
  // 0 marks "no launch yet"; the first time is set once and later launches leave it alone.
  if (memory_.firstLaunch == 0) memory_.firstLaunch = now;
  ++memory_.launches;
  saveMemory();
  if (due()) show();
}

// Days are elapsed seconds, not calendar dates: with daysUntilPrompt_ at 2, a launch 172799
// seconds after the first is too early and one at 172800 passes.
bool RatingPrompt::due() const {
  if (!memory_.autoPrompt || memory_.refused || showing()) return false;
  int64_t now = now_();
  if (memory_.launches < launchesUntilPrompt_) return false;
  if (now - memory_.firstLaunch < daysUntilPrompt_ * kDay) return false;
  if (memory_.laterAt && now - memory_.laterAt < daysAfterLater_ * kDay) return false;
  return true;
}

bool RatingPrompt::showing() const {
  return dialog_ && dialog_->onStage();
}

void RatingPrompt::openRatingPage() {
  if (available()) rt_.app().openUrl(ratingPage_);
}

// Separate from refused: switching this on again does not bring the prompt back for a player who
// chose "never".
void RatingPrompt::setAutoPrompt(bool on) {
  memory_.autoPrompt = on;
  saveMemory();
}

namespace {
constexpr double kPlateW = 440, kPlateH = 250;
}  // namespace

void RatingPrompt::show() {
  Stage& stage = rt_.stage();
  dialog_ = std::make_shared<Group>();
  dialog_->setName("ratingPrompt");

  auto plate = std::make_shared<Group>();
  const double pw = kPlateW, ph = kPlateH;
  plate->sketch().outline(3, 0x2b2320);
  plate->sketch().fillColour(0xfbf4e4);
  plate->sketch().addRoundRect(0, 0, pw, ph, 18);
  plate->sketch().closeFill();

  auto title = label(texts_.title, 28, true, pw - 40, 0x2b2320);
  title->setPosition(20, 22);
  plate->adopt(title);
  auto message = label(texts_.message, 19, false, pw - 60, 0x4a3d36);
  message->setPosition(30, 78);
  plate->adopt(message);

  struct Choice {
    const char* name;
    const std::string* text;
    std::function<void()> Listeners::*listener;
    uint32_t fill;
  };
  // Each choice holds a pointer to a member of Listeners, resolved at the tap, so listeners set
  // while the dialog is open are the ones called.
  const Choice choices[] = {{"rateNow", &texts_.rate, &Listeners::rated, 0x2f7f7a},
                            {"askLater", &texts_.later, &Listeners::later, 0x8a7560},
                            {"never", &texts_.never, &Listeners::never, 0xa2463b}};
  const double bw = 132, bh = 52, gap = 10, by = ph - bh - 22;
  // Centres the row: (440 - 396 - 20) / 2 = 12, so the buttons start at 12, 154 and 296 and the
  // last ends at 428, 12 short of the edge.
  double bx = (pw - 3 * bw - 2 * gap) / 2;
  for (const Choice& c : choices) {
    auto button = std::make_shared<Group>();
    button->setName(c.name);
    button->setHandCursor(true);
    button->sketch().outline(2, 0x2b2320);
    button->sketch().fillColour(c.fill);
    button->sketch().addRoundRect(0, 0, bw, bh, 12);
    button->sketch().closeFill();
    auto caption = label(*c.text, 16, true, bw - 8, 0xffffff);
    caption->setPosition(4, (bh - rt_.textMeasurer().measure(caption->style(), *c.text).height) / 2);
    button->adopt(caption);
    button->setPosition(bx, by);
    bx += bw + gap;
    // Copied out because choices is gone by the time a button is tapped.
    auto listener = c.listener;
    HandlerKey key;
    key.owner = this;
    button->add(EventType::Tap, dialog_->life(), {}, key,
                [this, listener, name = std::string(c.name)](Event&) {
                  if (name == "rateNow") openRatingPage();
                  // askLater() saves and calls the listener itself; going on from here would run
                  // the later listener twice.
                  if (name == "askLater") {
                    askLater();
                    return;
                  }
                  if (name == "never") memory_.refused = true;
                  saveMemory();
                  choose(listeners_.*listener);
                });
    plate->adopt(button);
  }
  // The plate goes in before layOut(), which takes child 0 as the plate and places nothing when
  // there is no child.
  dialog_->adopt(plate);
  layOut();
  // A rotation or a resized window: the backdrop must go on covering the whole stage.
  HandlerKey key;
  key.owner = this;
  stage.add(EventType::Resize, dialog_->life(), {}, key, [this](Event&) { layOut(); });
  stage.adopt(dialog_);
  if (listeners_.shown) listeners_.shown();
}

void RatingPrompt::layOut() {
  if (!dialog_) return;
  Stage& stage = rt_.stage();
  double w = stage.pixelWidth(), h = stage.pixelHeight();
  // The smaller ratio keeps the plate inside the stage: 1600 x 720 gives min(2, 1.5) = 1.5, a
  // plate of 660 x 375 at (470, 172.5).
  double k = std::min(w / 800, h / 480);
  // The backdrop takes every touch, so nothing of the game reacts under the prompt.
  Sketch& backdrop = dialog_->sketch();
  // Runs again on each resize, so the former rectangle must go or the translucent layers would add
  // up.
  backdrop.clear();
  backdrop.fillColour(0x000000, 0.55);
  backdrop.addRect(0, 0, w, h);
  backdrop.closeFill();
  if (dialog_->childCount() == 0) return;
  DisplayObject* plate = dialog_->childAt(0);
  plate->setScale(k);
  plate->setPosition((w - kPlateW * k) / 2, (h - kPlateH * k) / 2);
}

// firstLaunch is kept, so the next prompt waits for a fresh launch count and for daysAfterLater_,
// not for daysUntilPrompt_ anew.
void RatingPrompt::askLater() {
  memory_.launches = 0;
  memory_.laterAt = now_();
  saveMemory();
  choose(listeners_.later);
}

bool RatingPrompt::dismiss() {
  if (!showing()) return false;
  askLater();
  return true;
}

void RatingPrompt::choose(const std::function<void()>& listener) {
  // Copied: the listener may replace the listeners.
  auto run = listener;
  // Closed first, so the listener finds showing() false and may open something else.
  close();
  if (run) run();
}

void RatingPrompt::close() {
  if (dialog_) dialog_->destroy();
  dialog_.reset();
}

void RatingPrompt::loadMemory() {
  if (memoryFile_.empty()) return;
  // A damaged memory file only costs the counts: the prompt starts afresh. So does one that is not a
  // regular file of a few lines (a FIFO would hang the start, /dev/zero read without end).
  std::string text;
  try {
    text = readAssetText(memoryFile_, kMaxMemoryBytes);
  } catch (const AssetError&) {
    return;
  }
  std::istringstream in(text);
  std::string key;
  long long value;
  // Stops at the first pair that is not a word and a whole number; values read before it stay in
  // force, and unknown keys are passed over.
  while (in >> key >> value) {
    // Clamped before the cast so that it fits an int and leaves room for counting on: -5 becomes
    // 0.
    if (key == "launches") memory_.launches = static_cast<int>(std::clamp(value, 0LL, 1000000LL));
    if (key == "firstLaunch") memory_.firstLaunch = value;
    if (key == "laterAt") memory_.laterAt = value;
    if (key == "autoPrompt") memory_.autoPrompt = value != 0;
    if (key == "refused") memory_.refused = value != 0;
  }
}

bool RatingPrompt::saveMemory() const {
  if (memoryFile_.empty()) return false;
  std::string tmp = memoryFile_ + ".new";
  // A failed open needs no test here: the stream then ignores the writes and the check after
  // flush() catches it.
  std::ofstream out(tmp, std::ios::trunc);
  out << "launches " << memory_.launches << "\nfirstLaunch " << memory_.firstLaunch << "\nlaterAt "
      << memory_.laterAt << "\nautoPrompt " << (memory_.autoPrompt ? 1 : 0) << "\nrefused "
      << (memory_.refused ? 1 : 0) << "\n";
  // Written out and checked before it replaces the old file, which stays as it was on any failure (a
  // full disk fails only when the buffered text is written).
  out.flush();
  bool written = static_cast<bool>(out);
  out.close();
  written = written && !out.fail();
  std::error_code ec;
  // symlink_status looks at the name itself, so a link standing at the temporary path is refused,
  // not moved over the record.
  if (!written || !std::filesystem::is_regular_file(std::filesystem::symlink_status(tmp, ec))) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  // Replaced whole, so a crash mid-write never leaves half a file.
  if (std::rename(tmp.c_str(), memoryFile_.c_str()) != 0) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace lk
