// Every preference key shared with the club's host app, with its type and default, in
// one table. The host writes most of them before it shows the player; features read
// them through these constants so a name or a default is written down only once.
// Keys built at run time ("vote-" + target name, the target name itself) are functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/preference_store.h"

namespace Terrace::PrefKeys {

enum class KeyType { Int, Float, String };

struct IntKey {
  std::string_view name;
  int32_t fallback;
  int32_t Read(const PreferenceStore& store) const { return store.GetInt(name, fallback); }
  void Write(PreferenceStore& store, int32_t value) const { store.SetInt(name, value); }
};

struct StringKey {
  std::string_view name;
  std::string_view fallback;
  std::string Read(const PreferenceStore& store) const { return store.GetString(name, fallback); }
  // Readers that state their own default (e.g. ErrorText) pass it here.
  std::string Read(const PreferenceStore& store, std::string_view readerDefault) const {
    return store.GetString(name, readerDefault);
  }
  void Write(PreferenceStore& store, std::string_view value) const { store.SetString(name, value); }
};

// Dispatch and hand-off.
inline constexpr IntKey scene_id{"scene_id", -1};      // the feature to open; -1, -2: none
inline constexpr IntKey from_unity{"from_unity", -1};  // 1: the player is entered again

// Face paint texts, downloaded by the start scene's dispatcher.
inline constexpr StringKey facepaint_locale{"facepaint_locale", ""};  // "fr_CA"; "" = device locale
inline constexpr StringKey SplashText{"SplashText", ""};
inline constexpr StringKey ErrorText{"ErrorText", ""};  // readers default to their own message
inline constexpr StringKey MediaSaveText{"MediaSaveText", ""};
inline constexpr StringKey CameraText{"CameraText", ""};
inline constexpr StringKey ShareButtonText{"ShareButtonText", ""};
inline constexpr StringKey SaveButtonText{"SaveButtonText", ""};
inline constexpr StringKey DeleteButtonText{"DeleteButtonText", ""};
inline constexpr StringKey HeaderText{"HeaderText", ""};
// The eight attributes of a Language element, in document order.
inline constexpr std::array<const StringKey*, 8> kLanguageTexts = {
    &SplashText, &ErrorText, &MediaSaveText, &CameraText, &ShareButtonText, &SaveButtonText, &DeleteButtonText,
    &HeaderText};

// Configuration documents: "" means the feature's own default document.
inline constexpr StringKey unity_config{"unity_config", ""};
inline constexpr std::string_view kPenaltyConfigPath = "/kzq/shared/penaltygame/config_QMB.json";
inline constexpr std::string_view kVotingConfigPath = "/kzq/shared/Unity/Motm/config.json";  // also face paint
inline constexpr std::string_view kPortalConfigPath = "/kzq/shared/portal/ZOT/config.json";
inline constexpr std::string_view kLanguageDocumentPath = "/kzq/shared/Unity/LanguageFacePaint.xml";

// Voting.
inline constexpr StringKey feature_locale{"feature_locale", "es-ES"};  // "es-ES"; "" where no default is given
inline constexpr StringKey la{"la", "la-es"};
inline constexpr StringKey current_game{"current_game", ""};
inline constexpr IntKey game_mode{"game_mode", 1};
inline constexpr IntKey share_data{"share_data", -1};  // the vote submission reads it with default 0
inline constexpr IntKey soccer_share_data{"soccer_share_data", -1};  // the soccer leaderboard's consent
inline constexpr IntKey tutorial_complete{"tutorial_complete", -1};
inline constexpr StringKey pots{"pots", ""};
inline constexpr StringKey username{"username", ""};
inline constexpr StringKey email{"email", ""};
inline constexpr StringKey vask_id{"vask_id", ""};
inline constexpr StringKey janrain_email{"janrain_email", ""};
inline constexpr StringKey janrain_firstname{"janrain_firstname", ""};
inline constexpr StringKey janrain_lastname{"janrain_lastname", ""};
// The user's answer for a match, and whether the vote was accepted (0).
inline std::string VoteKey(std::string_view targetName) { return "vote-" + std::string(targetName); }
inline constexpr std::string_view kVoteFallback = "";
inline constexpr int32_t kVoteAcceptedFallback = -1;
// Whether the vote for a match (or the season) was accepted: 0 once it was. Its key is the
// target name itself.
inline std::string VoteAcceptedKey(std::string_view targetName) { return std::string(targetName); }
// 1 once the prize the service reported for a match has been shown to the user.
inline std::string PrizeShownKey(std::string_view targetName) { return "prize-" + std::string(targetName); }

// Penalty game.
inline constexpr StringKey user_email{"user_email", "###"};
inline constexpr StringKey user_firstname{"user_firstname", "###"};
inline constexpr StringKey user_lastname{"user_lastname", "###"};
inline constexpr StringKey sso_ticket{"sso_ticket", ""};
inline constexpr IntKey rbw_soccergame_hs{"rbw_soccergame_hs", 0};

// Face paint.
inline constexpr StringKey facepaint_url{"facepaint_url", ""};
inline constexpr StringKey cameraPermissions{"cameraPermissions", ""};

// Analytics and the host's classes ("" defaults: each bridge copy has its built-in name).
inline constexpr StringKey analyticsDebug{"analyticsDebug", "false"};  // the portal copy defaults to "true"
inline constexpr StringKey unity_analytics_package{"unity_analytics_package", ""};
inline constexpr StringKey unity_dispatcher_package{"unity_dispatcher_package", ""};
inline constexpr StringKey unity_dispatcher_activity{"unity_dispatcher_activity",
                                                     "com.quillon.marvelafacepaintar.UnityDispatcherActivity"};

// The whole table, for tools (terrace-host prefs list) and tests.
struct KeyInfo {
  std::string_view name;
  KeyType type;
  std::string_view fallback;  // as text
};
inline constexpr std::array kAllKeys = {
    KeyInfo{"scene_id", KeyType::Int, "-1"},
    KeyInfo{"from_unity", KeyType::Int, "-1"},
    KeyInfo{"facepaint_locale", KeyType::String, ""},
    KeyInfo{"SplashText", KeyType::String, ""},
    KeyInfo{"ErrorText", KeyType::String, ""},
    KeyInfo{"MediaSaveText", KeyType::String, ""},
    KeyInfo{"CameraText", KeyType::String, ""},
    KeyInfo{"ShareButtonText", KeyType::String, ""},
    KeyInfo{"SaveButtonText", KeyType::String, ""},
    KeyInfo{"DeleteButtonText", KeyType::String, ""},
    KeyInfo{"HeaderText", KeyType::String, ""},
    KeyInfo{"unity_config", KeyType::String, ""},
    KeyInfo{"feature_locale", KeyType::String, "es-ES"},
    KeyInfo{"la", KeyType::String, "la-es"},
    KeyInfo{"current_game", KeyType::String, ""},
    KeyInfo{"game_mode", KeyType::Int, "1"},
    KeyInfo{"share_data", KeyType::Int, "-1"},
    KeyInfo{"soccer_share_data", KeyType::Int, "-1"},
    KeyInfo{"tutorial_complete", KeyType::Int, "-1"},
    KeyInfo{"pots", KeyType::String, ""},
    KeyInfo{"username", KeyType::String, ""},
    KeyInfo{"email", KeyType::String, ""},
    KeyInfo{"vask_id", KeyType::String, ""},
    KeyInfo{"janrain_email", KeyType::String, ""},
    KeyInfo{"janrain_firstname", KeyType::String, ""},
    KeyInfo{"janrain_lastname", KeyType::String, ""},
    KeyInfo{"user_email", KeyType::String, "###"},
    KeyInfo{"user_firstname", KeyType::String, "###"},
    KeyInfo{"user_lastname", KeyType::String, "###"},
    KeyInfo{"sso_ticket", KeyType::String, ""},
    KeyInfo{"rbw_soccergame_hs", KeyType::Int, "0"},
    KeyInfo{"facepaint_url", KeyType::String, ""},
    KeyInfo{"cameraPermissions", KeyType::String, ""},
    KeyInfo{"analyticsDebug", KeyType::String, "false"},
    KeyInfo{"unity_analytics_package", KeyType::String, ""},
    KeyInfo{"unity_dispatcher_package", KeyType::String, ""},
    KeyInfo{"unity_dispatcher_activity", KeyType::String, "com.quillon.marvelafacepaintar.UnityDispatcherActivity"},
};

}  // namespace Terrace::PrefKeys
