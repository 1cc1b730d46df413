/*
 * Maps save names to paths below a root folder and keeps their bytes on disk or in memory. Both
 * forms resolve names through LocateSaveFile and LocateSaveFolder, so they agree on which names
 * are valid. On disk, WriteBytesSoon queues bytes for a background thread while WriteBytes writes
 * before it returns; both end in WriteNow. The pending map, guarded by the writer's mutex, lets
 * reads see bytes that have not reached the disk yet. Deletes and folder checks call Flush first,
 * so writes queued earlier are finished before they look at the disk.
 */
#include "platform/save_file_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

#include "platform/atomic_file.h"
#include "platform/data_folder.h"
#include "platform/digests.h"

namespace Terrace {
namespace {

constexpr size_t kMaxFolderSegment = 64;  // bytes
constexpr size_t kMaxFolderDepth = 8;
constexpr size_t kMaxFileName = 200;      // bytes; below NAME_MAX (255) with room to spare
// The prefix, '~' and 64 hex digits of SHA-256 come to at most 185 bytes, which stays within
// kMaxFileName.
constexpr size_t kShortenedPrefix = 120;  // bytes of the encoded name kept before '~'

// '%' and '~' must stay out of this set: EncodeFileName uses them as its own marks, and a plain
// one in a name would make two names collide.
bool IsPlainByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// Refusing a leading '.' also rules out "." and "..", so a folder segment can never climb out of
// the root.
bool IsPlainSegment(std::string_view segment) {
  if (segment.empty() || segment.size() > kMaxFolderSegment || segment.front() == '.') return false;
  for (char c : segment)
    if (!IsPlainByte(c)) return false;
  return true;
}

// Keeps empty parts: "a//b" gives "a", "" and "b", and an empty text gives one empty part. The
// parts are views into the caller's text.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t slash = text.find('/');
    parts.push_back(text.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    text.remove_prefix(slash + 1);
  }
}

// Writes each byte that is not plain as %XX, so "a b" becomes "a%20b" and a slash becomes "%2F".
std::string EncodeFileName(std::string_view rest) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    // A leading '.' is encoded so no file is hidden, "." or "..", or a temp file.
    if (IsPlainByte(c) && !(i == 0 && c == '.')) {
      out.push_back(c);
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(c);
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
  }
  // A long name is cut, and a hash of the whole unencoded name keeps two names with the same
  // beginning apart.
  if (out.size() <= kMaxFileName) return out;
  size_t keep = kShortenedPrefix;
  // Do not cut through a %XX triple.
  if (out[keep - 1] == '%') keep -= 1;
  else if (out[keep - 2] == '%') keep -= 2;
  return out.substr(0, keep) + "~" + Sha256Hex(rest);  // '~' never appears unencoded
}

std::string JoinPath(const std::vector<std::string>& folders, std::string_view last = {}) {
  std::string out;
  for (const auto& folder : folders) out += (out.empty() ? "" : "/") + folder;
  if (!last.empty()) out += (out.empty() ? "" : "/") + std::string(last);
  return out;
}

// The slash test keeps siblings out: folder "a" matches "a/b" but neither "ab" nor "a" itself.
bool IsFolderPrefix(std::string_view folder, std::string_view path) {
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

}  // namespace

// ---- names ----

std::string SaveFileLocation::RelativePath() const { return JoinPath(folders, fileName); }

// Leading plain segments become folders; from the first other segment on, the rest is one encoded
// file name, slashes included. "slots/a b/c" gives folder "slots" and file "a%20b%2Fc", and "../x"
// gives the file "%2E.%2Fx" in the root. Segments past the depth limit also go into the file name,
// so an empty name is the one input refused.
Result<SaveFileLocation> LocateSaveFile(std::string_view name) {
  if (name.empty()) return Error{"empty save file name"};
  std::vector<std::string_view> segments = Split(name);
  SaveFileLocation location;
  size_t consumed = 0;  // bytes of `name` taken by folders, including their slashes
  for (size_t i = 0; i + 1 < segments.size() && location.folders.size() < kMaxFolderDepth; ++i) {
    if (!IsPlainSegment(segments[i])) break;
    size_t next = consumed + segments[i].size() + 1;
    // Here "a/" stays whole and becomes the file "a%2F".
    if (next >= name.size()) break;  // the file part must not be empty ("a/")
    location.folders.emplace_back(segments[i]);
    consumed = next;
  }
  location.fileName = EncodeFileName(name.substr(consumed));
  return location;
}

// Stricter than LocateSaveFile: nothing is encoded, so a segment that could not have become a
// folder is an error. One trailing slash is accepted; "a//" still fails on its empty segment.
Result<std::vector<std::string>> LocateSaveFolder(std::string_view folder) {
  if (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  if (folder.empty()) return Error{"empty folder name"};
  std::vector<std::string> folders;
  for (std::string_view segment : Split(folder)) {
    if (!IsPlainSegment(segment) || folders.size() >= kMaxFolderDepth)
      return Error{"not a save folder name: " + std::string(folder)};
    folders.emplace_back(segment);
  }
  return folders;
}

Status SaveFileStore::WriteString(std::string_view name, std::string_view text) {
  return WriteBytes(name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

Result<std::string> SaveFileStore::ReadString(std::string_view name) const {
  auto bytes = ReadBytes(name);
  if (!bytes) return Error{bytes.ErrorText()};
  return std::string(bytes.Value().begin(), bytes.Value().end());
}

// The default form writes before it returns. The caller gets no status, so a failure is only
// logged.
void SaveFileStore::WriteBytesSoon(std::string_view name, std::span<const uint8_t> bytes) {
  if (Status written = WriteBytes(name, bytes); !written) Log::Warning("Could not store file: " + written.ErrorText());
}

// ---- file form ----

// The writes asked for and not yet on the disk, by name (the latest bytes of each), in
// the order asked; one thread writes them.
struct FileSaveFileStore::Writer {
  mutable std::mutex mutex;
  // wake tells the thread of new work or of stopping; idle tells waiting callers that a write has
  // ended.
  std::condition_variable wake, idle;
  // The pointer is shared so the thread can go on writing its bytes after a newer request replaces
  // the entry.
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>, std::less<>> pending;
  // A name may stand here several times. Every name in pending is either queued here or being
  // written.
  std::deque<std::string> queue;
  bool busy = false;  // a write is under way
  bool stopping = false;
  std::thread thread;
};

FileSaveFileStore::FileSaveFileStore(std::string rootFolder)
    : root_(std::move(rootFolder)), writer_(std::make_unique<Writer>()) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

// The thread uses this object, so it must be joined before the members go. It empties the queue
// first, so closing may wait for the disk.
FileSaveFileStore::~FileSaveFileStore() {
  {
    std::lock_guard lock(writer_->mutex);
    writer_->stopping = true;
  }
  writer_->wake.notify_all();
  if (writer_->thread.joinable()) writer_->thread.join();
}

void FileSaveFileStore::WriteBytesSoon(std::string_view name, std::span<const uint8_t> bytes) {
  if (auto location = LocateSaveFile(name); !location) {
    Log::Warning("Could not store file: " + location.ErrorText());
    return;
  }
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // No threads (a browser page): the folder is in memory, so the write is quick.
  SaveFileStore::WriteBytesSoon(name, bytes);
  return;
#endif
  Writer& w = *writer_;
  {
    std::lock_guard lock(w.mutex);
    // The bytes are copied because the caller's span may end before the write does. A second
    // request for a name replaces the first, which may then never reach the disk.
    w.pending[std::string(name)] = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    w.queue.emplace_back(name);
    // The thread starts with the first queued write and blocks on the mutex until this call
    // releases it.
    if (!w.thread.joinable()) {
      // Drains the queue, also after the store's end has been asked for.
      w.thread = std::thread([this, &w] {
        std::unique_lock held(w.mutex);
        for (;;) {
          w.wake.wait(held, [&] { return w.stopping || !w.queue.empty(); });
          if (w.queue.empty()) return;
          const std::string next = std::move(w.queue.front());
          w.queue.pop_front();
          const auto it = w.pending.find(next);
          // No idle signal is needed here: the lock has been held since the last one, so waiters
          // have yet to test their condition.
          if (it == w.pending.end()) continue;  // written already with a later request
          const std::shared_ptr<const std::vector<uint8_t>> data = it->second;
          w.busy = true;
          // Unlocked during the disk work, so other calls can queue and read meanwhile. The entry
          // stays in pending until the write ends, which is what WriteBytes waits for.
          held.unlock();
          const Status written = WriteNow(next, *data);
          if (!written) Log::Warning("Could not store file: " + written.ErrorText());
          held.lock();
          // The entry is dropped after a failed write too, so later reads go back to what the disk
          // holds. Comparing pointers shows whether newer bytes took its place.
          w.busy = false;
          // Newer bytes asked for meanwhile stay pending for their own turn.
          if (auto still = w.pending.find(next); still != w.pending.end() && still->second == data) w.pending.erase(still);
          w.idle.notify_all();
        }
      });
    }
  }
  w.wake.notify_all();
}

// An empty queue is not enough, since a name leaves it before its write begins; busy covers that
// gap. Write failures are not reported here.
void FileSaveFileStore::Flush() const {
  Writer& w = *writer_;
  std::unique_lock lock(w.mutex);
  w.idle.wait(lock, [&] { return w.queue.empty() && !w.busy; });
}

// Returns "" for a refused name; callers test for that before touching the disk.
std::string FileSaveFileStore::PathOf(std::string_view name) const {
  auto location = LocateSaveFile(name);
  return location ? root_ + "/" + location.Value().RelativePath() : std::string();
}

Status FileSaveFileStore::WriteBytes(std::string_view name, std::span<const uint8_t> bytes) {
  {
    // A pending write of the same name must not land after this one.
    std::unique_lock lock(writer_->mutex);
    writer_->idle.wait(lock, [&] { return !writer_->pending.contains(name); });
  }
  return WriteNow(name, bytes);
}

// Takes no lock and does not look at pending, so its callers must keep writes of one name in
// order.
Status FileSaveFileStore::WriteNow(std::string_view name, std::span<const uint8_t> bytes) const {
  auto location = LocateSaveFile(name);
  if (!location) return Error{location.ErrorText()};
  std::string folder = root_ + (location.Value().folders.empty() ? "" : "/" + JoinPath(location.Value().folders));
  if (Status made = EnsureFolder(folder); !made) return Error{"cannot write " + std::string(name) + ": " + made.ErrorText()};
  std::string path = folder + "/" + location.Value().fileName;
  auto written = WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written) return Error{"cannot write " + std::string(name) + ": " + written.ErrorText()};
  // For queued writes this runs on the writer thread with busy still set, so a callback that calls
  // Flush, directly or through a delete, would wait forever.
  if (afterChange) afterChange();
  return {};
}

Result<std::vector<uint8_t>> FileSaveFileStore::ReadBytes(std::string_view name) const {
  {
    std::lock_guard lock(writer_->mutex);
    // Queued bytes are newer than the file, so they win; they are copied out under the lock.
    if (auto it = writer_->pending.find(name); it != writer_->pending.end()) return *it->second;
  }
  std::string path = PathOf(name);
  if (path.empty()) return Error{"empty save file name"};
  struct stat info {};
  // The type is checked before opening, so a folder or a FIFO counts as no save file.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return Error{"no such save file: " + std::string(name)};
  auto text = ReadWholeFile(path);
  if (!text) return Error{text.ErrorText()};
  return std::vector<uint8_t>(text.Value().begin(), text.Value().end());
}

bool FileSaveFileStore::Exists(std::string_view name) const {
  {
    std::lock_guard lock(writer_->mutex);
    // A queued write counts as existing before its file is there, in step with ReadBytes.
    if (writer_->pending.contains(name)) return true;
  }
  std::string path = PathOf(name);
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileSaveFileStore::DirectoryExists(std::string_view folder) const {
  // A queued write may be about to create this very folder.
  Flush();
  auto folders = LocateSaveFolder(folder);
  if (!folders) return false;
  std::string path = root_ + "/" + JoinPath(folders.Value());
  struct stat info {};
  // lstat does not follow a final link, so a link to a folder is not a save folder and
  // DeleteDirectory refuses it.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Status FileSaveFileStore::DeleteFile(std::string_view name) {
  // Without this, a write queued earlier could bring the file back after the unlink.
  Flush();
  if (!Exists(name)) return Error{"no such save file: " + std::string(name)};
  std::string path = PathOf(name);
  if (::unlink(path.c_str()) != 0)
    return Error{"cannot delete " + std::string(name) + ": " + std::strerror(errno)};
  if (afterChange) afterChange();
  return {};
}

Status FileSaveFileStore::DeleteDirectory(std::string_view folder) {
  Flush();
  auto folders = LocateSaveFolder(folder);
  if (!folders) return Error{folders.ErrorText()};
  if (!DirectoryExists(folder)) return Error{"no such save folder: " + std::string(folder)};
  std::error_code error;
  std::filesystem::remove_all(root_ + "/" + JoinPath(folders.Value()), error);  // never follows links
  if (error) return Error{"cannot delete folder " + std::string(folder) + ": " + error.message()};
  if (afterChange) afterChange();
  return {};
}

// ---- memory form ----

Status MemorySaveFileStore::WriteBytes(std::string_view name, std::span<const uint8_t> bytes) {
  auto location = LocateSaveFile(name);
  if (!location) return Error{location.ErrorText()};
  std::string path = location.Value().RelativePath();
  // The same conflicts a real folder tree has: a file where a folder must go, or back.
  std::string prefix;
  // Once "a/b" is a file, "a/b/c" is refused here; once "a/b" is a folder, writing the file "a/b"
  // is refused below. Both checks come before any insert, so a refused write changes nothing.
  for (const auto& folder : location.Value().folders) {
    prefix += (prefix.empty() ? "" : "/") + folder;
    if (files_.count(prefix)) return Error{"cannot write " + std::string(name) + ": not a folder: " + prefix};
  }
  if (folders_.count(path)) return Error{"cannot write " + std::string(name) + ": a folder has that name"};
  prefix.clear();
  for (const auto& folder : location.Value().folders) {
    prefix += (prefix.empty() ? "" : "/") + folder;
    // Every ancestor is recorded, so DirectoryExists needs a single lookup.
    folders_.insert(prefix);
  }
  files_.insert_or_assign(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return {};
}

Result<std::vector<uint8_t>> MemorySaveFileStore::ReadBytes(std::string_view name) const {
  auto location = LocateSaveFile(name);
  if (!location) return Error{location.ErrorText()};
  auto found = files_.find(location.Value().RelativePath());
  if (found == files_.end()) return Error{"no such save file: " + std::string(name)};
  return found->second;
}

bool MemorySaveFileStore::Exists(std::string_view name) const {
  auto location = LocateSaveFile(name);
  return location && files_.count(location.Value().RelativePath()) > 0;
}

bool MemorySaveFileStore::DirectoryExists(std::string_view folder) const {
  auto folders = LocateSaveFolder(folder);
  return folders && folders_.count(JoinPath(folders.Value())) > 0;
}

// The folders stay even when their last file goes, as they do on disk.
Status MemorySaveFileStore::DeleteFile(std::string_view name) {
  auto location = LocateSaveFile(name);
  if (!location) return Error{location.ErrorText()};
  if (files_.erase(location.Value().RelativePath()) == 0) return Error{"no such save file: " + std::string(name)};
  return {};
}

Status MemorySaveFileStore::DeleteDirectory(std::string_view folder) {
  auto folders = LocateSaveFolder(folder);
  if (!folders) return Error{folders.ErrorText()};
  std::string path = JoinPath(folders.Value());
  if (!folders_.count(path)) return Error{"no such save folder: " + std::string(folder)};
  std::erase_if(files_, [&](const auto& entry) { return IsFolderPrefix(path, entry.first); });
  // The folder itself goes along with those below it, while its parents stay.
  std::erase_if(folders_, [&](const std::string& entry) { return entry == path || IsFolderPrefix(path, entry); });
  return {};
}

}  // namespace Terrace
