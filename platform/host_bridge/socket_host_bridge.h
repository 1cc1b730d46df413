// The desktop form of the host bridge: the host app is the host stand-in (terrace-host)
// on the other end of a Unix socket, spoken to in the line protocol of host_wire.h.
// Each call sends one request and blocks until its answer arrives, as JNI would, or
// until the time-out passes (the call then fails with its one log line; a late answer
// is dropped). Notices that arrive meanwhile are kept for Poll(). Owned by the player
// (or a test); used on the frame loop only.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/host_bridge/host_bridge.h"
#include "platform/host_bridge/host_wire.h"

namespace Terrace {

struct SocketHostBridgeOptions {
  int timeoutMs = 5000;  // per call; the host stand-in answers in well under a millisecond
};

class SocketHostBridge final : public HostBridge {
 public:
  // Connects to the host stand-in listening at `socketPath`; an error when nothing
  // listens there.
  static Result<std::unique_ptr<SocketHostBridge>> Connect(const std::string& socketPath,
                                                           SocketHostBridgeOptions options = {});

  bool Attached() const override { return channel_.Open(); }
  // Reads what the host sent without waiting; a closed connection gives one Detached.
  std::vector<HostNotice> Poll() override;

  const std::string& SocketPath() const { return path_; }

 protected:
  Result<HostValue> Exchange(const HostRequest& request) override;

 private:
  SocketHostBridge(std::string path, UniqueFd fd, SocketHostBridgeOptions options);
  // Handles one line from the host: queues a notice, or fills `answer` when it is the
  // response to `awaitedId`.
  void HandleLine(const std::string& line, int64_t awaitedId, std::optional<Result<HostValue>>& answer);
  void NoteClosed();

  std::string path_;
  HostLineChannel channel_;
  SocketHostBridgeOptions options_;
  std::deque<HostNotice> notices_;
  int64_t nextId_ = 1;
  bool detachReported_ = false;
};

// "<data folder>/host.sock": where the host stand-in listens unless told otherwise.
std::string DefaultHostSocketPath(const std::string& dataFolder);

// The bridge for the player: connected to the host stand-in at `socketPath`, or, when
// the path is empty or nothing listens there (one log line), a NullHostBridge.
std::unique_ptr<HostBridge> OpenHostBridge(const std::string& socketPath, SocketHostBridgeOptions options = {});

}  // namespace Terrace
