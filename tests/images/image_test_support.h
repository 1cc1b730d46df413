// Shared by the image tests: a loopback server that serves generated PNGs, and one
// feature scene (penalty, voting or portal downloader) in the headless test player with
// a real libcurl client and, if given, a save-file store; its events are recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "penalty/penalty_images.h"
#include "portal/portal_images.h"
#include "voting/data/voting_images.h"
#include "engine/core/game_object.h"
#include "engine/render/image_codec.h"
#include "platform/http/curl_http_client.h"
#include "platform/save_file_store.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_player.h"

namespace Terrace::Testing {

// Plain colours the test pictures are filled with, told apart on the screen.
inline constexpr Color32 kRed{220, 30, 40, 255};
inline constexpr Color32 kGreen{20, 200, 60, 255};
inline constexpr Color32 kBlue{30, 60, 220, 255};
inline constexpr Color32 kGold{230, 190, 40, 255};

inline std::string PngBytes(Color32 color, int width, int height) {
  Texture texture(width, height);
  texture.Fill(color);
  auto png = EncodePng(texture);
  EXPECT_TRUE(png.Ok()) << png.ErrorText();
  if (!png) return {};
  return std::string(png.Value().begin(), png.Value().end());
}

// Serves pictures and counts the requests for each path.
class PictureServer {
 public:
  PictureServer() {
    started_ = server_.Start();
    EXPECT_TRUE(started_);
  }
  // A PNG of one colour at `path` ("/img/a.png").
  void Serve(const std::string& path, Color32 color, int width = 4, int height = 2) {
    std::string body = PngBytes(color, width, height);
    server_.Get(path, [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "image/png"); });
  }
  void ServeBody(const std::string& path, int status, std::string body, std::string type) {
    server_.Get(path, [=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_content(body, type);
    });
  }
  std::string Url(const std::string& path) const { return server_.Url(path); }
  size_t RequestsFor(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : server_.Requests())
      if (r.path == path) ++n;
    return n;
  }
  size_t RequestCount() const { return server_.RequestCount(); }
  LoopbackServer& server() { return server_; }

 private:
  LoopbackServer server_;
  bool started_ = false;
};

// A URL on a port where nothing listens (a server started and stopped at once).
inline std::string RefusedUrl(const std::string& path) {
  LoopbackServer closed;
  EXPECT_TRUE(closed.Start());
  std::string url = closed.Url(path);
  closed.Stop();
  return url;
}

enum class Feature { Penalty, Voting, Portal };

inline const char* NameOf(Feature f) {
  switch (f) {
    case Feature::Penalty: return "penalty";
    case Feature::Voting: return "voting";
    case Feature::Portal: return "portal";
  }
  return "?";
}

inline void PrintTo(Feature f, std::ostream* os) { *os << NameOf(f); }

// The component on whose behalf the voting downloader's task runs.
class Asker : public Component {};

// One scene with the feature's downloader, booted and started (one frame run).
class FeatureScene {
 public:
  explicit FeatureScene(Feature feature, std::shared_ptr<SaveFileStore> store = nullptr, Screen screen = {},
                        std::function<void(Player&)> build = nullptr)
      : feature_(feature) {
    auto client = CurlHttpClient::Create();
    EXPECT_TRUE(client.Ok()) << client.ErrorText();
    if (client) InstallHttpClient(tp_.player(), client.Value());
    if (store) tp_->services().Provide<SaveFileStore>(store);
    tp_->screen() = screen;
    tp_->scenes().Register(0, "Images", [this, build](Player& p) {
      GameObject& object = p.CreateObject("downloader");
      switch (feature_) {
        case Feature::Penalty: downloader_ = &object.AddComponent<Penalty::ImageDownloader>(); break;
        case Feature::Voting: downloader_ = &object.AddComponent<MotmSubmodule::ImageDownloader>(); break;
        case Feature::Portal: downloader_ = &object.AddComponent<ARPortalSubmodule::ImageDownloader>(); break;
      }
      asker_ = &p.CreateObject("asker").AddComponent<Asker>();
      if (build) build(p);
    });
    tp_.Boot();
    keep_.push_back(downloader_->ImageDownloadingDone.Subscribe([this](const std::string& url) {
      done.push_back(url);
      events.push_back("done " + url);
    }));
    keep_.push_back(downloader_->AllImagesDownloaded.Subscribe([this] {
      ++allCount;
      events.push_back("all");
    }));
    tp_.RunFrames(1);
  }

  Player& player() { return tp_.player(); }
  TestPlayer& test() { return tp_; }
  ScopedLogCapture& log() { return tp_.log(); }
  ImageDownloaderCore& downloader() { return *downloader_; }
  TextureTable& Table() { return downloader_->Table(); }

  // Starts a download through the feature's own operation.
  void Download(const std::string& url) {
    switch (feature_) {
      case Feature::Penalty: static_cast<Penalty::ImageDownloader*>(downloader_)->GetTexture2DFromURL(url); break;
      case Feature::Voting:
        asker_->StartCoroutine(static_cast<MotmSubmodule::ImageDownloader*>(downloader_)->GetTexture2DFromURL(url));
        break;
      case Feature::Portal: static_cast<ARPortalSubmodule::ImageDownloader*>(downloader_)->DownloadTexture2DFromURL(url); break;
    }
  }
  void OnConfigReady(bool useCache, const std::string& crc) {
    if (feature_ == Feature::Penalty) static_cast<Penalty::ImageDownloader*>(downloader_)->OnConfigReady(useCache, crc);
    if (feature_ == Feature::Portal) static_cast<ARPortalSubmodule::ImageDownloader*>(downloader_)->OnConfigReady(useCache, crc);
  }

  // Frames until the condition holds, with real time between them for the sockets.
  bool StepUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return tp_.StepUntil(condition, static_cast<double>(limit.count()));
  }
  // Until every request this player sent has been answered and its task has gone on.
  bool Settle() {
    HttpClient& http = tp_->services().Get<HttpClient>();
    tp_.RunFrames(3);  // the voting task waits before it sends
    if (!StepUntil([&] { return http.InFlightCount() == 0; })) return false;
    tp_.RunFrames(3);
    return true;
  }
  size_t DoneCount(const std::string& url) const { return static_cast<size_t>(std::count(done.begin(), done.end(), url)); }

  std::vector<std::string> done;    // ImageDownloadingDone urls, in order
  std::vector<std::string> events;  // "done URL" and "all", in order
  int allCount = 0;

 private:
  Feature feature_;
  TestPlayer tp_;
  ImageDownloaderCore* downloader_ = nullptr;
  Asker* asker_ = nullptr;
  std::vector<Subscription> keep_;
};

}  // namespace Terrace::Testing
