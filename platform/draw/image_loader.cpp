#include "image_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "image_header.h"
#include "runtime.h"

namespace lk {

namespace {

struct LoaderSize {
  int fitWidth = 0, fitHeight = 0;
  bool tooLarge = false;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* size = static_cast<LoaderSize*>(data);
  if (width > ImageLoader::kMaxSide || height > ImageLoader::kMaxSide) {
    size->tooLarge = true;
    // Shrinks the decode to nothing; the picture is refused below.
    gdk_pixbuf_loader_set_size(loader, 1, 1);
    return;
  }
  if (size->fitWidth > 0 && size->fitHeight > 0 && width > 0 && height > 0 &&
      (width > size->fitWidth || height > size->fitHeight)) {
    double s = std::min(static_cast<double>(size->fitWidth) / width, static_cast<double>(size->fitHeight) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(std::lround(width * s))),
                               std::max(1, static_cast<int>(std::lround(height * s))));
  }
}

// The header first: only the formats icons come in, and no size beyond the cap, before any decoding.
std::optional<ImageHeader> admitted(const std::string& bytes) {
  auto header = readImageHeader(bytes);
  if (!header || header->width < 1 || header->height < 1 || header->width > ImageLoader::kMaxSide ||
      header->height > ImageLoader::kMaxSide)
    return std::nullopt;
  return header;
}

}  // namespace

// What the decoding thread hands back; shared, so that a loader gone meanwhile leaves it to the thread.
struct ImageLoader::Decoding {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
  cairo_surface_t* surface = nullptr;
  ~Decoding() {
    if (surface) cairo_surface_destroy(surface);
  }
};

cairo_surface_t* ImageLoader::decode(const std::string& bytes, int fitWidth, int fitHeight) {
  auto header = admitted(bytes);
  if (!header) return nullptr;
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(header->format.c_str(), &error);
  if (!loader) {
    if (error) g_error_free(error);
    return nullptr;
  }
  LoaderSize size{fitWidth, fitHeight};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &size);
  bool ok =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
  if (error) g_error_free(error);
  GdkPixbuf* pixbuf = ok && !size.tooLarge ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  cairo_surface_t* surface = nullptr;
  if (pixbuf) {
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) == 8 && channels >= 3) {
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      cairo_surface_flush(surface);
      unsigned char* dst = cairo_image_surface_get_data(surface);
      int dstStride = cairo_image_surface_get_stride(surface);
      for (int y = 0; y < h; ++y) {
        const guchar* s = src + y * srcStride;
        auto* d = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        for (int x = 0; x < w; ++x, s += channels) {
          uint32_t a = alpha ? s[3] : 255;
          // Cairo wants premultiplied colour.
          uint32_t r = s[0] * a / 255, g = s[1] * a / 255, b = s[2] * a / 255;
          d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
      }
      cairo_surface_mark_dirty(surface);
    }
  }
  g_object_unref(loader);
  return surface;
}

ImageLoader::~ImageLoader() {
  if (request_ && net_) net_->cancel(request_);
}

void ImageLoader::onDestroy() {
  if (request_ && net_) net_->cancel(request_);
  request_ = 0;
  stopDecoding();
}

void ImageLoader::load(Net& net, const std::string& url) {
  if (request_ && net_) net_->cancel(request_);
  stopDecoding();
  net_ = &net;
  // A fresh token per load, so that the answer of a dropped load never lands.
  loadLife_ = std::make_shared<int>(0);
  std::weak_ptr<const void> alive = loadLife_;
  request_ = net.load(
      url, alive,
      [this, url](const std::string& body) {
        request_ = 0;
        if (destroyed()) return;
        startDecoding(body, url);
      },
      [this] {
        request_ = 0;
        finish(EventType::IoError);
      });
  if (!request_) finish(EventType::IoError);  // not a web address
}

void ImageLoader::startDecoding(std::string bytes, const std::string& url) {
  // Refused by its header as it arrives: no thread and no pixels for what will not be decoded.
  if (!admitted(bytes)) return finish(EventType::IoError);
  auto job = std::make_shared<Decoding>();
  decoding_ = job;
  decodingUrl_ = url;
  // Off the frame's thread: a large picture takes a while, and the game goes on meanwhile.
  std::thread([job, bytes = std::move(bytes), w = fitWidth_, h = fitHeight_] {
    cairo_surface_t* s = decode(bytes, w, h);
    std::lock_guard<std::mutex> hold(job->lock);
    job->surface = s;
    job->finished = true;
    job->done.notify_all();
  }).detach();
  if (runtime()) runtime()->stage().on(EventType::FrameTick, this, &ImageLoader::onTick);
}

void ImageLoader::stopDecoding() {
  if (decoding_ && runtime()) runtime()->stage().off(EventType::FrameTick, this, &ImageLoader::onTick);
  decoding_.reset();  // the thread finishes on its own and drops what it made
}

void ImageLoader::onTick() {
  std::shared_ptr<Decoding> job = decoding_;
  if (!job) return;
  cairo_surface_t* surface = nullptr;
  {
    std::unique_lock<std::mutex> hold(job->lock);
    // A headless tick gives the decoder the real time it gives a transfer, so that a script meets the
    // picture at the same moment however fast the machine is; the window never waits.
    if (int waitMs = runtime() ? runtime()->netWaitPerTick() : 0; !job->finished && waitMs > 0)
      job->done.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return job->finished; });
    if (!job->finished) return;
    surface = job->surface;
    job->surface = nullptr;
  }
  stopDecoding();
  if (!surface) return finish(EventType::IoError);
  if (content_) content_->destroy();
  content_ = std::make_shared<Picture>(RasterPicture::fromSurface(decodingUrl_, surface));
  cairo_surface_destroy(surface);
  adopt(content_);
  finish(EventType::Complete);
}

void ImageLoader::finish(EventType type) {
  if (destroyed()) return;
  Event e{type};
  e.target = e.handledBy = this;
  dispatch(e);
}

}  // namespace lk
