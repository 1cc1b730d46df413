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
  manifest_.reset();
  error_.clear();
  auto* http = player().services().Find<HttpClient>();
  if (!http) {
    error_ = "no HTTP client";
    op->Finish();
    return op;
  }
  auto request = http->Send(HttpRequest::Get(baseURL_ + "Android"));
  auto alive = LifetimeToken();
  request->OnDone([this, op, alive](HttpOperation& done) {
    if (alive.expired()) return op->Finish();
    if (done.Failed()) {
      error_ = done.FailureText();
      return op->Finish();
    }
    // Opening the bundle and reading its manifest is linear but not free (a manifest
    // may list thousands of bundles): it runs on a worker, the result comes back here.
    auto body = std::make_shared<std::string>(done.Response()->body);
    auto parsed = std::make_shared<Result<AssetBundleManifest>>(Error{"pending"});
    RunInBackground(
        player(),
        [body, parsed] {
          auto bundle = AssetBundle::Open(std::move(*body));
          if (!bundle) {
            *parsed = Error{bundle.ErrorText()};
            return;
          }
          auto text = bundle.Value()->LoadAsset(kManifestAssetName, AssetType::Text);
          if (!text->text) {
            *parsed = Error{"the manifest bundle has no AssetBundleManifest"};
            return;
          }
          *parsed = AssetBundleManifest::Parse(text->text->text);
        },
        [this, op, alive, parsed] {
          Result<AssetBundleManifest>& manifest = *parsed;
          struct FinishLast {
            Initialization& op;
            ~FinishLast() { op.Finish(); }
          } finish{*op};
          if (alive.expired()) return;
          if (!manifest) {
            error_ = manifest.ErrorText();
            return;
          }
          manifest_ = std::move(manifest).Value();
        });
  });
  return op;
}

}  // namespace Terrace
