// Fuzzes the voting records the game service sends: the match list (and season feed),
// the user's score, history and prize, and the leaderboard, all through the JSON
// binding. Properties: parsing never crashes; a match list stays within its bounds of
// targets and candidates, keeps only plain ids, and sums its votes without overflow
// (saturating, at least each count); whatever parses writes back to text that parses
// to the same record.
#include <cstdint>
#include <string>

#include "common/documents/voting/vote_counts.h"
#include "common/documents/voting/voting_data_model.h"
#include "engine/core/plain_text.h"
#include "fuzz/fuzz_support.h"

namespace {

template <class T>
void RoundTrips(const std::optional<T>& model, std::optional<T> (*parse)(std::string_view), const char* what) {
  if (!model) return;
  const std::string text = Terrace::Json::Write(*model);
  const auto again = parse(text);
  FUZZ_CHECK(again.has_value(), what);
  FUZZ_CHECK(*again == *model, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terrace::Fuzz::SilenceLog();
  using namespace MotmSubmodule;
  const auto text = Terrace::Fuzz::Text(data, size);

  const auto list = ParseTargetsDataModel(text);
  if (list) {
    FUZZ_CHECK(list->targets.size() <= kMaxTargets, "more targets than the bound");
    for (const targets& t : list->targets) {
      FUZZ_CHECK(Terrace::IsPlainName(t.targetName), t.targetName);
      FUZZ_CHECK(t.responses.size() <= kMaxCandidatesPerTarget, "more candidates than the bound");
      const int64_t total = TotalVotes(t.responses);
      FUZZ_CHECK(total >= 0, "a negative total");
      for (const responses& r : t.responses) {
        FUZZ_CHECK(Terrace::IsPlainName(r.response), r.response);
        FUZZ_CHECK(r.votes <= 0 || total >= r.votes, "a total below one of its counts");
        const int percent = FlooredVotePercent(r.votes, total);
        FUZZ_CHECK(percent >= 0 && percent <= 100, "a share outside 0..100");
      }
    }
    RoundTrips(list, &ParseTargetsDataModel, "the match list did not read back");
  }
  RoundTrips(ParseUserModel(text), &ParseUserModel, "the score did not read back");
  RoundTrips(ParseUserHistoryModel(text), &ParseUserHistoryModel, "the history did not read back");
  RoundTrips(ParseUserPrizes(text), &ParseUserPrizes, "the prize did not read back");
  RoundTrips(ParseLeaderboardModel(text), &ParseLeaderboardModel, "the leaderboard did not read back");
  return 0;
}
