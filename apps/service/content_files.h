// Static files of the content folder as the service serves them: a request path is
// resolved strictly inside the folder, typed by its extension, tagged for caching, and
// text documents get the service's own address filled in where they name it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

std::string ContentTypeFor(std::string_view path);
// Text documents whose placeholder is filled in (JSON, XML, text, HTML).
bool IsTextDocument(std::string_view path);

}  // namespace Terrace::Service
