// The real game at 1920 x 1080 through the renderer the window uses: the title animating, the clock's
// tick on a room, and a tour of every view of the play screen with its slowest first frame and the
// memory it leaves.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <memory>

#include "app/AppRoot.h"
#include "app/GameClasses.h"
#include "app/ScreenFlow.h"
#include "state/Settings.h"
#include "headless_host.h"
#include "host.h"
#include "online/WalkthroughPlayer.h"
#include "play/PlayScreen.h"
#include "raster_picture.h"
#include "texture_compositor.h"

namespace {

// The game started headless at a size, set up as a launch, and drawn the way the headless host and the
// window under llvmpipe draw it (a draw list composed in memory, only where something changed).
struct Game {
  lk::ClassRegistry classes;
  std::unique_ptr<lk::AssetLibrary> assets;
  std::unique_ptr<lk::HeadlessHost> host;
  lk::Renderer renderer;  // for the window's own composition
  AppRoot* root = nullptr;
  std::shared_ptr<lk::SvgPictureReader> reader = std::make_shared<lk::SvgPictureReader>();

  Game(int w, int h) {
    registerGameClasses(classes);
    assets = std::make_unique<lk::AssetLibrary>(GAME_ASSETS, classes);
    assets->setPictureReader(reader);
    host = std::make_unique<lk::HeadlessHost>(*assets, w, h);
    // Set up as a launch sets it up: the shipped settings (the walkthrough video among them) and
    // the platform's services.
    lk::HostOptions options;
    options.headless = true;
    options.assets = GAME_ASSETS;
    options.width = w;
    options.height = h;
    lk::prepareGame(gameSetup(GAME_ASSETS), host->runtime(), options);
    root = dynamic_cast<AppRoot*>(host->runtime().start("AppRoot"));
  }
  lk::Runtime& rt() { return host->runtime(); }
  ScreenFlow& flow() { return *root->childAs<ScreenFlow>("gameAll"); }
  PlayScreen* screen() { return flow().childAs<PlayScreen>("games"); }
  // Draws a frame if anything changed; returns whether it did.
  bool draw() { return host->drawFrame(); }
  void settle() {
    for (int i = 0; i < 4; ++i) {
      host->advance(rt().msToNextTick());
      draw();
    }
  }
};

// Time on a core of every thread of the process so far (the band threads' and the worker's too).
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double peakRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// One frame of the title screen: a tick of its swinging sign, then the frame composed.
void BM_GameTitleAnimating1080(benchmark::State& state) {
  Game g(1920, 1080);
  g.settle();
  int drawn = 0;
  double redrawn = 0, cpu = 0;
  for (auto _ : state) {
    double before = processCpuMs();
    g.host->advance(g.rt().msToNextTick());
    drawn += g.draw();
    cpu += processCpuMs() - before;
    redrawn += static_cast<double>(g.host->compositor().stats().redrawn);
  }
  state.counters["drawn"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
  // Time on a core of every thread (the band threads too), a frame.
  state.counters["cpu_ms_all_threads"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  // Of the frame's 2,073,600 pixels, those painted again.
  state.counters["redrawn_px"] = benchmark::Counter(redrawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GameTitleAnimating1080)->Unit(benchmark::kMillisecond);

// A line "Key:   N" of /proc/self/status, as a number.
double selfStatus(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
  return 0;
}
double rssMb() { return selfStatus("VmRSS") / 1024.0; }

// The intro's skip to the play screen: the frame that shows it, from the tap to the frame drawn (the
// play screen made, its first view drawn), with the memory the process then holds; then the help
// menu opened and the walkthrough video loaded, with the memory after. The memory is this benchmark
// process's, so run one size alone for it (a size run after another holds what the first left,
// libmpv among it); the game's own process is measured by BM_WindowEnterThePlayScreen.
void BM_GameEnterThePlayScreen(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  double wall = 0, cpu = 0, rss = 0, rssWithVideo = 0, ready = 0, threads = 0;
  for (auto _ : state) {
    Game g(w, h);
    g.flow().playbtnfn();
    g.settle();
    g.reader->ahead().waitIdle();  // the intro is read for longer than the pictures ahead take
    threads = selfStatus("Threads");
    auto start = std::chrono::steady_clock::now();
    double cpuStart = processCpuMs();
    g.flow().skipFunc();
    g.draw();
    wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cpu = processCpuMs() - cpuStart;
    g.settle();
    rss = rssMb();
    auto* overlay = g.screen() ? g.screen()->childAs<WalkthroughPlayer>("wthrough1") : nullptr;
    if (!overlay) {
      state.SkipWithError("no walkthrough overlay");
      return;
    }
    g.screen()->helpFunc();
    for (int i = 0; i < 300 && !overlay->ready(); ++i) {
      g.host->advance(g.rt().msToNextTick());
      g.draw();
    }
    ready = overlay->ready();
    rssWithVideo = rssMb();
  }
  state.counters["frame_ms"] = wall;
  state.counters["frame_cpu_ms_all_threads"] = cpu;
  // The process's threads when the frame began: no video player's among them until the help menu.
  state.counters["threads_at_the_frame"] = threads;
  state.counters["rss_MB"] = rss;
  state.counters["video_ready"] = ready;
  state.counters["rss_with_video_MB"] = rssWithVideo;
}
BENCHMARK(BM_GameEnterThePlayScreen)->Args({1920, 1080})->Args({800, 480})->Unit(benchmark::kMillisecond)->Iterations(1);

// One second on a still room: every tick in it, and the frame the clock's new text draws.
void BM_GameClockSecondOnARoom1080(benchmark::State& state) {
  Game g(1920, 1080);
  g.flow().skipFunc();
  g.settle();
  g.host->advance(1000);
  g.draw();
  int drawn = 0;
  double cpu = 0;
  for (auto _ : state) {
    double before = processCpuMs();
    g.host->advance(1000);
    drawn += g.draw();
    cpu += processCpuMs() - before;
  }
  state.counters["frames_a_second"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
  state.counters["cpu_ms_all_threads"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GameClockSecondOnARoom1080)->Unit(benchmark::kMillisecond);

// The same frames composed from textures by SDL's renderer and presented (run under a display): the
// window's path where a GPU is found. Under Xvfb, with no GPU device, the window composes in memory
// instead, and its own process is measured by BM_WindowTitleAnimating1080 and BM_WindowIdle*.
struct Composed {
  std::shared_ptr<const lk::SdlLibrary> sdl = lk::SdlLibrary::open();
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<lk::TextureCompositor> compositor;
  lk::DrawList list;
  Composed(int w, int h) {
    if (!sdl) return;
    sdl->init(SDL_INIT_VIDEO);
    window = sdl->createWindow("bench", 0, 0, w, h, 0);
    if (window) renderer = sdl->createRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer) compositor = std::make_unique<lk::TextureCompositor>(*sdl, renderer);
  }
  ~Composed() {
    list.clear();
    compositor.reset();
    if (!sdl) return;
    if (renderer) sdl->destroyRenderer(renderer);
    if (window) sdl->destroyWindow(window);
    sdl->quit();
  }
  bool draw(Game& g) {
    if (!g.rt().dirty()) return false;
    g.renderer.build(list, g.rt().stage(), lk::Matrix{}, 1920, 1080);
    compositor->draw(list);
    sdl->renderPresent(renderer);
    g.rt().clearDirty();
    g.renderer.endFrame();
    if (g.renderer.wantsAnotherFrame()) g.rt().invalidate();
    return true;
  }
  // Whether the window's renderer opened; without one the benchmark is skipped.
  bool ready(benchmark::State& state) const {
    if (!compositor) state.SkipWithError("no SDL renderer");
    return compositor != nullptr;
  }
  // A few frames, so that the rasters are made and the textures uploaded.
  void settle(Game& g) {
    for (int i = 0; i < 4; ++i) {
      g.host->advance(g.rt().msToNextTick());
      draw(g);
    }
  }
};

void BM_WindowTitleComposedAndPresented1080(benchmark::State& state) {
  Game g(1920, 1080);
  Composed c(1920, 1080);
  if (!c.ready(state)) return;
  c.settle(g);
  int drawn = 0, uploads = 0;
  double cpu = 0;
  for (auto _ : state) {
    double before = processCpuMs();
    g.host->advance(g.rt().msToNextTick());
    drawn += c.draw(g);
    cpu += processCpuMs() - before;
    uploads += c.compositor->stats().uploads;
  }
  state.counters["drawn"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
  // Every thread of the process, the GL driver's among them.
  state.counters["cpu_ms_all_threads"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["uploads"] = benchmark::Counter(uploads, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowTitleComposedAndPresented1080)->Unit(benchmark::kMillisecond);

void BM_WindowClockSecondComposedAndPresented1080(benchmark::State& state) {
  Game g(1920, 1080);
  Composed c(1920, 1080);
  if (!c.ready(state)) return;
  g.flow().skipFunc();
  c.settle(g);
  g.host->advance(1000);
  c.draw(g);
  int drawn = 0;
  double cpu = 0;
  for (auto _ : state) {
    double before = processCpuMs();
    g.host->advance(1000);
    drawn += c.draw(g);
    cpu += processCpuMs() - before;
  }
  state.counters["frames_a_second"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
  state.counters["cpu_ms_all_threads"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WindowClockSecondComposedAndPresented1080)->Unit(benchmark::kMillisecond);

// Every labelled view of the play screen in turn, each drawn for the first time; the slowest first
// frame and the peak memory of the process after the tour are the counters.
void BM_GameTourOfEveryView(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  double slowest = 0, slowestCpu = 0, rasterPeak = 0, reused = 0, mapped = 0;
  size_t views = 0;
  std::string slowestView;
  for (auto _ : state) {
    Game g(w, h);
    g.flow().skipFunc();
    g.settle();
    PlayScreen* screen = g.screen();
    if (!screen || !screen->definition()) {
      state.SkipWithError("no play screen");
      return;
    }
    std::vector<std::string> labels;
    for (const auto& l : screen->definition()->frameLabels)
      if (!l.empty()) labels.push_back(l);
    views = labels.size();
    for (const auto& label : labels) {
      if (!g.screen()) break;
      g.screen()->showFrame(label);
      auto start = std::chrono::steady_clock::now();
      double cpuStart = processCpuMs();
      g.draw();
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      slowestCpu = std::max(slowestCpu, processCpuMs() - cpuStart);
      if (ms > slowest) slowest = ms, slowestView = label;
      g.settle();
    }
    rasterPeak = g.reader->budget()->peakBytes() / 1048576.0;
    reused = static_cast<double>(g.reader->budget()->pages()->reused());
    mapped = static_cast<double>(g.reader->budget()->pages()->mapped());
  }
  state.counters["views"] = static_cast<double>(views);
  state.counters["slowest_first_frame_ms"] = slowest;
  // The same frames' time on a core, every thread of the process counted.
  state.counters["slowest_first_frame_cpu_ms"] = slowestCpu;
  state.counters["raster_peak_MB"] = rasterPeak;
  // Rasters made on pages kept from rasters freed, and on fresh ones.
  state.counters["rasters_on_kept_pages"] = reused;
  state.counters["rasters_on_fresh_pages"] = mapped;
  // Of the whole process: run one size alone (--benchmark_filter) for its own figure.
  state.counters["peak_rss_MB"] = peakRssMb();
  state.SetLabel("slowest: " + slowestView);
}
BENCHMARK(BM_GameTourOfEveryView)->Args({1920, 1080})->Args({800, 480})->Unit(benchmark::kMillisecond)->Iterations(1);

// The house walked as a player walks it: from the hall, every view one step away is entered and left
// again (depth first), with a pause on each view long enough for the pictures made ahead; the slowest
// first frame of a step is the counter. The title's first frame is not a step.
void BM_GameWalkOfTheHouse(benchmark::State& state) {
  int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  double slowest = 0, slowestCpu = 0, total = 0;
  int steps = 0;
  size_t views = 0;
  std::string slowestView;
  for (auto _ : state) {
    Game g(w, h);
    g.flow().skipFunc();
    g.settle();
    if (!g.screen()) {
      state.SkipWithError("no play screen");
      return;
    }
    auto pause = [&] {
      g.settle();
      g.reader->ahead().waitIdle();
      g.settle();
    };
    auto step = [&](const std::string& view) {
      g.screen()->showFrame(view);
      auto start = std::chrono::steady_clock::now();
      double cpuStart = processCpuMs();
      g.draw();
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      slowestCpu = std::max(slowestCpu, processCpuMs() - cpuStart);
      total += ms;
      ++steps;
      if (ms > slowest) slowest = ms, slowestView = view;
      pause();
    };
    pause();
    std::set<std::string> seen{"main"};
    std::function<void(const std::string&)> walk = [&](const std::string& here) {
      for (const std::string& next : g.screen()->viewsOneStepFrom(here)) {
        if (!seen.insert(next).second) continue;
        step(next);
        walk(next);
        step(here);
      }
    };
    walk("main");
    views = seen.size();
  }
  state.counters["views"] = static_cast<double>(views);
  state.counters["steps"] = steps;
  state.counters["slowest_step_ms"] = slowest;
  // The steps' most time on a core, every thread of the process counted.
  state.counters["slowest_step_cpu_ms"] = slowestCpu;
  state.counters["mean_step_ms"] = steps ? total / steps : 0;
  state.counters["peak_rss_MB"] = peakRssMb();
  state.SetLabel("slowest: " + slowestView);
}
BENCHMARK(BM_GameWalkOfTheHouse)->Args({1920, 1080})->Args({800, 480})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
