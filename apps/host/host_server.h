// The host stand-in's end of the bridge: a Unix socket on which the player connects,
// requests answered by the ClubHostApp in arrival order, and notices sent back. One
// player at a time; a new connection replaces the old one (a restarted player). Driven
// by Step() from one thread; owns the socket file and removes it when destroyed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "apps/host/club_host_app.h"
#include "platform/host_bridge/host_wire.h"

namespace Terrace::Host {

class HostServer {
 public:
  static Result<std::unique_ptr<HostServer>> Listen(const std::string& socketPath, ClubHostApp& app);
  ~HostServer();
  HostServer(const HostServer&) = delete;
  HostServer& operator=(const HostServer&) = delete;

  // Waits up to `timeoutMs` for a connection or a request, then handles everything
  // that has arrived.
  void Step(int timeoutMs);

  bool Connected() const { return client_.Open(); }
  // Sends a notice to the connected player; an error when none is connected.
  Status SendNotice(std::string_view name);
  const std::string& SocketPath() const { return path_; }
  // Connections accepted so far.
  int Connections() const { return connections_; }

 private:
  HostServer(std::string path, UniqueFd listener, ClubHostApp& app);
  void Serve(const std::string& line);

  std::string path_;
  UniqueFd listener_;
  ClubHostApp& app_;
  HostLineChannel client_;
  int connections_ = 0;
};

}  // namespace Terrace::Host
