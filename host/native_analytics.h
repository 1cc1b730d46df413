// The analytics bridge: asks the host app to record page views and custom events by
// building an intent through the host's analytics service class and handing it to the
// host's dispatcher activity (or starting the service). One implementation with two
// sets of defaults: the global copy sends unless told otherwise, the portal copy only
// logs unless told otherwise. Off Android (no host attached) every call only logs.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/single_instance.h"

namespace Terrace {

class NativeAnalyticsBase : public Component {
 public:
  struct Defaults {
    std::string_view analyticsPackage;
    std::string_view dispatcherClass;
    std::string_view analyticsDebug;  // the preference's default, "true" or "false"
  };

  std::string AndroidNativeAnalyticsPackageName;
  std::string UnityDispatcherClass;
  std::string AR_FEATURE_NAME;
  std::string AR_GAME_LANDING = "AR_GAME_LANDING";
  std::string AR_GAME_LANDING_KEY;
  std::string AR_GAME_ONBOARDING = "AR_GAME_ONBOARDING";
  std::string AR_GAME_ONBOARDING_KEY;
  std::string AR_GAME_LOGIN = "AR_GAME_LOGIN";
  std::string AR_GAME_LOGIN_KEY;
  std::string STAR_GAME = "START_GAME";
  std::string BUTTON_CLICK = "BUTTON_CLICK";
  std::string AR_GAME_PLAY = "AR_GAME_PLAY";
  std::string AR_GAME_PLAY_KEY;
  std::string AR_GAME_SCORE = "AR_GAME_SCORE";
  std::string AR_GAME_SCORE_KEY;
  std::string AR_PLAY_AGAIN = "AR_PLAY_AGAIN";
  std::string LEAVE_GAME = "LEAVE_GAME";
  std::string OFFICIAL_RULES = "OFFICIAL_RULES";
  std::string SESSION_KEY;
  bool debug;

  // The page key, always "".
  std::string PageStart(std::string_view resourceMajor, std::string_view resourceMinor);
  void PageEnd(std::string_view key);
  void TrackCustom(std::string_view typeMajor, std::string_view typeMinor);
  void TrackCustomWithResource(std::string_view typeMajor, std::string_view typeMinor, std::string_view resourceMajor,
                               std::string_view resourceMinor);

 protected:
  explicit NativeAnalyticsBase(const Defaults& defaults);
  void Start() override;

 private:
  bool Silent();  // debug, or not on Android
  Defaults defaults_;
};

// The global copy.
class NativeAnalytics final : public NativeAnalyticsBase, public SingleInstance<NativeAnalytics> {
 public:
  static constexpr Defaults kDefaults{"com.quillon.vantorsar.analytics.ARNativeAnalyticsService",
                                      "com.quillon.vantorsar.UnityDispatcherActivity", "false"};
  NativeAnalytics() : NativeAnalyticsBase(kDefaults) {}
};

}  // namespace Terrace

namespace ARPortalSubmodule {

// The portal's copy: the same calls, its own classes, and silent by default.
class NativeAnalytics final : public Terrace::NativeAnalyticsBase,
                              public Terrace::SingleInstance<NativeAnalytics> {
 public:
  static constexpr Defaults kDefaults{"com.quillon.hjqbxtar.analytics.ARNativeAnalyticsService",
                                      "com.quillon.hjqbxtar.UnityDispatcherActivity", "true"};
  NativeAnalytics() : NativeAnalyticsBase(kDefaults) {}
};

}  // namespace ARPortalSubmodule
