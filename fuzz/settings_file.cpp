// Fuzzes the start-up settings file (KEY=VALUE lines, edited by hand). The text is
// written to a temp file and read by LoadSettings with an empty environment.
// Properties: exactly the well-formed lines give keys (trimmed; the last one wins),
// the known fields mirror their keys, and Describe() never shows a secret's value.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/settings.h"

namespace {

// Returns a narrower view into the caller's buffer, so nothing is copied and the result lives only
// as long as that text. '\n' is not in the set because callers cut lines at it first; '\r' is,
// which drops a Windows line end. Text that is all blanks comes back empty.
std::string_view Trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Compares explicit ASCII ranges, so the locale plays no part and bytes above 0x7F are refused. An
// empty key, as in "=x", is refused too.
bool IsKeyName(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// The file's keys as the format defines them.
std::map<std::string, std::string, std::less<>> ExpectedKeys(std::string_view text) {
  std::map<std::string, std::string, std::less<>> keys;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    const std::string_view line = Trim(text.substr(0, newline));
    // A last line without '\n' gives npos: the substr above then takes all that is left, and the
    // empty view ends the loop.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Only the first '=' splits, and both sides are trimmed again: " A = b=c" gives key "A" and
    // value "b=c".
    const std::string_view key = Trim(line.substr(0, equals));
    if (!IsKeyName(key)) continue;
    // Overwriting makes the last line win: "A=1" then "A=" leaves A present with an empty value.
    keys.insert_or_assign(std::string(key), std::string(Trim(line.substr(equals + 1))));
  }
  return keys;
}

const std::string& SettingsPath() {
  // Runs once per process, so every input reuses one file in a folder of its own. mkdtemp rewrites
  // the X's in place, hence the mutable string.
  static const std::string path = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "terrace-fuzz-settings-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    // Static because an atexit handler cannot capture. It is built before the handler is
    // registered, so it is destroyed only after the handler has run.
    static const std::string remove = folder;
    std::atexit([] { std::filesystem::remove_all(remove); });
    return folder + "/settings.env";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terrace::Fuzz::SilenceLog();
  const std::string_view text = Terrace::Fuzz::Text(data, size);
  {
    // The inner scope closes the stream, which flushes the bytes before LoadSettings opens the
    // file; trunc drops the previous input.
    std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) std::abort();
  }
  auto loaded = Terrace::LoadSettings(SettingsPath(), Terrace::Environment{});
  FUZZ_CHECK(loaded.Ok(), "a readable settings file failed to load: " + loaded.ErrorText());
  const Terrace::Settings& settings = loaded.Value();

  const auto expected = ExpectedKeys(text);
  FUZZ_CHECK(settings.values == expected, "the keys read differ from the well-formed lines");
  const std::pair<const char*, const std::string*> known[] = {
      {"TERRACE_CONTENT_HOST", &settings.contentHost},       {"TERRACE_GAME_SERVICE", &settings.gameService},
      {"TERRACE_CA_FILE", &settings.caFile},                 {"TERRACE_SECRET_PENALTY", &settings.secretPenalty},
      {"TERRACE_SECRET_VOTING_READ", &settings.secretVotingRead}, {"TERRACE_SECRET_VOTE", &settings.secretVote},
      {"TERRACE_SECRET_SEASON_VOTE", &settings.secretSeasonVote},
  };
  for (const auto& [key, field] : known) {
    // Keys absent from the input are compared as well, against whatever Get returns for them.
    FUZZ_CHECK(*field == settings.Get(key), std::string("the field for ") + key + " differs from its key");
  }

  // Describe() shows each key once; a secret's line never carries its value.
  const std::string described = settings.Describe();
  std::string_view rest = described;
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    const std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    // Key names admit no '=', so the first one ends the key even when the value holds more.
    const size_t equals = line.find('=');
    FUZZ_CHECK(equals != std::string_view::npos, "a Describe() line without '='");
    const std::string_view key = line.substr(0, equals);
    const std::string_view shown = line.substr(equals + 1);
    const std::string value = settings.Get(key);
    if (Terrace::IsSecretSettingKey(key) && !value.empty()) {
      // The whole text must match, so a secret "abcde" may appear only as "<set, 5 characters>".
      FUZZ_CHECK(shown == "<set, " + std::to_string(value.size()) + " characters>",
                 "a secret is shown: " + std::string(key));
    }
  }
  return 0;
}
