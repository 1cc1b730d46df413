/*
 * Holds int, float and string preferences, in memory or in a text file that other processes may
 * write too. The file form keeps the entries last read (fileEntries_) apart from the unsaved
 * changes (dirty_) and answers reads from the two laid together (view_). Poll() compares the
 * file's identity and reloads on a difference, laying the unsaved changes on top again. Save()
 * takes a lock, reads the file afresh, merges the changed keys into its text and writes the result
 * atomically. Loading and merging both go through ReadLine(), so they agree on which key a line
 * holds.
 */
#include "platform/preference_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <dirent.h>

#include "engine/core/log.h"
#include "engine/core/number_text.h"
#include "platform/data_folder.h"
#include "platform/digests.h"

namespace Terrace {

// ---- the interface's typed reads ----

int32_t PreferenceStore::GetInt(std::string_view key, int32_t fallback) const {
  // The typed reads do not convert: a key stored as the float 3.0 gives the fallback here, just as
  // a missing key does.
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
  // Set even when the value is the same or the key to delete is absent, so the next SaveIfDirty()
  // counts a save.
  dirty_ = true;
  if (value) entries_.insert_or_assign(std::string(key), std::move(*value));
  else if (auto found = entries_.find(key); found != entries_.end()) entries_.erase(found);
}

// ---- text form ----

namespace {

// Leaves no raw tab, line break or other ASCII control byte in the output, which lets the readers
// split lines at '\n' and fields at '\t' before they undo any escape.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size();) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80) {
      // Well-formed UTF-8 stays as it is, so the file reads naturally in an editor.
      Utf8Step step = DecodeUtf8At(text, i);
      // A negative code point means malformed UTF-8: only this one byte is then escaped below, and
      // decoding starts again at the next.
      if (step.codePoint >= 0) {
        out.append(text.substr(i, step.length));
        i += step.length;
        continue;
      }
    }
    // Advances before the switch, because its cases continue the outer loop directly.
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
      // High half first: byte 0x1B gives digits[1] and digits[11], so \x1B.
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

// Undoes AppendEscaped(), and is strict: a lone backslash at the end, an unknown escape or a bad
// hex digit fails the whole text instead of yielding part of it.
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
        // Here i is on the 'x', so both digits, at i + 1 and i + 2, must lie inside the text;
        // "\x4" at the end fails.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // \x41 gives 4 * 16 + 1 = 65, the letter A.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

// Reads the value for a type letter; an unknown letter, or number text with anything left over,
// gives nullopt and so makes the line a bad one.
std::optional<PreferenceValue> ParseValue(char type, std::string_view text) {
  // The host's writers may put a '+' before a number; from_chars takes none.
  if ((type == 'i' || type == 'f') && text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  if (type == 'i') {
    const char* end = text.data() + text.size();
    int32_t value = 0;
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12x" stops early and fails. 2147483648 fails as out of
    // range, since ints are not clamped.
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    return value;
  }
  if (type == 'f') {
    float value = 0;
    const std::errc error = ReadWholeNumber(text, value);
    if (error == std::errc::result_out_of_range) {
      // Beyond float's range: 1e39 reads as infinity and 1e-50 as zero, as the host's own
      // float parsing gives them (beyond a double's range the line stays unread).
      double wide = 0;
      if (ReadWholeNumber(text, wide) != std::errc()) return std::nullopt;
      // A double that does not fit a float is either huge or tiny, so comparing with 1 tells
      // overflow from underflow. The sign is kept: -1e39 gives minus infinity and -1e-50 gives
      // -0.0.
      const float magnitude = std::fabs(wide) > 1 ? std::numeric_limits<float>::infinity() : 0.0f;
      return std::signbit(wide) ? -magnitude : magnitude;
    }
    if (error != std::errc()) return std::nullopt;
    return value;
  }
  if (type == 's') {
    auto value = Unescape(text);
    if (!value) return std::nullopt;
    return std::move(*value);
  }
  return std::nullopt;
}

// One line of the text form: its key when the line is shaped as an entry and the key
// reads, its value when that reads too.
struct LineEntry {
  bool content = false;  // not blank, not a comment
  std::optional<std::string> key;
  std::optional<PreferenceValue> value;
};

// Gives back as much as can be read: a good key with a bad value still returns the key, so a merge
// can replace or drop that line while a load reports it as bad.
LineEntry ReadLine(std::string_view line) {
  LineEntry entry;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // edited on Windows
  if (line.empty() || line.front() == '#') return entry;
  entry.content = true;
  const size_t firstTab = line.find('\t');
  const size_t secondTab = firstTab == std::string_view::npos ? firstTab : line.find('\t', firstTab + 1);
  // The first tab must be at index 1, which makes the type exactly one character.
  if (firstTab != 1 || secondTab == std::string_view::npos) return entry;
  entry.key = Unescape(line.substr(firstTab + 1, secondTab - firstTab - 1));
  // A third raw tab spoils the value only, because AppendEscaped() writes a tab inside a value as
  // \t.
  if (entry.key && line.find('\t', secondTab + 1) == std::string_view::npos)
    entry.value = ParseValue(line.front(), line.substr(secondTab + 1));
  return entry;
}

// Calls `each(line)` for every line, without its '\n'.
template <class F>
void ForEachLine(std::string_view text, F&& each) {
  // Text that ends in '\n' yields no extra empty line, and a last line without one is still
  // delivered: "a\nb" and "a\nb\n" both give a, b.
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    each(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  }
}

void AppendEntry(std::string& out, std::string_view key, const PreferenceValue& value) {
  const char type = std::holds_alternative<int32_t>(value) ? 'i' : std::holds_alternative<float>(value) ? 'f' : 's';
  out.push_back(type);
  out.push_back('\t');
  AppendEscaped(out, key);
  out.push_back('\t');
  if (type == 's') {
    AppendEscaped(out, std::get<std::string>(value));
  } else {
    if (type == 'i') {
      // Room enough: the longest int32_t, -2147483648, takes 11 characters.
      char number[16];
      auto result = std::to_chars(number, number + sizeof number, std::get<int32_t>(value));
      out.append(number, result.ptr);
    } else {
      AppendShortest(out, std::get<float>(value));
    }
  }
  out.push_back('\n');
}

constexpr std::string_view kHeader =
    "# Terrace preferences: TYPE<tab>KEY<tab>VALUE, TYPE i int, f float, s string.\n"
    "# Escapes in KEY and VALUE: \\\\ \\t \\n \\r \\xHH. Written atomically; edit with care.\n";

}  // namespace

std::string FormatPreferences(const PreferenceMap& entries) {
  std::string out(kHeader);
  for (const auto& [key, value] : entries) AppendEntry(out, key, value);
  return out;
}

ParsedPreferences ParsePreferences(std::string_view text) {
  ParsedPreferences parsed;
  int lineNumber = 0;
  ForEachLine(text, [&](std::string_view line) {
    // Blank lines and comments count too, so the numbers match those an editor shows.
    ++lineNumber;
    LineEntry entry = ReadLine(line);
    if (!entry.content) return;
    if (!entry.key || !entry.value) {
      parsed.badLines.push_back(lineNumber);
      return;
    }
    parsed.entries.insert_or_assign(std::move(*entry.key), std::move(*entry.value));  // the last one wins
  });
  return parsed;
}

// Rewrites only the lines whose key is in `changes`; a change without a value deletes its key.
// Comments, blank lines and lines with an unreadable key stay in place as they were, though a last
// line without '\n' gains one.
std::string MergePreferences(std::string_view text, const PreferenceChanges& changes) {
  std::string out;
  out.reserve(text.size() + 64 * changes.size() + kHeader.size());
  // A new or empty file starts with the header; existing text keeps whatever header it has.
  if (text.empty()) out = kHeader;
  // The views point at the keys inside `changes`, which must not be altered while this runs.
  std::vector<std::string_view> done;  // changed keys already written (or dropped)
  ForEachLine(text, [&](std::string_view line) {
    const LineEntry entry = ReadLine(line);
    const auto change = entry.key ? changes.find(*entry.key) : changes.end();
    if (change == changes.end()) {
      out.append(line);
      out.push_back('\n');
      return;
    }
    // Drops later duplicates of a changed key. ParsePreferences() lets the last line win, so one
    // left behind would override the new value or bring a deleted key back.
    if (std::find(done.begin(), done.end(), change->first) != done.end()) return;
    done.push_back(change->first);
    if (change->second) AppendEntry(out, change->first, *change->second);
  });
  // Keys the text did not hold go to the end; deletions of such keys need no line.
  for (const auto& [key, value] : changes) {
    if (value && std::find(done.begin(), done.end(), key) == done.end()) AppendEntry(out, key, *value);
  }
  return out;
}

// ---- file form ----

namespace {

// Reads errno, so call it before anything else can change that.
std::string ErrnoText(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// "prefs" gives ".", "/prefs" gives "/" and "/a/prefs" gives "/a".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For "/a/prefs" this is ".prefs.tmp-". Save() and RemoveStaleTempFiles() must both use it, or
// leftovers would not be found.
std::string TempPrefixFor(const std::string& path) { return "." + BaseName(path) + ".tmp-"; }

// Opens the store's file for reading without waiting on a FIFO; anything but a regular
// file is refused. An invalid descriptor with errno ENOENT means there is no file.
Result<UniqueFd> OpenForReading(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.Valid()) {
    if (errno == ENOENT) return UniqueFd();
    return Error{ErrnoText("cannot open", path)};
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Error{ErrnoText("cannot read", path)};
  if (!S_ISREG(info.st_mode)) return Error{path + " is not a regular file"};
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  // Non-blocking mode was only for the open; the reads that follow get an ordinary descriptor.
  if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Where a save must write: the file a chain of symlinks ends at (the link stays a link),
// or the path itself.
std::string WriteTargetOf(const std::string& path) {
  std::string current = path;
  // The limit ends a loop of links that point at each other.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    // A path that does not exist also stops here, so saving through a dangling link creates the
    // file it names.
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
    // A name that fills the whole buffer may have been cut short, so it is not followed.
    if (length <= 0 || static_cast<size_t>(length) >= link.size()) break;
    link.resize(static_cast<size_t>(length));
    // A relative link counts from the folder that holds it: "/a/prefs" linking to "../b/p" gives
    // "/a/../b/p".
    current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  return current;
}

void LogBadLines(const std::string& path, const std::vector<int>& badLines) {
  if (badLines.empty()) return;
  std::string numbers;
  // Names the first five lines at most, which keeps the warning short for a badly damaged file.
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

// Loads at once, so reads work before the first Poll(); without a file the store starts empty.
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
  // stat() follows symlinks as the open in Reload() does, so both look at the same file. Creation,
  // removal and replacement each show as a difference.
  if (IdentityAt(path_) != identity_) Reload();
}

FilePreferenceStore::FileIdentity FilePreferenceStore::IdentityAt(const std::string& path) {
  struct stat info {};
  FileIdentity now;
  if (::stat(path.c_str(), &info) == 0) {
    now.exists = true;
    now.device = info.st_dev;
    now.inode = info.st_ino;
    now.size = static_cast<uint64_t>(info.st_size);
    now.modifiedSeconds = info.st_mtim.tv_sec;
    now.modifiedNanos = info.st_mtim.tv_nsec;
    now.changedSeconds = info.st_ctim.tv_sec;
    now.changedNanos = info.st_ctim.tv_nsec;
  }
  return now;
}

void FilePreferenceStore::Reload() {
  auto opened = OpenForReading(path_);
  if (!opened) {
    // Recognised by the ending of OpenForReading()'s message, so the two texts must be changed
    // together.
    if (opened.ErrorText().ends_with("is not a regular file")) {
      // A non-empty refused_ means this was already logged, so it is not repeated at each reload.
      if (refused_.empty()) Log::Error("Preferences: " + opened.ErrorText() + "; it is neither read nor written");
      refused_ = opened.ErrorText();
      fileEntries_.clear();
      identity_ = IdentityAt(path_);  // looked at again only when something else is put there
      pinned_ = UniqueFd();
      Rebuild();
      return;
    }
    Log::Warning("Preferences: " + opened.ErrorText());
    return;  // keep what we had; try again next poll
  }
  refused_.clear();
  UniqueFd fd = std::move(opened).Value();
  // No file is a normal state: the file's entries go, but unsaved changes stay visible through
  // Rebuild().
  if (!fd.Valid()) {
    fileEntries_.clear();
    identity_ = {};
    pinned_ = UniqueFd();
    Rebuild();
    return;
  }
  // Taken before the read and from the open descriptor. If another process changes the file during
  // the read, the identity kept is the older one, and the next Poll() loads again.
  FileIdentity identity = IdentityOf(fd.Get());
  auto text = ReadWholeFd(fd.Get(), path_);
  if (!text) {
    // identity_ stays as it was, so a file that differed from it still does at the next Poll().
    Log::Warning("Preferences: " + text.ErrorText());
    return;
  }
  ParsedPreferences parsed = ParsePreferences(text.Value());
  LogBadLines(path_, parsed.badLines);
  fileEntries_ = std::move(parsed.entries);
  identity_ = identity;
  // Keeping the file open stops the system from giving its inode number to a new file, which could
  // otherwise pass for this one.
  pinned_ = std::move(fd);
  Rebuild();
}

// Lays the unsaved changes over the file's entries: with a=1, b=2 in the file and dirty_ holding
// a=5 and b without a value, the view is just a=5. Needed after each change to fileEntries_.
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
  // Copied here, because the value itself is moved into dirty_ below.
  if (value) view_.insert_or_assign(std::string(key), *value);
  else if (auto found = view_.find(key); found != view_.end()) view_.erase(found);
  // A deletion is recorded even for a key not in view, since another process may have written it
  // after our last read.
  dirty_.insert_or_assign(std::string(key), std::move(value));
}

void FilePreferenceStore::DeleteAll() {
  // Deletes every key known now; a key another process adds later survives, as it
  // would had we saved first.
  for (const auto& entry : fileEntries_) dirty_.insert_or_assign(entry.first, std::nullopt);
  // Keys set but not yet saved become deletions as well, so no earlier change comes back at the
  // next save.
  for (auto& entry : dirty_) entry.second = std::nullopt;
  view_.clear();
}

// Save() itself writes even when nothing has changed; this form skips the lock and the write.
Status FilePreferenceStore::SaveIfDirty() { return dirty_.empty() ? Status{} : Save(); }

// Each early return leaves dirty_ as it was, so a failed save loses no change and can be tried
// again.
Status FilePreferenceStore::Save() {
  // A symlinked store stays a link: the lock, the temp file and the rename are the target's.
  const std::string target = WriteTargetOf(path_);
  if (Status folder = EnsureFolder(FolderOf(target)); !folder) return folder;
  // The lock is a file of its own, because a save replaces the target: a lock on the old target
  // would not hold off a process that opens the new one. It is left in place afterwards.
  std::string lockPath = target + ".lock";
  UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600));
  if (!lock.Valid()) return Error{ErrnoText("cannot open", lockPath)};
  // Waits until the other holder is done; a signal that interrupts the wait just starts it again.
  while (::flock(lock.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) return Error{ErrnoText("cannot lock", lockPath)};
  }
  RemoveStaleTempFiles(target);

  // Re-read under the lock: whatever another process saved since our last poll stays,
  // and every line we do not change is written back as it was.
  auto opened = OpenForReading(target);
  if (!opened) {
    if (opened.ErrorText().ends_with("is not a regular file")) refused_ = opened.ErrorText();
    return Error{opened.ErrorText()};
  }
  std::string text;
  // With no file yet, the text stays empty and the merge begins with the header.
  if (opened.Value().Valid()) {
    const FileIdentity before = IdentityOf(opened.Value().Get());
    auto read = ReadWholeFd(opened.Value().Get(), target);
    if (!read) return Error{read.ErrorText()};
    text = std::move(read).Value();
    // Warns only about a version not loaded before; Reload() has already reported the bad lines of
    // the known one.
    if (!(before == identity_)) LogBadLines(path_, ParsePreferences(text).badLines);
  }
  std::string merged = MergePreferences(text, dirty_);

  AtomicWriteOptions options;
  options.tempPrefix = TempPrefixFor(target);
  options.midWriteHookForTest = midSaveHook_;
  auto written = WriteFileAtomically(target, merged, options);
  if (!written) return Error{written.ErrorText()};

  refused_.clear();
  // Adopts the file just written as the known one, so the next Poll() does not reload our own
  // save.
  identity_ = IdentityOf(written.Value().Get());
  pinned_ = std::move(written.Value());
  // Parsed from the merged text, not from view_, so that entries other processes saved in the
  // meantime show up too.
  fileEntries_ = ParsePreferences(merged).entries;
  // Cleared only now that the file holds the changes, and before Rebuild(), which would otherwise
  // lay them over it once more.
  dirty_.clear();
  Rebuild();
  return {};  // the lock goes with `lock`
}

}  // namespace Terrace
