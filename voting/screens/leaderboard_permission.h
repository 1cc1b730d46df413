// `LeaderboardPermission`: reports the user's consent to be listed on the leaderboard to
// the game service, a signed POST sent from a worker thread with a 12 s time-out. The
// answer is read and dropped; a failure is logged and nothing else happens, the local
// choice stands. A scene component without state, handed the scene's record.
#pragma once

#include <string>
#include <string_view>

#include "common/documents/voting/voting_routes.h"
#include "engine/core/component.h"
#include "engine/core/single_instance.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

// Where the consent goes on the game service; fixed in the build.
// kVisibilityPath: common/documents/voting/voting_routes.h.
inline constexpr double kConsentTimeoutSeconds = 12;

class LeaderboardPermission final : public Terrace::Component,
                                      public Terrace::SingleInstance<LeaderboardPermission> {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  void PostUserPrefrenceToServer(bool IsShareData) { SubmitData(IsShareData); }
  void SoccerPostUserPrefrenceToServer(bool IsShareData);
  // Skipped while the identity holds its placeholders.
  void SubmitData(bool IsShareData);
  static std::string GetSHA512_Managed(std::string_view text_to_encrypt);

  // The consent URL for an identity, state and ts, signed with the read secret.
  static std::string ConsentUrl(std::string_view gameService, std::string_view email, bool share,
                                std::string_view secret, std::string_view ts);
};

}  // namespace MotmSubmodule
