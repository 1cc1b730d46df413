// Whole-file reads and crash-safe whole-file writes for the desktop stores: a write
// goes to a hidden temp file beside the target, is flushed to disk and renamed over
// the target, so a reader sees the old file or the new one, never a torn mix.
// Plain functions over POSIX calls; the caller owns the paths.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace Terrace {

// An open file descriptor, closed when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

struct AtomicWriteOptions {
  // Prefix of the temp file's name inside the target's folder; a pid and a counter
  // follow. Hidden (leading dot) so listings skip it.
  std::string tempPrefix;
  // Tests only: runs after half of the bytes reached the temp file, to simulate a
  // crash in the middle of a write.
  std::function<void()> midWriteHookForTest;
};

// Writes `bytes` to `path` atomically (temp file, fsync, rename, fsync of the folder).
// Returns the still-open descriptor of the new file (callers may fstat it or keep it).
Result<UniqueFd> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                     const AtomicWriteOptions& options = {});

// The whole file; "no such file: <path>" when it is missing.
Result<std::string> ReadWholeFile(const std::string& path);
// The rest of an open file from its current offset.
Result<std::string> ReadWholeFd(int fd, const std::string& pathForErrors);

}  // namespace Terrace
