// The catalog panel `moreMc`: downloads the publisher's catalog, picks up to ten games of the category
// the play screen chose (its `str`) and shows them in the slots `refMc1`..`refMc10`, icons loaded one
// after another, each name under its icon once the icon has arrived. A tap on a slot opens the game's
// store page and then the publisher's counter link.
//
// The catalog and its icons come from outside and are not trusted: only http(s) addresses are used, the
// document and each icon have a size and a time limit, field texts are capped, and any answer that comes
// after `remove` or after another category was chosen is dropped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "class_registry.h"
#include "image_loader.h"
#include "net.h"
#include "scheduler.h"

class MoreGamesPanel : public lk::Clip {
 public:
  static void describe(lk::ClassSpec<MoreGamesPanel>& c);

  // Limits on what an answer may be.
  static constexpr size_t kMaxDocumentBytes = 2 << 20;
  static constexpr size_t kMaxGames = 2000;
  static constexpr size_t kMaxNameBytes = 60;
  static constexpr size_t kMaxAddressBytes = 2048;
  static constexpr double kTimeLimitMs = 15000;
  static constexpr int kSlots = 10;

  // Every list keeps an empty placeholder at position 0; real entries stand at 1 and up.
  struct GameLists {
    std::vector<std::string> title, imagePath, target, gameid;
    GameLists() { reset(); }
    void reset();
    size_t count() const { return title.size() - 1; }
    void append(const GameLists& from, size_t k);
    void erase(size_t k);
  };

  GameLists catalog;  // titleArray, imagePathArray, targetArray, gameidArray
  GameLists pool;     // tempTitArr, tempImgArr, tempTarArr, tempidArray
  GameLists picks;    // randTitArray, randImgArray, randTarArray, randidArray
  std::vector<std::shared_ptr<lk::DisplayObject>> tempLoaders;  // holder k at k; 0 unused
  std::vector<std::shared_ptr<lk::DisplayObject>> nameArray;
  int FimgInd = 1;

  void Main();
  void startApp(const std::string& text);
  void getRandomNum();
  void Limages();
  void FloadIntroImage();
  void FimageLoaded();
  void selectImage(lk::Event& tap);
  void sendMyScore(const std::string& GameId);
  void remove();

  // Reads a catalog document into `into` for one category element name; false when it is not XML.
  static bool readCatalog(const std::string& text, const std::string& category, GameLists& into);
  // The category element of a play screen's `str` ("1" to "4"); empty for anything else.
  static std::string categoryOf(const std::string& str);
  // Whether an id is a whole number in plain digits that the counter can take.
  static bool validId(const std::string& id);

  // For scripts: how many slots show an icon and how many names are shown.
  int iconsShown() const;
  int namesShown() const { return static_cast<int>(nameArray.size()); }

 private:
  void init();
  void clearShown();
  void iconDone(bool arrived);
  void nextIcon();
  void showLoading(bool on);
  void showEmptyLine(bool on);
  std::string catalogAddress() const;
  std::string counterAddress() const;

  // Bumped by Main and remove: an answer carries the generation it was asked in and is dropped when
  // that is no longer the current one.
  uint64_t generation_ = 0;
  std::unique_ptr<lk::TextLoader> request_;
  std::shared_ptr<lk::ImageLoader> iconLoader_;
  uint64_t iconTicket_ = 0;
  lk::TimerId timeLimit_ = 0;
};
