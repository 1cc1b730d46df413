// An asset bundle: a zip container (libzip) with an index, "bundle.index", that names the
// bundle and lists its assets by full lower-case path, each an image (loaded as a sprite
// or a texture) or a text. Loads match names without regard to letter case and run off
// the frame loop; the bundle owns its file data until Unload. The archive is opened (and
// its consistency checked) once, when the bundle opens, and stays open for every load.
// Pictures decoded from one bundle and still alive share a memory budget; a picture that
// would go past it is refused with an error. Built by BundleWriter (the terrace-bundle
// tool and tests); the versioned cache in platform/ downloads them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/core/result.h"
#include "engine/render/image_codec.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace Terrace {

class Player;

// A text asset (hashtags, manifests).
struct TextAsset : Resource {
  std::string text;
};

// What an asset holds in the bundle, and what a load asks for.
enum class AssetKind { Image, Text };
enum class AssetType { Sprite, Texture, Text };

// A bundle's 128-bit version: 32 lower-case hexadecimal digits in text.
struct Hash128 {
  std::array<uint8_t, 16> bytes{};
  bool operator==(const Hash128&) const = default;
  bool IsZero() const;
  std::string ToString() const;
  static std::optional<Hash128> Parse(std::string_view hex);
  // MD5-sized digest of bytes, for builders (not cryptographic: FNV-1a over two lanes).
  static Hash128 Of(std::string_view bytes);
};

// ASCII lower case: asset names are matched without regard to letter case.
std::string LowerAscii(std::string_view text);
// Whether a zip entry name stays inside the bundle: relative, no "..", no "\", no empty
// piece, no NUL. Names that would leave it are refused when a bundle opens.
bool IsSafeEntryName(std::string_view name);

class AssetBundle;

// What a bundle may hold and bring into memory. The index's bounds stop a hostile index
// before it costs time; the picture budget counts the RGBA bytes of the pictures decoded
// from the bundle that are still alive (the face paint catalogue keeps all of them).
struct AssetBundleLimits {
  static constexpr size_t kMaxIndexBytes = 8u << 20;
  static constexpr size_t kMaxIndexLineBytes = 1024;
  static constexpr size_t kMaxEntries = 100000;
  // Default picture budget: 256 MB, four pictures at the pixel bound or sixty-four of 1024x1024.
  static constexpr uint64_t kDefaultMaxPictureBytes = 256ull << 20;

  uint64_t maxPictureBytes = kDefaultMaxPictureBytes;
  uint64_t maxPicturePixels = kDefaultMaxPicturePixels;
};

// One asynchronous load; done on a later frame (never the frame it was asked in).
class AssetBundleRequest : public AsyncOperation {
 public:
  std::shared_ptr<Sprite> sprite;
  std::shared_ptr<Texture> texture;
  std::shared_ptr<TextAsset> text;
  std::string error;  // why nothing came back ("" when the asset is simply absent)
  // Whatever was loaded, as the asked type; none when the bundle lacks it.
  bool Found() const { return sprite || texture || text; }

 private:
  friend class AssetBundleLoads;
  friend class AssetBundle;
  void Finish() { MarkDone(); }
};

class AssetBundle : public Resource, public std::enable_shared_from_this<AssetBundle> {
 public:
  // Opens a bundle from its bytes: a damaged container, a missing or malformed index,
  // an index naming a missing entry or an entry that would leave the bundle all give
  // an error text.
  // An index over its bounds (AssetBundleLimits) or naming an asset twice is refused.
  static Result<std::shared_ptr<AssetBundle>> Open(std::string bytes, AssetBundleLimits limits = {});
  ~AssetBundle() override;

  const std::string& Name() const { return bundleName_; }
  // Every asset's full lower-case path, in the index's order.
  const std::vector<std::string>& GetAllAssetNames() const { return names_; }
  bool Contains(std::string_view assetName) const;
  std::optional<AssetKind> KindOf(std::string_view assetName) const;
  bool FileDataLoaded() const { return archive_ != nullptr; }
  // The RGBA bytes of this bundle's decoded pictures that are still alive.
  uint64_t PictureBytesInUse() const;
  const AssetBundleLimits& Limits() const { return limits_; }

  // Starts a load; the request completes on a later frame on the player's loop. A
  // missing asset, a kind that does not match, or an unloaded bundle complete with
  // nothing found.
  std::shared_ptr<AssetBundleRequest> LoadAssetAsync(Player& player, std::string_view assetName, AssetType type);
  // The blocking form, for tools and tests.
  std::shared_ptr<AssetBundleRequest> LoadAsset(std::string_view assetName, AssetType type);

  // Drops the file data (later loads find nothing). With Objects::Unload every object
  // loaded from the bundle is emptied as well: textures become one transparent pixel,
  // sprites lose their texture, texts become empty.
  enum class Objects { Keep, Unload };
  void Unload(Objects objects);
  size_t LoadedObjectCount() const { return loaded_.size(); }

  // The open archive, shared with the loads in flight (it outlives an Unload until they end).
  class Archive;

 private:
  friend class AssetBundleLoads;
  struct Entry {
    std::string name;
    AssetKind kind;
    uint64_t zipIndex = 0;
  };
  const Entry* Find(std::string_view assetName) const;
  void Remember(const AssetBundleRequest& r);

  std::shared_ptr<Archive> archive_;
  AssetBundleLimits limits_;
  std::string bundleName_;
  std::vector<std::string> names_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> byName_;  // lower-case path -> entries_ index
  struct Loaded {
    std::weak_ptr<Sprite> sprite;
    std::weak_ptr<Texture> texture;
    std::weak_ptr<TextAsset> text;
  };
  std::vector<Loaded> loaded_;
};

// The manifest bundle's "AssetBundleManifest": one line per bundle, "name hash".
class AssetBundleManifest {
 public:
  static constexpr size_t kMaxBytes = 4u << 20;
  static constexpr size_t kMaxLines = 50000;
  static constexpr size_t kMaxLineBytes = 512;

  // Linear in the text. A malformed line, a bundle named twice, more than kMaxLines
  // bundles, a line over kMaxLineBytes or a text over kMaxBytes is an error naming it.
  static Result<AssetBundleManifest> Parse(std::string_view text);
  std::string ToText() const;
  // A bundle already listed gets the new hash.
  void Add(std::string bundleName, Hash128 hash);
  // The zero hash for a bundle the manifest does not list.
  Hash128 GetAssetBundleHash(std::string_view bundleName) const;
  std::vector<std::string> GetAllAssetBundles() const;

 private:
  std::vector<std::pair<std::string, Hash128>> bundles_;
  std::unordered_map<std::string, size_t> byName_;  // name -> bundles_ index
};
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";

// Writes a bundle: assets in the order added.
class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {}
  // The name is lower-cased; an unsafe or repeated name is an error.
  Status Add(std::string_view assetName, AssetKind kind, std::string bytes);
  Result<std::string> Finish() const;

 private:
  std::string bundleName_;
  std::vector<std::pair<std::string, AssetKind>> entries_;
  std::vector<std::string> contents_;
  std::unordered_set<std::string> names_;
};

}  // namespace Terrace
