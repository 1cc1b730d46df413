// terrace-host's commands: reading and writing the shared preference store, and
// opening a feature in the player as a club app does (write the request, start the
// player, serve its calls, re-enter it with further requests, ask it to quit). Parsing
// and running are separate from main() so tests can drive every command.
#pragma once

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/host/host_features.h"
#include "platform/environment.h"
#include "platform/preference_store.h"

namespace Terrace::Host {

struct UserDetails {
  std::string email, firstName, lastName;
};

// What a club app writes before it shows the player.
struct RequestOptions {
  std::optional<UserDetails> user;
  std::string locale;  // "es-ES"; empty: not written
};

enum class HostEntry { First, Reentry };

// Writes `scene_id` and the feature's keys (and `from_unity` = 1 on a re-entry), then
// saves. Returns a one-line summary of the keys written, for the host's output.
Result<std::string> WriteFeatureRequest(PreferenceStore& prefs, const HostFeature& feature,
                                        const RequestOptions& request, HostEntry entry);

struct HostContext {
  Environment environment;
  std::ostream* out = nullptr;  // the host's call lines
  std::ostream* err = nullptr;  // usage and errors
  std::string selfExecutable;   // to find ../player/terrace-player beside it
  int quitGraceMs = 3000;       // after the quit notice, before SIGTERM (and again before SIGKILL)
  const volatile std::sig_atomic_t* interrupted = nullptr;  // set by the caller's signal handler
};

// Runs one command line (without the program name); returns the exit code: the
// player's for `open`, 0 for a done prefs command, 1 for a missing key or a failure,
// 2 for a command line not understood.
int RunHostCommand(const std::vector<std::string>& args, const HostContext& context);
const char* HostUsage();

// Where the player is: $TERRACE_PLAYER, else ../player/terrace-player beside this
// executable when it exists, else "terrace-player" on the PATH.
std::string FindPlayerExecutable(const Environment& environment, const std::string& selfExecutable);

}  // namespace Terrace::Host
