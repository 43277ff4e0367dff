#include "image_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace lk {

namespace {

struct LoaderSize {
  bool tooLarge = false;
};

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  if (width > ImageLoader::kMaxSide || height > ImageLoader::kMaxSide) {
    static_cast<LoaderSize*>(data)->tooLarge = true;
    // Shrinks the decode to nothing; the picture is refused below.
    gdk_pixbuf_loader_set_size(loader, 1, 1);
  }
}

}  // namespace

cairo_surface_t* ImageLoader::decode(const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  LoaderSize size;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &size);
  GError* error = nullptr;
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
}

void ImageLoader::load(Net& net, const std::string& url) {
  if (request_ && net_) net_->cancel(request_);
  net_ = &net;
  // A fresh token per load, so that the answer of a dropped load never lands.
  loadLife_ = std::make_shared<int>(0);
  std::weak_ptr<const void> alive = loadLife_;
  request_ = net.load(
      url, alive,
      [this, url](const std::string& body) {
        request_ = 0;
        cairo_surface_t* surface = destroyed() ? nullptr : decode(body);
        if (!surface) return finish(EventType::IoError);
        if (content_) content_->destroy();
        content_ = std::make_shared<Picture>(RasterPicture::fromSurface(url, surface));
        cairo_surface_destroy(surface);
        adopt(content_);
        finish(EventType::Complete);
      },
      [this] {
        request_ = 0;
        finish(EventType::IoError);
      });
  if (!request_) finish(EventType::IoError);  // not a web address
}

void ImageLoader::finish(EventType type) {
  if (destroyed()) return;
  Event e{type};
  e.target = e.handledBy = this;
  dispatch(e);
}

}  // namespace lk
