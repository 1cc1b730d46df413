/*
 * Turns the game service's JSON answers into typed records through Terrace::Json::Parse and passes
 * on its empty result when a text does not parse. Only the match list gets further work: entries
 * with a bad name go first, then the list is cut to its bounds, the targets before the candidates
 * of those that remain. The other payloads go back just as parsed.
 */
#include "common/documents/voting/voting_data_model.h"

#include "engine/core/log.h"
#include "engine/core/plain_text.h"

namespace MotmSubmodule {

std::optional<TargetsDataModel> ParseTargetsDataModel(std::string_view text) {
  auto model = Terrace::Json::Parse<TargetsDataModel>(text);
  if (!model) return model;
  // The ids become preference keys and values (the vote flags) and go back to the
  // service: one that is not plain text is dropped with its target or candidate.
  const size_t listed = model->targets.size();
  // Runs before the cut below, so dropped entries use up none of the places: of 510 targets with
  // 20 bad names, 490 remain and nothing is cut.
  std::erase_if(model->targets, [](const targets& t) { return !Terrace::IsPlainName(t.targetName); });
  if (model->targets.size() != listed)
    Terrace::Log::Warning("Voting: " + std::to_string(listed - model->targets.size()) +
                          " targets of the match list have a name that is not plain text; they are left out");
  if (model->targets.size() > kMaxTargets) {
    Terrace::Log::Warning("Voting: the match list holds " + std::to_string(model->targets.size()) +
                          " targets; only the first " + std::to_string(kMaxTargets) + " are kept");
    model->targets.resize(kMaxTargets);
  }
  // By now each target's name has passed the check, so the warnings can print it, and at most
  // kMaxTargets candidate lists are gone through.
  for (targets& t : model->targets) {
    const size_t candidates = t.responses.size();
    std::erase_if(t.responses, [](const responses& r) { return !Terrace::IsPlainName(r.response); });
    if (t.responses.size() != candidates)
      Terrace::Log::Warning("Voting: " + std::to_string(candidates - t.responses.size()) + " candidates of target " +
                            t.targetName + " have an id that is not plain text; they are left out");
    if (t.responses.size() > kMaxCandidatesPerTarget) {
      Terrace::Log::Warning("Voting: target " + t.targetName + " lists " + std::to_string(t.responses.size()) +
                            " candidates; only the first " + std::to_string(kMaxCandidatesPerTarget) + " are kept");
      t.responses.resize(kMaxCandidatesPerTarget);
    }
  }
  return model;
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
