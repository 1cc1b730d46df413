// The browser's form of the host bridge: the club's app is the page around the player
// (web/host.html plays it as terrace-host does on the desktop). The page offers a
// `terraceHost` object, on the player's own window or on the same-origin page that frames
// it, with exchange(line) answering one request line of host_wire.h synchronously (the
// calls block like JNI) and notices, a list of notice lines the bridge takes on Poll().
// Without such an object nothing is attached and every call fails with its log line.
#pragma once

#include "platform/host_bridge/host_bridge.h"

namespace Terrace {

class WebHostBridge final : public HostBridge {
 public:
  bool Attached() const override;
  std::vector<HostNotice> Poll() override;

 protected:
  Result<HostValue> Exchange(const HostRequest& request) override;

 private:
  int64_t nextId_ = 1;
};

}  // namespace Terrace
