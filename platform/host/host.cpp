/*
 * Turns the command line into one run of the game and its exit code. runHost parses the arguments
 * into HostOptions, starts the font and picture loading, reads the asset library, then goes one of
 * three ways: the asset check, the window, or a headless script run. prepareGame comes between
 * making a runtime and starting its root, so the seed and the data folder are settled before game
 * code needs them. Parse errors travel back as text in *error, and runHost prints them with the
 * usage.
 */
#include "host.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <functional>
#include <random>
#include <set>
#include <tuple>

#include "asset_library.h"
#include "headless_host.h"
#include "recorder.h"
#include "raster_picture.h"
#include "script.h"
#include "svg_start.h"
#include "text_layout.h"
#include "sdl_host.h"

namespace lk {

namespace {

// Goes to stdout with exit code 0 when asked for, and to stderr with exit code 1 after a parse
// error.
constexpr const char* kUsage =
    "usage: latchkey [--headless] [--script FILE] [--size WxH] [--assets DIR] [--settings FILE] "
    "[--data DIR] [--check-assets] [--touch] [--fullscreen] [--compositor auto|gpu|memory]\n"
    "  --headless      no window and no audio; the clock moves only by the script (needs --script)\n"
    "  --script FILE   plays a script and exits 0 when every expectation holds, 1 otherwise\n"
    "  --size WxH      stage size in pixels (default 800x480)\n"
    "  --assets DIR    the artwork, timelines and sounds (default: the game's own)\n"
    "  --settings FILE the game's settings file\n"
    "  --data DIR      where the game keeps its memory between runs (default: the user's data folder in\n"
    "                  the window, unless --settings is given; nothing headless)\n"
    "  --check-assets  reads every asset file, reports the faults and exits\n"
    "  --touch         in the window, a script's taps and drags come as touches, not as a mouse\n"
    "  --fullscreen    the window fills the screen (as it does on a screen too small for it)\n"
    "  --compositor auto|gpu|memory  how the window composes (auto: in memory when the GPU is the CPU)\n"
    "  --record-frames FILE  headless: every frame as raw B G R pixels and a byte unused into FILE\n"
    "  --record-sounds FILE  headless: the sounds started, with their times, into FILE\n"
    "  --record-notes FILE   headless, with --record-frames: taps, drags and captions drawn into the\n"
    "                        frames (a caption strip below the stage), the chapters into FILE\n";

// Splits at the first x, and both halves must be whole numbers from 1 to kMaxStageSide: 800x480
// passes, while 8x4x2 leaves "4x2" for the height and fails on the leftover text. *w may already
// be set when the height fails, so the caller must drop both on false.
bool parseSize(const std::string& s, int* w, int* h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  auto num = [](std::string_view t, int* out) {
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), *out);
    return ec == std::errc() && p == t.data() + t.size() && *out > 0 && *out <= kMaxStageSide;
  };
  return num(std::string_view(s).substr(0, x), w) && num(std::string_view(s).substr(x + 1), h);
}

// One text of each style the clips from `root` down show, in the order they are first placed (depth
// first, as the clips are made): what the fonts should be made ready for first.
std::vector<std::pair<TextStyle, std::string>> textsUnder(const AssetLibrary& assets, const std::string& root) {
  std::vector<std::pair<TextStyle, std::string>> texts;
  std::set<std::tuple<std::string, bool, double>> styles;
  // These are views, not copies: the names they point to, in the library's definitions and in
  // `root`, must stay put during the walk.
  std::set<std::string_view> visited;
  // The library has checked that no clip contains itself and how deep clips stand.
  std::function<void(const ClipDefinition&)> walk = [&](const ClipDefinition& def) {
    for (const ChildSpec& c : def.children) {
      if (c.kind == ChildKind::Text || c.kind == ChildKind::Input) {
        const TextStyle& t = c.textStyle;
        // emplace succeeds only for the first text of a font, boldness and size, so later texts in
        // the same style are skipped. An empty text, as an input may have, is replaced by a word
        // so that its style still has letters to prepare.
        if (styles.emplace(t.font, t.bold, t.size).second) texts.emplace_back(t, c.text.empty() ? "Latchkey" : c.text);
      } else if (c.kind == ChildKind::Clip && visited.insert(c.source).second) {
        // A clip is marked before it is looked up, so one placed ten times is walked once, and a
        // name without a definition is passed over.
        if (const ClipDefinition* inner = assets.definition(c.source)) walk(*inner);
      }
    }
  };
  if (const ClipDefinition* top = assets.definition(root); top && visited.insert(root).second) walk(*top);
  return texts;
}

}  // namespace

// Reseeding comes first, so that random numbers drawn while preparing follow the seed too: --seed
// 7 gives 7 with or without a window, and with no seed given a headless run uses 1. Only an
// AssetError from the game's prepare step is turned into false; other exceptions pass on to the
// caller.
bool prepareGame(const GameSetup& game, Runtime& rt, const HostOptions& options) {
  // A script headless plays the same game each run unless it asks for another seed.
  rt.random().reseed(options.seed ? *options.seed : options.headless ? 1 : std::random_device{}());
  if (!options.prefDir.empty()) {
    std::error_code ec;  // a folder that cannot be made leaves the memory unsaved, as a full disk does
    std::filesystem::create_directories(options.prefDir, ec);
  }
  // Headless the first frame drawn is the first screen's: its pictures are drawn on other threads
  // while the game prepares and its root starts. The window shows the root's own first frame before
  // it, which reading them here would delay (its start was 73 ms to that frame, 80 ms so).
  if (game.prepareFirstScreen && options.headless) game.prepareFirstScreen(rt);
  if (!game.prepare) return true;
  try {
    game.prepare(rt, options);
  } catch (const AssetError& e) {
    std::cerr << "latchkey: " << e.what() << "\n";
    return false;
  }
  return true;
}

// Reads from left to right, so a repeated option keeps its last value. Rules that join several
// options wait until after the loop, which lets the options come in any order. `error` must not be
// null, since each failure writes through it.
std::optional<HostOptions> parseHostOptions(const std::vector<std::string>& args, std::string* error) {
  HostOptions o;
  // Takes the next argument whatever it looks like and moves the loop's index past it, so a value
  // is not read again as an option.
  auto value = [&](size_t& i, std::string* out) {
    if (i + 1 >= args.size()) {
      *error = args[i] + " needs a value";
      return false;
    }
    *out = args[++i];
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    // A reference to the element, not to the index: it still names the option after value() has
    // moved i on.
    const std::string& a = args[i];
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--check-assets") {
      o.checkAssets = true;
    } else if (a == "--seed") {
      std::string text;
      uint64_t seed = 0;
      if (!value(i, &text)) return std::nullopt;
      // Both tests are needed: "12a" parses as 12 and stops early, which only the end pointer
      // shows, while an empty text, a minus sign or a number beyond 64 bits sets ec.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
      if (ec != std::errc() || end != text.data() + text.size()) {
        *error = "--seed needs a whole number, not '" + text + "'";
        return std::nullopt;
      }
      o.seed = seed;
    } else if (a == "--record-frames") {
      if (!value(i, &o.recordFrames)) return std::nullopt;
    } else if (a == "--record-sounds") {
      if (!value(i, &o.recordSounds)) return std::nullopt;
    } else if (a == "--record-notes") {
      if (!value(i, &o.recordNotes)) return std::nullopt;
    } else if (a == "--touch") {
      o.touch = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--compositor") {
      if (!value(i, &o.compositor)) return std::nullopt;
      if (o.compositor != "auto" && o.compositor != "gpu" && o.compositor != "memory") {
        *error = "--compositor takes auto, gpu or memory, not " + o.compositor;
        return std::nullopt;
      }
    } else if (a == "--script") {
      if (!value(i, &o.script)) return std::nullopt;
    } else if (a == "--assets") {
      if (!value(i, &o.assets)) return std::nullopt;
    } else if (a == "--settings") {
      if (!value(i, &o.settings)) return std::nullopt;
    } else if (a == "--data") {
      if (!value(i, &o.dataDir)) return std::nullopt;
    } else if (a == "--size") {
      std::string s;
      if (!value(i, &s)) return std::nullopt;
      if (!parseSize(s, &o.width, &o.height)) {
        *error = "--size takes WIDTHxHEIGHT, such as 800x480, not " + s;
        return std::nullopt;
      }
    } else {
      *error = "unknown option " + a;
      return std::nullopt;
    }
  }
  // Without a script nothing would move the headless clock. The asset check is let through because
  // it ends before a host is made.
  if (o.headless && o.script.empty() && !o.checkAssets) {
    *error = "--headless needs --script";
    return std::nullopt;
  }
  // Not covered by the test above: --headless --check-assets --record-frames F has no script,
  // passes there and is refused here.
  if ((!o.recordFrames.empty() || !o.recordSounds.empty()) && (!o.headless || o.script.empty())) {
    *error = "recording needs --headless and --script";
    return std::nullopt;
  }
  // As frames already need --headless and --script, this binds the notes to those as well.
  if (!o.recordNotes.empty() && o.recordFrames.empty()) {
    *error = "--record-notes needs --record-frames";
    return std::nullopt;
  }
  return o;
}

// Needs argc of at least 1, as the program's name is skipped. Returns 1 for each failure found
// here, otherwise the result of the check, the window or the script.
int runHost(int argc, char** argv, const GameSetup& game) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Looks at the raw arguments because it must come before the loading below starts threads: a
  // thread takes over the signal mask in force when it is made.
  for (auto& a : args)
    if (a == "--headless") HeadlessHost::holdStopSignals();
  // Looked for before parsing, so help is shown even when another argument is faulty.
  for (auto& a : args)
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
  std::string error;
  auto options = parseHostOptions(args, &error);
  if (!options) {
    std::cerr << "latchkey: " << error << "\n" << kUsage;
    return 1;
  }
  if (options->assets.empty()) options->assets = game.defaultAssets;

  FontLoading fonts = startLoadingFonts();  // meanwhile the clip files are read; ends with the run
  SvgLoading pictures = startLoadingSvg();  // the same
  // Declared before the library that is built with it, so it is destroyed after it.
  ClassRegistry classes;
  if (game.registerClasses) game.registerClasses(classes);
  std::unique_ptr<AssetLibrary> assets;
  try {
    assets = std::make_unique<AssetLibrary>(options->assets, classes);
  } catch (const AssetError& e) {
    std::cerr << "latchkey: " << e.what() << "\n";
    return 1;
  }
  // Waits for the library, since the texts are found in its clip definitions.
  warmFonts(textsUnder(*assets, game.rootDefinition));
  // Gathers the picture faults and the game's own before printing, so that one run reports them
  // all. The reader has to be set before the pictures are checked.
  if (options->checkAssets) {
    assets->setPictureReader(std::make_shared<SvgPictureReader>());
    auto faults = assets->checkAllPictures();
    if (game.checkData)
      for (std::string& f : game.checkData(*assets)) faults.push_back(std::move(f));
    for (auto& f : faults) std::cerr << "latchkey: " << f << "\n";
    if (faults.empty()) std::cout << "latchkey: the assets in " << options->assets << " are sound\n";
    return faults.empty() ? 0 : 1;
  }
  if (!options->headless) return runWindow(*options, game, *assets, classes);

  HeadlessHost host(*assets, options->width, options->height);
  Runtime& rt = host.runtime();
  // Headless, only --data names a folder for the game's memory; left empty, prepareGame makes
  // none.
  options->prefDir = options->dataDir;
  if (!prepareGame(game, rt, *options)) return 1;
  if (!rt.start(game.rootDefinition)) {
    for (auto& f : rt.takeFaults()) std::cerr << "latchkey: " << f << "\n";
    std::cerr << "latchkey: cannot start " << game.rootDefinition << " from " << options->assets << "/clips\n";
    return 1;
  }
  // A root that started but left a fault still ends the run before the script's first step; the
  // first fault is the one printed.
  for (auto& f : rt.takeFaults()) {
    std::cerr << "latchkey: at start-up: " << f << "\n";
    return 1;
  }
  Recorder recorder;
  // Recording begins once the root has started and before the script plays. The last argument
  // tells the recorder whether notes were asked for.
  if (!options->recordFrames.empty() &&
      !recorder.begin(host, options->recordFrames, &error, !options->recordNotes.empty())) {
    std::cerr << "latchkey: " << error << "\n";
    return 1;
  }
  // The code is kept rather than returned at once, so a script that failed still gets its sounds
  // and chapters written. A failed write gives 1 whatever the script's result was.
  int code = runScriptFile(options->script, host, game, std::cerr);
  if (!recorder.writeSounds(host, options->recordSounds, &error) ||
      !recorder.writeChapters(host, options->recordNotes, &error)) {
    std::cerr << "latchkey: " << error << "\n";
    return 1;
  }
  return code;
}

}  // namespace lk
