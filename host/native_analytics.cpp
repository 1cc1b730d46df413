#include "host/native_analytics.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/host_bridge_access.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

namespace Terrace {

namespace {

std::optional<bool> ParseBool(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

// The calls of one operation; the first failure loses the rest, as an uncaught
// exception would on a device (the bridge has logged it).
class Calls {
 public:
  explicit Calls(Player& player) : bridge_(BridgeOf(player)) {}

  std::optional<HostValue> Activity() {
    auto a = bridge_.GetStatic(kPlayerActivityClass, kCurrentActivityField);
    if (!a) return std::nullopt;
    return a.Value();
  }
  std::optional<HostObjectRef> New(std::string_view className) {
    auto o = bridge_.Construct(className);
    if (!o || !o.Value().AsObject()) return std::nullopt;
    return *o.Value().AsObject();
  }
  std::optional<HostValue> Static(std::string_view className, std::string_view method, HostArgs args) {
    auto v = bridge_.CallStatic(className, method, std::move(args));
    if (!v) return std::nullopt;
    return v.Value();
  }
  bool On(const HostValue& receiver, std::string_view method, HostArgs args) {
    const HostObjectRef* ref = receiver.AsObject();
    if (!ref || ref->IsNull()) {
      Log::Info(HostBridge::FailureLine("java.lang.NullPointerException: " + std::string(method)));
      return false;
    }
    return bridge_.Call(*ref, method, std::move(args)).Ok();
  }

 private:
  HostBridge& bridge_;
};

HostValue Str(std::string_view s) { return HostValue(std::string(s)); }

// How an analytics intent is handed on: to the current activity as a service, or to a new
// instance of the host's dispatcher activity.
struct Delivery {
  std::string dispatcherClass;  // "" = the activity's startService
  int startingLines = 1;        // how many "Staring Service" lines come first
};

// The intent steps the page end and the custom events share: the analytics service is
// created (and not used further), its factory gives the intent (the activity first, then
// `args`) and the intent is delivered. A step that fails ends the operation.
void SendAnalyticsIntent(Player& player, const std::string& package, std::string_view factory, HostArgs args,
                         const Delivery& delivery) {
  Calls calls(player);
  if (!calls.New(package)) return;
  Log::Info("[NativeAnalytics] Getting Intent");
  auto activity = calls.Activity();
  if (!activity) return;
  args.insert(args.begin(), *activity);
  auto intent = calls.Static(package, factory, std::move(args));
  if (!intent) return;
  for (int i = 0; i < delivery.startingLines; ++i) Log::Info("[NativeAnalytics] Staring Service");
  if (delivery.dispatcherClass.empty()) {
    calls.On(*activity, "startService", {*intent});
  } else if (auto dispatcher = calls.New(delivery.dispatcherClass)) {
    calls.On(*dispatcher, "startIntent", {*intent});
  }
}

}  // namespace

NativeAnalyticsBase::NativeAnalyticsBase(const Defaults& defaults)
    : AndroidNativeAnalyticsPackageName(defaults.analyticsPackage),
      UnityDispatcherClass(defaults.dispatcherClass),
      debug(defaults.analyticsDebug == "true"),
      defaults_(defaults) {}

void NativeAnalyticsBase::Start() {
  const PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  auto parsed = ParseBool(PrefKeys::analyticsDebug.Read(prefs, defaults_.analyticsDebug));
  if (!parsed) return;  // an unreadable flag keeps every default
  debug = *parsed;
  AndroidNativeAnalyticsPackageName = PrefKeys::unity_analytics_package.Read(prefs, AndroidNativeAnalyticsPackageName);
  UnityDispatcherClass = PrefKeys::unity_dispatcher_package.Read(prefs, UnityDispatcherClass);
}

bool NativeAnalyticsBase::Silent() { return debug || !RunningOnAndroid(player()); }

std::string NativeAnalyticsBase::PageStart(std::string_view resourceMajor, std::string_view resourceMinor) {
  Log::Info("[NativeAnalytics] Calling qlAnalyticsStartPageView");
  if (Silent()) return "";
  Calls calls(player());
  auto activity = calls.Activity();
  if (!activity) return "";
  auto intent = calls.Static(AndroidNativeAnalyticsPackageName, "getIntentForStartPageView",
                             {*activity, Str(resourceMajor), Str(resourceMinor)});
  if (!intent) return "";
  if (auto dispatcher = calls.New(UnityDispatcherClass)) calls.On(*dispatcher, "startIntent", {*intent});
  return "";
}

void NativeAnalyticsBase::PageEnd(std::string_view key) {
  Log::Info("[NativeAnalytics] Calling qlAnalyticaEndPageView: " + std::string(key));
  if (Silent()) return;
  SendAnalyticsIntent(player(), AndroidNativeAnalyticsPackageName, "getIntentForEndPageView", {},
                      {.dispatcherClass = UnityDispatcherClass});
}

void NativeAnalyticsBase::TrackCustom(std::string_view typeMajor, std::string_view typeMinor) {
  Log::Info("[NativeAnalytics] Calling qlAnalyticsTrackCustom");
  if (Silent()) return;
  SendAnalyticsIntent(player(), AndroidNativeAnalyticsPackageName, "getIntentForStartPageView",
                      {Str(typeMajor), Str(typeMinor)}, {});
}

void NativeAnalyticsBase::TrackCustomWithResource(std::string_view typeMajor, std::string_view typeMinor,
                                                  std::string_view resourceMajor, std::string_view resourceMinor) {
  Log::Info("[NativeAnalytics] Calling qlAnalyticsTrackCustomWithResource: " + std::string(typeMajor) + ", " +
            std::string(typeMinor) + ", " + std::string(resourceMajor) + ", " + std::string(resourceMinor));
  if (Silent()) return;
  SendAnalyticsIntent(player(), AndroidNativeAnalyticsPackageName, "getIntentForTrackCustomWithResource",
                      {Str(typeMajor), Str(typeMinor), Str(resourceMajor), Str(resourceMinor)},
                      {.dispatcherClass = UnityDispatcherClass, .startingLines = 2});
}

}  // namespace Terrace
