#include "asset_library.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace lk {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
  throw AssetError(file + ":" + std::to_string(line) + ": " + what);
}

std::string readFile(const fs::path& p) { return readAssetText(p, AssetLibrary::kMaxTextBytes); }

// Threads that read the asset files at once at start-up: the largest clip file takes a third of the
// time, so more would wait on it.
constexpr size_t kMaxReaders = 4;

// work(0) ... work(count - 1), shared among up to kMaxReaders threads, this one among them. `work`
// may not throw.
void workAtOnce(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  auto take = [&] {
    for (size_t i; (i = next++) < count;) work(i);
  };
  size_t helpers = std::min<size_t>({kMaxReaders, std::thread::hardware_concurrency(), count});
  std::vector<std::thread> threads;
  for (size_t i = 1; i < helpers; ++i) threads.emplace_back(take);
  take();
  for (std::thread& t : threads) t.join();
}

// A picture or sound file that its library may open: a regular file, not empty, within its cap.
void checkMediaFile(const fs::path& p, std::uintmax_t maxBytes) {
  if (std::string fault = assetFileFault(p, maxBytes); !fault.empty()) throw AssetError(fault);
  std::error_code ec;
  if (fs::file_size(p, ec) == 0) throw AssetError(p.string() + ": is empty");
}

// Whether a path names something at all; a loop of links counts as there (and fails when read).
bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

struct Parser {
  const std::string& file;
  int line;

  // A finite number within [lo, hi]: nan and inf would reach the pixel code as integers, and a huge
  // size or scale would ask for a picture or a font no machine can hold.
  double number(const std::string& key, const std::string& v, double lo, double hi) const {
    double d = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), d);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d))
      fail(file, line, "'" + key + "' needs a finite number, not '" + v + "'");
    if (d < lo || d > hi) {
      std::ostringstream range;
      range << "'" << key << "' must lie between " << lo << " and " << hi << ", not '" << v << "'";
      fail(file, line, range.str());
    }
    return d;
  }
  int integer(const std::string& key, const std::string& v) const {
    int n = 0;
    auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (r.ec != std::errc() || r.ptr != v.data() + v.size())
      fail(file, line, "'" + key + "' needs a whole number, not '" + v + "'");
    return n;
  }
  bool boolean(const std::string& key, const std::string& v) const {
    if (v == "true" || v == "1" || v == "yes") return true;
    if (v == "false" || v == "0" || v == "no") return false;
    fail(file, line, "'" + key + "' needs true or false, not '" + v + "'");
  }
  uint32_t colour(const std::string& key, const std::string& v) const {
    if (v.size() != 7 || v[0] != '#') fail(file, line, "'" + key + "' needs a colour #RRGGBB, not '" + v + "'");
    uint32_t c = 0;
    auto r = std::from_chars(v.data() + 1, v.data() + 7, c, 16);
    if (r.ec != std::errc() || r.ptr != v.data() + 7)
      fail(file, line, "'" + key + "' needs a colour #RRGGBB, not '" + v + "'");
    return c;
  }
};

ChildKind kindOf(const std::string& w, const Parser& p) {
  static const std::map<std::string, ChildKind> kinds{
      {"picture", ChildKind::Picture}, {"clip", ChildKind::Clip},       {"text", ChildKind::Text},
      {"input", ChildKind::Input},     {"rect", ChildKind::Rect},       {"ellipse", ChildKind::Ellipse},
      {"empty", ChildKind::Empty}};
  auto it = kinds.find(w);
  if (it == kinds.end())
    fail(p.file, p.line, "unknown child kind '" + w + "' (picture, clip, text, input, rect, ellipse, empty)");
  return it->second;
}

// The ranges of the numeric properties. Positions reach far beyond any stage; sizes and scales stop
// well short of what would need gigabytes to draw.
constexpr double kMaxPosition = 100000;  // x, y, and the sizes of shapes and text boxes
constexpr double kMaxScale = 100;        // scale, scaleX, scaleY (either sign: mirrored)
constexpr double kMaxRotation = 36000;   // degrees, a hundred turns
constexpr double kMaxTextSize = 1000;    // font size in pixels
constexpr double kMaxLineWidth = 1000;

// Applies key=value words to a keyframe's properties (and, for the child line, to the child).
void applyWords(const std::vector<std::string>& words, size_t from, ChildSpec* child, Keyframe& key,
                const Parser& p, int frameCount) {
  for (size_t i = from; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "tween") {
      key.tween = true;
      continue;
    }
    auto eq = w.find('=');
    if (eq == std::string::npos || eq == 0) fail(p.file, p.line, "expected key=value, found '" + w + "'");
    std::string k = w.substr(0, eq), v = w.substr(eq + 1);
    FrameProps& f = key.props;
    if (k == "x") f.x = p.number(k, v, -kMaxPosition, kMaxPosition);
    else if (k == "y") f.y = p.number(k, v, -kMaxPosition, kMaxPosition);
    else if (k == "scaleX") f.scaleX = p.number(k, v, -kMaxScale, kMaxScale);
    else if (k == "scaleY") f.scaleY = p.number(k, v, -kMaxScale, kMaxScale);
    else if (k == "scale") f.scaleX = f.scaleY = p.number(k, v, -kMaxScale, kMaxScale);
    else if (k == "rotation") f.rotation = p.number(k, v, -kMaxRotation, kMaxRotation);
    else if (k == "alpha") f.alpha = p.number(k, v, 0, 1);
    else if (k == "visible") f.visible = p.boolean(k, v);
    else if (k == "tween") key.tween = p.boolean(k, v);
    else if (!child) fail(p.file, p.line, "'" + k + "' can only be set on the child line");
    else if (k == "src") child->source = v;
    else if (k == "frames") {
      auto dash = v.find('-');
      child->first = p.integer(k, v.substr(0, dash));
      child->last = dash == std::string::npos ? child->first : p.integer(k, v.substr(dash + 1));
      if (child->first < 1 || child->last < child->first || child->last > frameCount)
        fail(p.file, p.line, "frames " + v + " lie outside the clip's 1-" + std::to_string(frameCount));
    } else if (k == "hand") child->handCursor = p.boolean(k, v);
    else if (k == "takesInput") child->takesInput = p.boolean(k, v);
    else if (k == "text") child->text = v;
    else if (k == "font") child->textStyle.font = v;
    else if (k == "size") child->textStyle.size = p.number(k, v, 0, kMaxTextSize);
    else if (k == "bold") child->textStyle.bold = p.boolean(k, v);
    else if (k == "color") child->textStyle.color.rgb = p.colour(k, v);
    else if (k == "align") {
      if (v == "left") child->textStyle.align = TextAlign::Left;
      else if (v == "centre" || v == "center") child->textStyle.align = TextAlign::Centre;
      else if (v == "right") child->textStyle.align = TextAlign::Right;
      else fail(p.file, p.line, "align is left, centre or right, not '" + v + "'");
    } else if (k == "width") child->textStyle.width = p.number(k, v, 0, kMaxPosition);
    else if (k == "multiline") child->textStyle.multiline = p.boolean(k, v);
    else if (k == "allow") child->allowedChars = v;
    else if (k == "maxChars") child->maxChars = p.integer(k, v);
    else if (k == "tabOrder") child->tabOrder = p.integer(k, v);
    else if (k == "w") child->w = p.number(k, v, 0, kMaxPosition);
    else if (k == "h") child->h = p.number(k, v, 0, kMaxPosition);
    else if (k == "fill") child->fill.rgb = p.colour(k, v);
    else if (k == "fillAlpha") child->fill.alpha = p.number(k, v, 0, 1);
    else if (k == "line") child->lineWidth = p.number(k, v, 0, kMaxLineWidth);
    else if (k == "lineColor") child->lineColor.rgb = p.colour(k, v);
    else if (k == "radius") child->radius = p.number(k, v, 0, kMaxPosition);
    else fail(p.file, p.line, "unknown property '" + k + "'");
  }
}

}  // namespace

namespace {
struct SourceLine {
  std::vector<std::string> words;  // split once, here
  std::string file;
  int line;
  int first = 0, last = 0;  // the frames an inserted part's children stand on by default (0: none)
};

// The lines of a timeline file with every `insert PART [frames=A-B]` replaced by the part's lines.
std::vector<SourceLine> expandInserts(const std::string& text, const std::string& file, const std::string& clipsDir) {
  std::vector<SourceLine> out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    auto words = splitWords(raw, file, lineNo);
    if (words.empty()) continue;  // a file of nothing but comments costs nothing to keep
    if (words[0] != "insert") {
      out.push_back({std::move(words), file, lineNo});
      continue;
    }
    if (words.size() < 2 || words.size() > 3) fail(file, lineNo, "expected 'insert PART [frames=A-B]'");
    const std::string& rel = words[1];
    if (rel.find("..") != std::string::npos || rel.front() == '/' || fs::path(rel).extension() != ".part")
      fail(file, lineNo, "'" + rel + "' must be a .part file inside the clips folder");
    if (clipsDir.empty()) fail(file, lineNo, "insert needs the clips folder");
    int first = 0, last = 0;
    if (words.size() == 3) {
      Parser p{file, lineNo};
      const std::string& w = words[2];
      if (w.rfind("frames=", 0) != 0) fail(file, lineNo, "expected frames=A-B, found '" + w + "'");
      std::string v = w.substr(7);
      auto dash = v.find('-');
      first = p.integer("frames", v.substr(0, dash));
      last = dash == std::string::npos ? first : p.integer("frames", v.substr(dash + 1));
      // 0 stands for "no frames given" below: it may not slip through as a range.
      if (first < 1 || last < first) fail(file, lineNo, "frames=" + v + " must be A or A-B with 1 <= A <= B");
    }
    fs::path path = fs::path(clipsDir) / rel;
    if (!present(path)) fail(file, lineNo, "no part file " + path.string());
    std::string shown = (fs::path(file).parent_path() / rel).string();
    std::istringstream part(readFile(path));
    int partLine = 0;
    while (std::getline(part, raw)) {
      ++partLine;
      auto pw = splitWords(raw, shown, partLine);
      if (pw.empty()) continue;
      if (pw[0] != "child" && pw[0] != "key")
        fail(shown, partLine, "a part holds only 'child' and 'key' lines, not '" + pw[0] + "'");
      out.push_back({std::move(pw), shown, partLine, first, last});
    }
  }
  return out;
}
}  // namespace

std::vector<ClipDefinition> AssetLibrary::parseClipText(const std::string& text, const std::string& rootFile,
                                                       const std::string& clipsDir) {
  std::vector<ClipDefinition> defs;
  std::string file = rootFile;
  int lineNo = 0;
  int partFirst = 0, partLast = 0;
  ClipDefinition* def = nullptr;
  bool childrenStarted = false;
  std::map<int, size_t> keyAt;  // the current child's keys: frame -> index in its keys
  auto finishChild = [&](ClipDefinition& d) {
    if (d.children.empty()) return;
    ChildSpec& c = d.children.back();
    std::stable_sort(c.keys.begin(), c.keys.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
  };
  for (SourceLine& source : expandInserts(text, rootFile, clipsDir)) {
    file = source.file;
    lineNo = source.line;
    partFirst = source.first;
    partLast = source.last;
    const std::vector<std::string>& words = source.words;
    Parser p{file, lineNo};
    const std::string& cmd = words[0];
    if (cmd == "clip") {
      if (words.size() != 2) fail(file, lineNo, "expected 'clip NAME'");
      if (def) finishChild(*def);
      defs.emplace_back();
      def = &defs.back();
      def->name = words[1];
      def->file = file;
      def->line = lineNo;
      def->frameLabels.assign(1, "");
      childrenStarted = false;
      continue;
    }
    if (!def) fail(file, lineNo, "'" + cmd + "' before any 'clip NAME'");
    if (cmd == "class") {
      if (words.size() != 2) fail(file, lineNo, "expected 'class NAME'");
      def->className = words[1];
    } else if (cmd == "frames") {
      if (words.size() != 2) fail(file, lineNo, "expected 'frames N'");
      if (childrenStarted || def->labels.size()) fail(file, lineNo, "'frames' must come before labels and children");
      def->frameCount = p.integer("frames", words[1]);
      if (def->frameCount < 1 || def->frameCount > kMaxFrames)
        fail(file, lineNo, "frames must lie between 1 and " + std::to_string(kMaxFrames) + ", not " + words[1]);
      def->frameLabels.assign(def->frameCount, "");
    } else if (cmd == "label") {
      if (words.size() != 3) fail(file, lineNo, "expected 'label FRAME NAME'");
      int f = p.integer("label", words[1]);
      if (f < 1 || f > def->frameCount)
        fail(file, lineNo, "label frame " + words[1] + " lies outside 1-" + std::to_string(def->frameCount));
      if (def->labels.count(words[2])) fail(file, lineNo, "label '" + words[2] + "' is used twice");
      if (!def->frameLabels[f - 1].empty()) fail(file, lineNo, "frame " + words[1] + " already has a label");
      def->labels[words[2]] = f;
      def->frameLabels[f - 1] = words[2];
    } else if (cmd == "child") {
      if (words.size() < 3) fail(file, lineNo, "expected 'child KIND NAME key=value...'");
      finishChild(*def);
      childrenStarted = true;
      ChildSpec c;
      c.kind = kindOf(words[1], p);
      c.name = words[2] == "_" ? "" : words[2];
      c.first = partFirst ? partFirst : 1;
      c.last = partFirst ? partLast : def->frameCount;
      if (c.last > def->frameCount || c.first < 1 || c.last < c.first)
        fail(file, lineNo, "the part's frames lie outside the clip's 1-" + std::to_string(def->frameCount));
      c.file = file;
      c.line = lineNo;
      keyAt.clear();
      Keyframe k;
      applyWords(words, 3, &c, k, p, def->frameCount);
      k.frame = c.first;
      k.line = lineNo;
      if ((c.kind == ChildKind::Picture || c.kind == ChildKind::Clip) && c.source.empty())
        fail(file, lineNo, words[1] + " '" + words[2] + "' needs src=NAME");
      if ((c.kind == ChildKind::Rect || c.kind == ChildKind::Ellipse) && (c.w <= 0 || c.h <= 0))
        fail(file, lineNo, words[1] + " '" + words[2] + "' needs w= and h= greater than 0");
      c.keys.push_back(k);
      keyAt[k.frame] = 0;
      def->children.push_back(std::move(c));
    } else if (cmd == "key") {
      if (def->children.empty()) fail(file, lineNo, "'key' before any child");
      if (words.size() < 2) fail(file, lineNo, "expected 'key FRAME key=value...'");
      ChildSpec& c = def->children.back();
      Keyframe k;
      k.frame = p.integer("key", words[1]);
      if (k.frame <= c.first || k.frame > c.last)
        fail(file, lineNo, "key frame " + words[1] + " lies outside the child's frames " +
                               std::to_string(c.first) + "-" + std::to_string(c.last) + " (after its first)");
      // A keyframe starts from the one before it. The index by frame keeps long key lists linear to
      // read; the keys are sorted once the child ends.
      auto at = keyAt.lower_bound(k.frame);
      if (at != keyAt.end() && at->first == k.frame) fail(file, lineNo, "frame " + words[1] + " has two keys");
      k.props = c.keys[std::prev(at)->second].props;  // the child's first key lies before every other
      k.line = lineNo;
      applyWords(words, 2, nullptr, k, p, def->frameCount);
      keyAt.emplace_hint(at, k.frame, c.keys.size());
      c.keys.push_back(k);
    } else {
      fail(file, lineNo, "unknown statement '" + cmd + "'");
    }
  }
  if (def) finishChild(*def);
  return defs;
}

AssetLibrary::AssetLibrary(std::string dir, const ClassRegistry& classes) : dir_(std::move(dir)) {
  std::error_code ec;
  if (!fs::is_directory(dir_, ec)) throw AssetError(dir_ + ": the asset folder does not exist");
  fs::path clips = fs::path(dir_) / "clips";
  if (!fs::is_directory(clips, ec)) throw AssetError(clips.string() + ": no clips folder (the timelines' .clip files)");
  loadClipFiles();
  if (defs_.empty()) throw AssetError(clips.string() + ": no clip definitions in the clips folder");
  loadSoundTable();
  resolve(classes);
}

AssetLibrary::AssetLibrary(const ClassRegistry& classes, const std::string& clipText, const std::string& file,
                           std::string dir)
    : dir_(std::move(dir)) {
  if (!dir_.empty()) {
    loadClipFiles();
    loadSoundTable();
  }
  for (auto& d : parseClipText(clipText, file, dir_.empty() ? std::string() : (fs::path(dir_) / "clips").string())) {
    if (defs_.count(d.name)) fail(file, d.line, "clip '" + d.name + "' is already defined");
    std::string name = d.name;  // before the move below
      defs_[name] = std::make_unique<ClipDefinition>(std::move(d));
  }
  resolve(classes);
}

void AssetLibrary::loadClipFiles() {
  fs::path clips = fs::path(dir_) / "clips";
  std::error_code ec;
  if (!fs::is_directory(clips, ec)) return;
  std::vector<fs::path> files;
  // Every .clip entry is read, whatever it is, so that a FIFO or a folder by that name is reported under
  // its own name; links to folders are not followed, so a loop of them cannot make the walk endless.
  fs::recursive_directory_iterator walk(clips, ec), end;
  for (; !ec && walk != end; walk.increment(ec))
    if (walk->path().extension() == ".clip") files.push_back(walk->path());
  if (ec) throw AssetError(clips.string() + ": cannot be read (" + ec.message() + ")");
  std::sort(files.begin(), files.end());
  // The files are parsed side by side (they were a sixth of start-up one after another), then taken
  // in their order: the fault reported is the one the first faulty file, or the first clip defined
  // twice, gives, as when they were read in turn.
  struct Parsed {
    std::string shown;
    std::vector<ClipDefinition> defs;
    std::exception_ptr fault;
  };
  std::vector<Parsed> parsed(files.size());
  workAtOnce(files.size(), [&](size_t i) {
    Parsed& p = parsed[i];
    try {
      p.shown = files[i].lexically_relative(fs::path(dir_).parent_path()).string();
      p.defs = parseClipText(readFile(files[i]), p.shown, clips.string());
    } catch (...) {
      p.fault = std::current_exception();
    }
  });
  for (Parsed& p : parsed) {
    if (p.fault) std::rethrow_exception(p.fault);
    for (auto& d : p.defs) {
      if (auto it = defs_.find(d.name); it != defs_.end())
        fail(p.shown, d.line, "clip '" + d.name + "' is already defined at " + it->second->file + ":" +
                                  std::to_string(it->second->line));
      std::string name = d.name;  // before the move below
      defs_[name] = std::make_unique<ClipDefinition>(std::move(d));
    }
  }
}

void AssetLibrary::loadSoundTable() {
  fs::path table = fs::path(dir_) / "sounds" / "sounds.txt";
  if (!present(table)) return;
  std::string shown = table.lexically_relative(fs::path(dir_).parent_path()).string();
  std::istringstream in(readFile(table));
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (auto h = line.find('#'); h != std::string::npos) line.erase(h);
    auto trim = [](std::string s) {
      size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
      return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    line = trim(line);
    if (line.empty()) continue;
    auto eq = line.find('=');
    if (eq == std::string::npos) fail(shown, n, "expected 'NAME = FILE'");
    std::string name = trim(line.substr(0, eq)), file = trim(line.substr(eq + 1));
    if (name.empty() || file.empty()) fail(shown, n, "expected 'NAME = FILE'");
    if (file.find("..") != std::string::npos || file[0] == '/')
      fail(shown, n, "sound files must lie in the sounds folder: '" + file + "'");
    fs::path path = fs::path(dir_) / "sounds" / file;
    if (!present(path)) fail(shown, n, "sound file '" + file + "' does not exist");
    checkMediaFile(path, kMaxSoundBytes);
    if (sounds_.count(name)) fail(shown, n, "sound '" + name + "' is named twice");
    sounds_[name] = {name, path.string()};
  }
}

void AssetLibrary::resolve(const ClassRegistry& classes) {
  // A picture is placed many times over; its file is looked at once (the first placement reports it).
  // The files are looked at side by side first (a file status call each was a tenth of start-up),
  // their faults reported below in the order the placements come.
  std::map<std::string_view, std::optional<std::string>> pictureFaults;  // "": no such file
  for (auto& [name, def] : defs_)
    for (auto& c : def->children)
      if (c.kind == ChildKind::Picture) pictureFaults.emplace(c.source, std::nullopt);
  std::vector<std::pair<const std::string_view, std::optional<std::string>>*> pictures;
  for (auto& entry : pictureFaults) pictures.push_back(&entry);
  workAtOnce(pictures.size(), [&](size_t i) {
    fs::path svg = fs::path(dir_) / "pictures" / (std::string(pictures[i]->first) + ".svg");
    try {
      if (!present(svg))
        pictures[i]->second = "";
      else
        checkMediaFile(svg, kMaxPictureBytes);
    } catch (const std::exception& e) {
      pictures[i]->second = e.what();
    }
  });
  std::set<std::string_view> checkedPictures;
  for (auto& [name, def] : defs_) {
    for (auto& c : def->children) {
      if (c.kind == ChildKind::Clip && !defs_.count(c.source))
        fail(c.file, c.line, "clip '" + c.source + "' is not defined");
      if (c.kind == ChildKind::Picture && checkedPictures.insert(c.source).second) {
        const std::optional<std::string>& fault = pictureFaults.at(c.source);
        if (fault && fault->empty())
          fail(c.file, c.line, "picture '" + c.source + "' has no file " +
                                   (fs::path(dir_) / "pictures" / (c.source + ".svg")).string());
        if (fault) throw AssetError(*fault);
      }
    }
    def->actions.assign(def->frameCount, {});
    if (def->className.empty()) continue;
    const ClassInfo* info = classes.find(def->className);
    if (!info) fail(def->file, def->line, "clip '" + name + "' names the unknown class '" + def->className + "'");
    def->classInfo = info;
    for (auto& a : info->actions) {
      int frame = a.frame;
      if (a.label.empty()) {
        if (frame < 1 || frame > def->frameCount)
          fail(def->file, def->line, "clip '" + name + "' (class " + info->name + ") has no frame " +
                                         std::to_string(frame) + " for its action");
      } else {
        frame = def->frameOf(a.label);
        if (!frame)
          fail(def->file, def->line, "clip '" + name + "' (class " + info->name + ") has no label '" + a.label +
                                         "' for its action");
      }
      def->actions[frame - 1].push_back(a.run);
    }
    if (info->everyFrame)
      for (auto& frameActions : def->actions) frameActions.push_back(info->everyFrame);
    for (const std::string& label : info->labels)
      if (!def->frameOf(label))
        fail(def->file, def->line, "clip '" + name + "' (class " + info->name + ") has no label '" + label + "'");
    if (info->checkTimeline)
      if (std::string fault = info->checkTimeline(*def); !fault.empty())
        fail(def->file, def->line, "clip '" + name + "' (class " + info->name + ") " + fault);
  }
  // A clip may not contain itself, directly or through others, nor stand deeper in clips than kMaxNesting
  // (clips are built on stage one inside the other, on the call stack). Walked with a stack of our own:
  // a chain of definitions may be far deeper than the call stack.
  enum class Seen { No, Visiting, Done };
  struct Mark {
    Seen seen = Seen::No;
    int depth = 1;  // once Done: the clip itself and the deepest chain of clips inside it
  };
  std::map<std::string_view, Mark> marks;
  struct Step {
    const ClipDefinition* def;
    size_t child;  // the next child to look at
  };
  std::vector<Step> path;
  auto tooDeep = [](const ChildSpec& c) {
    fail(c.file, c.line, "clip '" + c.source + "' stands more than " + std::to_string(kMaxNesting) +
                             " clips deep");
  };
  for (auto& [name, top] : defs_) {
    if (marks[name].seen != Seen::No) continue;
    marks[name].seen = Seen::Visiting;
    path.push_back({top.get(), 0});
    while (!path.empty()) {
      Step& step = path.back();
      if (step.child == step.def->children.size()) {
        Mark& done = marks[step.def->name];
        done.seen = Seen::Done;
        path.pop_back();
        if (!path.empty()) {
          Mark& outer = marks[path.back().def->name];
          outer.depth = std::max(outer.depth, done.depth + 1);
        }
        continue;
      }
      const ChildSpec& c = step.def->children[step.child++];
      if (c.kind != ChildKind::Clip) continue;
      Mark& m = marks[c.source];
      if (m.seen == Seen::Visiting) fail(c.file, c.line, "clip '" + c.source + "' would contain itself");
      if (m.seen == Seen::Done) {
        if (path.size() + static_cast<size_t>(m.depth) > kMaxNesting) tooDeep(c);
        Mark& outer = marks[step.def->name];
        outer.depth = std::max(outer.depth, m.depth + 1);
        continue;
      }
      if (path.size() + 1 > kMaxNesting) tooDeep(c);
      m.seen = Seen::Visiting;
      path.push_back({defs_.find(c.source)->second.get(), 0});
    }
  }
}

const ClipDefinition* AssetLibrary::definition(std::string_view name) const {
  auto it = defs_.find(name);
  return it == defs_.end() ? nullptr : it->second.get();
}

std::vector<const ClipDefinition*> AssetLibrary::definitions() const {
  std::vector<const ClipDefinition*> out;
  out.reserve(defs_.size());
  for (auto& [n, d] : defs_) out.push_back(d.get());
  return out;
}

std::vector<std::string> AssetLibrary::definitionNames() const {
  std::vector<std::string> out;
  for (auto& [n, d] : defs_) out.push_back(n);
  return out;
}

std::shared_ptr<PictureAsset> AssetLibrary::picture(const std::string& name, std::string* fault) {
  if (auto it = pictures_.find(name); it != pictures_.end()) {
    // Read first where nobody could say so (made ahead for a coming view): told to the first who can.
    if (fault && faultsUntold_.erase(name)) *fault = it->second->path() + ": " + it->second->load();
    return it->second;
  }
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
  fs::path svg = fs::path(dir_) / "pictures" / (name + ".svg");
  if (!present(svg)) return nullptr;
  auto asset = reader_->open(name, svg.string());
  pictures_[name] = asset;
  if (std::string why = asset->load(); !why.empty()) {
    if (fault) *fault = svg.string() + ": " + why;
    else faultsUntold_.insert(name);
  }
  return asset;
}

void AssetLibrary::setPictureReader(std::shared_ptr<PictureReader> reader) {
  reader_ = reader ? std::move(reader) : std::make_shared<NoPictureReader>();
  pictures_.clear();
  faultsUntold_.clear();
}

const SoundAssetInfo* AssetLibrary::sound(std::string_view name) const {
  auto it = sounds_.find(name);
  return it == sounds_.end() ? nullptr : &it->second;
}

std::vector<std::string> AssetLibrary::soundNames() const {
  std::vector<std::string> out;
  for (auto& [n, s] : sounds_) out.push_back(n);
  return out;
}

std::vector<std::string> AssetLibrary::checkAllPictures() {
  std::vector<std::string> faults;
  fs::path dir = fs::path(dir_) / "pictures";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return faults;
  std::vector<fs::path> files;
  fs::directory_iterator walk(dir, ec), end;
  for (; !ec && walk != end; walk.increment(ec))
    if (walk->path().extension() == ".svg") files.push_back(walk->path());
  if (ec) faults.push_back(dir.string() + ": cannot be read (" + ec.message() + ")");
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    auto asset = picture(f.stem().string());
    std::string err = asset ? asset->load() : "cannot open";
    if (!err.empty()) faults.push_back(f.string() + ": " + err);
  }
  return faults;
}

}  // namespace lk
