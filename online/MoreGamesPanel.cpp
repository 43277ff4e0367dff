#include "online/MoreGamesPanel.h"

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <random>

#include "state/Settings.h"
#include "play/PlayScreen.h"
#include "runtime.h"
#include "sketch.h"

using lk::DisplayObject;
using lk::EventType;

namespace {

// The area a slot's icon is fitted into, and where a slot answers taps from the moment its load begins.
constexpr double kIconW = 112, kIconH = 96;

const char* const kCategories[] = {"Escape_Game", "Dress_up_Game", "Kissing_Game", "Hidden_Objects"};

// A slot's holder: it carries its slot number and can be tapped before its icon is there.
class CatalogHolder : public lk::Group {
 public:
  int num = 0;
};

// Cuts a text to at most n bytes without splitting a UTF-8 sequence.
std::string capped(std::string s, size_t n) {
  if (s.size() <= n) return s;
  size_t cut = n;
  while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
  s.resize(cut);
  return s;
}

// The code points of valid UTF-8 text, and back.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> out;
  std::string s = lk::validUtf8(text);
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string utf8(const std::vector<char32_t>& cps, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < cps.size(); ++i) {
    char32_t c = cps[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Controls a name must not carry: C0 and C1 controls, and the marks that change the direction of what
// follows (the name is isolated as a whole instead).
bool dropped(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

bool combining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

constexpr char32_t kIsolate = 0x2068, kEndIsolate = 0x2069, kEllipsis = 0x2026;
constexpr int kMostMarks = 2;  // combining marks kept on one letter: enough for any language's accents

// A game's name as a slot shows it: controls dropped, no more than a couple of marks stacked on a
// letter (a tower of them would draw over the icon), isolated in its own direction, and cut with an
// ellipsis where it would run past `width` of `style`.
std::string shownName(const std::string& name, const lk::TextStyle& style, double width,
                      const lk::TextMeasurer& measurer) {
  std::vector<char32_t> kept;
  int marks = 0;
  for (char32_t c : codePoints(name)) {
    if (dropped(c)) continue;
    if (combining(c)) {
      if (kept.empty() || ++marks > kMostMarks) continue;
    } else {
      marks = 0;
    }
    kept.push_back(c);
  }
  lk::TextStyle oneLine = style;
  oneLine.width = 0;
  oneLine.multiline = false;
  auto isolated = [](std::string text) { return utf8({kIsolate}, 1) + text + utf8({kEndIsolate}, 1); };
  auto fits = [&](const std::string& text) { return measurer.measure(oneLine, text).width <= width; };
  std::string whole = isolated(utf8(kept, kept.size()));
  if (width <= 0 || fits(whole)) return whole;
  // The most letters that fit with the ellipsis after them (never a mark without its letter).
  size_t lo = 0, hi = kept.size();
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (fits(isolated(utf8(kept, mid) + utf8({kEllipsis}, 1)))) lo = mid;
    else hi = mid - 1;
  }
  while (lo > 0 && combining(kept[lo])) --lo;
  return isolated(utf8(kept, lo) + utf8({kEllipsis}, 1));
}

std::string trimmed(const char* text) {
  std::string s(text);
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// An address from the catalog, kept only when it is a plain web address of sane length.
std::string webAddress(const char* text) {
  std::string s = trimmed(text);
  if (s.size() > MoreGamesPanel::kMaxAddressBytes || !lk::Application::isWebAddress(s)) return {};
  for (char c : s)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return {};
  return s;
}

}  // namespace

// --- the lists -----------------------------------------------------------------------------------

void MoreGamesPanel::GameLists::reset() {
  title.assign(1, {});
  imagePath.assign(1, {});
  target.assign(1, {});
  gameid.assign(1, {});
}

void MoreGamesPanel::GameLists::append(const GameLists& from, size_t k) {
  title.push_back(from.title[k]);
  imagePath.push_back(from.imagePath[k]);
  target.push_back(from.target[k]);
  gameid.push_back(from.gameid[k]);
}

void MoreGamesPanel::GameLists::erase(size_t k) {
  title.erase(title.begin() + static_cast<long>(k));
  imagePath.erase(imagePath.begin() + static_cast<long>(k));
  target.erase(target.begin() + static_cast<long>(k));
  gameid.erase(gameid.begin() + static_cast<long>(k));
}

// --- reading the catalog -------------------------------------------------------------------------

std::string MoreGamesPanel::categoryOf(const std::string& str) {
  if (str.size() != 1 || str[0] < '1' || str[0] > '4') return {};
  return kCategories[str[0] - '1'];
}

bool MoreGamesPanel::validId(const std::string& id) {
  return !id.empty() && id.size() <= 9 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool MoreGamesPanel::readCatalog(const std::string& text, const std::string& category, GameLists& into) {
  if (text.size() > kMaxDocumentBytes) return false;
  pugi::xml_document doc;
  // No doctype, no processing instructions: only the five predefined entities and character
  // references are ever expanded, so an entity bomb reads as plain text or fails to parse.
  unsigned options = pugi::parse_default & ~pugi::parse_doctype;
  if (!doc.load_buffer(text.data(), text.size(), options)) return false;
  pugi::xml_node root = doc.document_element();
  if (!root || category.empty()) return true;
  for (pugi::xml_node group = root.child(category.c_str()); group;
       group = group.next_sibling(category.c_str())) {
    for (pugi::xml_node data = group.child("data"); data; data = data.next_sibling("data")) {
      if (into.count() >= kMaxGames) return true;
      into.title.push_back(capped(trimmed(data.child("game_name").child_value()), kMaxNameBytes));
      into.imagePath.push_back(webAddress(data.child("icon").child_value()));
      into.target.push_back(webAddress(data.child("goole_play_link").child_value()));
      std::string id = trimmed(data.child("id").child_value());
      into.gameid.push_back(validId(id) ? id : std::string());
    }
  }
  return true;
}

// --- the panel -----------------------------------------------------------------------------------

void MoreGamesPanel::describe(lk::ClassSpec<MoreGamesPanel>& c) {
  c.frame(1, &MoreGamesPanel::init);
  c.call("Main", &MoreGamesPanel::Main);
  c.call("remove", &MoreGamesPanel::remove);
  c.field("FimgInd", &MoreGamesPanel::FimgInd);
  c.field("iconsShown", &MoreGamesPanel::iconsShown);
  c.field("namesShown", &MoreGamesPanel::namesShown);
}

void MoreGamesPanel::init() {
  stop();
  catalog.reset();
  pool.reset();
  picks.reset();
  tempLoaders.assign(1, nullptr);
  nameArray.clear();
  showEmptyLine(false);
  if (auto* wheel = childAs<lk::Clip>("loadingMc")) wheel->stop();
}

std::string MoreGamesPanel::catalogAddress() const {
  const Settings* s = runtime()->service<Settings>();
  return s && !s->catalogServer.empty() ? s->catalogServer + "/admin/new_xmlview.php" : std::string();
}

std::string MoreGamesPanel::counterAddress() const {
  const Settings* s = runtime()->service<Settings>();
  return s && !s->catalogServer.empty() ? s->catalogServer + "/admin/?page=counter&id=" : std::string();
}

void MoreGamesPanel::Main() {
  // A catalog still on its way belongs to an earlier opening.
  ++generation_;
  request_.reset();
  runtime()->timers().cancel(timeLimit_);
  showLoading(true);
  std::string address = catalogAddress();
  if (address.empty()) return;
  uint64_t asked = generation_;
  request_ = std::make_unique<lk::TextLoader>(runtime()->net(), address);
  request_->add(EventType::Complete, life(), {}, lk::HandlerKey{request_.get()}, [this, asked](lk::Event&) {
    if (asked != generation_ || !request_) return;
    std::string text = request_->data();
    runtime()->timers().cancel(timeLimit_);
    startApp(text);
  });
  // A catalog that never finishes leaves the panel as a failed one does: inert.
  timeLimit_ = runtime()->timers().delay(this, kTimeLimitMs, [this, asked] {
    if (asked == generation_) request_.reset();
  });
}

void MoreGamesPanel::startApp(const std::string& text) {
  auto* screen = dynamic_cast<PlayScreen*>(parent());
  catalog.reset();
  if (!readCatalog(text, categoryOf(screen ? screen->str : std::string()), catalog)) {
    catalog.reset();
    return;
  }
  uint64_t asked = generation_;
  runtime()->timers().delay(this, 5, [this, asked] {
    if (asked == generation_) getRandomNum();
  });
}

void MoreGamesPanel::getRandomNum() {
  picks.reset();
  clearShown();
  pool.reset();
  for (size_t k = 1; k <= catalog.count(); ++k) pool.append(catalog, k);
  FimgInd = 1;
  lk::Random& chance = runtime()->random();
  // With fewer than ten games, the picks are the games there are.
  for (int n = 0; n < kSlots && pool.count() > 0; ++n) {
    size_t m = pool.count();
    size_t r = 1 + static_cast<size_t>(chance.below(static_cast<int>(m)));  // 1..m, never the placeholder
    picks.append(pool, r);
    pool.erase(r);
  }
  if (picks.count() == 0) {
    // Nothing of this kind: the panel says so instead of waiting for icons that never come.
    showLoading(false);
    showEmptyLine(true);
    return;
  }
  Limages();
}

void MoreGamesPanel::Limages() {
  tempLoaders.assign(1, nullptr);
  for (int k = 1; k <= static_cast<int>(picks.count()); ++k) {
    auto holder = std::make_shared<CatalogHolder>();
    // Invisible, but a finger finds it.
    holder->sketch().fillColour(0xffffff, 0);
    holder->sketch().addRect(0, 0, kIconW, kIconH);
    holder->sketch().closeFill();
    holder->setHandCursor(true);
    if (DisplayObject* slot = child("refMc" + std::to_string(k))) slot->adopt(holder);
    tempLoaders.push_back(holder);
  }
  FloadIntroImage();
}

void MoreGamesPanel::FloadIntroImage() {
  if (FimgInd < 1 || FimgInd >= static_cast<int>(tempLoaders.size())) return;
  auto* holder = static_cast<CatalogHolder*>(tempLoaders[FimgInd].get());
  iconLoader_ = std::make_shared<lk::ImageLoader>();
  holder->adopt(iconLoader_);
  // Kept at the pixels the slot shows it at, however large the server's picture.
  lk::Matrix m = holder->fullMatrix();
  double scale = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
  if (scale > 0)
    iconLoader_->setFitSize(static_cast<int>(std::ceil(kIconW * scale)), static_cast<int>(std::ceil(kIconH * scale)));
  holder->num = FimgInd;
  holder->on(EventType::Tap, this, &MoreGamesPanel::selectImage);
  // Each icon load has its own ticket: an answer or a time limit of an earlier one finds it stale.
  uint64_t ticket = ++iconTicket_;
  auto current = [this, ticket] { return ticket == iconTicket_; };
  lk::ImageLoader* loader = iconLoader_.get();
  std::weak_ptr<const void> hold = std::weak_ptr<const DisplayObject>(loader->weak_from_this());
  auto arrived = [this, current](bool ok) {
    if (!current()) return;
    runtime()->timers().cancel(timeLimit_);
    iconDone(ok);
  };
  loader->add(EventType::Complete, life(), hold, lk::HandlerKey{loader},
              [arrived](lk::Event&) { arrived(true); });
  loader->add(EventType::IoError, life(), hold, lk::HandlerKey{loader},
              [arrived](lk::Event&) { arrived(false); });
  runtime()->timers().cancel(timeLimit_);
  const std::string& address = picks.imagePath[FimgInd];
  if (address.empty()) {
    // Not a web address: nothing is asked for, the slot stays empty and the next one loads.
    timeLimit_ = runtime()->timers().delay(this, 0, [this, current] {
      if (current()) iconDone(false);
    });
    return;
  }
  // An icon that never finishes is given up like a dead one.
  timeLimit_ = runtime()->timers().delay(this, kTimeLimitMs, [this, current] {
    if (!current()) return;
    if (iconLoader_) iconLoader_->destroy();
    iconDone(false);
  });
  loader->load(runtime()->net(), address);
}

void MoreGamesPanel::iconDone(bool arrived) {
  if (arrived) {
    // Fitted into the slot, whatever size the server sent.
    if (lk::Picture* icon = iconLoader_ ? iconLoader_->content() : nullptr) {
      double w = icon->asset()->width(), h = icon->asset()->height();
      if (w > 0 && h > 0) {
        double s = std::min(kIconW / w, kIconH / h);
        icon->setScale(s);
        icon->setPosition((kIconW - w * s) / 2, (kIconH - h * s) / 2);
      }
    }
    FimageLoaded();
    return;
  }
  // The slot stays empty and shows no name; the next one still loads.
  nextIcon();
}

void MoreGamesPanel::nextIcon() {
  ++iconTicket_;
  ++FimgInd;
  int last = static_cast<int>(picks.count());
  if (FimgInd <= last) FloadIntroImage();
  // Hidden once five icons are in, or once every icon there is has come.
  if (FimgInd == 6 || FimgInd == last + 1) showLoading(false);
}

void MoreGamesPanel::FimageLoaded() {
  DisplayObject* slot = child("refMc" + std::to_string(FimgInd));
  DisplayObject* names = child("nameCont");
  if (slot && names) {
    std::shared_ptr<lk::Clip> label = runtime()->createClip("nameMc");
    if (label) {
      label->setPosition(slot->x() - 10, slot->y() + 102);
      if (auto* text = label->childAs<lk::TextBox>("imgTxt"))
        text->setText(shownName(picks.title[FimgInd], text->style(), text->style().width,
                                runtime()->textMeasurer()));
      names->adopt(label);
      nameArray.push_back(label);
    }
  }
  nextIcon();
}

void MoreGamesPanel::selectImage(lk::Event& tap) {
  auto* holder = dynamic_cast<CatalogHolder*>(tap.handledBy);
  if (!holder || holder->num < 1 || holder->num > static_cast<int>(picks.count())) return;
  const std::string& link = picks.target[holder->num];
  if (!link.empty()) runtime()->app().openUrl(link);
  sendMyScore(picks.gameid[holder->num]);
}

void MoreGamesPanel::sendMyScore(const std::string& GameId) {
  if (!validId(GameId)) return;
  std::string base = counterAddress();
  if (base.empty()) return;
  // Written back as a decimal number: "007" counts as game 7.
  runtime()->app().openUrl(base + std::to_string(std::stoul(GameId)));
}

void MoreGamesPanel::clearShown() {
  for (auto& label : nameArray) {
    label->setVisible(false);
    label->destroy();
  }
  nameArray.clear();
}

void MoreGamesPanel::remove() {
  ++generation_;
  ++iconTicket_;
  request_.reset();
  runtime()->timers().cancel(timeLimit_);
  FimgInd = 1;
  showLoading(true);
  // Shown, but still: the idle panel waits off screen, and a turning wheel would keep the game awake.
  if (auto* wheel = childAs<lk::Clip>("loadingMc")) wheel->stop();
  showEmptyLine(false);
  clearShown();
  for (auto& holder : tempLoaders)
    if (holder) holder->destroy();
  iconLoader_.reset();
  tempLoaders.assign(1, nullptr);
  catalog.reset();
  pool.reset();
  picks.reset();
}

void MoreGamesPanel::showLoading(bool on) {
  auto* wheel = childAs<lk::Clip>("loadingMc");
  if (!wheel) return;
  wheel->setVisible(on);
  if (on)
    wheel->play();
  else
    wheel->stop();
}

void MoreGamesPanel::showEmptyLine(bool on) {
  if (DisplayObject* line = child("emptyTxt")) line->setVisible(on);
}

int MoreGamesPanel::iconsShown() const {
  int n = 0;
  for (const auto& holder : tempLoaders) {
    if (!holder || holder->destroyed()) continue;
    for (const auto& c : holder->children())
      if (auto* loader = dynamic_cast<lk::ImageLoader*>(c.get()); loader && loader->content()) ++n;
  }
  return n;
}
