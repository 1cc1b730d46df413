// Strings and bytes (encoded images) kept under names in the app's private folder:
// "crc", "headshots/https://host/a/b.png". Any name is allowed; each maps to its own
// file inside the folder and can never reach outside it. A name's leading plain
// segments are real folders, so DeleteDirectory("headshots") drops every headshot.
// Forms: FileSaveFileStore (desktop, atomic writes) and MemorySaveFileStore (tests).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace Terrace {

class SaveFileStore {
 public:
  virtual ~SaveFileStore() = default;

  virtual Status WriteBytes(std::string_view name, std::span<const uint8_t> bytes) = 0;
  virtual Result<std::vector<uint8_t>> ReadBytes(std::string_view name) const = 0;
  Status WriteString(std::string_view name, std::string_view text);
  Result<std::string> ReadString(std::string_view name) const;

  virtual bool Exists(std::string_view name) const = 0;
  virtual bool DirectoryExists(std::string_view folder) const = 0;
  // Errors when there is no such file / folder.
  virtual Status DeleteFile(std::string_view name) = 0;
  virtual Status DeleteDirectory(std::string_view folder) = 0;  // with everything in it

  // Stores the bytes without waiting for the disk, for a copy that can be fetched again
  // (a downloaded picture): Exists and ReadBytes see them at once, the file is written
  // (atomically, replacing any old one) on the store's own thread, and a failure is
  // logged ("Could not store file: ..."). Deleting, a plain WriteBytes and the store's
  // end first wait for the writes still pending. This form writes at once.
  virtual void WriteBytesSoon(std::string_view name, std::span<const uint8_t> bytes);
};

// Where a name lives: its folders (the leading plain segments: letters, digits, '-',
// '_' and '.', not starting with '.', up to 64 bytes, at most 8 deep) and one file
// name for the rest, percent-encoded (every byte outside [A-Za-z0-9_.-], a leading
// '.', and '/'), with an over-long rest shortened to a prefix, '~' and its SHA-256.
// The mapping is one to one; an empty name is an error.
struct SaveFileLocation {
  std::vector<std::string> folders;
  std::string fileName;
  std::string RelativePath() const;
};
Result<SaveFileLocation> LocateSaveFile(std::string_view name);
// Folders named to DirectoryExists / DeleteDirectory: every segment must be plain.
Result<std::vector<std::string>> LocateSaveFolder(std::string_view folder);

class FileSaveFileStore final : public SaveFileStore {
 public:
  // The folder is created on the first write.
  explicit FileSaveFileStore(std::string rootFolder);
  ~FileSaveFileStore() override;  // waits for the writes still pending
  FileSaveFileStore(const FileSaveFileStore&) = delete;
  FileSaveFileStore& operator=(const FileSaveFileStore&) = delete;

  Status WriteBytes(std::string_view name, std::span<const uint8_t> bytes) override;
  Result<std::vector<uint8_t>> ReadBytes(std::string_view name) const override;
  bool Exists(std::string_view name) const override;
  bool DirectoryExists(std::string_view folder) const override;
  Status DeleteFile(std::string_view name) override;
  Status DeleteDirectory(std::string_view folder) override;
  // On the store's writer thread (started with the first such write).
  void WriteBytesSoon(std::string_view name, std::span<const uint8_t> bytes) override;
  // Waits until every write asked for so far is on the disk (any thread).
  void Flush() const;

  const std::string& RootFolder() const { return root_; }
  // Runs after each write or delete that succeeded, on the thread that did it (the
  // browser's build, which has no writer thread, stores the folder then); empty by default.
  std::function<void()> afterChange;
  // The file that holds a name (for tests and tools), or "" for an empty name.
  std::string PathOf(std::string_view name) const;

 private:
  struct Writer;
  Status WriteNow(std::string_view name, std::span<const uint8_t> bytes) const;
  std::string root_;
  std::unique_ptr<Writer> writer_;
};

// In memory, with the same folder rules as the file form (a folder exists once a file
// was written below it, until it is deleted).
class MemorySaveFileStore final : public SaveFileStore {
 public:
  Status WriteBytes(std::string_view name, std::span<const uint8_t> bytes) override;
  Result<std::vector<uint8_t>> ReadBytes(std::string_view name) const override;
  bool Exists(std::string_view name) const override;
  bool DirectoryExists(std::string_view folder) const override;
  Status DeleteFile(std::string_view name) override;
  Status DeleteDirectory(std::string_view folder) override;

  size_t FileCount() const { return files_.size(); }

 private:
  std::map<std::string, std::vector<uint8_t>, std::less<>> files_;  // by relative path
  std::set<std::string, std::less<>> folders_;                      // relative paths
};

}  // namespace Terrace
