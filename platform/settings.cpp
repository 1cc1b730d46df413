/*
 * Gathers key and value pairs from an optional file and from the environment into one map, then
 * copies the keys it knows into named fields. The process entry point turns argv into a list, the
 * next step picks the file name out of it, and LoadSettings does the reading. The map is complete
 * before a field or number is taken from it, because both are read back through Get. Malformed
 * lines and odd values only cause a warning; an unreadable file or a missing file name is an
 * error.
 */
#include "platform/settings.h"

#include <cctype>
#include <charconv>

#include "engine/core/log.h"
#include "platform/atomic_file.h"

namespace Terrace {
namespace {

// A row here is enough to have a key copied into its field by LoadSettings and listed by Describe
// even when unset.
struct KnownKey {
  const char* name;
  std::string Settings::*field;
};

constexpr KnownKey kKnownKeys[] = {
    {"TERRACE_CONTENT_HOST", &Settings::contentHost},
    {"TERRACE_GAME_SERVICE", &Settings::gameService},
    {"TERRACE_CA_FILE", &Settings::caFile},
    {"TERRACE_SECRET_PENALTY", &Settings::secretPenalty},
    {"TERRACE_SECRET_VOTING_READ", &Settings::secretVotingRead},
    {"TERRACE_SECRET_VOTE", &Settings::secretVote},
    {"TERRACE_SECRET_SEASON_VOTE", &Settings::secretSeasonVote},
};

// Carriage returns count as space, so a file with CRLF line ends reads the same as one with LF.
std::string_view Trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

bool IsKeyName(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-')) return false;
  return true;
}

bool IsSigningSecretShape(std::string_view value) {
  if (value.size() != 40) return false;
  for (char c : value)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The word must already be upper case, since only the key is folded: "my_token" matches "TOKEN".
bool ContainsUpper(std::string_view key, std::string_view word) {
  std::string upper(key);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(word) != std::string::npos;
}

}  // namespace

bool IsSecretSettingKey(std::string_view key) {
  return ContainsUpper(key, "SECRET") || ContainsUpper(key, "PASSWORD") || ContainsUpper(key, "TOKEN");
}

std::string Settings::Get(std::string_view key) const {
  auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

std::string Settings::Describe() const {
  // Works on a copy so that adding the unset known keys leaves values as it was; the map's order
  // sorts the lines by key.
  std::map<std::string, std::string, std::less<>> all = values;
  for (const auto& known : kKnownKeys) all.try_emplace(known.name, "");
  std::string out;
  for (const auto& [key, value] : all) {
    out += out.empty() ? "" : "\n";
    out += key + "=";
    if (value.empty()) out += "<unset>";
    else if (IsSecretSettingKey(key)) out += "<set, " + std::to_string(value.size()) + " characters>";
    else out += value;
  }
  return out;
}

Result<Settings> LoadSettings(const std::optional<std::string>& file, const Environment& environment) {
  Settings settings;
  if (file) {
    auto text = ReadWholeFile(*file);
    if (!text) return Error{"cannot read the settings file: " + text.ErrorText()};
    std::string_view rest = text.Value();
    int lineNumber = 0;
    while (!rest.empty()) {
      ++lineNumber;
      size_t newline = rest.find('\n');
      std::string_view line = Trim(rest.substr(0, newline));
      rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
      if (line.empty() || line.front() == '#') continue;
      size_t equals = line.find('=');
      std::string_view key = equals == std::string_view::npos ? line : Trim(line.substr(0, equals));
      if (equals == std::string_view::npos || !IsKeyName(key)) {
        Log::Warning("Settings: " + *file + " line " + std::to_string(lineNumber) + ": expected KEY=VALUE");
        continue;
      }
      // Only the first '=' splits, so "A=b=c" stores "b=c"; a key given twice keeps its last
      // value.
      settings.values.insert_or_assign(std::string(key), std::string(Trim(line.substr(equals + 1))));
    }
  }
  // Replaces file keys of any name, with or without the TERRACE_ prefix; a variable that is
  // present but empty still wins.
  for (auto& [key, value] : settings.values) {
    if (auto found = environment.find(key); found != environment.end()) value = found->second;
  }
  for (const auto& [key, value] : environment) {
    // TERRACE_SETTINGS names the file and is not itself a setting, so it is not added here.
    if (key.rfind("TERRACE_", 0) == 0 && key != "TERRACE_SETTINGS") settings.values.insert_or_assign(key, value);
  }
  for (const auto& known : kKnownKeys) {
    settings.*known.field = settings.Get(known.name);
    std::string_view name = known.name;
    const std::string& value = settings.*known.field;
    if (name.find("SECRET") != std::string_view::npos && !value.empty() && !IsSigningSecretShape(value))
      Log::Warning("Settings: " + std::string(name) + " is not 40 ASCII letters and digits");
  }
  auto positive = [&](const char* key, std::optional<uint64_t>& into) {
    const std::string text = settings.Get(key);
    if (text.empty()) return;
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // The whole text must be digits: "12x" stops early, "-5" and "+5" do not parse, an overflowing
    // number reports an error and 0 is refused; each leaves the optional untouched.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error == std::errc() && stop == end && value > 0) into = value;
    else Log::Warning("Settings: " + std::string(key) + " is not a positive whole number; the default stays");
  };
  positive("TERRACE_MAX_PICTURE_PIXELS", settings.maxPicturePixels);
  positive("TERRACE_MAX_BUNDLE_PICTURE_BYTES", settings.maxBundlePictureBytes);
  return settings;
}

Result<Settings> LoadSettingsFromArguments(const std::vector<std::string>& arguments,
                                           const Environment& environment) {
  std::optional<std::string> file;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--settings") {
      if (i + 1 >= arguments.size()) return Error{"--settings needs a file name"};
      // Steps past the file name so it is not read as an option; of several --settings the last
      // one counts.
      file = arguments[++i];
    } else if (argument.rfind("--settings=", 0) == 0) {
      file = argument.substr(11);
      if (file->empty()) return Error{"--settings needs a file name"};
    }
  }
  if (!file) {
    std::string fromEnvironment = EnvironmentValue(environment, "TERRACE_SETTINGS");
    if (!fromEnvironment.empty()) file = fromEnvironment;
  }
  return LoadSettings(file, environment);
}

Result<Settings> LoadSettingsForProcess(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return LoadSettingsFromArguments(arguments, CurrentEnvironment());
}

}  // namespace Terrace
