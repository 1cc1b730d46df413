/*
 * Reads and writes asset bundles: zip archives in memory whose index entry lists the assets and
 * their kinds. Opening checks the entry names and the index but decodes no asset; the bundle keeps
 * the zipped bytes, and a load opens its own reader over them, so loads share no zip handle.
 * Loaded objects are tracked by weak references, which lets unloading empty those still in use
 * without keeping them alive. The writer produces the same index that opening parses, so the two
 * must change together. The manifest is separate text pairing bundle names with hashes.
 */
#include "engine/bundle/asset_bundle.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/core/player.h"
#include "engine/render/image_codec.h"

namespace Terrace {

namespace {

constexpr std::string_view kIndexName = "bundle.index";
// Must match the index's first line exactly; BundleWriter::Finish writes it from this same
// constant.
constexpr std::string_view kIndexMagic = "terrace-bundle 1";
// A bundle's index or one asset larger than this is refused as damaged (the sample
// club's largest asset is a 1 MB splash).
constexpr zip_uint64_t kMaxEntryBytes = 64ull << 20;

// An archive opened over bytes the caller keeps alive.
class ZipReader {
 public:
  // Leaves archive_ null and error_ set when the bytes cannot be opened, so callers test archive()
  // before Read. The source does not own or copy the bytes.
  explicit ZipReader(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
      archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      // A successful open hands the source to the archive; only after a failed one is it still
      // ours to free.
      if (!archive_) zip_source_free(source);
    }
    // Copied into a string before the error object that owns the text is finished.
    if (!archive_) error_ = zip_error_strerror(&error);
    zip_error_fini(&error);
  }
  ~ZipReader() {
    // Closes without writing anything back.
    if (archive_) zip_discard(archive_);
  }
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  zip_t* archive() const { return archive_; }
  const std::string& error() const { return error_; }

  // Unpacks one whole entry. Needs an open archive.
  Result<std::string> Read(std::string_view name) const {
    const std::string n(name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_, n.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return Error{"no entry " + n};
    // Checked before the buffer is allocated, so a huge declared size costs no memory.
    if (st.size > kMaxEntryBytes) return Error{"entry too large: " + n};
    zip_file_t* file = zip_fopen(archive_, n.c_str(), 0);
    if (!file) return Error{"cannot open entry " + n + ": " + zip_strerror(archive_)};
    std::string out(static_cast<size_t>(st.size), '\0');
    // Asks for exactly the declared size. A negative result, a short read or an error on closing
    // makes the entry count as damaged.
    const zip_int64_t got = zip_fread(file, out.data(), st.size);
    const bool crcOk = zip_fclose(file) == 0;
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size || !crcOk) return Error{"damaged entry " + n};
    return out;
  }

 private:
  zip_t* archive_ = nullptr;
  std::string error_;
};

// 64-bit FNV-1a: XOR the byte in, then multiply, wrapping at 64 bits. The start value is a
// parameter so that Hash128::Of can run two differing passes.
uint64_t Fnv1a(std::string_view bytes, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Open compares against these same words when it parses the index.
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

// Takes exactly 32 hex digits in either case, and nothing around them.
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
    // Even positions fill the high half of a byte, odd ones the low half: "a5" gives 0xa0, then
    // 0xa5. The OR relies on the bytes starting at zero.
    h.bytes[i / 2] = static_cast<uint8_t>(h.bytes[i / 2] | (i % 2 == 0 ? v << 4 : v));
  }
  return h;
}

// Joins two 64-bit passes over the same bytes; the second starts from a value mixed with the
// length.
Hash128 Hash128::Of(std::string_view bytes) {
  const uint64_t a = Fnv1a(bytes, 14695981039346656037ull);
  const uint64_t b = Fnv1a(bytes, 0x9e3779b97f4a7c15ull ^ bytes.size());
  Hash128 h;
  for (int i = 0; i < 8; ++i) {
    // Highest byte first, so ToString prints each half as the number is usually written.
    h.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(a >> (56 - 8 * i));
    h.bytes[static_cast<size_t>(8 + i)] = static_cast<uint8_t>(b >> (56 - 8 * i));
  }
  return h;
}

// Changes A to Z only, whatever the locale; other bytes, such as those of UTF-8 letters, pass
// through.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Accepts only relative names with forward slashes in which no piece is empty, "." or "..". So
// "ui/crest.png" passes, while "ui//crest.png" and "../crest.png" fail.
bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  size_t start = 0;
  // Runs once more when start equals the size, so a trailing slash yields an empty piece and is
  // refused. That is why Open strips the slash of a folder entry first.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view piece = name.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    start = end + 1;
  }
  return true;
}

// ---- AssetBundle ----

Result<std::shared_ptr<AssetBundle>> AssetBundle::Open(std::string bytes) {
  // Held through a shared pointer so that a background load can keep the bytes after the bundle
  // lets go of them.
  auto data = std::make_shared<const std::string>(std::move(bytes));
  ZipReader zip(*data);
  if (!zip.archive()) return Error{"damaged bundle: " + zip.error()};

  // Every entry must stay inside the bundle, whether the index names it or not.
  const zip_int64_t count = zip_get_num_entries(zip.archive(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // The raw name is asked for so that the check sees the stored bytes, without conversion.
    const char* name = zip_get_name(zip.archive(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) return Error{"damaged bundle: an entry without a name"};
    std::string_view n(name);
    if (!n.empty() && n.back() == '/') n.remove_suffix(1);  // a folder entry
    if (!IsSafeEntryName(n)) return Error{"bundle entry leaves the bundle: " + std::string(name)};
  }

  auto index = zip.Read(kIndexName);
  if (!index) return Error{"damaged bundle: " + index.ErrorText()};

  auto bundle = std::make_shared<AssetBundle>();
  std::string_view rest = index.Value();
  int lineNo = 0;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // A last line without a newline is still read; it leaves the rest empty and ends the loop.
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    ++lineNo;
    if (lineNo == 1) {
      if (line != kIndexMagic) return Error{"damaged bundle: not a bundle index"};
      continue;
    }
    if (line.empty()) continue;
    // Splits at the first space, so bundle and asset names may contain spaces themselves.
    const size_t sp = line.find(' ');
    if (sp == std::string_view::npos) return Error{"damaged bundle: index line " + std::to_string(lineNo)};
    const std::string_view word = line.substr(0, sp);
    const std::string value(line.substr(sp + 1));
    if (word == "name") {
      bundle->bundleName_ = value;
      continue;
    }
    AssetKind kind;
    if (word == "image") kind = AssetKind::Image;
    else if (word == "text") kind = AssetKind::Text;
    else return Error{"damaged bundle: index line " + std::to_string(lineNo)};
    if (!IsSafeEntryName(value)) return Error{"bundle entry leaves the bundle: " + value};
    // Find lower-cases the name it looks for and stops at the first match, so an upper-case entry
    // could never be found and a second entry of the same name never reached.
    if (value != LowerAscii(value) || bundle->Find(value))
      return Error{"damaged bundle: index line " + std::to_string(lineNo)};
    // Finding a missing entry here refuses the bundle at opening instead of failing a later load.
    if (zip_name_locate(zip.archive(), value.c_str(), 0) < 0) return Error{"damaged bundle: no entry " + value};
    bundle->entries_.push_back({value, kind});
    bundle->names_.push_back(value);
  }
  if (lineNo == 0) return Error{"damaged bundle: empty index"};
  bundle->name = bundle->bundleName_;
  // Moves only the pointer. The string stays where it is, so the reader above, still open over it,
  // remains valid.
  bundle->data_ = std::move(data);
  return bundle;
}

// Ignores ASCII case in the query. The pointer leads into entries_, so it holds only while that
// list is unchanged.
const AssetBundle::Entry* AssetBundle::Find(std::string_view assetName) const {
  const std::string key = LowerAscii(assetName);
  for (const Entry& e : entries_)
    if (e.name == key) return &e;
  return nullptr;
}

bool AssetBundle::Contains(std::string_view assetName) const { return Find(assetName) != nullptr; }

std::optional<AssetKind> AssetBundle::KindOf(std::string_view assetName) const {
  const Entry* e = Find(assetName);
  return e ? std::optional<AssetKind>(e->kind) : std::nullopt;
}

// Touches only its arguments and opens its own reader, so it can run in the background without
// using the bundle. A failure sets the error and returns before storing a result.
void AssetBundle::Decode(const std::string& bytes, const std::string& entry, AssetKind kind, AssetType type,
                         AssetBundleRequest& into) {
  ZipReader zip(bytes);
  if (!zip.archive()) {
    into.error = "damaged bundle: " + zip.error();
    return;
  }
  auto content = zip.Read(entry);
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
  // A view into content, which must outlive the decoding below.
  const std::string& b = content.Value();
  auto decoded = DecodeImage(std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  if (!decoded) {
    into.error = entry + ": " + decoded.ErrorText();
    return;
  }
  std::shared_ptr<Texture> texture = std::move(decoded).Value();
  texture->name = entry;
  // A sprite request receives only the sprite; its texture is reached through it, as Remember
  // does.
  if (type == AssetType::Sprite) {
    into.sprite = Sprite::Create(std::move(texture));
  } else {
    into.texture = std::move(texture);
  }
}

void AssetBundle::Remember(const AssetBundleRequest& r) {
  if (!r.Found()) return;
  // For a sprite the texture beneath it is recorded too, so that Unload can empty both.
  loaded_.push_back({r.sprite, r.sprite ? r.sprite->texture : r.texture, r.text});
}

namespace {
// Text loads only as text; an image loads as either a texture or a sprite, but never as text.
bool TypeFits(AssetKind kind, AssetType type) {
  return kind == AssetKind::Text ? type == AssetType::Text : type != AssetType::Text;
}
}  // namespace

// Decodes before returning, so the request comes back finished. An unknown name, an unfitting type
// or an unloaded bundle skips decoding and finishes without a result.
std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAsset(std::string_view assetName, AssetType type) {
  auto request = std::make_shared<AssetBundleRequest>();
  const Entry* e = Find(assetName);
  if (data_ && e && TypeFits(e->kind, type)) {
    Decode(*data_, e->name, e->kind, type, *request);
    Remember(*request);
  }
  request->Finish();
  return request;
}

class AssetBundleLoads {
 public:
  // The first callable decodes, the second records the result and finishes the request. A null
  // data pointer stands for a load that cannot succeed.
  static void Start(Player& player, std::shared_ptr<AssetBundle> bundle, std::shared_ptr<const std::string> data,
                    std::string entry, AssetKind kind, AssetType type, std::shared_ptr<AssetBundleRequest> request) {
    if (!data) {
      // Nothing to decode: done on the next frame, as every load is.
      RunInBackground(player, [] {}, [request] { request->Finish(); });
      return;
    }
    // The job shares ownership of the bytes, so Unload cannot pull them away while it decodes. The
    // bundle is held weakly: if it is gone by then, the request still finishes with its result,
    // which is merely not recorded.
    RunInBackground(
        player, [data, entry = std::move(entry), kind, type, request] { AssetBundle::Decode(*data, entry, kind, type, *request); },
        [bundle = std::weak_ptr<AssetBundle>(bundle), request] {
          if (auto b = bundle.lock()) b->Remember(*request);
          request->Finish();
        });
  }
};

// Needs a bundle owned by a shared_ptr, because of shared_from_this.
std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(Player& player, std::string_view assetName,
                                                                 AssetType type) {
  auto request = std::make_shared<AssetBundleRequest>();
  const Entry* e = Find(assetName);
  // Decided at the call, so a later Unload does not cancel a load already started.
  const bool loadable = data_ && e && TypeFits(e->kind, type);
  // The entry name is passed as a copy. An asset that cannot load goes the same way with null
  // data, so callers wait for it like for any other.
  AssetBundleLoads::Start(player, shared_from_this(), loadable ? data_ : nullptr, loadable ? e->name : std::string(),
                          loadable ? e->kind : AssetKind::Image, type, request);
  return request;
}

// Dropping the bytes stops new loads, while entries_ stays, so Contains and KindOf still answer.
// Unless objects are kept, those still in use are emptied in place.
void AssetBundle::Unload(Objects objects) {
  data_.reset();
  if (objects == Objects::Keep) return;
  for (Loaded& l : loaded_) {
    // Holders keep a valid texture object, shrunk to one pixel of four zero bytes.
    if (auto t = l.texture.lock()) t->Reset(1, 1, std::vector<uint8_t>(4, 0));
    // The sprite object survives with a null texture, so code drawing it afterwards must expect
    // that.
    if (auto s = l.sprite.lock()) s->texture.reset();
    if (auto x = l.text.lock()) x->text.clear();
  }
  loaded_.clear();
}

// ---- AssetBundleManifest ----

Result<AssetBundleManifest> AssetBundleManifest::Parse(std::string_view text) {
  AssetBundleManifest m;
  int lineNo = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The last space separates the hash, so a bundle name may contain spaces: "away kit" followed
    // by 32 digits parses as one name.
    const size_t sp = line.rfind(' ');
    auto hash = sp == std::string_view::npos ? std::nullopt : Hash128::Parse(line.substr(sp + 1));
    // A space at position 0 would mean an empty name.
    if (!hash || sp == 0) return Error{"malformed manifest line " + std::to_string(lineNo)};
    // Add replaces on a repeated name, so the last line for a bundle decides its hash.
    m.Add(std::string(line.substr(0, sp)), *hash);
  }
  return m;
}

// Writes the form that Parse reads, in the order the bundles were first added.
std::string AssetBundleManifest::ToText() const {
  std::string out;
  for (const auto& [name, hash] : bundles_) out += name + " " + hash.ToString() + "\n";
  return out;
}

// A known name gets the new hash but keeps its place in the list.
void AssetBundleManifest::Add(std::string bundleName, Hash128 hash) {
  for (auto& b : bundles_)
    if (b.first == bundleName) {
      b.second = hash;
      return;
    }
  bundles_.emplace_back(std::move(bundleName), hash);
}

// An unknown name gives a default Hash128 rather than an error.
Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundleName) const {
  for (const auto& b : bundles_)
    if (b.first == bundleName) return b.second;
  return {};
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (const auto& b : bundles_) out.push_back(b.first);
  return out;
}

// ---- BundleWriter ----

Status BundleWriter::Add(std::string_view assetName, AssetKind kind, std::string bytes) {
  // Stored in lower case because Open refuses an index with capitals; "Crest.png" and "crest.png"
  // therefore count as the same asset.
  const std::string name = LowerAscii(assetName);
  // The index name is reserved, as Finish adds an entry under it.
  if (!IsSafeEntryName(name) || name == kIndexName) return Error{"unsafe asset name: " + std::string(assetName)};
  for (const auto& e : entries_)
    if (e.first == name) return Error{"asset named twice: " + name};
  // The two lists run in parallel: entries_[i] names the bytes in contents_[i], so they must grow
  // together.
  entries_.emplace_back(name, kind);
  contents_.push_back(std::move(bytes));
  return {};
}

Result<std::string> BundleWriter::Finish() const {
  // An index might read "terrace-bundle 1", "name home", "image crest.png", one per line.
  std::string index = std::string(kIndexMagic) + "\nname " + bundleName_ + "\n";
  for (const auto& [name, kind] : entries_) index += std::string(KindWord(kind)) + " " + name + "\n";

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!out) return Error{zip_error_strerror(&error)};
  // Takes a second reference. Closing the archive releases its own, and without this one the
  // finished bytes would be gone before they are read below.
  zip_source_keep(out);
  zip_t* archive = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!archive) {
    zip_source_free(out);
    return Error{zip_error_strerror(&error)};
  }
  auto addEntry = [&](const std::string& name, const std::string& bytes) {
    // The archive points at these bytes without copying them and reads them only in zip_close, so
    // index and contents_ must stay unchanged until then.
    zip_source_t* s = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    return s && zip_file_add(archive, name.c_str(), s, ZIP_FL_ENC_UTF_8) >= 0;
  };
  bool ok = addEntry(std::string(kIndexName), index);
  for (size_t i = 0; ok && i < entries_.size(); ++i) ok = addEntry(entries_[i].first, contents_[i]);
  // Closing does the actual writing. If it fails the archive stays open and has to be discarded.
  if (!ok || zip_close(archive) != 0) {
    // Copied first, because the text belongs to the archive that is discarded next.
    std::string why = zip_strerror(archive);
    zip_discard(archive);
    zip_source_free(out);
    return Error{"cannot write bundle: " + why};
  }
  std::string bytes;
  zip_stat_t st;
  // The archive now lies in the kept source; its size is needed before the buffer can be made and
  // filled.
  if (zip_source_stat(out, &st) == 0 && zip_source_open(out) == 0) {
    bytes.resize(static_cast<size_t>(st.size));
    zip_source_read(out, bytes.data(), st.size);
    zip_source_close(out);
  }
  zip_source_free(out);
  return bytes;
}

}  // namespace Terrace
