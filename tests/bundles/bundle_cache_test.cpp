// The versioned cache and the manifest manager against a real loopback server: a bundle
// kept under a hash is used without a download, a new hash downloads again, Clear
// forgets, a failed download says why; the manifest comes from base + "Android/Android",
// so a base without its trailing "/" finds none.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "platform/bundles/asset_bundle_manager.h"
#include "platform/bundles/bundle_cache.h"
#include "platform/http/curl_http_client.h"
#include "platform/http/http_client.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/step_until.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// Bundles are packed in memory and served over loopback, and the handler reads the fixture's
// `served` string at request time, so assigning that string changes what the next download gets.
// Whether the cache answered or the network did is judged from both the download's own flag and
// the server's request log. Downloads and manifest loads finish only while the player is stepped,
// so each test waits for IsDone before it reads a result.
std::string TextBundle(std::string_view name, std::string_view text) {
  BundleWriter w{std::string(name)};
  EXPECT_TRUE(w.Add("assets/resources/file/hashtags.txt", AssetKind::Text, std::string(text)));
  return w.Finish().Value();
}

struct BundleCacheTest : testing::Test {
  LoopbackServer server;
  TempDir dir{"terrace-bundle-cache"};
  TestPlayer p;
  std::string served = TextBundle("facepaintbundle", "#first");

  void SetUp() override {
    server.Get("/team/Android/facepaintbundle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(served, "application/octet-stream");
    });
    ASSERT_TRUE(server.Start());
    p->scenes().Register(0, "Empty", [](Player&) {});
    p.Boot();
    InstallHttpClient(p.player(), CurlHttpClient::Create().Value());
  }
  // Adds one for each logged request with exactly this path; manifest requests and the 404 probe
  // leave the count alone.
  size_t BundleRequests() const {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.path == "/team/Android/facepaintbundle";
    return n;
  }
  // Hands back the download whether it succeeded or failed, so callers check Succeeded themselves.
  // The wait uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  std::shared_ptr<BundleDownload> Fetch(BundleCache& cache, Hash128 hash) {
    auto d = cache.Download(p.player(), server.Url("/team/Android/facepaintbundle"), hash);
    EXPECT_TRUE(StepRealtimeUntil(p, [&] { return d->IsDone(); }));
    return d;
  }
  // Dereferences the bundle and the asset unchecked, so call it only after Succeeded has been
  // asserted. The path must match the one TextBundle packs.
  static std::string Hashtags(const BundleDownload& d) {
    return d.bundle->LoadAsset("assets/resources/file/hashtags.txt", AssetType::Text)->text->text;
  }
};

TEST_F(BundleCacheTest, AKeptHashIsUsedWithoutADownloadAndANewHashDownloadsAgain) {
  BundleCache cache((dir / "bundles").string());
  ASSERT_TRUE(cache.Ready());
  // These hashes are version labels, not digests of the served bytes, which lets the test change
  // the content while still asking for the old version.
  const Hash128 first = Hash128::Of("v1"), second = Hash128::Of("v2");

  auto d1 = Fetch(cache, first);
  ASSERT_TRUE(d1->Succeeded()) << d1->error;
  EXPECT_FALSE(d1->fromCache);
  EXPECT_EQ(Hashtags(*d1), "#first");
  EXPECT_TRUE(cache.IsVersionCached(server.Url("/team/Android/facepaintbundle"), first));

  // The server's bundle changes, but the hash asked for is the kept one.
  served = TextBundle("facepaintbundle", "#second");
  BundleCache reopened((dir / "bundles").string());  // a later run
  auto d2 = Fetch(reopened, first);
  ASSERT_TRUE(d2->Succeeded());
  EXPECT_TRUE(d2->fromCache);
  EXPECT_EQ(Hashtags(*d2), "#first");
  // Still one request: d1 made it, and d2 was answered from the directory both cache objects
  // share.
  EXPECT_EQ(BundleRequests(), 1u);

  auto d3 = Fetch(reopened, second);
  ASSERT_TRUE(d3->Succeeded());
  EXPECT_FALSE(d3->fromCache);
  EXPECT_EQ(Hashtags(*d3), "#second");
  EXPECT_EQ(BundleRequests(), 2u);
  EXPECT_FALSE(reopened.IsVersionCached(server.Url("/team/Android/facepaintbundle"), first))
      << "the older version is dropped";

  ASSERT_TRUE(reopened.Clear());
  EXPECT_TRUE(reopened.Ready());
  // The same hash d3 had just stored now costs a third request, which shows that Clear removed it.
  auto d4 = Fetch(reopened, second);
  EXPECT_FALSE(d4->fromCache);
  EXPECT_EQ(BundleRequests(), 3u);
}

TEST_F(BundleCacheTest, FailedAndDamagedDownloadsSayWhyAndKeepNothing) {
  BundleCache cache((dir / "bundles").string());
  // Calls Download directly because Fetch is tied to the one path that has a handler.
  auto missing = cache.Download(p.player(), server.Url("/team/Android/nothing"), Hash128::Of("v"));
  ASSERT_TRUE(StepRealtimeUntil(p, [&] { return missing->IsDone(); }));
  EXPECT_FALSE(missing->Succeeded());
  EXPECT_EQ(missing->error, "HTTP/1.1 404 Not Found");

  // The server still answers this request normally, so the failure comes from reading the bundle
  // rather than from HTTP.
  served = "this is not a bundle";
  auto damaged = Fetch(cache, Hash128::Of("v"));
  EXPECT_FALSE(damaged->Succeeded());
  // A result of 0 from rfind with start 0 means the error begins with the prefix; the detail after
  // it is left open.
  EXPECT_EQ(damaged->error.rfind("damaged bundle: ", 0), 0u) << damaged->error;
  EXPECT_FALSE(cache.IsVersionCached(server.Url("/team/Android/facepaintbundle"), Hash128::Of("v")));
}

TEST_F(BundleCacheTest, TheManagerReadsTheManifestFromTheBaseAndNeedsItsTrailingSlash) {
  AssetBundleManifest manifest;
  manifest.Add("facepaintbundle", Hash128::Of(served));
  BundleWriter w("Android");
  ASSERT_TRUE(w.Add(kManifestAssetName, AssetKind::Text, manifest.ToText()));
  const std::string manifestBundle = w.Finish().Value();
  server.Get("/team/Android/Android", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(manifestBundle, "application/octet-stream");
  });

  struct Case {
    std::string base;
    bool found;
  };
  // "/team/" leads to "/team/Android/Android", which is served; "/team" leads to
  // "/teamAndroid/Android", which gives a 404. The good base runs first on the same manager, so
  // the second pass also shows that a failed Initialize leaves no earlier manifest behind.
  for (const Case& c : {Case{server.Url("/team/"), true}, Case{server.Url("/team"), false}}) {
    AssetBundleManager& m = AssetBundleManager::FindOrCreate(p.player());
    m.SetSourceAssetBundleURL(c.base);
    EXPECT_EQ(m.BaseDownloadingURL(), c.base + "Android/");
    auto op = m.Initialize();
    ASSERT_TRUE(StepRealtimeUntil(p, [&] { return op->IsDone(); }));
    // Must be an ASSERT, since the next line dereferences the manifest.
    ASSERT_EQ(m.Manifest() != nullptr, c.found) << c.base << ": " << m.InitializeError();
    if (c.found) EXPECT_EQ(m.Manifest()->GetAssetBundleHash("facepaintbundle"), Hash128::Of(served));
    else EXPECT_EQ(m.InitializeError(), "HTTP/1.1 404 Not Found");
  }
  EXPECT_EQ(&AssetBundleManager::FindOrCreate(p.player()), p->Find("AssetBundleManager")->GetComponent<AssetBundleManager>())
      << "one manager per player";
}

TEST_F(BundleCacheTest, AManifestThatNamesABundleTwiceOrPassesItsBoundsIsAClearError) {
  const std::string hash = Hash128::Of(served).ToString();
  std::string tooLong;
  // The `<=` makes one line more than the limit, 50001 for a limit of 50000. The names b0, b1 and
  // so on are all different, so the duplicate check cannot fire first.
  for (size_t i = 0; i <= AssetBundleManifest::kMaxLines; ++i) tooLong += "b" + std::to_string(i) + " " + hash + "\n";
  struct Case {
    std::string text;
    std::string error;
  };
  // An empty error means the manifest must load. The first case shows that two bundles may share a
  // hash; the second repeats a name with a different hash, and its error counts lines from 1.
  const Case cases[] = {
      {"facepaintbundle " + hash + "\nother " + hash + "\n", ""},
      {"facepaintbundle " + hash + "\nfacepaintbundle " + Hash128::Of("x").ToString() + "\n",
       "manifest line 2 names the bundle facepaintbundle again (first on line 1)"},
      {tooLong, "the manifest has more than 50000 lines"},
  };
  for (const Case& c : cases) {
    BundleWriter w("Android");
    ASSERT_TRUE(w.Add(kManifestAssetName, AssetKind::Text, c.text));
    const std::string manifestBundle = w.Finish().Value();
    // Captures the bundle by value because the local string dies at the end of each pass while the
    // handler stays with the server. Each case registers the same path again and needs its own
    // bundle to be the one served.
    server.Get("/team/Android/Android", [manifestBundle](const httplib::Request&, httplib::Response& res) {
      res.set_content(manifestBundle, "application/octet-stream");
    });
    AssetBundleManager& m = AssetBundleManager::FindOrCreate(p.player());
    auto op = m.InitializeFrom(server.Url("/team/"));
    ASSERT_TRUE(StepRealtimeUntil(p, [&] { return op->IsDone(); }));
    EXPECT_EQ(m.InitializeError(), c.error);
    EXPECT_EQ(m.Manifest() != nullptr, c.error.empty());
  }
}

}  // namespace
