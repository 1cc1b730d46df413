// The club host app that terrace-host plays: the Android classes a club's native app
// provides to the player (dispatcher activities, analytics services), plus what the
// device provides (the player's own activity, java.util.Locale). Which dispatcher and
// analytics classes exist comes from a small settings file, so a test can stand in for
// a club app that lacks one. Every call it answers is printed as one "host: ..." line;
// hand-offs (quitUnityActivity, moveTaskToBack) are kept for the session to act on.
// Not a server: HostServer carries the calls to it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_bridge/host_class_table.h"
#include "engine/core/result.h"

namespace Terrace::Host {

inline constexpr std::string_view kIntentClass = "android.content.Intent";

struct HostAppSettings {
  std::vector<std::string> dispatcherClasses;  // answer quitUnityActivity() and startIntent(intent)
  std::vector<std::string> analyticsClasses;   // the static intent factories
  std::string locale = "en-US";                // what java.util.Locale.getDefault() reports
};

// Every dispatcher-activity and analytics-service class name the player's features use.
const std::vector<std::string>& DefaultDispatcherClasses();
const std::vector<std::string>& DefaultAnalyticsClasses();
HostAppSettings DefaultHostAppSettings();

// Reads KEY=VALUE lines ('#' starts a comment) over the defaults:
//   dispatcher_classes = a.b.C, d.e.F    (comma-separated; replaces the defaults)
//   analytics_classes  = x.y.Z
//   locale             = es-ES
// An error names the file and line of anything else.
Result<HostAppSettings> LoadHostAppSettings(const std::string& path);
Result<HostAppSettings> ParseHostAppSettings(std::string_view text, const std::string& nameForErrors);

enum class HandOffKind { QuitActivity, TaskToBack };
struct HandOff {
  HandOffKind kind = HandOffKind::QuitActivity;
  std::string className;  // the dispatcher class, or the player activity's
};

class ClubHostApp {
 public:
  using Printer = std::function<void(std::string_view line)>;

  ClubHostApp(HostAppSettings settings, Printer print);

  // Answers one call from the player and prints its line.
  Result<HostValue> Handle(const HostRequest& request);
  // Prints a line of the host's own (e.g. "host: player started").
  void Print(std::string_view line) const {
    if (print_) print_(line);
  }
  // The hand-offs since the last call, oldest first.
  std::vector<HandOff> TakeHandOffs();

  const HostAppSettings& Settings() const { return settings_; }
  HostClassTable& Classes() { return classes_; }
  // The line Handle() prints for a call and its outcome.
  std::string CallLine(const HostRequest& request, const Result<HostValue>& result) const;

 private:
  void DefineClasses();

  HostAppSettings settings_;
  Printer print_;
  HostClassTable classes_;
  std::vector<HandOff> handOffs_;
};

}  // namespace Terrace::Host
