// The image downloader that every feature's copy is built on: fetches a URL once into a
// class-wide texture table (one per player), raises ImageDownloadingDone(url) when a request is resolved
// and AllImagesDownloaded once when the expected number has become available. Requests
// for a URL already on its way wait for the same answer; pictures are decoded on the
// player's worker threads and come back to the frame loop a few a frame. What the copies
// do differently (device store, error check, waits, logs) is a DownloaderTraits value.
// A component; the feature's copy (penalty/penalty_images.h,
// voting/data/voting_images.h, portal/portal_images.h) owns the table and the single Instance.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/async_operation.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/task.h"
#include "engine/render/texture.h"

namespace Terrace {

class SaveFileStore;
class HttpOperation;

// One picture on its way (a stored file being decoded, or a request and its decode),
// awaited by every request for its URL meanwhile. Finished on the frame loop.
struct PendingPicture final : AsyncOperation {
  std::shared_ptr<HttpOperation> request;
  // The bytes that came (the response's body or the stored file), kept for the store.
  std::shared_ptr<const std::string> bytes;
  // The decoded picture, or nullptr and why there is none.
  std::shared_ptr<Texture> texture;
  std::string failure;
  // Set by the first request that has dealt with a failed stored file.
  bool reported = false;
  // Requests still waiting for it. The completion check waits for the last of them, so
  // every slot that asked for the picture has heard of it before AllImagesDownloaded.
  int waiting = 0;

  void Finish() { MarkDone(); }
};

// URL -> texture, shared by every slot that shows the URL; lives as long as the scene.
using TextureTable = std::map<std::string, std::shared_ptr<Texture>, std::less<>>;

enum class TableReset {
  AtCreation,  // emptied when the downloader is created (Awake)
  AtStart,     // emptied when the downloader starts
  Never,       // the owner's table: the downloader leaves it as it finds it
};

struct DownloaderTraits {
  // Keeps each fetched picture as "headshots/" + URL in the save files between runs, the
  // bytes as they were downloaded, guarded by the configuration's "crc" token
  // (CheckDeviceCache).
  bool deviceStore = false;
  // A failed request (network error, status outside 2xx, a body that is no picture) is
  // logged and dropped; without it whatever the request yields is kept and counted.
  bool errorCheck = false;
  // The task waits one frame before anything else (an empty URL waits one more).
  bool waitsOneFrame = false;
  // Logs the URL with the table hit, the URL before the request and "Downloading Image".
  bool logsSteps = false;
  // A URL already in the table (or empty) also runs the completion check.
  bool checksWhenCached = false;
  TableReset tableReset = TableReset::AtCreation;
  int32_t initialTotalImages = 0;
  // Counts the pictures towards AllImagesDownloaded (a feature's loading screen waits for it).
  bool reportsCompletion = true;
};

// Where the device store keeps a URL's picture, and the cache token's file.
inline constexpr std::string_view kStoredImagePrefix = "headshots/";
inline constexpr std::string_view kStoredImageFolder = "headshots";
inline constexpr std::string_view kCacheTokenFile = "crc";

// The device store's cache check, run when a feature's document is ready, with its global
// section's useCache and crc: a new token is written ("Creating CRC for cache"), a changed
// one is written and drops every stored picture ("Update Cache"); useCache false drops
// them all on every call.
void CheckStoredPictures(SaveFileStore& store, bool useCache, std::string_view crc);

class ImageDownloaderCore : public Component {
 public:
  // Declared by every copy; nothing writes or reads it.
  bool CacheUpdated = false;
  // Images the feature waits for before AllImagesDownloaded.
  int32_t TotalImages = 0;
  // Images that became available through this downloader (fetched or from the device).
  int32_t ImageDownloaded = 0;
  // Raised once, when ImageDownloaded reaches TotalImages.
  Event<> AllImagesDownloaded;
  // Raised when a request for the URL has been resolved; listeners compare URLs.
  Event<std::string> ImageDownloadingDone;
  // Set when AllImagesDownloaded has been raised; never cleared.
  bool isDownloadImageTiggred = false;

  const DownloaderTraits& Traits() const { return traits_; }
  TextureTable& Table() const { return *table_; }
  // The texture for a URL, or nullptr.
  std::shared_ptr<Texture> Find(std::string_view url) const;

  // The device-cache check, run when the feature's configuration is ready, with its
  // global section's useCache and crc: a new or changed token drops every stored image;
  // useCache false drops them all on every call.
  void CheckDeviceCache(bool useCache, std::string_view crc);

  // The picture a request that yields no decodable image gives in a copy without the
  // error check: 8 x 8 grey and white squares.
  static std::shared_ptr<Texture> MissingPicture();

  // The size a URL's picture is shown at, in pixels (the portal's sky: what the screen
  // needs of it): a JPEG larger than that is decoded at the smallest scale that still
  // covers it (image_codec.h). Set before the URL is downloaded.
  void ShowAtMost(std::string url, int width, int height) { fits_[std::move(url)] = {width, height}; }

  // Decodes bytes the owner already has (a file it keeps) on the worker threads, within
  // the pixel setting (TERRACE_MAX_PICTURE_PIXELS); await it on the frame loop, then read
  // its texture (nullptr and its failure when the bytes are no picture).
  std::shared_ptr<PendingPicture> Decode(std::string bytes);

 protected:
  ImageDownloaderCore(const DownloaderTraits& traits, TextureTable& table);
  // Requests still on their way end as cancelled, so that no task waits for them.
  ~ImageDownloaderCore() override;

  // The download of one URL with this copy's traits. Safe to run on another component:
  // it stops when this downloader goes away.
  Task RunDownload(std::string url);

  void Awake() override;
  void Start() override;

 private:
  // Step "completion check": raises AllImagesDownloaded at most once.
  void CheckCompletion();
  using PendingTable = std::map<std::string, std::shared_ptr<PendingPicture>, std::less<>>;

  // The decode of the stored file "headshots/" + url, shared by every request for it
  // meanwhile. A file that does not decode is deleted (so the picture is fetched again).
  std::shared_ptr<PendingPicture> LoadFromDevice(const std::string& url);
  // The GET of url and the decode of its body, shared by every request for it meanwhile.
  std::shared_ptr<PendingPicture> Fetch(const std::string& url);
  // Decodes `bytes` on a worker thread, then finishes `pending` and forgets it in `table`.
  void DecodeInBackground(std::shared_ptr<PendingPicture> pending, PendingTable& table, std::string url);
  // Stores the downloaded bytes as they came.
  void SaveToDevice(const std::string& url, const std::string& bytes);
  SaveFileStore* Store() const;

  DownloaderTraits traits_;
  TextureTable* table_;
  PendingTable loading_;   // stored files being decoded
  PendingTable fetching_;  // requests in flight
  std::map<std::string, std::pair<int, int>, std::less<>> fits_;  // URL -> the size it is shown at
};

// The downloader for an owner that keeps its own table (voting's dispatcher, the team
// picker): the same fetch, worker decode, pixel bound and device store as every copy.
class PictureFetcher final : public ImageDownloaderCore {
 public:
  PictureFetcher(const DownloaderTraits& traits, TextureTable& table) : ImageDownloaderCore(traits, table) {}
  // Resolves the URL into the table (from the device store when the traits keep one).
  Task Download(std::string url) { return RunDownload(std::move(url)); }
};

}  // namespace Terrace
