// Fuzzes how the service maps a URL path to a file of its content folder (paths come
// from any HTTP client). A temp folder holds a small content folder, a sibling folder
// whose name starts like it, a folder outside, and symbolic links out and in.
// Properties: a returned file is a regular file strictly inside the content folder
// (after resolving links) with the bytes on disk, placeholder filled in for text
// documents; files outside are never returned; the plain paths of the files inside are
// always found.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/service/content_files.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kServiceUrl = "http://127.0.0.1:8080";
constexpr std::string_view kOutsideMark = "OUTSIDE-THE-CONTENT-FOLDER";

struct Layout {
  fs::path base;
  fs::path content;
  // Plain URL paths of the files inside and what each must serve.
  std::vector<std::pair<std::string, std::string>> inside;
};

void WriteFile(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) std::abort();
}

const Layout& TheLayout() {
  static const Layout layout = [] {
    std::string folder = (fs::temp_directory_path() / "terrace-fuzz-content-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    Layout l;
    l.base = folder;
    l.content = l.base / "content";
    WriteFile(l.content / "penalty" / "config.json", "{\"url\":\"{{SERVICE_URL}}/penalty/x.png\"}");
    WriteFile(l.content / "languages.xml", "<Languages><Language Code=\"en\"/></Languages>");
    WriteFile(l.content / "pictures" / "ball.png", std::string("\x89PNG{{SERVICE_URL}}", 19));
    WriteFile(l.content / "notes.TXT", "at {{SERVICE_URL}} and {{SERVICE_URL}}");
    WriteFile(l.base / "outside" / "secret.txt", kOutsideMark);
    WriteFile(l.base / "content-private" / "private.json", kOutsideMark);
    WriteFile(l.base / "top.json", kOutsideMark);
    fs::create_directory_symlink("../outside", l.content / "link-out");
    fs::create_symlink("../outside/secret.txt", l.content / "secret-link.txt");
    fs::create_symlink("../content-private/private.json", l.content / "private-link.json");
    fs::create_directory_symlink("pictures", l.content / "pictures-link");
    fs::create_directories(l.content / "empty-folder");
    const std::string url(kServiceUrl);
    l.inside = {
        {"penalty/config.json", "{\"url\":\"" + url + "/penalty/x.png\"}"},
        {"languages.xml", "<Languages><Language Code=\"en\"/></Languages>"},
        {"pictures/ball.png", std::string("\x89PNG{{SERVICE_URL}}", 19)},
        {"pictures-link/ball.png", std::string("\x89PNG{{SERVICE_URL}}", 19)},
        {"notes.TXT", "at " + url + " and " + url},
    };
    static const std::string remove = folder;
    std::atexit([] { fs::remove_all(remove); });
    return l;
  }();
  return layout;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool StrictlyInside(const fs::path& root, const fs::path& path) {
  auto r = root.begin();
  auto p = path.begin();
  for (; r != root.end(); ++r, ++p) {
    if (p == path.end() || *r != *p) return false;
  }
  return p != path.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Layout& layout = TheLayout();
  const std::string_view urlPath = Terrace::Fuzz::Text(data, size);
  const auto file = Terrace::Service::LoadContentFile(layout.content.string(), urlPath, kServiceUrl);
  const std::string shown(urlPath);

  if (file) {
    const fs::path canonical = fs::canonical(file->path);
    const fs::path root = fs::canonical(layout.content);
    FUZZ_CHECK(StrictlyInside(root, canonical), "a file outside the content folder for " + shown + ": " + file->path);
    FUZZ_CHECK(fs::is_regular_file(canonical), "not a regular file for " + shown);
    FUZZ_CHECK(file->body.find(kOutsideMark) == std::string::npos, "an outside file's bytes for " + shown);
    std::string expected = ReadFile(canonical);
    if (Terrace::Service::IsTextDocument(file->path)) {
      for (size_t at = expected.find(Terrace::Service::kServiceUrlPlaceholder); at != std::string::npos;
           at = expected.find(Terrace::Service::kServiceUrlPlaceholder, at + kServiceUrl.size())) {
        expected.replace(at, Terrace::Service::kServiceUrlPlaceholder.size(), kServiceUrl);
      }
    }
    FUZZ_CHECK(file->body == expected, "the body differs from the file for " + shown);
    FUZZ_CHECK(file->contentType == Terrace::Service::ContentTypeFor(file->path), "the type differs for " + shown);
    FUZZ_CHECK(file->etag.size() >= 2 && file->etag.front() == '"' && file->etag.back() == '"', "an unquoted etag");
    FUZZ_CHECK(!file->lastModified.empty(), "no modification date");
  }

  // The plain paths of the files inside, with one or more leading slashes.
  std::string_view plain = urlPath;
  while (!plain.empty() && plain.front() == '/') plain.remove_prefix(1);
  for (const auto& [path, body] : layout.inside) {
    if (plain != path) continue;
    FUZZ_CHECK(file.has_value(), "a file inside the folder is not found: " + shown);
    FUZZ_CHECK(file->body == body, "a file inside the folder serves other bytes: " + shown);
  }
  return 0;
}
