// The player's side of the bridge against the host stand-in on a real Unix socket:
// calls by class name, the one log line of every failure, time-outs, notices.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/core/log.h"
#include "platform/host_bridge/host_wire.h"
#include "platform/host_bridge/java_object.h"
#include "platform/host_bridge/socket_host_bridge.h"
#include "tests/host_bridge/served_host.h"

namespace Terrace {
namespace {

using Testing::ServedHost;

// A failed connect is recorded with EXPECT_TRUE, which does not end the test, and comes back as
// null, so a caller has to check the pointer with ASSERT_TRUE before using it.
std::unique_ptr<SocketHostBridge> ConnectTo(const ServedHost& host, int timeoutMs = 5000) {
  auto bridge = SocketHostBridge::Connect(host.SocketPath(), {timeoutMs});
  EXPECT_TRUE(bridge) << bridge.ErrorText();
  return bridge ? std::move(bridge).Value() : nullptr;
}

// Waits (bounded) until the bridge has polled `count` notices.
std::vector<HostNotice> PollFor(HostBridge& bridge, size_t count) {
  std::vector<HostNotice> all;
  // 400 rounds with a 5 ms sleep give up after about two seconds and return whatever came, so the
  // caller must check the size itself. One Poll may bring several notices, so the result can also
  // hold more than `count`.
  for (int i = 0; i < 400 && all.size() < count; ++i) {
    for (auto& n : bridge.Poll()) all.push_back(n);
    if (all.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return all;
}

// The setting is written with a hyphen. The first test expects the host to split it into language
// "es" and country "ES" and to log it as es_ES.
Host::HostAppSettings SpanishHost() {
  auto settings = Host::DefaultHostAppSettings();
  settings.locale = "es-ES";
  return settings;
}

TEST(SocketHostBridge, StaticCallFieldReadAndInstanceCallsReachTheHost) {
  ServedHost host(SpanishHost());
  auto bridge = ConnectTo(host);
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(bridge->Attached());
  // Opened after the connect, so that only lines logged by the calls below are counted.
  ScopedLogCapture log;

  JavaObject locale = JavaClass(*bridge, "java.util.Locale").CallStatic<JavaObject>("getDefault");
  ASSERT_FALSE(locale.IsNull());
  EXPECT_EQ(locale.ClassName(), "java.util.Locale");
  EXPECT_EQ(locale.Call<std::string>("getLanguage"), "es");
  EXPECT_EQ(locale.Call<std::string>("getCountry"), "ES");

  JavaObject activity = JavaClass(*bridge, "com.terrace.player.PlayerActivity").GetStatic<JavaObject>("currentActivity");
  ASSERT_FALSE(activity.IsNull());
  EXPECT_EQ(activity.ClassName(), "com.terrace.player.PlayerActivity");

  JavaObject dispatcher = JavaClass(*bridge, "com.quillon.kzqmvp.UnityDispatcherActivity").Construct();
  ASSERT_FALSE(dispatcher.IsNull());
  dispatcher.Call("quitUnityActivity");

  // The streamed front() is evaluated only when the expectation fails, that is, when there is a
  // first line to show.
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
  auto lines = host.Lines();
  // Each call waits for its answer before the next one starts, so the host's lines stand in call
  // order: three for the locale, one for the field read, one for the constructor, one for the
  // quit. Questions such as IsNull and ClassName add none.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "host: getDefault on java.util.Locale -> locale=es_ES");
  EXPECT_EQ(lines[1], "host: getLanguage on java.util.Locale -> \"es\"");
  EXPECT_EQ(lines[3], "host: get currentActivity on com.terrace.player.PlayerActivity -> activity");
  EXPECT_EQ(lines[4], "host: new com.quillon.kzqmvp.UnityDispatcherActivity");
  EXPECT_EQ(lines[5], "host: quitUnityActivity on com.quillon.kzqmvp.UnityDispatcherActivity");
  // The hand-off is seen by the host once the call has been answered.
  for (int i = 0; i < 200 && host.HandOffs().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // ServedHost copies hand-offs out of the app only after a server step has returned, which can be
  // later than the answer to the call. The loop above therefore allows about a second before the
  // count is checked.
  ASSERT_EQ(host.HandOffs().size(), 1u);
  EXPECT_EQ(host.HandOffs()[0].className, "com.quillon.kzqmvp.UnityDispatcherActivity");
}

TEST(SocketHostBridge, ConstructorArgumentsAndEveryValueTypeCrossTheSocket) {
  // The lambda runs inside the ServedHost constructor, before the socket is opened and the server
  // thread starts, so the class table is filled while no other thread uses it.
  ServedHost host(Host::DefaultHostAppSettings(), [](HostClassTable& classes) {
    classes.Define("com.test.Echo").StaticMethod("echo", 1, [](HostClassTable&, const HostArgs& args) {
      return Result<HostValue>(args[0]);
    });
    classes.Define("com.test.Pair")
        .Constructor(2,
                     [](HostClassTable&, HostObject& self, const HostArgs& args) -> Status {
                       // The arguments are kept in the object on the host's side. The player holds
                       // only a reference, so a later `describe` has to find them here.
                       self.fields["name"] = args[0];
                       self.fields["count"] = args[1];
                       return {};
                     })
        .Method("describe", 0, [](HostClassTable&, HostObject& self, const HostArgs&) -> Result<HostValue> {
          // AsString and AsInt give null for a value of another kind, so both are checked before
          // they are read. Had the socket changed a type on the way, the call would fail with this
          // error.
          const std::string* name = self.fields["name"].AsString();
          const int32_t* count = self.fields["count"].AsInt();
          if (!name || !count) return Error{"java.lang.IllegalStateException: bad fields"};
          return HostValue(*name + " x" + std::to_string(*count));
        });
  });
  auto bridge = ConnectTo(host);
  ASSERT_TRUE(bridge);
  ScopedLogCapture log;

  // Values at the edges of their types. The smallest int32 is written as a subtraction because the
  // literal 2147483648 does not fit an int; 9007199254740993 is 2^53 + 1, which a double would
  // round; -1e300 lies outside the range of a float. The string matters because the channel
  // carries one message per line: a raw newline inside it would cut the message in two.
  const HostValue values[] = {HostValue(),
                              HostValue(true),
                              HostValue(int32_t{-2147483647 - 1}),
                              HostValue(int64_t{9007199254740993}),  // not exact as a double
                              HostValue(0.1f),
                              HostValue(-1e300),
                              HostValue(std::numeric_limits<double>::infinity()),
                              HostValue(std::string("quote \" backslash \\ newline \n tab \t bell \x07 é ⚽")),
                              HostValue(std::string())};
  for (const HostValue& v : values) {
    auto echoed = bridge->CallStatic("com.test.Echo", "echo", {v});
    ASSERT_TRUE(echoed) << DescribeHostValue(v) << ": " << echoed.ErrorText();
    EXPECT_EQ(echoed.Value(), v) << DescribeHostValue(v) << " came back as " << DescribeHostValue(echoed.Value());
  }
  // NaN is unequal to itself, so it cannot go through the EXPECT_EQ of the loop above. Its kind is
  // checked first, then its value with isnan.
  auto nan = bridge->CallStatic("com.test.Echo", "echo", {HostValue(std::numeric_limits<float>::quiet_NaN())});
  ASSERT_TRUE(nan && nan.Value().AsFloat());
  EXPECT_TRUE(std::isnan(*nan.Value().AsFloat()));

  // The plain C++ arguments become a string and an int value on the way, which `describe` joins as
  // "ball" + " x" + "3".
  JavaObject pair = JavaClass(*bridge, "com.test.Pair").Construct("ball", 3);
  ASSERT_FALSE(pair.IsNull());
  EXPECT_EQ(pair.Call<std::string>("describe"), "ball x3");
  // An object passed back to the host as an argument keeps its identity.
  auto same = bridge->CallStatic("com.test.Echo", "echo", {HostValue(pair.Ref())});
  ASSERT_TRUE(same);
  EXPECT_EQ(same.Value(), HostValue(pair.Ref()));
  EXPECT_TRUE(log.Lines().empty());
}

TEST(SocketHostBridge, WhatTheHostLacksFailsWithExactlyOneLogLineAndTheBridgeGoesOn) {
  ServedHost host;
  auto bridge = ConnectTo(host);
  ASSERT_TRUE(bridge);
  // Made before the table so that the instance cases have a live receiver. All cases share it and
  // the one bridge, so a failure that broke either would show in the cases after it.
  JavaObject dispatcher = JavaClass(*bridge, "com.quillon.kzqmvp.UnityDispatcherActivity").Construct();
  ASSERT_FALSE(dispatcher.IsNull());

  struct Case {
    const char* what;
    // Kept as a closure so that the call runs in the loop, while that case's own log capture is
    // open.
    std::function<Result<HostValue>()> call;
    std::string line;
  };
  // Methods are looked up by name and number of arguments together, so quitUnityActivity with one
  // argument is reported as a missing method and not as a bad argument. An argument of the wrong
  // kind, as for startIntent, passes the lookup and fails in the method itself.
  const Case cases[] = {
      {"unknown class", [&] { return bridge->CallStatic("com.x.Y", "go"); },
       "AndroidJavaException: java.lang.ClassNotFoundException: com.x.Y"},
      {"unknown static method",
       [&] { return bridge->CallStatic("java.util.Locale", "getAvailableLocales"); },
       "AndroidJavaException: java.lang.NoSuchMethodError: no static method getAvailableLocales(0 arguments) in "
       "java.util.Locale"},
      {"unknown field", [&] { return bridge->GetStatic("com.terrace.player.PlayerActivity", "lastActivity"); },
       "AndroidJavaException: java.lang.NoSuchFieldError: no static field lastActivity in "
       "com.terrace.player.PlayerActivity"},
      {"unknown instance method", [&] { return bridge->Call(dispatcher.Ref(), "finishAffinity"); },
       "AndroidJavaException: java.lang.NoSuchMethodError: no method finishAffinity(0 arguments) in "
       "com.quillon.kzqmvp.UnityDispatcherActivity"},
      {"wrong number of arguments", [&] { return bridge->Call(dispatcher.Ref(), "quitUnityActivity", {true}); },
       "AndroidJavaException: java.lang.NoSuchMethodError: no method quitUnityActivity(1 argument) in "
       "com.quillon.kzqmvp.UnityDispatcherActivity"},
      {"constructor with arguments", [&] { return bridge->Construct("com.quillon.kzqmvp.UnityDispatcherActivity", {1}); },
       "AndroidJavaException: java.lang.NoSuchMethodError: no constructor(1 argument) in "
       "com.quillon.kzqmvp.UnityDispatcherActivity"},
      {"null receiver", [&] { return bridge->Call(HostObjectRef{}, "getLanguage"); },
       "AndroidJavaException: java.lang.NullPointerException: Attempt to invoke method 'getLanguage' on a null object "
       "reference"},
      {"an intent that is not one", [&] { return bridge->Call(dispatcher.Ref(), "startIntent", {"intent"}); },
       "AndroidJavaException: java.lang.IllegalArgumentException: startIntent expects an Intent, got \"intent\""},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the count below covers this one call.
    ScopedLogCapture log;
    auto result = c.call();
    EXPECT_FALSE(result) << c.what;
    ASSERT_EQ(log.Lines().size(), 1u) << c.what;
    EXPECT_EQ(log.Lines()[0], c.line) << c.what;
    // The caller gets the same text as the log, less the prefix: for the first case the error is
    // "java.lang.ClassNotFoundException: com.x.Y".
    EXPECT_EQ("AndroidJavaException: " + result.ErrorText(), c.line) << c.what;
  }

  // The typed handles give the empty value after their one line.
  ScopedLogCapture log;
  EXPECT_TRUE(JavaClass(*bridge, "com.x.Y").Construct().IsNull());
  // The host answers this call; it is the typed handle that cannot turn the object into an int,
  // logs its line and gives 0.
  EXPECT_EQ(JavaClass(*bridge, "java.util.Locale").CallStatic<int>("getDefault"), 0);  // an object, not an int
  // A default-made JavaObject was never given a bridge, yet it must log and return like any other
  // null receiver.
  EXPECT_EQ(JavaObject().Call<std::string>("getCountry"), "");
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "AndroidJavaException: java.lang.NoSuchMethodError: getDefault returns object, not int");
  EXPECT_EQ(lines[2],
            "AndroidJavaException: java.lang.NullPointerException: Attempt to invoke method 'getCountry' on a null "
            "object reference");

  // Still attached and answering.
  EXPECT_TRUE(bridge->Attached());
  EXPECT_TRUE(bridge->GetStatic("com.terrace.player.PlayerActivity", "currentActivity"));
}

// A host that reads requests and answers only when told to: for time-outs and late answers.
class SilentHost {
 public:
  // Listens from here on, so a bridge can connect before Accept is called on the same thread.
  // Failure is thrown because gtest's ASSERT macros return from their function and cannot be used
  // in a constructor.
  SilentHost() {
    auto listener = ListenUnixSocket(Path());
    if (!listener) throw std::runtime_error(listener.ErrorText());
    listener_ = std::move(listener).Value();
  }
  std::string Path() const { return (folder_ / "silent.sock").string(); }
  // Accepts the bridge's connection (it is queued by the kernel until then).
  void Accept() { channel_ = HostLineChannel(UniqueFd(::accept(listener_.Get(), nullptr, nullptr))); }
  // Looks for a complete line already held before reading more, so requests that arrive together
  // are returned one per call. After 400 rounds without one it gives an empty string, and the
  // callers assert on the decoded result.
  std::string NextRequest() {
    for (int i = 0; i < 400; ++i) {
      if (auto line = channel_.NextLine()) return *line;
      (void)channel_.ReadAvailable(10);
    }
    return "";
  }
  // A failed ASSERT returns from Send only; the calling test runs on and is marked as failed.
  void Send(const std::string& line) { ASSERT_TRUE(channel_.WriteLine(line)); }
  void Close() { channel_.Close(); }

 private:
  // Declared first, so the folder exists before the constructor binds a socket in it and is
  // destroyed after the channel and the listener.
  Testing::TempDir folder_{"terrace-host-silent"};
  UniqueFd listener_;
  HostLineChannel channel_;
};

TEST(SocketHostBridge, AHostThatDoesNotAnswerTimesOutWithOneLineAndALateAnswerIsDropped) {
  SilentHost host;
  // The short limit lets the unanswered call fail quickly. It also holds for the second call, so
  // the answering thread has to reply within 150 ms of it.
  auto connected = SocketHostBridge::Connect(host.Path(), {150});
  ASSERT_TRUE(connected) << connected.ErrorText();
  auto bridge = std::move(connected).Value();
  host.Accept();
  {
    ScopedLogCapture log;
    auto result = bridge->CallStatic("java.util.Locale", "getDefault");
    EXPECT_FALSE(result);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0],
              "AndroidJavaException: java.util.concurrent.TimeoutException: the host app did not answer callStatic "
              "java.util.Locale.getDefault within 150 ms");
  }
  // The timed-out request is still waiting in the socket. It is read only now, to learn the id
  // that the late answer must carry.
  auto first = DecodeHostMessage(host.NextRequest());
  ASSERT_TRUE(first);
  EXPECT_EQ(first.Value().request.member, "getDefault");

  // The second call's answer comes after a late answer to the first and a notice.
  std::thread answer([&] {
    // Runs on a second thread because CallStatic blocks the test thread until an answer comes. If
    // this decode fails, the lambda returns without sending, the call times out and the test fails
    // at `fresh`.
    auto second = DecodeHostMessage(host.NextRequest());
    ASSERT_TRUE(second);
    // Sent in this order so that a bridge that took the first message as its answer would return
    // "late". It has to match answers by id and keep the notice aside for Poll.
    host.Send(EncodeHostResponse(first.Value().id, HostValue("late")));
    host.Send(EncodeHostNotice("pause"));
    host.Send(EncodeHostResponse(second.Value().id, HostValue("fresh")));
  });
  ScopedLogCapture log;
  auto fresh = bridge->CallStatic("com.test.Any", "value");
  // Joined before any ASSERT: an early return that destroyed a joinable std::thread would end the
  // whole program.
  answer.join();
  ASSERT_TRUE(fresh) << fresh.ErrorText();
  EXPECT_EQ(fresh.Value(), HostValue("fresh"));
  EXPECT_TRUE(log.Lines().empty());
  auto notices = bridge->Poll();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, HostNoticeKind::Pause);

  // The host goes away: one Detached notice, calls fail with one line each.
  host.Close();
  // The bridge learns of the closed connection some time after Close, so it is polled until the
  // notice shows.
  notices = PollFor(*bridge, 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, HostNoticeKind::Detached);
  EXPECT_FALSE(bridge->Attached());
  EXPECT_TRUE(bridge->Poll().empty());
  auto lost = bridge->CallStatic("java.util.Locale", "getDefault");
  EXPECT_FALSE(lost);
  // The capture from before the second call is still open, so a count of one also shows that
  // neither the late answer nor the detach logged a line.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0],
            "AndroidJavaException: java.lang.ClassNotFoundException: java.util.Locale (the host app went away)");
}

TEST(SocketHostBridge, NoticesArriveInOrderAndUnknownOnesAreNamed) {
  ServedHost host;
  auto bridge = ConnectTo(host);
  ASSERT_TRUE(bridge);
  // The host learns of the connection on its next step; a call makes sure it has.
  ASSERT_TRUE(bridge->GetStatic("com.terrace.player.PlayerActivity", "currentActivity"));
  EXPECT_TRUE(bridge->Poll().empty());
  // SendNotice only adds to a queue under the ServedHost's lock. Its thread sends the queue in
  // order after a step, so the notices arrive some time later and perhaps over several polls.
  host.SendNotice("pause");
  host.SendNotice("resume");
  host.SendNotice("wave");
  host.SendNotice("quit");
  auto notices = PollFor(*bridge, 4);
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices[0].kind, HostNoticeKind::Pause);
  EXPECT_EQ(notices[1].kind, HostNoticeKind::Resume);
  // A name the bridge does not know is still delivered in its place, as Other, with the name kept
  // so that the receiver can tell what came.
  EXPECT_EQ(notices[2].kind, HostNoticeKind::Other);
  EXPECT_EQ(notices[2].name, "wave");
  EXPECT_EQ(notices[3].kind, HostNoticeKind::Quit);
  EXPECT_TRUE(bridge->Poll().empty());
}

TEST(OpenHostBridge, WithoutAHostListeningThePlayerRunsUnattached) {
  Testing::TempDir folder("terrace-host-none");
  ScopedLogCapture log;
  // The folder exists but nothing listens at this path. The result is still a usable bridge, not
  // null, so callers need no special case: its calls fail and its Poll is empty.
  auto bridge = OpenHostBridge((folder / "nobody.sock").string());
  ASSERT_TRUE(bridge);
  EXPECT_FALSE(bridge->Attached());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_NE(log.Lines()[0].find("running without a host app"), std::string::npos) << log.Lines()[0];

  // Drops the opening line, so the three failing calls below are counted from zero.
  log.Clear();
  EXPECT_FALSE(bridge->CallStatic("java.util.Locale", "getDefault"));
  EXPECT_FALSE(bridge->GetStatic("com.terrace.player.PlayerActivity", "currentActivity"));
  EXPECT_FALSE(bridge->Construct("com.quillon.kzqmvp.UnityDispatcherActivity"));
  auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 3u);
  // The ending tells this state from a lost connection, where the same call reports "(the host app
  // went away)".
  EXPECT_EQ(lines[0], "AndroidJavaException: java.lang.ClassNotFoundException: java.util.Locale (no host app attached)");
  EXPECT_TRUE(bridge->Poll().empty());

  EXPECT_FALSE(OpenHostBridge("")->Attached());
}

TEST(OpenHostBridge, ConnectsWhenTheHostListens) {
  ServedHost host;
  ScopedLogCapture log;
  // No wait is needed: ServedHost is listening by the time its constructor returns.
  auto bridge = OpenHostBridge(host.SocketPath());
  EXPECT_TRUE(bridge->Attached());
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(DefaultHostSocketPath("/data"), "/data/host.sock");
}

}  // namespace
}  // namespace Terrace
