// The line protocol between the player and the desktop host stand-in, and the Unix
// socket it runs on: one JSON object a line. The player sends requests with ids; the
// host answers each with the same id; the host may send notices at any time.
//   request  {"id":7,"op":"call","class":"C","member":"m","object":{"object":3,"class":"C"},"args":[...]}
//   response {"id":7,"value":V}   or   {"id":7,"error":"java.lang.NoSuchMethodError: ..."}
//   notice   {"notice":"resume"}
// Values: null, true/false, "text", {"int":1}, {"long":1}, {"float":1.5}, {"double":1.5}
// (non-finite numbers as "NaN", "Infinity", "-Infinity"), {"object":3,"class":"C"}.
// Shared by SocketHostBridge and terrace-host so both ends read the same format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/host_bridge/host_bridge.h"
#include "engine/core/result.h"

namespace Terrace {

std::string EncodeHostRequest(int64_t id, const HostRequest& request);
std::string EncodeHostResponse(int64_t id, const Result<HostValue>& result);
std::string EncodeHostNotice(std::string_view name);

enum class HostMessageKind { Request, Response, Notice };
struct HostMessage {
  HostMessageKind kind = HostMessageKind::Notice;
  int64_t id = 0;                 // requests and responses
  HostRequest request;            // Request
  std::optional<HostValue> value; // Response: the value, or nullopt with `error`
  std::string error;              // Response
  std::string notice;             // Notice
};
// An error for anything that is not one well-formed message.
Result<HostMessage> DecodeHostMessage(std::string_view line);

// A connected stream socket read and written in lines. Not thread-safe.
class HostLineChannel {
 public:
  HostLineChannel() = default;
  explicit HostLineChannel(UniqueFd fd) : fd_(std::move(fd)) {}

  bool Open() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }
  void Close() { fd_ = UniqueFd(); }

  // Writes the line and a newline, all of it; closes the channel on failure.
  Status WriteLine(std::string_view line);
  // Waits up to `timeoutMs` (0: not at all, -1: forever) for bytes and reads what is
  // there. An error when the peer closed the connection (the channel is then closed);
  // a time-out is not an error.
  Status ReadAvailable(int timeoutMs);
  // The next complete line already read (without its newline), if any.
  std::optional<std::string> NextLine();

  // A line longer than this closes the channel (a broken peer, not a message).
  static constexpr size_t kMaxLineBytes = 4 * 1024 * 1024;

 private:
  UniqueFd fd_;
  std::string buffer_;
  size_t scanned_ = 0;  // bytes of buffer_ known to hold no newline
};

// A client connection to the Unix socket at `path`.
Result<UniqueFd> ConnectUnixSocket(const std::string& path);
// A listening Unix socket at `path`; a stale socket file left there is replaced.
Result<UniqueFd> ListenUnixSocket(const std::string& path);

}  // namespace Terrace
