// The club host app of terrace-host, answering the player's host calls in-process: the
// same classes and the same printed call lines, without a socket or a second process.
#pragma once

#include <string>
#include <vector>

#include "apps/host/club_host_app.h"
#include "platform/host_bridge/host_bridge.h"

namespace Terrace::Testing {

using Host::ClubHostApp;
using Host::DefaultHostAppSettings;
using Host::HostAppSettings;

class ClubAppBridge final : public HostBridge {
 public:
  explicit ClubAppBridge(HostAppSettings settings = DefaultHostAppSettings())
      : app_(std::move(settings), [this](std::string_view line) { lines_.emplace_back(line); }) {}

  bool Attached() const override { return attached_; }
  void SetAttached(bool attached) { attached_ = attached; }
  // The host's printed lines ("host: quitUnityActivity on ..."), oldest first.
  const std::vector<std::string>& Lines() const { return lines_; }
  bool Printed(std::string_view prefix) const {
    for (const auto& l : lines_)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }
  void Clear() { lines_.clear(); }

 protected:
  Result<HostValue> Exchange(const HostRequest& request) override { return app_.Handle(request); }

 private:
  std::vector<std::string> lines_;
  ClubHostApp app_;
  bool attached_ = true;
};

}  // namespace Terrace::Testing
