/*
 * Sends the fan's choice about sharing data to the game service as a signed POST. SubmitData
 * checks that the user is known, ConsentUrl builds and signs the address, and a background request
 * carries it; the outcome is only logged, so callers learn nothing of a failure.
 */
#include "voting/screens/leaderboard_permission.h"

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "platform/http/background_request.h"
#include "platform/http/http_client.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"

namespace MotmSubmodule {

using namespace Terrace;

std::string LeaderboardPermission::GetSHA512_Managed(std::string_view text_to_encrypt) {
  // Forwards to the fetcher so both sign with the same hash code.
  return DataFetcher::GetSHA512_Managed(text_to_encrypt);
}

std::string LeaderboardPermission::ConsentUrl(std::string_view gameService, std::string_view email, bool share,
                                              std::string_view secret, std::string_view ts) {
  const std::string state = share ? "true" : "false";
  // The hash covers email, state, secret and timestamp joined in this order without separators.
  // State and timestamp must be the very strings placed in the query; the secret enters only the
  // hash.
  const std::string sign = GetSHA512_Managed(std::string(email) + state + std::string(secret) + std::string(ts));
  return std::string(gameService) + std::string(kVisibilityPath) + "?state=" + state + "&ts=" + std::string(ts) +
         "&sign=" + sign + "&email=" + std::string(email);
}

void LeaderboardPermission::SoccerPostUserPrefrenceToServer(bool IsShareData) {
  SubmitData(IsShareData);
  Log::Info("Soccer User Pref");
}

void LeaderboardPermission::SubmitData(bool IsShareData) {
  const DataDispatcher* dispatcher = parts.dispatcher.Get();
  // While name or email still holds its undefined marker there is no user to record a choice for,
  // so nothing is sent.
  if (!dispatcher || dispatcher->Username == kUndefinedUserName || dispatcher->Email == kUndefinedEmail) return;
  const auto* settings = player().services().Find<Settings>();
  const std::string url = ConsentUrl(settings ? settings->gameService : std::string(), dispatcher->Email, IsShareData,
                                     settings ? settings->secretVotingRead : std::string(), DataFetcher::Timestamp());
  BackgroundRequests* requests = BackgroundRequestsOf(player());
  if (!requests) {
    Log::Info("no HTTP client for the consent");
    return;
  }
  // The body is empty because all values travel in the query. The callback captures nothing, so it
  // does not depend on this component still existing when the answer arrives.
  HttpRequest request = HttpRequest::Post(url, "", "application/json");
  request.timeoutSeconds = kConsentTimeoutSeconds;
  // The worker holds only the request; its outcome is logged on the frame loop.
  requests->Start(std::move(request), [](const Result<HttpResponse>& outcome) {
    if (HttpFailed(outcome)) Log::Info(HttpFailureText(outcome));
  });
}

}  // namespace MotmSubmodule
