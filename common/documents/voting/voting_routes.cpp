/*
 * Builds the JSON text of a vote by hand in a fixed key order, with each text value written by
 * AppendJsonString.
 */
#include "common/documents/voting/voting_routes.h"

#include "engine/core/json_string.h"

namespace MotmSubmodule {

std::string WriteVoteBody(const VoteBody& body) {
  auto text = [](const std::optional<std::string>& value) {
    std::string quoted;
    Terrace::AppendJsonString(quoted, value.value_or(""));
    return quoted;
  };
  const VoteUser& u = body.user;
  // An unset `valid` goes out as false, so the caller must set it for true.
  return "{\"user\": {\"userName\":" + text(u.userName) + ",\"userEmail\":" + text(u.userEmail) +
         ",\"sessionId\":" + text(u.sessionId) + ",\"score\":{\"input\":" + text(u.score.input) +
         ",\"targetName\":" + text(u.score.targetName) + ",\"valid\":" + (u.score.valid.value_or(false) ? "true" : "false") +
         "}}}";
}

}  // namespace MotmSubmodule
