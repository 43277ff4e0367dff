// The rate-this-app prompt: a dialog drawn over the whole stage that asks the player to rate the app,
// and a memory of its own that decides when the prompt is due.
//
// The due rule, from the three numbers given to create():
//   launchesUntilPrompt  launch notifications counted before the prompt is due;
//   daysUntilPrompt      whole days since the first launch notification before it is due;
//   daysAfterLater       days after "Ask Me Later" before it is due again.
// Each launch() counts one, then shows the prompt when it is due. "Ask Me Later" restarts the count;
// "Don't ask again" and switching automatic prompting off end prompting for good. The memory is a
// small text file (kept between runs in the window, none headless).
//
// The dialog stands on the stage above the game as `ratingPrompt`, with the buttons `rateNow`,
// `askLater` and `never`; it covers the whole stage and lays itself out again on every resize.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lk {

class Runtime;
class Group;

class RatingPrompt {
 public:
  struct Texts {
    std::string appId, title, message, rate, later, never;
  };
  struct Listeners {
    std::function<void()> rated, later, never, shown;
  };

  // `ratingPage` is the store page opened to rate (http or https; anything else leaves the service
  // unavailable). `memoryFile` empty: the memory lives for this run only.
  RatingPrompt(Runtime& rt, std::string ratingPage, std::string memoryFile);
  ~RatingPrompt();
  RatingPrompt(const RatingPrompt&) = delete;
  RatingPrompt& operator=(const RatingPrompt&) = delete;

  bool available() const;
  void create(Texts texts, int launchesUntilPrompt, int daysUntilPrompt, int daysAfterLater);
  bool created() const { return created_; }
  void setListeners(Listeners l) { listeners_ = std::move(l); }
  // A launch notification: counts it and shows the prompt when due.
  void launch();
  void openRatingPage();
  void setAutoPrompt(bool on);
  bool autoPrompt() const { return memory_.autoPrompt; }
  bool showing() const;
  // The back key while the prompt shows: closes it as "Ask Me Later" does. False when it was not showing.
  bool dismiss();
  int launches() const { return memory_.launches; }
  const std::string& memoryFile() const { return memoryFile_; }
  // Clock for the day counts, seconds since the epoch (tests set it).
  void setClock(std::function<int64_t()> now) { now_ = std::move(now); }

 private:
  struct Memory {
    int launches = 0;
    int64_t firstLaunch = 0;  // seconds since the epoch, 0 before the first
    int64_t laterAt = 0;
    bool autoPrompt = true;
    bool refused = false;
  };
  bool due() const;
  void show();
  void layOut();
  void askLater();
  void close();
  void choose(const std::function<void()>& listener);
  void loadMemory();
  // True when the memory was written; on any failure the old file stays as it was.
  bool saveMemory() const;
  static constexpr size_t kMaxMemoryBytes = 4096;

  Runtime& rt_;
  std::string ratingPage_, memoryFile_;
  Texts texts_;
  int launchesUntilPrompt_ = 0, daysUntilPrompt_ = 0, daysAfterLater_ = 0;
  bool created_ = false;
  Listeners listeners_;
  Memory memory_;
  std::function<int64_t()> now_;
  std::shared_ptr<Group> dialog_;
};

}  // namespace lk
