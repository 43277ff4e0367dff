// Frame cost of a view-sized scene: about 30 pictures on a 1920 x 1080 stage, drawn still and with a
// few of them moving, and one runtime tick of the same scene.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "backends.h"
#include "class_registry.h"
#include "renderer.h"
#include "runtime.h"

namespace {

using namespace lk;

// Stage coordinates, the backdrop, the frame surface and the moving pictures' range are all in
// these units, so one stage unit is one pixel of the surface.
constexpr int kStageWidth = 1920, kStageHeight = 1080;
// Laid out six to a row by timeline(), so 30 makes five full rows. sceneStarted() checks the
// started scene against this count.
constexpr int kPictureCount = 30;
constexpr int kMovingCount = 5;
constexpr int kSceneFrames = 60;

// Small pictures in the style of the artwork: fills, gradients, strokes and curves.
const char* const kSvgs[] = {
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="160" height="120">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#c98b4a"/><stop offset="1" stop-color="#7a4a22"/></linearGradient></defs>
  <rect x="4" y="10" width="152" height="104" rx="8" fill="url(#g)" stroke="#3b2410" stroke-width="4"/>
  <rect x="70" y="50" width="20" height="30" fill="#e8c46a"/></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="120">
  <defs><radialGradient id="r"><stop offset="0" stop-color="#fff6c0"/>
    <stop offset="1" stop-color="#d9a400"/></radialGradient></defs>
  <circle cx="60" cy="60" r="54" fill="url(#r)" stroke="#6b5000" stroke-width="3"/>
  <path d="M60 20 L70 50 L100 50 L76 68 L85 98 L60 80 L35 98 L44 68 L20 50 L50 50 Z" fill="#fff" opacity="0.6"/>
</svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="90">
  <path d="M10 80 C40 10 80 10 100 45 S160 80 190 10" fill="none" stroke="#2c5d8f" stroke-width="8"
    stroke-linecap="round"/>
  <ellipse cx="100" cy="70" rx="60" ry="14" fill="#2c5d8f" fill-opacity="0.35"/></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="90" height="180">
  <rect x="10" y="0" width="70" height="180" fill="#5e7d3a"/>
  <g fill="#8db35a" stroke="#3d5222" stroke-width="2">
    <rect x="18" y="10" width="54" height="40"/><rect x="18" y="60" width="54" height="40"/>
    <rect x="18" y="110" width="54" height="60"/></g>
  <circle cx="66" cy="95" r="5" fill="#f0d060"/></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="140" height="140">
  <g transform="rotate(20 70 70)"><rect x="30" y="30" width="80" height="80" fill="#a33" stroke="#400"
    stroke-width="5" stroke-dasharray="10 5"/></g>
  <path d="M20 120 Q70 60 120 120 Z" fill="#e0c0a0" opacity="0.8"/></svg>)svg",
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160">
  <defs><linearGradient id="s" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#dfe9f3"/><stop offset="1" stop-color="#8aa4bf"/></linearGradient></defs>
  <rect width="240" height="160" fill="url(#s)"/>
  <path d="M0 120 L60 70 L110 110 L170 50 L240 110 L240 160 L0 160 Z" fill="#4d6a54"/>
  <circle cx="190" cy="35" r="18" fill="#fff8d0"/></svg>)svg",
};
// Taken from the array, so a picture added to kSvgs is both written to disk and used by the
// timeline. With six drawings and 30 children, each drawing is shown five times.
constexpr int kSvgCount = sizeof(kSvgs) / sizeof(kSvgs[0]);

// Pictures written to a fresh folder for the run, and the scene's timeline: every picture stands
// still except the first kMovingCount, which tween across the stage over the scene's frames.
class SceneFiles {
 public:
  SceneFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "latchkey_bench_XXXXXX").string();
    // mkdtemp overwrites the X's of the pattern in place, so it needs a writable buffer, and
    // pattern holds the real folder name only after the call. Each run gets its own folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the bench pictures");
    dir_ = pattern;
    std::filesystem::create_directories(dir_ / "pictures");
    for (int i = 0; i < kSvgCount; ++i)
      std::ofstream(dir_ / "pictures" / ("pic" + std::to_string(i) + ".svg")) << kSvgs[i];
  }
  ~SceneFiles() { std::filesystem::remove_all(dir_); }
  std::string dir() const { return dir_.string(); }

  // Static because the text depends only on the constants above. Pictures are named without folder
  // or extension, and i % kSvgCount keeps every name among the files the constructor wrote.
  static std::string timeline() {
    std::ostringstream t;
    t << "clip Scene\nframes " << kSceneFrames << "\n";
    t << "child rect backdrop w=" << kStageWidth << " h=" << kStageHeight << " fill=#f3e9d2\n";
    for (int i = 0; i < kPictureCount; ++i) {
      // Column is i % 6, row is i / 6 in whole numbers, and the scale cycles through 0.8, 1.0, 1.2
      // and 1.4. For i = 7 that is column 1, row 1: x = 350, y = 235, scale 1.4.
      double x = 40 + (i % 6) * 310, y = 30 + (i / 6) * 205, scale = 0.8 + (i % 4) * 0.2;
      t << "child picture p" << i << " src=pic" << (i % kSvgCount) << " x=" << x << " y=" << y
        << " scale=" << scale;
      // The key line belongs to the child line just before it, so it must follow directly. Its x
      // mirrors the start: p0 goes from 40 to 1580, while p4 goes from 1280 back to 340.
      if (i < kMovingCount)
        t << " tween\n  key " << kSceneFrames << " x=" << (kStageWidth - 300 - x) << "\n";
      else
        t << "\n";
    }
    return t.str();
  }

 private:
  std::filesystem::path dir_;
};

// The scene started on a runtime's stage, and a frame surface of the stage's size.
struct Scene {
  // Member order matters: assets is built from classes and the folder in files, and rt from assets
  // and sound. Destruction runs in reverse, so the folder is removed last.
  SceneFiles files;
  ClassRegistry classes;
  AssetLibrary assets{classes, SceneFiles::timeline(), "bench.clip", files.dir()};
  RecordingSound sound{nullptr};
  Runtime rt{assets, sound};
  Renderer renderer;
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kStageWidth, kStageHeight);
  Clip* root = nullptr;

  Scene() {
    installBackends(rt);
    rt.resizeStage(kStageWidth, kStageHeight);
    root = rt.start("Scene");
  }
  ~Scene() { cairo_surface_destroy(frame); }

  // A new cairo context each time keeps state from leaking between frames, and the opaque black
  // paint covers the previous one. The flush completes pending drawing, so its cost falls inside
  // the measured time.
  void drawFrame() {
    cairo_t* cr = cairo_create(frame);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    renderer.render(cr, rt.stage(), Matrix{});
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    renderer.endFrame();
  }
};

// The expected count is the 30 pictures plus the backdrop, 31. On false the benchmark is already
// marked as skipped, with the runtime's faults in the message, and the caller must return without
// drawing.
bool sceneStarted(benchmark::State& state, Scene& scene) {
  if (scene.root && scene.root->childCount() == kPictureCount + 1) return true;
  std::string why = "scene did not start";
  for (const std::string& fault : scene.rt.takeFaults()) why += "; " + fault;
  state.SkipWithError(why.c_str());
  return false;
}

void BM_RenderStillFrame(benchmark::State& state) {
  Scene scene;
  if (!sceneStarted(state, scene)) return;
  scene.root->stop();
  scene.drawFrame();  // rasterises every picture once
  // Still outside the timed loop, so the loop starts after two complete frames and measures
  // repeated drawing rather than the first one.
  scene.drawFrame();
  for (auto _ : state) scene.drawFrame();
  state.counters["pictures"] = scene.renderer.stats().pictures;
}
BENCHMARK(BM_RenderStillFrame)->Unit(benchmark::kMillisecond);

// Positions are set by hand and the runtime is never advanced here, so the cost is drawing alone,
// without timeline work.
void BM_RenderFrameWithMovingPictures(benchmark::State& state) {
  Scene scene;
  if (!sceneStarted(state, scene)) return;
  scene.root->stop();
  scene.drawFrame();
  std::vector<DisplayObject*> moving;
  for (int i = 0; i < kMovingCount; ++i) moving.push_back(scene.root->child("p" + std::to_string(i)));
  int step = 0;
  for (auto _ : state) {
    ++step;
    for (size_t i = 0; i < moving.size(); ++i) {
      if (!moving[i]) continue;
      // The remainders keep x within 100 to 1599 and y within 100 to 899 however many iterations
      // run. At step 1, p1 stands at x = 100 + 307 = 407 and y = 100 + 153 = 253.
      moving[i]->setPosition(100 + (step * 7 + i * 300) % 1500, 100 + (step * 3 + i * 150) % 800);
    }
    scene.drawFrame();
  }
  state.counters["rasterised"] = scene.renderer.stats().rasterised;
}
BENCHMARK(BM_RenderFrameWithMovingPictures)->Unit(benchmark::kMillisecond);

void BM_RuntimeTick(benchmark::State& state) {
  Scene scene;
  if (!sceneStarted(state, scene)) return;
  // Each iteration advances by one frame's duration and draws nothing. The root is not stopped
  // here, unlike in the drawing benchmarks, so its timeline can play.
  for (auto _ : state) scene.rt.advance(1000.0 / kFrameRate);
  state.counters["frame"] = scene.root ? scene.root->shownFrame() : 0;
}
BENCHMARK(BM_RuntimeTick)->Unit(benchmark::kMicrosecond);

}  // namespace
