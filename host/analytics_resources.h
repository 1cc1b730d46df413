// The analytics vocabulary: page, event and resource names shared by the features and
// the host's analytics service. Each constant's value is its own name; BLANK is "".
#pragma once

#include <string_view>

namespace Terrace::AnalyticsResources {

namespace ResourceMajor {
inline constexpr std::string_view AR_LANDING = "AR_LANDING";
inline constexpr std::string_view AR_GAME_ONBOARDING = "AR_GAME_ONBOARDING";
inline constexpr std::string_view AR_ONBOARDING = "AR_ONBOARDING";
inline constexpr std::string_view UNITY_AR_CAMERA = "UNITY_AR_CAMERA";
inline constexpr std::string_view UNITY_AR_GAME = "UNITY_AR_GAME";
inline constexpr std::string_view WEEKLY_PRIZES = "WEEKLY_PRIZES";
inline constexpr std::string_view LEADERBOARD = "LEADERBOARD";
inline constexpr std::string_view BLANK = "";
}  // namespace ResourceMajor

namespace ResourceMinor {
inline constexpr std::string_view BLANK = "";
}  // namespace ResourceMinor

namespace TypeMajor {
inline constexpr std::string_view V = "V";
inline constexpr std::string_view BUTTON_CLICK = "BUTTON_CLICK";
inline constexpr std::string_view GAME_IMP = "GAME_IMP";
inline constexpr std::string_view GAME_25 = "GAME_25";
inline constexpr std::string_view GAME_50 = "GAME_50";
inline constexpr std::string_view GAME_75 = "GAME_75";
inline constexpr std::string_view GAME_100 = "GAME_100";
inline constexpr std::string_view BLANK = "";
}  // namespace TypeMajor

namespace TypeMinor {
inline constexpr std::string_view ENTER = "ENTER";
inline constexpr std::string_view LEADERBOARD = "LEADERBOARD";
inline constexpr std::string_view EXIT = "EXIT";
inline constexpr std::string_view WEEKLY_PRIZE = "WEEKLY_PRIZE";
inline constexpr std::string_view PLAY_AGAIN = "PLAY_AGAIN";
inline constexpr std::string_view BLANK = "";
}  // namespace TypeMinor

}  // namespace Terrace::AnalyticsResources
