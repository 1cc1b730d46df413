// Strings and bytes (encoded images) kept under names in the app's private folder:
// "crc", "headshots/https://host/a/b.png". Any name is allowed; each maps to its own
// file inside the folder and can never reach outside it. A name's leading plain
// segments are real folders, so DeleteDirectory("headshots") drops every headshot.
// Forms: FileSaveFileStore (desktop, atomic writes) and MemorySaveFileStore (tests).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

  Status WriteBytes(std::string_view name, std::span<const uint8_t> bytes) override;
  Result<std::vector<uint8_t>> ReadBytes(std::string_view name) const override;
  bool Exists(std::string_view name) const override;
  bool DirectoryExists(std::string_view folder) const override;
  Status DeleteFile(std::string_view name) override;
  Status DeleteDirectory(std::string_view folder) override;

  const std::string& RootFolder() const { return root_; }
  // Runs after each write or delete that succeeded (the browser's build stores the folder
  // then); empty by default.
  std::function<void()> afterChange;
  // The file that holds a name (for tests and tools), or "" for an empty name.
  std::string PathOf(std::string_view name) const;

 private:
  std::string root_;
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
