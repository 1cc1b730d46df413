// Start-up settings: service addresses, the CA file, the signing secrets and the largest
// picture the player decodes, read once
// from an optional KEY=VALUE file (--settings FILE, else $TERRACE_SETTINGS) and from
// environment variables, which win. Never compiled-in literals. Secrets are never
// logged: Describe() masks them. The player owns one Settings and passes it down.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "engine/core/result.h"

namespace Terrace {

struct Settings {
  std::string contentHost;       // TERRACE_CONTENT_HOST, e.g. "http://127.0.0.1:8080"
  std::string gameService;       // TERRACE_GAME_SERVICE
  std::string caFile;            // TERRACE_CA_FILE: extra trusted certificates (PEM), or ""
  std::string secretPenalty;     // TERRACE_SECRET_PENALTY: score submissions
  std::string secretVotingRead;  // TERRACE_SECRET_VOTING_READ: voting reads and consent
  std::string secretVote;        // TERRACE_SECRET_VOTE
  std::string secretSeasonVote;  // TERRACE_SECRET_SEASON_VOTE
  // TERRACE_MAX_PICTURE_PIXELS: the most pixels a downloaded or stored picture may have
  // (width times height); unset or unreadable leaves the decoder's default (16777216).
  std::optional<uint64_t> maxPicturePixels;
  // TERRACE_MAX_BUNDLE_PICTURE_BYTES: the most bytes (RGBA, 4 a pixel) the live pictures
  // decoded from one asset bundle may take; unset or unreadable leaves 268435456 (256 MB).
  std::optional<uint64_t> maxBundlePictureBytes;

  // Every key, known or not: the file's keys and every TERRACE_* variable.
  std::map<std::string, std::string, std::less<>> values;

  // A key's value, or "" when it is not set.
  std::string Get(std::string_view key) const;
  // One line per key for the log, secrets masked as "<set, 40 characters>".
  std::string Describe() const;
};

// True for keys whose values must never be logged (…SECRET…, …PASSWORD…, …TOKEN…).
bool IsSecretSettingKey(std::string_view key);

// Reads `file` (when given; a missing file is then an error) and takes every key of
// the file and every TERRACE_* variable from `environment`, the variables winning.
// Lines that are not KEY=VALUE, '#' comments or blank are skipped with a warning
// naming the line number; a secret that is not 40 ASCII letters and digits is warned
// about without its value.
Result<Settings> LoadSettings(const std::optional<std::string>& file, const Environment& environment);

// The settings file named by "--settings FILE" / "--settings=FILE" among the
// arguments (program name excluded), else by TERRACE_SETTINGS; then LoadSettings.
Result<Settings> LoadSettingsFromArguments(const std::vector<std::string>& arguments,
                                           const Environment& environment);
// The same for main(argc, argv) and this process's environment.
Result<Settings> LoadSettingsForProcess(int argc, const char* const* argv);

}  // namespace Terrace
