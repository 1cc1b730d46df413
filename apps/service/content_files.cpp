/*
 * Resolves URL paths to regular files under a content root and prepares what is needed to serve
 * them: type, body, ETag and date. LoadContentFile does this for one file, and ContentCache::Find
 * puts a cache in front of it, keyed by the resolved path and checked against the file's current
 * size and modification time. Large files that are not text are only digested and marked as
 * streamed. ParseRanges stands apart from the cache and turns a Range header into sorted, merged
 * byte ranges.
 */
#include "apps/service/content_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>
#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>

namespace Terrace::Service {

namespace fs = std::filesystem;

namespace {

// A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension, while
// "a/B.PNG" gives "png".
std::string Extension(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Uses gmtime_r because gmtime returns shared storage, which threads answering at the same time
// would overwrite.
std::string HttpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::array<char, 64> buf{};
  std::strftime(buf.data(), buf.size(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf.data();
}

// The search goes on after the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, or the loop would insert for ever.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

}  // namespace

std::string ContentTypeFor(std::string_view path) {
  static const std::pair<const char*, const char*> types[] = {
      {"json", "application/json"}, {"xml", "application/xml"}, {"txt", "text/plain; charset=utf-8"},
      {"html", "text/html; charset=utf-8"}, {"css", "text/css"}, {"js", "text/javascript"},
      {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"webp", "image/webp"}, {"svg", "image/svg+xml"}, {"mp4", "video/mp4"}, {"webm", "video/webm"},
      {"mp3", "audio/mpeg"}, {"wav", "audio/wav"}, {"ogg", "audio/ogg"}, {"ttf", "font/ttf"},
      {"zip", "application/zip"}, {"bundle", "application/octet-stream"}, {"wasm", "application/wasm"},
  };
  const std::string ext = Extension(path);
  for (auto [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

// Files of these types have the service URL written into them and are held in memory whatever
// their size. Others, CSS and JavaScript among them, are served byte for byte.
bool IsTextDocument(std::string_view path) {
  const std::string ext = Extension(path);
  return ext == "json" || ext == "xml" || ext == "txt" || ext == "html";
}

std::optional<ContentFile> LoadContentFile(const std::string& contentRoot, std::string_view urlPath,
                                           std::string_view serviceUrl) {
  // A NUL would cut the name short in the C call to stat, so the file opened could differ from the
  // path that was checked.
  if (urlPath.find('\0') != std::string_view::npos || urlPath.find('\\') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(contentRoot, ec);
  if (ec) return std::nullopt;
  fs::path relative = fs::path(std::string(urlPath)).relative_path().lexically_normal();
  // Normalising leaves a path that climbs out with ".." in front: "a/../../x" becomes "../x" and
  // is refused. relative_path has already dropped a leading slash, which would otherwise make root
  // / relative discard the root.
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  const fs::path full = fs::weakly_canonical(root / relative, ec);
  if (ec) return std::nullopt;
  // Symbolic links may not lead outside the folder either.
  auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  // The comparison goes by path element, not by character, so /srv/site2/a does not pass as being
  // inside /srv/site.
  if (rootEnd != root.end()) return std::nullopt;

  struct stat st{};
  if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::ifstream in(full, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();

  ContentFile f;
  f.path = full.string();
  f.contentType = ContentTypeFor(f.path);
  f.body = bytes.str();
  // The URL goes in before the tag is computed, so a changed service URL gives a new ETag even
  // when the file on disk is the same.
  if (IsTextDocument(f.path)) ReplaceAll(f.body, kServiceUrlPlaceholder, serviceUrl);
  std::ostringstream tag;
  tag << '"' << std::hex << st.st_size << '-' << st.st_mtim.tv_sec << '-' << st.st_mtim.tv_nsec << '-'
      << std::hash<std::string>{}(f.body) << '"';
  f.etag = tag.str();
  f.lastModified = HttpDate(st.st_mtim.tv_sec);
  return f;
}

// Takes a path relative to the root and treats an empty one as private. Hidden names count at any
// depth, so "photos/.tmp/a.png" is private, but "service" counts only as the first element.
// Endings are compared in lower case, so "Club.DB" matches ".db".
bool IsPrivateContentPath(const fs::path& relative) {
  auto it = relative.begin();
  if (it == relative.end()) return true;
  if (*it == "service") return true;
  for (const auto& part : relative) {
    const std::string name = part.string();
    if (!name.empty() && name.front() == '.') return true;
  }
  std::string name = relative.filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::string_view kPrivateEndings[] = {
      ".db", ".db-wal", ".db-shm", ".db-journal", ".sqlite", ".sqlite3", "-wal", "-shm", "-journal",
      ".settings", ".env", ".pem", ".key", ".log", ".conf",
  };
  for (std::string_view ending : kPrivateEndings)
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      return true;
  return false;
}

namespace {

constexpr size_t kEntryOverhead = 256;  // the entry, its key's node and the record

// An estimate of an entry's memory, used for the cache's limit. A streamed file has an empty body
// here, so it costs little however large it is on disk.
size_t HeldBy(const std::string& key, const ServedFile& f) {
  return kEntryOverhead + key.size() + f.file.path.size() + f.file.contentType.size() + f.file.body.size() +
         f.file.etag.size() + f.file.lastModified.size();
}

// A digest of a file read in chunks (never whole): FNV-1a, 64 bits.
std::optional<uint64_t> DigestOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  uint64_t h = 1469598103934665603ULL;
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read is usually short and sets the stream's fail state, but gcount still reports
    // its bytes, so they are hashed before the loop ends.
    const auto n = static_cast<size_t>(in.gcount());
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ULL;
  }
  return h;
}

}  // namespace

ContentCache::ContentCache(std::string contentRoot, std::string serviceUrl, size_t maxBytes)
    : serviceUrl_(std::move(serviceUrl)), maxBytes_(maxBytes) {
  std::error_code ec;
  // The root is resolved once, because Find compares it element by element with resolved file
  // paths.
  root_ = fs::weakly_canonical(contentRoot, ec);
  if (ec) root_ = contentRoot;
}

size_t ContentCache::Entries() const {
  std::shared_lock lock(mutex_);
  return entries_.size();
}

size_t ContentCache::HeldBytes() const {
  std::shared_lock lock(mutex_);
  return heldBytes_;
}

// Drops the least recently used entries until the new bytes fit: with a limit of 100, 90 held and
// 20 coming, it stops at 80 or less. The caller must hold mutex_ exclusively. A reader that
// already has an evicted file keeps it through its shared_ptr.
void ContentCache::EvictFor(size_t bytes) {
  while (!entries_.empty() && heldBytes_ + bytes > maxBytes_) {
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
      if (it->second->used < oldest->second->used) oldest = it;
    heldBytes_ -= oldest->second->bytes;
    entries_.erase(oldest);
  }
}

std::shared_ptr<const ServedFile> ContentCache::Find(std::string_view urlPath) {
  if (urlPath.find('\0') != std::string_view::npos || urlPath.find('\\') != std::string_view::npos) return nullptr;
  // One canonical name per file, whatever the spelling ("a/./b", "a//b", "a/../a/b", links).
  std::error_code ec;
  fs::path relative = fs::path(std::string(urlPath)).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..") return nullptr;
  const fs::path full = fs::weakly_canonical(root_ / relative, ec);
  if (ec) return nullptr;
  auto [rootEnd, fullIt] = std::mismatch(root_.begin(), root_.end(), full.begin(), full.end());
  // When nothing follows the root's elements, the path is the root folder itself, not a file.
  if (rootEnd != root_.end() || fullIt == full.end()) return nullptr;
  // Tested on the resolved path, so a link with a harmless name cannot lead to a private file.
  if (IsPrivateContentPath(full.lexically_relative(root_))) return nullptr;
  const std::string key = full.string();

  struct stat st{};
  if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  const long long mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  {
    // A shared lock lets hits run side by side, so used and clock_ are changed here by several
    // threads at once.
    std::shared_lock lock(mutex_);
    const auto it = entries_.find(key);
    if (it != entries_.end() && st.st_size == it->second->size && mtimeNs == it->second->mtimeNs) {
      it->second->used = ++clock_;
      return it->second->file;
    }
  }

  // Loading runs without the lock, so a slow read does not hold up hits on other files. Two
  // threads may load the same file at once; the one that finishes later replaces the other's
  // entry.
  auto served = std::make_shared<ServedFile>();
  ContentFile& f = served->file;
  f.path = key;
  f.contentType = ContentTypeFor(key);
  f.lastModified = HttpDate(st.st_mtim.tv_sec);
  const auto size = static_cast<size_t>(st.st_size);
  std::ostringstream tag;
  tag << '"' << std::hex << st.st_size << '-' << st.st_mtim.tv_sec << '-' << st.st_mtim.tv_nsec << '-';
  // Text is loaded even above this limit, because the URL replacement needs the whole body and can
  // change its length.
  if (size > kStreamedFileBytes && !IsTextDocument(key)) {
    const auto digest = DigestOf(full);
    if (!digest) return nullptr;
    served->streamed = true;
    served->size = size;
    tag << *digest << '"';
  } else {
    auto loaded = LoadContentFile(root_.string(), full.lexically_relative(root_).string(), serviceUrl_);
    if (!loaded) return nullptr;
    f.body = std::move(loaded->body);
    // The length after replacement, which may differ from st_size; the entry below keeps st_size
    // for comparing with the disk.
    served->size = f.body.size();
    tag << std::hash<std::string>{}(f.body) << '"';
  }
  f.etag = tag.str();

  auto entry = std::make_unique<Entry>();
  entry->size = st.st_size;
  // This time was taken before the read, so a file modified during the read shows a different time
  // at the next request and is loaded again.
  entry->mtimeNs = mtimeNs;
  entry->bytes = HeldBy(key, *served);
  entry->used = ++clock_;
  entry->file = served;
  std::unique_lock lock(mutex_);
  // The old entry goes first, along with its share of heldBytes_, since emplace would leave an
  // existing key untouched.
  if (auto it = entries_.find(key); it != entries_.end()) {
    heldBytes_ -= it->second->bytes;
    entries_.erase(it);
  }
  // A file that needs more than a quarter of the limit is served but not kept, so one file cannot
  // push out most of the cache.
  if (entry->bytes <= maxBytes_ / 4) {
    EvictFor(entry->bytes);
    // Counted before the move below, which leaves entry null.
    heldBytes_ += entry->bytes;
    entries_.emplace(key, std::move(entry));
  }
  return served;
}

namespace {

bool ParseSize(std::string_view text, size_t& out) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum cannot
  // overflow a 64-bit size_t.
  if (text.empty() || text.size() > 19) return false;
  size_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  out = v;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// With size 1000, "bytes=0-99,50-149,-10" gives 0-99, 50-149 and 990-999, which merge into 0-149
// and 990-999. Both ends are inclusive. A syntax error discards the ranges already read, while a
// range that is merely out of reach is skipped.
RangeRequest ParseRanges(std::string_view header, size_t size) {
  RangeRequest out;
  header = Trimmed(header);
  if (header.substr(0, 6) != "bytes=") return out;  // none, or a unit we do not know: the whole file
  std::string_view list = header.substr(6);
  std::vector<ByteRange> ranges;
  size_t count = 0;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view one = Trimmed(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    if (one.empty()) continue;
    // Counts ranges as sent, before merging and including those skipped later, which bounds the
    // work a long header can cause.
    if (++count > kMaxRangesSent) return {RangeRequest::Kind::Unsatisfiable, {}};
    const size_t dash = one.find('-');
    if (dash == std::string_view::npos) return out;  // malformed: ignored, the whole file
    size_t first = 0, last = 0;
    if (dash == 0) {  // the last N bytes
      size_t n = 0;
      if (!ParseSize(one.substr(1), n)) return out;
      if (n == 0 || size == 0) continue;
      // Asking for more than the file holds gives all of it: the last 500 bytes of 200 start at 0.
      first = n >= size ? 0 : size - n;
      last = size - 1;
    } else {
      if (!ParseSize(one.substr(0, dash), first)) return out;
      const std::string_view end = one.substr(dash + 1);
      if (end.empty()) {
        last = size == 0 ? 0 : size - 1;
      } else if (!ParseSize(end, last) || last < first) {
        return out;
      }
      if (first >= size) continue;  // not satisfiable on its own
      last = std::min(last, size - 1);
    }
    ranges.push_back({first, last});
  }
  // Reached when each range lay beyond the end, and also when nothing was listed after "bytes=".
  if (ranges.empty()) return {RangeRequest::Kind::Unsatisfiable, {}};
  // The merge looks only at the last range it kept, so it depends on this order.
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
  std::vector<ByteRange> merged;
  for (const ByteRange& r : ranges) {
    // The + 1 joins neighbours as well as overlaps: 0-99 and 100-199 become 0-199.
    if (!merged.empty() && r.first <= merged.back().last + 1) {
      // The larger end wins, because a range may lie wholly inside the one before: 0-500 and
      // 100-200 stay 0-500.
      merged.back().last = std::max(merged.back().last, r.last);
    } else {
      merged.push_back(r);
    }
  }
  if (merged.size() > kMaxRanges) return {RangeRequest::Kind::Unsatisfiable, {}};
  return {RangeRequest::Kind::Partial, std::move(merged)};
}

}  // namespace Terrace::Service
