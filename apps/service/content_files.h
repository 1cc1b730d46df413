// Static files of the content folder as the service serves them: a request path is
// resolved strictly inside the folder, typed by its extension, tagged for caching, and
// text documents get the service's own address filled in where they name it.
#pragma once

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

// The files the service has served, kept in memory and checked against the disk (size
// and modification time) on each request, so that an edited file is served as edited.
// Large files are read per request instead. Safe from any thread.
class ContentCache {
 public:
  ContentCache(std::string contentRoot, std::string serviceUrl);
  std::shared_ptr<const ContentFile> Find(std::string_view urlPath);

 private:
  struct Entry {
    std::shared_ptr<const ContentFile> file;
    long long size = 0, mtimeNs = 0;
  };
  std::string root_, serviceUrl_;
  std::shared_mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  size_t cachedBytes_ = 0;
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
