/*
 * Carries calls to a host app over a Unix socket and blocks for each answer. Exchange writes a
 * numbered request, then reads lines until the response with that number comes back; Poll drains
 * what has arrived without waiting. Both pass their lines through HandleLine, so a notice that
 * turns up during a call is queued in notices_ and handed out by the next Poll. OpenHostBridge
 * falls back to a NullHostBridge, so its caller gets a bridge object either way.
 */
#include "platform/host_bridge/socket_host_bridge.h"

#include <chrono>

#include "engine/core/log.h"

namespace Terrace {

Result<std::unique_ptr<SocketHostBridge>> SocketHostBridge::Connect(const std::string& socketPath,
                                                                    SocketHostBridgeOptions options) {
  auto fd = ConnectUnixSocket(socketPath);
  if (!fd) return Error{fd.ErrorText()};
  return std::unique_ptr<SocketHostBridge>(new SocketHostBridge(socketPath, std::move(fd).Value(), options));
}

SocketHostBridge::SocketHostBridge(std::string path, UniqueFd fd, SocketHostBridgeOptions options)
    : path_(std::move(path)), channel_(std::move(fd)), options_(options) {}

void SocketHostBridge::NoteClosed() {
  // The flag is never cleared, so a failed write followed by later failed reads still queues a
  // single notice.
  if (detachReported_) return;
  detachReported_ = true;
  notices_.push_back(HostNoticeFromName("detached"));
}

void SocketHostBridge::HandleLine(const std::string& line, int64_t awaitedId,
                                  std::optional<Result<HostValue>>& answer) {
  if (line.empty()) return;
  auto message = DecodeHostMessage(line);
  if (!message) {
    Log::Warning("host bridge: ignored a message from the host: " + message.ErrorText());
    return;
  }
  HostMessage& m = message.Value();
  switch (m.kind) {
    case HostMessageKind::Notice: notices_.push_back(HostNoticeFromName(m.notice)); break;
    case HostMessageKind::Response:
      // An answer with another id is a late one to a call that already timed out.
      if (m.id == awaitedId) {
        // A response without a value becomes a failed result with the host's error text; both
        // forms fill `answer`, which ends the wait in Exchange.
        if (m.value) answer.emplace(std::move(*m.value));
        else answer.emplace(Error{m.error});
      }
      break;
    case HostMessageKind::Request: Log::Warning("host bridge: the host sent a request; the player takes none"); break;
  }
}

Result<HostValue> SocketHostBridge::Exchange(const HostRequest& request) {
  const std::string what = std::string(HostCallKindName(request.kind)) + " " + request.className +
                           (request.member.empty() ? "" : "." + request.member);
  if (!channel_.Open()) return Error{"java.lang.ClassNotFoundException: " + request.className + " (the host app went away)"};

  const int64_t id = nextId_++;
  if (Status sent = channel_.WriteLine(EncodeHostRequest(id, request)); !sent) {
    NoteClosed();
    return Error{"java.lang.ClassNotFoundException: " + request.className + " (the host app went away)"};
  }

  using Clock = std::chrono::steady_clock;
  // Fixed once per call, so notices and stale answers that wake the loop use up the same budget:
  // with 5000 ms and a notice after 1200 ms, the next read gets about 3800 ms.
  const auto deadline = Clock::now() + std::chrono::milliseconds(options_.timeoutMs);
  std::optional<Result<HostValue>> answer;
  for (;;) {
    // Buffered lines are handled before the clock is checked, so an answer already received counts
    // even when the deadline has just passed.
    while (auto line = channel_.NextLine()) {
      HandleLine(*line, id, answer);
      if (answer) return std::move(*answer);
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
      return Error{"java.util.concurrent.TimeoutException: the host app did not answer " + what + " within " +
                   std::to_string(options_.timeoutMs) + " ms"};
    if (Status read = channel_.ReadAvailable(static_cast<int>(left)); !read) {
      // Lines that arrived before the close still count.
      while (auto line = channel_.NextLine()) {
        HandleLine(*line, id, answer);
        if (answer) break;
      }
      NoteClosed();
      if (answer) return std::move(*answer);
      return Error{"java.lang.ClassNotFoundException: " + request.className + " (the host app went away: " +
                   read.ErrorText() + ")"};
    }
  }
}

std::vector<HostNotice> SocketHostBridge::Poll() {
  if (channel_.Open()) {
    Status read = channel_.ReadAvailable(0);
    // Request ids start at 1, so awaiting 0 matches no call made here: late responses fall away
    // and notices are kept.
    std::optional<Result<HostValue>> unused;
    while (auto line = channel_.NextLine()) HandleLine(*line, 0, unused);
    // Checked after the drain, so notices sent before the close come out ahead of "detached".
    if (!read) NoteClosed();
  }
  // Runs for a closed channel too, which delivers what an Exchange queued when it met the close.
  std::vector<HostNotice> out(notices_.begin(), notices_.end());
  notices_.clear();
  return out;
}

std::string DefaultHostSocketPath(const std::string& dataFolder) { return dataFolder + "/host.sock"; }

std::unique_ptr<HostBridge> OpenHostBridge(const std::string& socketPath, SocketHostBridgeOptions options) {
  if (socketPath.empty()) return std::make_unique<NullHostBridge>();
  auto bridge = SocketHostBridge::Connect(socketPath, options);
  if (!bridge) {
    Log::Warning("host bridge: " + bridge.ErrorText() + "; running without a host app");
    return std::make_unique<NullHostBridge>();
  }
  return std::move(bridge).Value();
}

}  // namespace Terrace
