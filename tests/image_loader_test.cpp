// Pictures loaded from an address into a display container.
#include "image_loader.h"

#include <gtest/gtest.h>

#include <chrono>

#include "curl_net.h"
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
  void waitForAnswer() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (loader->loading() && std::chrono::steady_clock::now() < until) rt.net().poll(20);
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

TEST_F(Loading, ADestroyedContainerHearsNothing) {
  OneShotServer server(pngBytes(4, 4, 0xFF000000), 200);
  loader->load(rt.net(), "http://127.0.0.1:" + std::to_string(server.port()) + "/a.png");
  loader->destroy();
  for (int i = 0; i < 20; ++i) rt.net().poll(20);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(loader->content(), nullptr);
}

}  // namespace
