/*
 * Reads and writes asset bundles as in-memory zip archives, and keeps a text manifest of bundle
 * hashes. Opening checks the entry names, then turns the index into a table from lower-case path
 * to zip position. A load looks its name up there, reads the entry under the archive's mutex,
 * decodes it outside the mutex and notes the result on the bundle. An asynchronous load decodes on
 * a worker holding its own share of the archive, then notes and completes on the frame loop. The
 * writer produces the index format that opening parses, so the two must change together.
 */
#include "engine/bundle/asset_bundle.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>

#include "engine/core/player.h"
#include "engine/render/image_codec.h"

namespace Terrace {

namespace {

constexpr std::string_view kIndexName = "bundle.index";
// BundleWriter::Finish writes this text and AssetBundle::Open compares the whole first line with
// it, so changing it makes bundles already written unreadable.
constexpr std::string_view kIndexMagic = "terrace-bundle 1";
// A bundle's index or one asset larger than this is refused as damaged (the sample
// club's largest asset is a 1 MB splash).
constexpr zip_uint64_t kMaxEntryBytes = 64ull << 20;

// "48 KB", "256 MB" (rounded up).
std::string ByteText(uint64_t bytes) {
  // Both branches add one less than the unit before shifting, so a part unit counts as a whole:
  // 1,025 bytes give (1025 + 1023) >> 10 = 2 KB, and one byte over 1 MB gives 2 MB.
  if (bytes < (1u << 20)) return std::to_string((bytes + 1023) >> 10) + " KB";
  return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

// The bytes of a bundle's live pictures against its budget; shared by the archive and
// every picture decoded from it, so a picture that outlives the bundle still gives its
// bytes back when it goes.
struct PictureBudget {
  explicit PictureBudget(uint64_t limit) : limit(limit) {}
  const uint64_t limit;
  std::atomic<uint64_t> used{0};

  // Claims the bytes or leaves the count untouched, without a lock, as several loads may finish
  // decoding at once.
  bool Reserve(uint64_t bytes) {
    uint64_t now = used.load();
    do {
      // Comparing by subtraction avoids an overflow in now + bytes, and the first test keeps limit
      // - bytes from wrapping. With a limit of 100 and 90 in use, a request for 20 fails because
      // 90 > 80, and one for 10 just fits. If another thread changes the count first, the failed
      // exchange reloads now and the test runs again.
      if (bytes > limit || now > limit - bytes) return false;
    } while (!used.compare_exchange_weak(now, now + bytes));
    return true;
  }
  // Must be given exactly what Reserve granted, once: the count is unsigned, so giving back more
  // than is held would wrap it to a huge number and block later pictures.
  void Release(uint64_t bytes) { used.fetch_sub(bytes); }
};

// A decoded picture that gives its bytes back to the budget when its last user lets go.
struct CountedPicture {
  CountedPicture(std::shared_ptr<Texture> t, std::shared_ptr<PictureBudget> b, uint64_t n)
      : texture(std::move(t)), budget(std::move(b)), bytes(n) {}
  // A copy would run the destructor a second time for one reservation.
  CountedPicture(const CountedPicture&) = delete;
  CountedPicture& operator=(const CountedPicture&) = delete;
  ~CountedPicture() { budget->Release(bytes); }
  std::shared_ptr<Texture> texture;
  const std::shared_ptr<PictureBudget> budget;
  // Fixed when the bytes are reserved, so a texture that Unload has since shrunk still gives back
  // its original amount.
  const uint64_t bytes;
};

}  // namespace

// The bundle's bytes and the libzip archive over them, opened once (with its consistency
// check) and kept open for every load. libzip's archives are not thread-safe: reads take
// the mutex, decoding does not.
class AssetBundle::Archive {
 public:
  static Result<std::shared_ptr<Archive>> Open(std::string bytes, const AssetBundleLimits& limits) {
    auto archive = std::shared_ptr<Archive>(new Archive(std::move(bytes), limits));
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows the buffer (the 0 tells libzip not to free it), so the bytes are moved
    // into the Archive first and the source is built over their final place.
    zip_source_t* source = zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &error);
    if (source) {
      archive->zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      // A failed open leaves the source with the caller, while a successful one hands it to the
      // archive.
      if (!archive->zip_) zip_source_free(source);
    }
    std::string why = archive->zip_ ? std::string() : zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!archive->zip_) return Error{"damaged bundle: " + why};
    return archive;
  }
  // Runs before the members are destroyed, so bytes_ still exists while libzip lets go of the
  // source that points into it.
  ~Archive() {
    if (zip_) zip_discard(zip_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Only while the bundle opens (one thread).
  zip_t* zip() const { return zip_; }

  Result<std::string> Read(uint64_t index, const std::string& name, zip_uint64_t maxBytes = kMaxEntryBytes) {
    std::lock_guard lock(mutex_);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return Error{"no entry " + name};
    // Checked before the output string is allocated, so a directory claiming a huge size costs no
    // memory.
    if (st.size > maxBytes) return Error{"entry too large: " + name};
    zip_file_t* file = zip_fopen_index(zip_, index, 0);
    if (!file) return Error{"cannot open entry " + name + ": " + zip_strerror(zip_)};
    std::string out(static_cast<size_t>(st.size), '\0');
    const zip_int64_t got = zip_fread(file, out.data(), st.size);
    const bool crcOk = zip_fclose(file) == 0;
    // A short read counts as damage too, so the caller gets either st.size bytes or an error.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size || !crcOk) return Error{"damaged entry " + name};
    return out;
  }

  // One asset into `into` (any thread).
  void Decode(const std::string& entry, uint64_t index, AssetKind kind, AssetType type, AssetBundleRequest& into) {
    // Read gives the mutex up when it returns, so several workers can decode at once. Results and
    // errors go straight into the request, which is not to be read until it is marked done.
    auto content = Read(index, entry);
    if (!content) {
      into.error = content.ErrorText();
      return;
    }
    if (kind == AssetKind::Text) {
      auto text = std::make_shared<TextAsset>();
      text->name = entry;
      text->text = std::move(content).Value();
      into.text = std::move(text);
      return;
    }
    // Refused before any pixel memory is taken: over the pixel bound, or over what is
    // left of the bundle's budget.
    const uint64_t left = budget_->limit - std::min(budget_->limit, budget_->used.load());
    ImageDecodeLimits decodeLimits;
    // Four bytes per RGBA pixel turn the remaining bytes into pixels: with a budget of 256 MB and
    // 200 MB in use, 56 MB are left, room for 14,680,064 pixels. The tighter of this and the
    // per-picture bound goes to the decoder.
    decodeLimits.maxPixels = std::min(limits_.maxPicturePixels, left / 4);
    const std::string& b = content.Value();
    auto decoded = DecodeImage(std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()), decodeLimits);
    if (!decoded) {
      // The decoder gets a single pixel bound and cannot say which limit set it. Its message is
      // matched by wording, so changing that text in the decoder would turn budget refusals into
      // plain decode errors here. The picture's size is not known at this point, hence the 0.
      const bool budgetBound = decodeLimits.maxPixels < limits_.maxPicturePixels &&
                               decoded.ErrorText().find("pixels a picture may have") != std::string::npos;
      into.error = budgetBound ? OverBudget(entry, 0) : entry + ": " + decoded.ErrorText();
      return;
    }
    std::shared_ptr<Texture> texture = std::move(decoded).Value();
    const uint64_t bytes = uint64_t(texture->Width()) * uint64_t(texture->Height()) * 4;
    // The bound above came from a snapshot; this atomic claim decides. It must come before
    // CountedPicture is built, because that destructor releases the bytes unconditionally.
    if (!budget_->Reserve(bytes)) {  // another load took the rest meanwhile
      into.error = OverBudget(entry, bytes);
      return;
    }
    texture->name = entry;
    auto counted = std::make_shared<CountedPicture>(std::move(texture), budget_, bytes);
    // The aliasing pointer shows callers a plain Texture but shares ownership of the
    // CountedPicture, so the last user's release returns the bytes. Handing out counted->texture
    // itself would return them while the picture was still in use.
    std::shared_ptr<Texture> shared(counted, counted->texture.get());
    if (type == AssetType::Sprite) {
      into.sprite = Sprite::Create(std::move(shared));
    } else {
      into.texture = std::move(shared);
    }
  }

  uint64_t PictureBytesInUse() const { return budget_->used.load(); }

 private:
  Archive(std::string bytes, const AssetBundleLimits& limits)
      : bytes_(std::move(bytes)), limits_(limits), budget_(std::make_shared<PictureBudget>(limits.maxPictureBytes)) {}

  std::string OverBudget(const std::string& entry, uint64_t bytes) const {
    // Zero bytes means the size was unknown when the picture was refused, and the text then gives
    // none.
    return entry + ": " + (bytes ? "its " + ByteText(bytes) + " of pixels take" : std::string("it takes")) +
           " the bundle's pictures past their memory budget of " + ByteText(budget_->limit) + " (" +
           ByteText(budget_->used.load()) + " in use)";
  }

  const std::string bytes_;
  const AssetBundleLimits limits_;
  std::shared_ptr<PictureBudget> budget_;
  std::mutex mutex_;
  zip_t* zip_ = nullptr;
};

namespace {

// libzip turns every entry's DOS time into a time_t with mktime as it reads the central
// directory; with TZ unset, glibc's mktime stats /etc/localtime on each call (to notice a
// change of zone), three quarters of the opening of a 40,000-entry bundle. Naming the
// same zone file in TZ makes glibc read it once. Done while statics are initialised,
// before any thread runs, so no getenv races the setenv; an explicit TZ is kept.
const bool kLocalZonePinned = [] {
  if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
  ::tzset();
  return true;
}();

// FNV-1a: xor the byte in, then multiply, with the product wrapping modulo 2^64. The loop variable
// is unsigned because a sign-extended char would disturb the upper bits for bytes above 127.
uint64_t Fnv1a(std::string_view bytes, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string_view KindWord(AssetKind kind) { return kind == AssetKind::Image ? "image" : "text"; }

}  // namespace

// ---- Hash128 ----

bool Hash128::IsZero() const {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

std::string Hash128::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::optional<Hash128> Hash128::Parse(std::string_view hex) {
  if (hex.size() != 32) return std::nullopt;
  Hash128 h;
  for (size_t i = 0; i < 32; ++i) {
    const char c = hex[i];
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return std::nullopt;
    // Even positions fill the high half of a byte and odd ones the low half: for "4f", 4 << 4
    // gives 0x40 and or-ing in 15 gives 0x4f. This relies on the bytes starting at zero.
    h.bytes[i / 2] = static_cast<uint8_t>(h.bytes[i / 2] | (i % 2 == 0 ? v << 4 : v));
  }
  return h;
}

// Both lanes hash the same bytes from different seeds, the second also mixing in the length.
// Shifts store each lane highest byte first, whatever the machine's byte order. Changing a seed or
// the order gives the same bundle a different version.
Hash128 Hash128::Of(std::string_view bytes) {
  const uint64_t a = Fnv1a(bytes, 14695981039346656037ull);
  const uint64_t b = Fnv1a(bytes, 0x9e3779b97f4a7c15ull ^ bytes.size());
  Hash128 h;
  for (int i = 0; i < 8; ++i) {
    h.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(a >> (56 - 8 * i));
    h.bytes[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(b >> (56 - 8 * i));
  }
  return h;
}

// Bytes outside A-Z stay as they are, whatever the locale, so UTF-8 sequences pass through
// unchanged and accented capitals are not folded.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  size_t start = 0;
  // The test is <= so that a trailing slash is caught: for "a/", start reaches 2, equal to the
  // size, and the empty piece is refused. For "a/b" start ends at 4, past the size of 3, and the
  // loop stops.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view piece = name.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    start = end + 1;
  }
  return true;
}

// ---- AssetBundle ----

Result<std::shared_ptr<AssetBundle>> AssetBundle::Open(std::string bytes, AssetBundleLimits limits) {
  auto opened = Archive::Open(std::move(bytes), limits);
  if (!opened) return Error{opened.ErrorText()};
  std::shared_ptr<Archive> archive = std::move(opened).Value();
  zip_t* zip = archive->zip();

  // Every entry must stay inside the bundle, whether the index names it or not.
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  // The bound is 200,001: the index plus twice the asset limit, which leaves room for entries the
  // index does not list, such as folders.
  if (count < 0 || static_cast<uint64_t>(count) > 2 * AssetBundleLimits::kMaxEntries + 1)
    return Error{"damaged bundle: " + std::to_string(count) + " entries, more than a bundle may hold (" +
                 std::to_string(AssetBundleLimits::kMaxEntries) + " assets)"};
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) return Error{"damaged bundle: an entry without a name"};
    std::string_view n(name);
    // Without this "ui/" would be refused for its empty last piece. One slash is removed, so
    // "ui//" still fails.
    if (!n.empty() && n.back() == '/') n.remove_suffix(1);  // a folder entry
    if (!IsSafeEntryName(n)) return Error{"bundle entry leaves the bundle: " + std::string(name)};
  }

  const zip_int64_t indexAt = zip_name_locate(zip, std::string(kIndexName).c_str(), 0);
  if (indexAt < 0) return Error{"damaged bundle: no entry " + std::string(kIndexName)};
  auto index = archive->Read(static_cast<uint64_t>(indexAt), std::string(kIndexName), AssetBundleLimits::kMaxIndexBytes);
  if (!index) {
    // Relies on how Read begins its size error; the index then gets a message naming its own
    // limit.
    if (index.ErrorText().starts_with("entry too large"))
      return Error{"damaged bundle: the index is over " + ByteText(AssetBundleLimits::kMaxIndexBytes)};
    return Error{"damaged bundle: " + index.ErrorText()};
  }

  auto bundle = std::make_shared<AssetBundle>();
  bundle->limits_ = limits;
  // A view into index, which lives to the end of the function; what the bundle keeps is copied out
  // into strings.
  std::string_view rest = index.Value();
  size_t lineNo = 0;
  auto lineError = [&](std::string_view what) {
    return Error{"damaged bundle: index line " + std::to_string(lineNo) + (what.empty() ? "" : ": ") + std::string(what)};
  };
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    ++lineNo;
    // The first line is compared whole, and this loop strips no carriage return, unlike the
    // manifest parser, so an index with CRLF line ends is refused here.
    if (lineNo == 1) {
      if (line != kIndexMagic) return Error{"damaged bundle: not a bundle index"};
      continue;
    }
    if (line.size() > AssetBundleLimits::kMaxIndexLineBytes)
      return lineError("longer than " + std::to_string(AssetBundleLimits::kMaxIndexLineBytes) + " bytes");
    if (line.empty()) continue;
    // Splitting at the first space lets paths contain spaces: "image ui/my logo.png" gives "image"
    // and "ui/my logo.png".
    const size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return lineError("");
    const std::string_view word = line.substr(0, sp);
    std::string value(line.substr(sp + 1));
    if (word == "name") {
      bundle->bundleName_ = std::move(value);
      continue;
    }
    AssetKind kind;
    if (word == "image") kind = AssetKind::Image;
    else if (word == "text") kind = AssetKind::Text;
    else return lineError("");
    if (!IsSafeEntryName(value)) return Error{"bundle entry leaves the bundle: " + value};
    // Find lower-cases the name it is asked for, so a path listed with capitals could not be
    // matched.
    if (value != LowerAscii(value)) return lineError("");
    if (bundle->entries_.size() >= AssetBundleLimits::kMaxEntries)
      return lineError("more than " + std::to_string(AssetBundleLimits::kMaxEntries) + " assets");
    const zip_int64_t at = zip_name_locate(zip, value.c_str(), 0);
    if (at < 0) return Error{"damaged bundle: no entry " + value};
    // The map stores the position the entry is about to take, so byName_, names_ and entries_ must
    // grow together. The first two copy value before the last line moves it away.
    const auto [slot, added] = bundle->byName_.try_emplace(value, bundle->entries_.size());
    if (!added) return lineError("lists " + value + " twice");
    bundle->names_.push_back(value);
    bundle->entries_.push_back({std::move(value), kind, static_cast<uint64_t>(at)});
  }
  if (lineNo == 0) return Error{"damaged bundle: empty index"};
  bundle->name = bundle->bundleName_;
  bundle->archive_ = std::move(archive);
  return bundle;
}

AssetBundle::~AssetBundle() = default;

const AssetBundle::Entry* AssetBundle::Find(std::string_view assetName) const {
  // entries_ is filled during Open and left alone afterwards, so the returned pointer stays valid
  // as long as the bundle does. Names are still found after Unload, though loads then bring
  // nothing.
  const auto found = byName_.find(LowerAscii(assetName));
  return found == byName_.end() ? nullptr : &entries_[found->second];
}

bool AssetBundle::Contains(std::string_view assetName) const { return Find(assetName) != nullptr; }

std::optional<AssetKind> AssetBundle::KindOf(std::string_view assetName) const {
  const Entry* e = Find(assetName);
  return e ? std::optional<AssetKind>(e->kind) : std::nullopt;
}

uint64_t AssetBundle::PictureBytesInUse() const { return archive_ ? archive_->PictureBytesInUse() : 0; }

// loaded_ has no lock, so an asynchronous load calls this from its completion on the frame loop,
// not from the worker.
void AssetBundle::Remember(const AssetBundleRequest& r) {
  if (!r.Found()) return;
  // A sprite load leaves r.texture empty, so the texture is taken from the sprite for Unload to
  // reach. The record holds weak pointers, which keep neither the objects nor their budget bytes
  // alive.
  loaded_.push_back({r.sprite, r.sprite ? r.sprite->texture : r.texture, r.text});
}

namespace {
bool TypeFits(AssetKind kind, AssetType type) {
  return kind == AssetKind::Text ? type == AssetType::Text : type != AssetType::Text;
}
}  // namespace

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAsset(std::string_view assetName, AssetType type) {
  auto request = std::make_shared<AssetBundleRequest>();
  const Entry* e = Find(assetName);
  // An absent asset, a type that does not fit or an unloaded bundle skips this and leaves error
  // empty, whereas a failed decode sets it.
  if (archive_ && e && TypeFits(e->kind, type)) {
    archive_->Decode(e->name, e->zipIndex, e->kind, type, *request);
    Remember(*request);
  }
  request->Finish();
  return request;
}

// A friend of the bundle and of the request, so its lambdas can reach the private Remember and
// Finish.
class AssetBundleLoads {
 public:
  static void Start(Player& player, std::shared_ptr<AssetBundle> bundle, std::shared_ptr<AssetBundle::Archive> archive,
                    std::string entry, uint64_t zipIndex, AssetKind kind, AssetType type,
                    std::shared_ptr<AssetBundleRequest> request) {
    if (!archive) {
      // Nothing to decode: done on the next frame, as every load is.
      RunInBackground(player, [] {}, [request] { request->Finish(); });
      return;
    }
    // The work holds a share of the archive, so an Unload meanwhile does not close it under the
    // decoder. The completion holds the bundle weakly: a load does not keep a dropped bundle
    // alive, and its request still finishes with its result.
    RunInBackground(
        player,
        [archive, entry = std::move(entry), zipIndex, kind, type, request] {
          archive->Decode(entry, zipIndex, kind, type, *request);
        },
        [bundle = std::weak_ptr<AssetBundle>(bundle), request] {
          if (auto b = bundle.lock()) b->Remember(*request);
          request->Finish();
        });
  }
};

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(Player& player, std::string_view assetName,
                                                                 AssetType type) {
  auto request = std::make_shared<AssetBundleRequest>();
  const Entry* e = Find(assetName);
  const bool loadable = archive_ && e && TypeFits(e->kind, type);
  AssetBundleLoads::Start(player, shared_from_this(), loadable ? archive_ : nullptr, loadable ? e->name : std::string(),
                          loadable ? e->zipIndex : 0, loadable ? e->kind : AssetKind::Image, type, request);
  return request;
}

void AssetBundle::Unload(Objects objects) {
  archive_.reset();
  // Keep leaves loaded_ in place, so a later call with Objects::Unload can still empty those
  // objects.
  if (objects == Objects::Keep) return;
  // Objects are emptied in place because callers hold their own pointers to them; those already
  // gone fail to lock and are skipped.
  for (Loaded& l : loaded_) {
    if (auto t = l.texture.lock()) t->Reset(1, 1, std::vector<uint8_t>(4, 0));
    if (auto s = l.sprite.lock()) s->texture.reset();
    if (auto x = l.text.lock()) x->text.clear();
  }
  loaded_.clear();
}

// ---- AssetBundleManifest ----

Result<AssetBundleManifest> AssetBundleManifest::Parse(std::string_view text) {
  if (text.size() > kMaxBytes)
    return Error{"the manifest is over " + ByteText(kMaxBytes)};
  AssetBundleManifest m;
  std::unordered_map<std::string_view, size_t> firstLine;  // name -> its line, for the duplicate's error
  size_t lineNo = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    // Blank lines count as well, since the number is raised before they are skipped.
    if (lineNo > kMaxLines)
      return Error{"the manifest has more than " + std::to_string(kMaxLines) + " lines"};
    if (line.size() > kMaxLineBytes)
      return Error{"manifest line " + std::to_string(lineNo) + " is longer than " + std::to_string(kMaxLineBytes) + " bytes"};
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The hash follows the last space, so a bundle name may itself contain spaces. A line whose
    // last space comes first has no name and is refused below.
    const size_t sp = line.rfind(' ');
    auto hash = sp == std::string_view::npos ? std::nullopt : Hash128::Parse(line.substr(sp + 1));
    if (!hash || sp == 0) return Error{"malformed manifest line " + std::to_string(lineNo)};
    const std::string_view name = line.substr(0, sp);
    // The keys are views of the caller's characters, which stay put while text itself moves on
    // line by line.
    const auto [first, added] = firstLine.try_emplace(name, lineNo);
    if (!added)
      return Error{"manifest line " + std::to_string(lineNo) + " names the bundle " + std::string(name) +
                   " again (first on line " + std::to_string(first->second) + ")"};
    m.byName_.emplace(std::string(name), m.bundles_.size());
    m.bundles_.emplace_back(std::string(name), *hash);
  }
  return m;
}

std::string AssetBundleManifest::ToText() const {
  std::string out;
  for (const auto& [name, hash] : bundles_) out += name + " " + hash.ToString() + "\n";
  return out;
}

void AssetBundleManifest::Add(std::string bundleName, Hash128 hash) {
  // An update keeps the bundle's place in the list, and with it the order ToText writes.
  if (const auto found = byName_.find(bundleName); found != byName_.end()) {
    bundles_[found->second].second = hash;
    return;
  }
  byName_.emplace(bundleName, bundles_.size());
  bundles_.emplace_back(std::move(bundleName), hash);
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundleName) const {
  // Matched exactly, letter case included, unlike asset names. A listed bundle whose hash is zero
  // looks the same as one not listed.
  const auto found = byName_.find(std::string(bundleName));
  return found == byName_.end() ? Hash128{} : bundles_[found->second].second;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  out.reserve(bundles_.size());
  for (const auto& b : bundles_) out.push_back(b.first);
  return out;
}

// ---- BundleWriter ----

Status BundleWriter::Add(std::string_view assetName, AssetKind kind, std::string bytes) {
  const std::string name = LowerAscii(assetName);
  // The index's own name is refused because Finish writes an entry under it.
  if (!IsSafeEntryName(name) || name == kIndexName) return Error{"unsafe asset name: " + std::string(assetName)};
  // Refusals come before entries_ and contents_ grow, as Finish pairs the two by position.
  if (!names_.insert(name).second) return Error{"asset named twice: " + name};
  entries_.emplace_back(name, kind);
  contents_.push_back(std::move(bytes));
  return {};
}

Result<std::string> BundleWriter::Finish() const {
  std::string index = std::string(kIndexMagic) + "\nname " + bundleName_ + "\n";
  for (const auto& [name, kind] : entries_) index += std::string(KindWord(kind)) + " " + name + "\n";

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!out) return Error{zip_error_strerror(&error)};
  // zip_close gives up the archive's reference to the source, so this extra one keeps the written
  // bytes readable afterwards.
  zip_source_keep(out);
  zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(out);
    return Error{zip_error_strerror(&error)};
  }
  auto addEntry = [&](const std::string& name, const std::string& bytes) {
    // libzip borrows the bytes and reads them when zip_close writes the archive, so index and
    // contents_ must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    return s && zip_file_add(archive, name.c_str(), s, ZIP_FL_ENC_UTF_8) >= 0;
  };
  bool ok = addEntry(std::string(kIndexName), index);
  for (size_t i = 0; ok && i < entries_.size(); ++i) ok = addEntry(entries_[i].first, contents_[i]);
  // A failed zip_close leaves the archive open, so it still has to be discarded. The message is
  // copied first because it belongs to the archive.
  if (!ok || zip_close(archive) != 0) {
    std::string why = zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(out);
    return Error{"cannot write bundle: " + why};
  }
  std::string bytes;
  zip_stat_t st;
  if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
    bytes.resize(static_cast<size_t>(st.size));
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
  }
  zip_source_free(out);
  return bytes;
}

}  // namespace Terrace
