/*
 * Answers host calls from an in-process class table, or with an error while detached, and keeps a
 * copy of the request and its outcome.
 */
#include "platform/host_bridge/fake_host_bridge.h"

namespace Terrace {

// Empties the queue as it hands it over, so a notice is delivered once.
std::vector<HostNotice> FakeHostBridge::Poll() {
  std::vector<HostNotice> out(notices_.begin(), notices_.end());
  notices_.clear();
  return out;
}

std::vector<std::string> FakeHostBridge::CallLines() const {
  std::vector<std::string> lines;
  for (const RecordedCall& call : calls_) {
    std::string line = std::string(HostCallKindName(call.request.kind)) + " " + call.request.className;
    if (!call.request.member.empty()) line += "." + call.request.member;
    lines.push_back(std::move(line));
  }
  return lines;
}

Result<HostValue> FakeHostBridge::Exchange(const HostRequest& request) {
  Result<HostValue> result =
      attached_ ? classes_.Handle(request)
                : Result<HostValue>(Error{"java.lang.ClassNotFoundException: " + request.className +
                                          " (no host app attached)"});
  // Recorded after the handler has run. Calls that HostBridge::Run refuses itself, such as one on
  // a null object, do not get this far and leave no record.
  RecordedCall call;
  call.request = request;
  call.ok = result.Ok();
  if (result) call.value = result.Value();
  else call.error = result.ErrorText();
  calls_.push_back(std::move(call));
  return result;
}

}  // namespace Terrace
