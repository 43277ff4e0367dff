// Pictures loaded from an address into a display container.
#include "image_loader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "curl_net.h"
#include "image_header.h"
#include "loopback_server.h"
#include "png_bytes.h"
#include "renderer.h"
#include "runtime.h"

namespace {


TEST(ImageLoaderTest, DecodesPicturesAndRefusesWhatIsNotOne) {
  cairo_surface_t* s = lk::ImageLoader::decode(pngBytes(3, 2, 0x80FF0000));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(s), 3);
  EXPECT_EQ(cairo_image_surface_get_height(s), 2);
  // Half-transparent red, premultiplied.
  uint32_t px = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s))[0];
  EXPECT_EQ(px >> 24, 0x80u);
  EXPECT_NEAR(static_cast<int>((px >> 16) & 255), 0x80, 1);
  EXPECT_EQ(px & 0xFFFF, 0u);
  cairo_surface_destroy(s);
  EXPECT_EQ(lk::ImageLoader::decode(""), nullptr);
  EXPECT_EQ(lk::ImageLoader::decode("<html>not found</html>"), nullptr);
  EXPECT_EQ(lk::ImageLoader::decode(pngBytes(lk::ImageLoader::kMaxSide + 1, 1, 0xFF000000)), nullptr);
}

// What the network sends is measured by its header before it is decoded, only the formats icons come
// in are read at all, and a picture is kept no larger than it is shown.
TEST(ImageLoaderTest, OnlyPngJpegAndGifWithinTheCapAreDecodedAndKeptAtTheSizeShown) {
  // An SVG (which gdk-pixbuf would read, entities and all) is not decoded.
  EXPECT_EQ(lk::ImageLoader::decode(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)"), nullptr);
  // A header that claims far more than it holds is refused before decoding.
  std::string claims = pngBytes(2, 2, 0xFF000000);
  for (int i = 0; i < 4; ++i) claims[16 + i] = claims[20 + i] = "\x00\x00\x4e\x20"[i];  // 20000 x 20000
  EXPECT_EQ(lk::ImageLoader::decode(claims), nullptr);
  cairo_surface_t* fitted = lk::ImageLoader::decode(pngBytes(400, 200, 0xFF336699), 112, 96);
  ASSERT_NE(fitted, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(fitted), 112);
  EXPECT_EQ(cairo_image_surface_get_height(fitted), 56);
  cairo_surface_destroy(fitted);
  cairo_surface_t* small = lk::ImageLoader::decode(pngBytes(40, 30, 0xFF336699), 112, 96);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(small), 40);  // never enlarged
  cairo_surface_destroy(small);
  struct Case {
    std::string bytes;
    const char* format;
    long long w, h;
  } headers[] = {
      {pngBytes(7, 5, 0xFF000000), "png", 7, 5},
      {std::string("GIF89a\x10\x00\x20\x00", 10), "gif", 16, 32},
      // A JPEG: start, an APP0 segment, then the frame's size (height 0x0102, width 0x0304).
      {std::string("\xff\xd8\xff\xe0\x00\x04" "ab\xff\xc0\x00\x11\x08\x01\x02\x03\x04", 17), "jpeg", 0x304, 0x102},
  };
  for (const Case& c : headers) {
    auto h = lk::readImageHeader(c.bytes);
    ASSERT_TRUE(h) << c.format;
    EXPECT_EQ(h->format, c.format);
    EXPECT_EQ(h->width, c.w);
    EXPECT_EQ(h->height, c.h);
  }
  EXPECT_FALSE(lk::readImageHeader("BM\x10\x00"));
}

struct Loading : ::testing::Test {
  Loading() { rt.setNet(std::make_unique<lk::CurlNet>()); }
  lk::ClassRegistry classes;
  lk::AssetLibrary assets{classes, "", "none.clip"};
  lk::RecordingSound sound{nullptr};
  lk::Runtime rt{assets, sound};
  std::shared_ptr<lk::ImageLoader> loader = std::make_shared<lk::ImageLoader>();
  std::vector<lk::EventType> heard;

  void SetUp() override {
    rt.stage().adopt(loader);
    for (lk::EventType type : {lk::EventType::Complete, lk::EventType::IoError})
      loader->add(type, loader->life(), {}, lk::HandlerKey{},
                  [this](lk::Event& e) { heard.push_back(e.type); });
  }
  // Until the picture has come and been decoded (off this thread, delivered at a tick).
  void waitForAnswer() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader->loading() && std::chrono::steady_clock::now() < until) {
      rt.net().poll(20);
      rt.advance(rt.msToNextTick());
    }
  }
};

TEST_F(Loading, APictureArrivesInTheContainer) {
  OneShotServer server(pngBytes(40, 30, 0xFF1F6F6B), 0);
  loader->setPosition(10, 20);
  loader->load(rt.net(), "http://127.0.0.1:" + std::to_string(server.port()) + "/logo.png");
  waitForAnswer();
  ASSERT_EQ(heard, std::vector<lk::EventType>{lk::EventType::Complete});
  ASSERT_NE(loader->content(), nullptr);
  EXPECT_EQ(loader->stageBounds(), (lk::Rect{10, 20, 40, 30}));
  EXPECT_EQ(server.requestLine(), "GET /logo.png HTTP/1.1");
}

TEST_F(Loading, AnAnswerThatIsNotAPictureOrNoAnswerLeavesItEmpty) {
  OneShotServer server("<html>gone</html>", 0);
  loader->load(rt.net(), "http://127.0.0.1:" + std::to_string(server.port()) + "/logo.png");
  waitForAnswer();
  EXPECT_EQ(heard, std::vector<lk::EventType>{lk::EventType::IoError});
  EXPECT_EQ(loader->content(), nullptr);
  heard.clear();
  loader->load(rt.net(), "file:///etc/passwd");  // never fetched
  EXPECT_EQ(heard, std::vector<lk::EventType>{lk::EventType::IoError});
}

// An answer whose header claims more than the cap is refused the moment it arrives: no decoding is
// started for it (a decoded picture is delivered only at a frame tick, and none runs here).
TEST_F(Loading, APictureOverTheCapIsRefusedAsItArrivesWithoutBeingDecoded) {
  std::string claims = pngBytes(2, 2, 0xFF000000);
  for (int i = 0; i < 4; ++i) claims[16 + i] = claims[20 + i] = "\x00\x00\x4e\x20"[i];  // 20000 x 20000
  OneShotServer server(claims, 0);
  loader->load(rt.net(), "http://127.0.0.1:" + std::to_string(server.port()) + "/huge.png");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (heard.empty() && std::chrono::steady_clock::now() < until) rt.net().poll(20);
  EXPECT_EQ(heard, std::vector<lk::EventType>{lk::EventType::IoError});
  EXPECT_FALSE(loader->loading());
  EXPECT_EQ(loader->content(), nullptr);
}

TEST_F(Loading, ADestroyedContainerHearsNothing) {
  OneShotServer server(pngBytes(4, 4, 0xFF000000), 200);
  loader->load(rt.net(), "http://127.0.0.1:" + std::to_string(server.port()) + "/a.png");
  loader->destroy();
  for (int i = 0; i < 20; ++i) rt.net().poll(20);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(loader->content(), nullptr);
}

}  // namespace
