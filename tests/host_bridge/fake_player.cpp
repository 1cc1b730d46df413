// A stand-in for terrace-player in the host stand-in's tests: it connects to the host
// through the real bridge, hands off as a feature does, and answers the host's notices.
// It writes what it saw, one line each, to DATA/fake-player.txt.
//   FAKE_PLAYER_MODE=handoff  (default) hand off; on "resume" hand off again; exit 7 on "quit"
//   FAKE_PLAYER_MODE=deaf     hand off once, then ignore every notice
//   FAKE_PLAYER_MODE=exit     hand off and exit 5 at once (the host starts it again)
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_bridge/java_object.h"
#include "platform/host_bridge/socket_host_bridge.h"
#include "platform/preference_store.h"

using namespace Terrace;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string socket, data, joined;
  for (size_t i = 0; i < args.size(); ++i) {
    joined += (i ? " " : "") + args[i];
    if (args[i] == "--host-socket" && i + 1 < args.size()) socket = args[i + 1];
    if (args[i] == "--data" && i + 1 < args.size()) data = args[i + 1];
  }
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  std::ofstream out(data + "/fake-player.txt", std::ios::app);
  auto note = [&out](const std::string& line) { out << line << std::endl; };
  note("args " + joined);
  note("env socket=" + env("TERRACE_HOST_SOCKET") + " content=" + env("TERRACE_CONTENT_HOST") +
       " service=" + env("TERRACE_GAME_SERVICE"));
  const std::string mode = env("FAKE_PLAYER_MODE").empty() ? "handoff" : env("FAKE_PLAYER_MODE");

  auto bridge = OpenHostBridge(socket);
  note(std::string("attached ") + (bridge->Attached() ? "yes" : "no"));
  auto handOff = [&] {
    FilePreferenceStore prefs(data + "/prefs");
    note("scene_id=" + std::to_string(prefs.GetInt("scene_id", -1)) +
         " from_unity=" + std::to_string(prefs.GetInt("from_unity", -1)));
    // What a feature does on its way out: the from_unity reset and scene_id -2 are
    // saved before the host is called.
    prefs.SetInt("from_unity", -1);
    prefs.SetInt("scene_id", -2);
    (void)prefs.Save();
    JavaObject activity = JavaClass(*bridge, "com.terrace.player.PlayerActivity").GetStatic<JavaObject>("currentActivity");
    (void)activity;
    JavaClass(*bridge, "com.quillon.kzqmvp.UnityDispatcherActivity").Construct().Call("quitUnityActivity");
  };
  handOff();
  if (mode == "exit") return 5;

  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < giveUp) {
    for (const HostNotice& notice : bridge->Poll()) {
      note("notice " + notice.name);
      if (mode == "deaf") continue;
      if (notice.kind == HostNoticeKind::Resume) handOff();
      if (notice.kind == HostNoticeKind::Quit) return 7;
      if (notice.kind == HostNoticeKind::Detached) return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  note("gave up");
  return 4;
}
