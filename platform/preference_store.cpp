#include "platform/preference_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>

#include "engine/core/log.h"
#include "platform/data_folder.h"
#include "platform/digests.h"

namespace Terrace {

// ---- the interface's typed reads ----

int32_t PreferenceStore::GetInt(std::string_view key, int32_t fallback) const {
  auto value = Find(key);
  if (value && std::holds_alternative<int32_t>(*value)) return std::get<int32_t>(*value);
  return fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
  auto value = Find(key);
  if (value && std::holds_alternative<float>(*value)) return std::get<float>(*value);
  return fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
  auto value = Find(key);
  if (value && std::holds_alternative<std::string>(*value)) return std::get<std::string>(*value);
  return std::string(fallback);
}

// ---- memory form ----

void MemoryPreferenceStore::DeleteAll() {
  entries_.clear();
  dirty_ = true;
}

Status MemoryPreferenceStore::Save() {
  ++saveCount_;
  dirty_ = false;
  return {};
}

Status MemoryPreferenceStore::SaveIfDirty() { return dirty_ ? Save() : Status{}; }

std::optional<PreferenceValue> MemoryPreferenceStore::Find(std::string_view key) const {
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void MemoryPreferenceStore::Store(std::string_view key, std::optional<PreferenceValue> value) {
  dirty_ = true;
  if (value) entries_.insert_or_assign(std::string(key), std::move(*value));
  else if (auto found = entries_.find(key); found != entries_.end()) entries_.erase(found);
}

// ---- text form ----

namespace {

void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // Well-formed UTF-8 stays as it is, so the file reads naturally in an editor.
      Utf8Step step = DecodeUtf8At(text, i);
      if (step.codePoint >= 0) {
        out.append(text.substr(i, step.length));
        i += step.length;
        continue;
      }
    }
    ++i;
    switch (byte) {
      case '\\': out += "\\\\"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7F || byte >= 0x80) {
      out += "\\x";
      out.push_back(digits[byte >> 4]);
      out.push_back(digits[byte & 0xF]);
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return std::nullopt;  // a raw control byte: not ours
    if (c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out.push_back('\\'); break;
      case 't': out.push_back('\t'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 'x': {
        if (i + 2 >= text.size()) return std::nullopt;
        int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

std::optional<PreferenceValue> ParseValue(char type, std::string_view text) {
  const char* end = text.data() + text.size();
  if (type == 'i') {
    int32_t value = 0;
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
  }
  if (type == 'f') {
    float value = 0;
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
  }
  if (type == 's') {
    auto value = Unescape(text);
    if (!value) return std::nullopt;
    return std::move(*value);
  }
  return std::nullopt;
}

}  // namespace

std::string FormatPreferences(const PreferenceMap& entries) {
  std::string out =
      "# Terrace preferences: TYPE<tab>KEY<tab>VALUE, TYPE i int, f float, s string.\n"
      "# Escapes in KEY and VALUE: \\\\ \\t \\n \\r \\xHH. Written atomically; edit with care.\n";
  for (const auto& [key, value] : entries) {
    char type = std::holds_alternative<int32_t>(value) ? 'i' : std::holds_alternative<float>(value) ? 'f' : 's';
    out.push_back(type);
    out.push_back('\t');
    AppendEscaped(out, key);
    out.push_back('\t');
    if (type == 's') {
      AppendEscaped(out, std::get<std::string>(value));
    } else {
      char number[64];
      auto result = type == 'i' ? std::to_chars(number, number + sizeof number, std::get<int32_t>(value))
                                : std::to_chars(number, number + sizeof number, std::get<float>(value));
      out.append(number, result.ptr);
    }
    out.push_back('\n');
  }
  return out;
}

ParsedPreferences ParsePreferences(std::string_view text) {
  ParsedPreferences parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
    if (line.empty() || line.front() == '#') continue;

    size_t firstTab = line.find('\t');
    size_t secondTab = firstTab == std::string_view::npos ? firstTab : line.find('\t', firstTab + 1);
    bool shaped = firstTab == 1 && secondTab != std::string_view::npos &&
                  line.find('\t', secondTab + 1) == std::string_view::npos;
    std::optional<std::string> key;
    std::optional<PreferenceValue> value;
    if (shaped) {
      key = Unescape(line.substr(firstTab + 1, secondTab - firstTab - 1));
      value = ParseValue(line.front(), line.substr(secondTab + 1));
    }
    if (!key || !value) {
      parsed.badLines.push_back(lineNumber);
      continue;
    }
    parsed.entries.insert_or_assign(std::move(*key), std::move(*value));  // the last one wins
  }
  return parsed;
}

// ---- file form ----

namespace {

std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TempPrefixFor(const std::string& path) { return "." + BaseName(path) + ".tmp-"; }

void LogBadLines(const std::string& path, const std::vector<int>& badLines) {
  if (badLines.empty()) return;
  std::string numbers;
  for (size_t i = 0; i < badLines.size() && i < 5; ++i) numbers += (i ? ", " : "") + std::to_string(badLines[i]);
  if (badLines.size() > 5) numbers += ", ...";
  Log::Warning("Preferences: skipped " + std::to_string(badLines.size()) + " unreadable line" +
               (badLines.size() == 1 ? "" : "s") + " in " + path + " (line " + numbers + ")");
}

// Temp files of writers that died mid-save; only called while holding the lock, when
// no live writer can have one open.
void RemoveStaleTempFiles(const std::string& path) {
  std::string folder = FolderOf(path), prefix = TempPrefixFor(path);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, prefix.size()) == prefix) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::string path) : path_(std::move(path)) { Reload(); }

FilePreferenceStore::FileIdentity FilePreferenceStore::IdentityOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  FileIdentity identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = static_cast<uint64_t>(info.st_size);
  identity.modifiedSeconds = info.st_mtim.tv_sec;
  identity.modifiedNanos = info.st_mtim.tv_nsec;
  identity.changedSeconds = info.st_ctim.tv_sec;
  identity.changedNanos = info.st_ctim.tv_nsec;
  return identity;
}

void FilePreferenceStore::Poll() {
  struct stat info {};
  FileIdentity now;
  if (::stat(path_.c_str(), &info) == 0) {
    now.exists = true;
    now.device = info.st_dev;
    now.inode = info.st_ino;
    now.size = static_cast<uint64_t>(info.st_size);
    now.modifiedSeconds = info.st_mtim.tv_sec;
    now.modifiedNanos = info.st_mtim.tv_nsec;
    now.changedSeconds = info.st_ctim.tv_sec;
    now.changedNanos = info.st_ctim.tv_nsec;
  }
  if (now != identity_) Reload();
}

void FilePreferenceStore::Reload() {
  UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    if (errno != ENOENT) {
      Log::Warning("Preferences: " + ErrnoText("cannot open", path_));
      return;  // keep what we had; try again next poll
    }
    fileEntries_.clear();
    identity_ = {};
    pinned_ = UniqueFd();
    Rebuild();
    return;
  }
  FileIdentity identity = IdentityOf(fd.Get());
  auto text = ReadWholeFd(fd.Get(), path_);
  if (!text) {
    Log::Warning("Preferences: " + text.ErrorText());
    return;
  }
  ParsedPreferences parsed = ParsePreferences(text.Value());
  LogBadLines(path_, parsed.badLines);
  fileEntries_ = std::move(parsed.entries);
  identity_ = identity;
  pinned_ = std::move(fd);
  Rebuild();
}

void FilePreferenceStore::Rebuild() {
  view_ = fileEntries_;
  for (const auto& [key, value] : dirty_) {
    if (value) view_.insert_or_assign(key, *value);
    else view_.erase(key);
  }
}

std::optional<PreferenceValue> FilePreferenceStore::Find(std::string_view key) const {
  auto found = view_.find(key);
  if (found == view_.end()) return std::nullopt;
  return found->second;
}

void FilePreferenceStore::Store(std::string_view key, std::optional<PreferenceValue> value) {
  if (value) view_.insert_or_assign(std::string(key), *value);
  else if (auto found = view_.find(key); found != view_.end()) view_.erase(found);
  dirty_.insert_or_assign(std::string(key), std::move(value));
}

void FilePreferenceStore::DeleteAll() {
  // Deletes every key known now; a key another process adds later survives, as it
  // would had we saved first.
  for (const auto& entry : fileEntries_) dirty_.insert_or_assign(entry.first, std::nullopt);
  for (auto& entry : dirty_) entry.second = std::nullopt;
  view_.clear();
}

Status FilePreferenceStore::SaveIfDirty() { return dirty_.empty() ? Status{} : Save(); }

Status FilePreferenceStore::Save() {
  if (Status folder = EnsureFolder(FolderOf(path_)); !folder) return folder;
  std::string lockPath = path_ + ".lock";
  UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!lock.Valid()) return Error{ErrnoText("cannot open", lockPath)};
  while (::flock(lock.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Error{ErrnoText("cannot lock", lockPath)};
  }
  RemoveStaleTempFiles(path_);

  // Re-read under the lock: whatever another process saved since our last poll stays.
  PreferenceMap merged;
  FileIdentity before;
  UniqueFd current(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (current.Valid()) {
    before = IdentityOf(current.Get());
    auto text = ReadWholeFd(current.Get(), path_);
    if (!text) return Error{text.ErrorText()};
    ParsedPreferences parsed = ParsePreferences(text.Value());
    if (!(before == identity_)) LogBadLines(path_, parsed.badLines);
    merged = std::move(parsed.entries);
  } else if (errno != ENOENT) {
    return Error{ErrnoText("cannot open", path_)};
  }
  for (const auto& [key, value] : dirty_) {
    if (value) merged.insert_or_assign(key, *value);
    else merged.erase(key);
  }

  AtomicWriteOptions options;
  options.tempPrefix = TempPrefixFor(path_);
  options.midWriteHookForTest = midSaveHook_;
  auto written = WriteFileAtomically(path_, FormatPreferences(merged), options);
  if (!written) return Error{written.ErrorText()};

  identity_ = IdentityOf(written.Value().Get());
  pinned_ = std::move(written.Value());
  fileEntries_ = std::move(merged);
  dirty_.clear();
  Rebuild();
  return {};  // the lock goes with `lock`
}

}  // namespace Terrace
