#include "apps/service/content_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace Terrace::Service {

namespace fs = std::filesystem;

namespace {

std::string Extension(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  std::string ext(path.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string HttpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::array<char, 64> buf{};
  std::strftime(buf.data(), buf.size(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf.data();
}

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
      {"zip", "application/zip"}, {"bundle", "application/octet-stream"},
  };
  const std::string ext = Extension(path);
  for (auto [e, type] : types)
    if (ext == e) return type;
  return "application/octet-stream";
}

bool IsTextDocument(std::string_view path) {
  const std::string ext = Extension(path);
  return ext == "json" || ext == "xml" || ext == "txt" || ext == "html";
}

std::optional<ContentFile> LoadContentFile(const std::string& contentRoot, std::string_view urlPath,
                                           std::string_view serviceUrl) {
  if (urlPath.find('\0') != std::string_view::npos || urlPath.find('\\') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(contentRoot, ec);
  if (ec) return std::nullopt;
  fs::path relative = fs::path(std::string(urlPath)).relative_path().lexically_normal();
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  const fs::path full = fs::weakly_canonical(root / relative, ec);
  if (ec) return std::nullopt;
  // Symbolic links may not lead outside the folder either.
  auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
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
  if (IsTextDocument(f.path)) ReplaceAll(f.body, kServiceUrlPlaceholder, serviceUrl);
  std::ostringstream tag;
  tag << '"' << std::hex << st.st_size << '-' << st.st_mtim.tv_sec << '-' << st.st_mtim.tv_nsec << '-'
      << std::hash<std::string>{}(f.body) << '"';
  f.etag = tag.str();
  f.lastModified = HttpDate(st.st_mtim.tv_sec);
  return f;
}

}  // namespace Terrace::Service
