// The test form of the host bridge: the host app's classes are registered in-process
// (a HostClassTable with handlers), every call is recorded with its outcome, and tests
// push the notices the host would send. Detached, it fails every call as NullHostBridge
// does. Owned by the test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/host_bridge/host_bridge.h"
#include "platform/host_bridge/host_class_table.h"

namespace Terrace {

class FakeHostBridge final : public HostBridge {
 public:
  struct RecordedCall {
    HostRequest request;
    bool ok = false;
    HostValue value;    // when ok
    std::string error;  // when not
  };

  HostClassTable& Classes() { return classes_; }

  bool Attached() const override { return attached_; }
  void SetAttached(bool attached) { attached_ = attached; }

  void PushNotice(std::string_view name) { notices_.push_back(HostNoticeFromName(name)); }
  std::vector<HostNotice> Poll() override;

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  // One line per call, e.g. "construct com.x.Dispatcher", "call com.x.Dispatcher.quitUnityActivity",
  // "callStatic java.util.Locale.getDefault", "getStatic com.x.Y.currentActivity".
  std::vector<std::string> CallLines() const;
  void ClearCalls() { calls_.clear(); }

 protected:
  Result<HostValue> Exchange(const HostRequest& request) override;

 private:
  HostClassTable classes_;
  std::vector<RecordedCall> calls_;
  std::deque<HostNotice> notices_;
  bool attached_ = true;
};

}  // namespace Terrace
