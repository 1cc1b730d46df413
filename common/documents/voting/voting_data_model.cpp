/*
 * Turns the game service's payloads into typed records through the shared JSON parser, one
 * function per payload. Matching keys to fields is left to the header's record bindings, and no
 * call depends on another.
 */
#include "common/documents/voting/voting_data_model.h"

namespace MotmSubmodule {

std::optional<TargetsDataModel> ParseTargetsDataModel(std::string_view text) {
  return Terrace::Json::Parse<TargetsDataModel>(text);
}
std::optional<UserModel> ParseUserModel(std::string_view text) { return Terrace::Json::Parse<UserModel>(text); }
std::optional<UserHistoryModel> ParseUserHistoryModel(std::string_view text) {
  return Terrace::Json::Parse<UserHistoryModel>(text);
}
std::optional<UserPrizes> ParseUserPrizes(std::string_view text) { return Terrace::Json::Parse<UserPrizes>(text); }
std::optional<LeaderboardModel> ParseLeaderboardModel(std::string_view text) {
  return Terrace::Json::Parse<LeaderboardModel>(text);
}

}  // namespace MotmSubmodule
