/*
 * Fetches a bundle over HTTP, opens it, takes a text asset from it and parses that into the
 * manifest which DownloadBundle later asks for version hashes. Initialize returns at once; its
 * callback stores either the manifest or an error text and then completes the operation.
 */
#include "platform/bundles/asset_bundle_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "platform/http/http_client.h"

namespace Terrace {

class AssetBundleManager::Initialization : public AsyncOperation {
 public:
  void Finish() { MarkDone(); }
};

AssetBundleManager& AssetBundleManager::FindOrCreate(Player& player) {
  if (GameObject* existing = player.Find("AssetBundleManager"))
    if (auto* m = existing->GetComponent<AssetBundleManager>()) return *m;
  GameObject& object = player.CreateObject("AssetBundleManager");
  player.DontDestroyOnLoad(object);
  return object.AddComponent<AssetBundleManager>();
}

std::shared_ptr<BundleDownload> AssetBundleManager::DownloadBundle(BundleCache& cache, const std::string& url,
                                                                   const std::string& name) {
  // Manifest() is dereferenced unchecked, so a successful Initialize must come first.
  return cache.Download(player(), url + "Android/" + name, Manifest()->GetAssetBundleHash(name));
}

std::shared_ptr<AsyncOperation> AssetBundleManager::Initialize() {
  auto op = std::make_shared<Initialization>();
  // Dropping the earlier result first means a failed run leaves no old manifest behind.
  manifest_.reset();
  error_.clear();
  auto* http = player().services().Find<HttpClient>();
  if (!http) {
    error_ = "no HTTP client";
    op->Finish();
    return op;
  }
  // The base already ends in "Android/", so source "u/" requests "u/Android/Android".
  auto request = http->Send(HttpRequest::Get(baseURL_ + "Android"));
  // The callback holds a bare this and may run after the component is gone; the token tells it so.
  auto alive = LifetimeToken();
  request->OnDone([this, op, alive](HttpOperation& done) {
    // The destructor completes the operation on every return path, after the manifest or error is
    // set, and also when the manager no longer exists.
    struct FinishLast {
      Initialization& op;
      ~FinishLast() { op.Finish(); }
    } finish{*op};
    if (alive.expired()) return;
    if (done.Failed()) {
      error_ = done.FailureText();
      return;
    }
    auto bundle = AssetBundle::Open(done.Response()->body);
    if (!bundle) {
      error_ = bundle.ErrorText();
      return;
    }
    auto text = bundle.Value()->LoadAsset(kManifestAssetName, AssetType::Text);
    if (!text->text) {
      error_ = "the manifest bundle has no AssetBundleManifest";
      return;
    }
    auto manifest = AssetBundleManifest::Parse(text->text->text);
    if (!manifest) {
      error_ = manifest.ErrorText();
      return;
    }
    manifest_ = std::move(manifest).Value();
  });
  return op;
}

}  // namespace Terrace
