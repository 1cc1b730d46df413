// Vote counts as the service sends them: 64-bit, and every sum or share of them
// saturates instead of overflowing (a hostile match list may claim INT64_MAX votes for
// every candidate). A negative count, which no real tally has, counts as none.
#pragma once

#include <cstdint>
#include <vector>

#include "common/documents/voting/voting_data_model.h"

namespace MotmSubmodule {

// total + votes, held at INT64_MAX; negative votes add nothing.
int64_t AddVotes(int64_t total, int64_t votes);
// Every response's votes added with AddVotes.
int64_t TotalVotes(const std::vector<responses>& all);
// The floor of votes / total * 100 in single precision, within 0..100; 0 without a total.
int FlooredVotePercent(int64_t votes, int64_t total);

}  // namespace MotmSubmodule
