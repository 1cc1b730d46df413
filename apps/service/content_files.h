// Static files of the content folder as the service serves them: a request path is
// resolved strictly inside the folder, typed by its extension, tagged for caching, and
// text documents get the service's own address filled in where they name it.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Terrace::Service {

// Documents write this where they need the service's base URL ("http://127.0.0.1:PORT"),
// so that the sample content works on any port.
inline constexpr std::string_view kServiceUrlPlaceholder = "{{SERVICE_URL}}";

struct ContentFile {
  std::string path;         // on disk
  std::string contentType;  // e.g. "application/json"
  std::string body;         // after the placeholder is filled in
  std::string etag;         // quoted
  std::string lastModified; // HTTP date
};

// The file for a URL path ("/penalty/config.json"), or nothing when the path leaves the
// folder, names a folder, or does not exist. Percent-escapes are decoded by the caller.
std::optional<ContentFile> LoadContentFile(const std::string& contentRoot, std::string_view urlPath,
                                           std::string_view serviceUrl);

// Whether a path inside the content folder (relative to it, resolved) is the service's
// own and never served: the service's folder ("service/": the voting seed), hidden
// files and folders, databases and their journals, settings, keys and logs.
bool IsPrivateContentPath(const std::filesystem::path& relative);

// Files above this size are not read into memory: they are sent from the disk in chunks.
inline constexpr size_t kStreamedFileBytes = 4u << 20;

// A file of the content folder as the service serves it: in memory (`body`), or, above
// kStreamedFileBytes, only its size and validator (`streamed`; the bytes stay on disk).
struct ServedFile {
  ContentFile file;
  bool streamed = false;
  size_t size = 0;
};

// The files the service has served, kept in memory and checked against the disk (size
// and modification time) on each request, so that an edited file is served as edited.
// A request path is resolved to the file's one canonical name first, so that every
// spelling of a file shares one entry. The byte bound counts everything an entry holds;
// when it is reached the entries used longest ago go. A large file's entry holds its
// validator (a digest of its bytes, computed once per change of the file), not its
// bytes. Paths that leave the folder or are private are not found. Safe from any thread.
class ContentCache {
 public:
  ContentCache(std::string contentRoot, std::string serviceUrl, size_t maxBytes = 256u << 20);
  std::shared_ptr<const ServedFile> Find(std::string_view urlPath);

  size_t Entries() const;
  size_t HeldBytes() const;

 private:
  struct Entry {
    std::shared_ptr<const ServedFile> file;
    long long size = 0, mtimeNs = 0;
    size_t bytes = 0;  // what the entry holds, counted against the bound
    mutable std::atomic<unsigned long long> used{0};
  };
  void EvictFor(size_t bytes);

  std::filesystem::path root_;
  std::string serviceUrl_;
  const size_t maxBytes_;
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Entry>> entries_;
  size_t heldBytes_ = 0;
  std::atomic<unsigned long long> clock_{0};
};

// A Range header against a file of `size` bytes. Ranges are sorted and those that
// overlap or touch are merged; more than kMaxRanges after that, or more than
// kMaxRangesSent in the request, is refused (416) rather than served as a huge answer.
inline constexpr size_t kMaxRanges = 8;
inline constexpr size_t kMaxRangesSent = 64;
struct ByteRange {
  size_t first = 0, last = 0;  // inclusive
};
struct RangeRequest {
  enum class Kind { Whole, Partial, Unsatisfiable } kind = Kind::Whole;
  std::vector<ByteRange> ranges;
};
RangeRequest ParseRanges(std::string_view header, size_t size);

std::string ContentTypeFor(std::string_view path);
// Text documents whose placeholder is filled in (JSON, XML, text, HTML).
bool IsTextDocument(std::string_view path);

}  // namespace Terrace::Service
