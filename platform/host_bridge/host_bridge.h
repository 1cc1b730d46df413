// The player's side of the Android interop: calls from the player into the host app by
// class name (static fields and methods, constructors, instance methods), and the
// notices the host sends the player (shown again, hidden, asked to quit). A failure
// behaves as on a device: the call is lost, exactly one "AndroidJavaException: ..." line
// is logged, the caller gets an error result and goes on. Forms: SocketHostBridge (the
// desktop host stand-in), FakeHostBridge (tests), NullHostBridge (no host app).
// Used on the frame loop only; the calls block until the host answers, like JNI.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_bridge/host_value.h"
#include "engine/core/result.h"

namespace Terrace {

// The Android classes the player itself provides.
inline constexpr std::string_view kPlayerActivityClass = "com.terrace.player.PlayerActivity";
inline constexpr std::string_view kCurrentActivityField = "currentActivity";
inline constexpr std::string_view kLocaleClass = "java.util.Locale";

enum class HostCallKind { CallStatic, GetStatic, Construct, Call };
const char* HostCallKindName(HostCallKind kind);  // "callStatic", "getStatic", ...

// One call into the host. For Call, `object` names the receiver and `className` is its
// class; for the others `className` is the class named by the caller. `member` is the
// method or field name ("" for Construct).
struct HostRequest {
  HostCallKind kind = HostCallKind::CallStatic;
  std::string className;
  std::string member;
  HostObjectRef object;
  HostArgs args;
};

// What the host tells the player outside of a call.
enum class HostNoticeKind {
  Resume,    // the host shows the player again (after a hand-off: a new request is written)
  Pause,     // the host hides the player
  Quit,      // the host asks the player to end
  Detached,  // the connection to the host ended (raised by the bridge itself)
  Other,     // a notice this player does not know; `name` says which
};
struct HostNotice {
  HostNoticeKind kind = HostNoticeKind::Other;
  std::string name;  // "resume", "pause", "quit", "detached" or the unknown name
};
HostNotice HostNoticeFromName(std::string_view name);

class HostBridge {
 public:
  virtual ~HostBridge() = default;

  // True while a host app answers calls (on the desktop: the host stand-in is
  // connected). The player reports the Android platform to the features only then.
  virtual bool Attached() const = 0;

  Result<HostValue> CallStatic(std::string_view className, std::string_view method, HostArgs args = {});
  Result<HostValue> GetStatic(std::string_view className, std::string_view field);
  Result<HostValue> Construct(std::string_view className, HostArgs args = {});
  Result<HostValue> Call(const HostObjectRef& object, std::string_view method, HostArgs args = {});

  // Notices that arrived since the last poll, oldest first; never blocks. The player
  // polls once a frame.
  virtual std::vector<HostNotice> Poll() { return {}; }

  // The one log line of a failed call: "AndroidJavaException: " + the error text.
  static std::string FailureLine(std::string_view errorText);

 protected:
  // Performs the call. Errors are the host's exception text (for example
  // "java.lang.ClassNotFoundException: com.x.Y"); the caller logs them.
  virtual Result<HostValue> Exchange(const HostRequest& request) = 0;

 private:
  Result<HostValue> Run(HostRequest request);
};

// No host app: every call fails with its one log line; Attached() is false.
class NullHostBridge final : public HostBridge {
 public:
  bool Attached() const override { return false; }

 protected:
  Result<HostValue> Exchange(const HostRequest& request) override;
};

}  // namespace Terrace
