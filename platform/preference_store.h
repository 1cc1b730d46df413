// The persistent key-value store of ints, floats and strings that the host app and the
// player share (scene_id, unity_config, vote history...). A key holds one value of one
// type; setting another type replaces it, and reading it as a different type gives the
// caller's default. Used on the frame loop only. Forms: MemoryPreferenceStore (tests)
// and FilePreferenceStore (desktop; another process may write the same file).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/atomic_file.h"
#include "engine/core/result.h"

namespace Terrace {

using PreferenceValue = std::variant<int32_t, float, std::string>;
using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;
// Keys set (a value) or deleted (nullopt) since the last save.
using PreferenceChanges = std::map<std::string, std::optional<PreferenceValue>, std::less<>>;

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  void SetInt(std::string_view key, int32_t value) { Store(key, value); }
  void SetFloat(std::string_view key, float value) { Store(key, value); }
  void SetString(std::string_view key, std::string_view value) { Store(key, std::string(value)); }
  bool HasKey(std::string_view key) const { return Find(key).has_value(); }
  void DeleteKey(std::string_view key) { Store(key, std::nullopt); }
  virtual void DeleteAll() = 0;

  // Writes every change to persistent storage now.
  virtual Status Save() = 0;
  // Saves only when something changed since the last save; the player calls it at the
  // end of each frame.
  virtual Status SaveIfDirty() = 0;
  // Picks up changes other processes made; the player calls it at the start of each
  // frame. Cheap when nothing changed.
  virtual void Poll() {}

  virtual std::optional<PreferenceValue> Find(std::string_view key) const = 0;

 protected:
  // nullopt deletes the key.
  virtual void Store(std::string_view key, std::optional<PreferenceValue> value) = 0;
};

// In memory, for tests: Save() only counts.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  void DeleteAll() override;
  Status Save() override;
  Status SaveIfDirty() override;
  std::optional<PreferenceValue> Find(std::string_view key) const override;

  int SaveCount() const { return saveCount_; }
  bool Dirty() const { return dirty_; }
  const PreferenceMap& Entries() const { return entries_; }

 protected:
  void Store(std::string_view key, std::optional<PreferenceValue> value) override;

 private:
  PreferenceMap entries_;
  int saveCount_ = 0;
  bool dirty_ = false;
};

// A text file, e.g. <data folder>/preferences.txt, shared with other processes (the
// host stand-in uses this same class). Poll() reloads the file when its identity
// (inode, size, modification time) changed; keys changed here and not yet saved win
// over the file. Save() takes an advisory lock (flock on "<path>.lock"), re-reads the
// file, merges our changes into it and replaces it atomically, so concurrent writers
// keep each other's keys and a crash mid-save leaves the previous file whole.
// File format, one key a line: TYPE TAB KEY TAB VALUE, TYPE i (int32), f (float) or
// s (string); KEY and VALUE escape \\ \t \n \r and \xHH (control bytes, ill-formed
// UTF-8); lines starting with '#' are comments. Numbers may carry a leading '+'; a float
// beyond float's range reads as infinity, one too small as zero. Lines the store cannot
// read (another type, an int beyond 32 bits, a raw tab) are skipped with one warning
// per load, and Save() writes them back exactly as they were, as it does every line
// whose key this store did not change. The path must name a regular file (or a
// symlink to one, which stays a link: saves replace its target); anything else (a
// FIFO, a folder) is refused with an error, never opened for reading.
class FilePreferenceStore final : public PreferenceStore {
 public:
  explicit FilePreferenceStore(std::string path);

  void DeleteAll() override;
  Status Save() override;
  Status SaveIfDirty() override;
  void Poll() override;
  std::optional<PreferenceValue> Find(std::string_view key) const override;

  const std::string& Path() const { return path_; }
  // Why the path is refused ("… is not a regular file"), or "" while it is usable.
  const std::string& RefusedBecause() const { return refused_; }
  bool Dirty() const { return !dirty_.empty(); }
  // Tests only: runs in the middle of writing the temp file during Save().
  void SetMidSaveHookForTest(std::function<void()> hook) { midSaveHook_ = std::move(hook); }

 protected:
  void Store(std::string_view key, std::optional<PreferenceValue> value) override;

 private:
  struct FileIdentity {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanos = 0, changedSeconds = 0, changedNanos = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  static FileIdentity IdentityOf(int fd);
  static FileIdentity IdentityAt(const std::string& path);
  void Reload();
  void Rebuild();

  std::string path_;
  PreferenceMap fileEntries_;  // as last read from (or written to) the file
  PreferenceChanges dirty_;
  PreferenceMap view_;  // fileEntries_ with dirty_ applied
  FileIdentity identity_;
  // The file last read stays open so its inode cannot be reused by the next writer's
  // temp file, which would make a change invisible to Poll().
  UniqueFd pinned_;
  std::function<void()> midSaveHook_;
  std::string refused_;
};

// The text form of a store (shared by the file store and its tests).
std::string FormatPreferences(const PreferenceMap& entries);
// Parses the text form; counts and numbers unreadable lines instead of failing.
struct ParsedPreferences {
  PreferenceMap entries;
  std::vector<int> badLines;  // 1-based line numbers
};
ParsedPreferences ParsePreferences(std::string_view text);
// The text form after `changes` (nullopt deletes the key): the first line of a changed
// key gives its new line (or none), later lines of that key go; every other line, read
// or not, stays byte for byte; keys not in the text are appended in key order.
std::string MergePreferences(std::string_view text, const PreferenceChanges& changes);

}  // namespace Terrace
