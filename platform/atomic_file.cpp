/*
 * Moves whole files to and from memory through POSIX descriptors, each owned by a UniqueFd.
 * WriteFileAtomically sends the bytes through WriteAll in two parts, and each failure between
 * creating the temp file and the rename goes through one lambda that unlinks it. ReadWholeFile
 * opens a path and leaves the loop to ReadWholeFd.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Terrace {
namespace {

std::string ErrnoText(const std::string& what, const std::string& path, int error) {
  return what + " " + path + ": " + std::strerror(error);
}

// write may take fewer bytes than offered, so the loop drops the part taken and offers the rest;
// an interrupted call is repeated. Empty input succeeds without a call.
Status WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Error{ErrnoText("cannot write", path, errno)};
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

std::atomic<unsigned> tempCounter{0};

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

Result<UniqueFd> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                     const AtomicWriteOptions& options) {
  // "a/b" gives folder "a", "/b" gives "/", and "b" gives ".". The temp file must share the
  // target's folder because rename cannot cross file systems.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string prefix = options.tempPrefix.empty() ? ".terrace-tmp-" : options.tempPrefix;
  std::string temp = folder + "/" + prefix + std::to_string(::getpid()) + "-" +
                     std::to_string(tempCounter.fetch_add(1));

  // O_EXCL refuses a name that already exists instead of overwriting it. The 0600 mode stays with
  // the file after the rename.
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.Valid()) return Error{ErrnoText("cannot create", temp, errno)};
  auto fail = [&](Error error) -> Result<UniqueFd> {
    ::unlink(temp.c_str());
    return error;
  };
  // Five bytes split into two and three, with the test hook between them.
  size_t half = bytes.size() / 2;
  if (Status s = WriteAll(fd.Get(), bytes.substr(0, half), temp); !s) return fail(Error{s.ErrorText()});
  if (options.midWriteHookForTest) options.midWriteHookForTest();
  if (Status s = WriteAll(fd.Get(), bytes.substr(half), temp); !s) return fail(Error{s.ErrorText()});
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (::fsync(fd.Get()) != 0) return fail(Error{ErrnoText("cannot flush", temp, errno)});
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(Error{ErrnoText("cannot replace", path, errno)});
  // The rename itself is durable only once the folder's entry is on disk.
  UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.Valid()) ::fsync(folderFd.Get());
  // Renaming keeps the open file, so this descriptor now refers to the target; it is write-only
  // and stands at the end.
  return fd;
}

Result<std::string> ReadWholeFd(int fd, const std::string& pathForErrors) {
  std::string out;
  char buffer[16384];
  // A short read is not the end of the file; only a read of zero bytes is.
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Error{ErrnoText("cannot read", pathForErrors, errno)};
    }
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    if (errno == ENOENT) return Error{"no such file: " + path};
    return Error{ErrnoText("cannot open", path, errno)};
  }
  return ReadWholeFd(fd.Get(), path);
}

}  // namespace Terrace
