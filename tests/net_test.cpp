// Text loads through the runtime's network: the curl backend, and the stand-in without one.
#include "net.h"

#include <gtest/gtest.h>

#include <chrono>

#include "curl_net.h"
#include "image_loader.h"
#include "loopback_server.h"
#include "runtime.h"

namespace {

struct NetTest : ::testing::Test {
  lk::ClassRegistry classes;
  lk::AssetLibrary assets{classes, "", "none.clip"};
  lk::RecordingSound sound{nullptr};
  lk::Runtime rt{assets, sound};
  std::shared_ptr<int> life = std::make_shared<int>(0);
  std::vector<lk::EventType> heard;

  void listen(lk::Notifier& n) {
    for (lk::EventType type : {lk::EventType::Complete, lk::EventType::IoError})
      n.add(type, life, {}, lk::HandlerKey{}, [this](lk::Event& e) { heard.push_back(e.type); });
  }
};

TEST_F(NetTest, WithoutANetworkEveryLoadFailsAtTheNextTick) {
  // Nothing listens on port 9: were anything fetched, the answer would be a refusal much later.
  lk::TextLoader text(rt.net(), "http://127.0.0.1:9/probe.txt");
  listen(text);
  auto image = std::make_shared<lk::ImageLoader>();
  rt.stage().adopt(image);
  listen(*image);
  image->load(rt.net(), "https://127.0.0.1:9/logo.png");
  EXPECT_TRUE(heard.empty());  // never inside the call: listeners subscribe after it
  EXPECT_TRUE(rt.busy());
  rt.advance(rt.msToNextTick());
  EXPECT_EQ(heard, (std::vector<lk::EventType>{lk::EventType::IoError, lk::EventType::IoError}));
  EXPECT_TRUE(text.finished());
  EXPECT_FALSE(image->loading());
  EXPECT_FALSE(rt.net().pending());
}

TEST_F(NetTest, WithoutANetworkACancelledLoadHearsNothing) {
  auto text = std::make_unique<lk::TextLoader>(rt.net(), "http://127.0.0.1:9/probe.txt");
  listen(*text);
  lk::TextLoader kept(rt.net(), "http://127.0.0.1:9/other.txt");
  listen(kept);
  text.reset();  // cancels its load
  rt.advance(rt.msToNextTick());
  EXPECT_EQ(heard, std::vector<lk::EventType>{lk::EventType::IoError});  // only the one kept
}

// A load cancelled before libcurl is open never starts and never answers.
TEST_F(NetTest, WithCurlALoadCancelledWhileTheLibraryOpensIsGone) {
  rt.setNet(std::make_unique<lk::CurlNet>());
  auto text = std::make_unique<lk::TextLoader>(rt.net(), "http://127.0.0.1:9/never");
  listen(*text);
  EXPECT_TRUE(rt.net().pending());
  text.reset();  // cancels its load
  EXPECT_FALSE(rt.net().pending());
  for (int i = 0; i < 20; ++i) rt.net().poll(5);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(rt.net().pending());
}

TEST_F(NetTest, WithCurlATextArrives) {
  rt.setNet(std::make_unique<lk::CurlNet>());
  OneShotServer server("online", 0);
  lk::TextLoader text(rt.net(), "http://127.0.0.1:" + std::to_string(server.port()) + "/probe.txt");
  listen(text);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!text.finished() && std::chrono::steady_clock::now() < until) rt.net().poll(20);
  EXPECT_EQ(heard, std::vector<lk::EventType>{lk::EventType::Complete});
  EXPECT_EQ(text.data(), "online");
  EXPECT_EQ(server.requestLine(), "GET /probe.txt HTTP/1.1");
}

}  // namespace

namespace {

// The shipped settings name hosts of the reserved .invalid domain: they fail at once, without a name
// server that may take seconds to say so (and a headless run waiting in real time for it each tick).
TEST_F(NetTest, WithCurlAnInvalidHostFailsAtTheNextPollWithoutAsking) {
  rt.setNet(std::make_unique<lk::CurlNet>());
  lk::TextLoader probe(rt.net(), "http://www.latchkey-publisher.invalid/amfphp/gateway.php");
  listen(probe);
  lk::TextLoader store(rt.net(), "https://Store.Example.INVALID./rate");
  listen(store);
  EXPECT_TRUE(rt.net().pending());
  EXPECT_TRUE(heard.empty());
  rt.net().poll(0);
  EXPECT_EQ(heard, (std::vector<lk::EventType>{lk::EventType::IoError, lk::EventType::IoError}));
  EXPECT_FALSE(rt.net().pending());
  for (const char* address : {"http://a.invalid/", "http://invalid/x", "https://x.INVALID:8080/", "http://b.invalid./",
                              "http://user:pw@c.invalid/", "https://d.invalid?x=1", "http://e.invalid#top"})
    EXPECT_TRUE(lk::CurlNet::unreachable(address)) << address;
  for (const char* address : {"http://invalid.example/", "http://127.0.0.1:9/", "http://notinvalid/",
                              "http://a.invalid@example.com/", "http://example.com/a.invalid", "http://[::1]:80/",
                              "http://example.com/?next=//x.invalid"})
    EXPECT_FALSE(lk::CurlNet::unreachable(address)) << address;
}

}  // namespace
