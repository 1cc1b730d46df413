/*
 * Adds vote counts with saturation and turns a count into a whole percentage.
 */
#include "common/documents/voting/vote_counts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace MotmSubmodule {

int64_t AddVotes(int64_t total, int64_t votes) {
  total = std::max<int64_t>(total, 0);
  if (votes <= 0) return total;
  const int64_t most = std::numeric_limits<int64_t>::max();
  // Compares against the room left, because total + votes could itself overflow; total is at least
  // 0 here, so the subtraction cannot.
  return votes > most - total ? most : total + votes;
}

int64_t TotalVotes(const std::vector<responses>& all) {
  int64_t total = 0;
  for (const responses& r : all) total = AddVotes(total, r.votes);
  return total;
}

int FlooredVotePercent(int64_t votes, int64_t total) {
  if (total <= 0 || votes <= 0) return 0;
  if (votes >= total) return 100;
  // Single precision, as the screens have always shown it; the quotient is below 1.
  const float share = static_cast<float>(votes) / static_cast<float>(total);
  // Rounds down: 2 votes of 3 give about 66.67, shown as 66.
  return std::clamp(static_cast<int>(std::floor(share * 100.0f)), 0, 100);
}

}  // namespace MotmSubmodule
