/*
 * Exercises settings loading from a file and from environment variables, with each test passing
 * its own environment map so the machine's variables don't leak in. Most tests write a small file
 * into a per-test folder, load it, then check the typed fields, the Get lookup and the captured
 * log. Bad lines and odd values only warn and loading goes on, while a named file that is absent
 * makes the load fail. The last test reads the shared development file from the source tree
 * instead and needs TERRACE_SOURCE_DIR to be set.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "tests/platform/temp_folder.h"

namespace Terrace {
namespace {

// The length matters: 26 letters, 10 digits and 4 letters make 40, so loading logs no shape
// warning and Describe reports 40 characters.
const std::string kSecretA = "AbAmJlGwMlMzUzShDnNxNwUkFm9046169645sora";  // 40 letters and digits
const std::string kSecretB = "ZyKvRtKuNvDiHpSxDzFkZqXgBm5955918367qkfc";

class SettingsTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned. The file name is fixed, so a second call in one test replaces the first
  // file.
  std::string WriteSettings(const std::string& text) {
    std::string path = folder / "terrace.settings";
    std::ofstream(path) << text;
    return path;
  }
  Testing::TempFolder folder;
};

TEST_F(SettingsTest, FileValuesAreTrimmedCommentsSkippedAndVariablesWin) {
  std::string path = WriteSettings(
      "# development values\n"
      "\n"
      "  TERRACE_CONTENT_HOST = http://127.0.0.1:8080  \n"
      "TERRACE_GAME_SERVICE=http://127.0.0.1:9090\n"
      "TERRACE_SECRET_VOTE=" + kSecretA + "\n"
      "   # an indented comment\n"
      "EXTRA_KEY=a=b=c\n"
      "EMPTY_VALUE=\n");
  Environment environment = {{"TERRACE_GAME_SERVICE", "https://games.example.org"},
                             {"EXTRA_KEY", "from the environment"},
                             {"TERRACE_OTHER", "only in the environment"},
                             {"HOME", "/home/fan"}};
  // Must be in place before the load, or the empty-log check at the end would prove nothing.
  ScopedLogCapture log;
  auto settings = LoadSettings(path, environment);
  ASSERT_TRUE(settings) << settings.ErrorText();
  EXPECT_EQ(settings.Value().contentHost, "http://127.0.0.1:8080");
  EXPECT_EQ(settings.Value().gameService, "https://games.example.org");
  EXPECT_EQ(settings.Value().secretVote, kSecretA);
  // This key lacks the TERRACE_ prefix, yet the variable wins because the file names it. HOME has
  // neither the prefix nor a line in the file, so it is left out.
  EXPECT_EQ(settings.Value().Get("EXTRA_KEY"), "from the environment");
  EXPECT_EQ(settings.Value().Get("TERRACE_OTHER"), "only in the environment");
  EXPECT_EQ(settings.Value().Get("EMPTY_VALUE"), "");
  EXPECT_EQ(settings.Value().Get("HOME"), "") << "unrelated variables stay out";
  EXPECT_EQ(settings.Value().secretPenalty, "") << "missing keys are empty";
  EXPECT_EQ(settings.Value().caFile, "");
  // Also shows that a value containing further equals signs, a=b=c, is accepted as a well-formed
  // line.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SettingsTest, BadLinesWarnWithTheirLineNumber) {
  std::string path = WriteSettings("TERRACE_CA_FILE=/etc/ca.pem\nno equals sign\n=value without key\nBAD KEY=x\n");
  ScopedLogCapture log;
  auto settings = LoadSettings(path, {});
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings.Value().caFile, "/etc/ca.pem");
  EXPECT_TRUE(log.Contains("Settings: " + path + " line 2: expected KEY=VALUE"));
  EXPECT_TRUE(log.Contains("Settings: " + path + " line 3: expected KEY=VALUE"));
  EXPECT_TRUE(log.Contains("Settings: " + path + " line 4: expected KEY=VALUE"));
  // Exactly three warnings: the good first line adds none, and the bad ones don't fail the load.
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(SettingsTest, AMissingNamedFileIsAnErrorAndNoFileIsFine) {
  auto missing = LoadSettings(folder / "absent.settings", {});
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.ErrorText().find("absent.settings"), std::string::npos);

  // No path at all differs from a path to an absent file: the variables alone make valid settings.
  auto none = LoadSettings(std::nullopt, {{"TERRACE_CONTENT_HOST", "http://h"}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none.Value().contentHost, "http://h");
}

TEST_F(SettingsTest, TheFileComesFromTheArgumentElseTheEnvironment) {
  // Each file holds a different host, so the loaded host tells which file was read.
  std::string fromArgument = WriteSettings("TERRACE_CONTENT_HOST=http://argument\n");
  std::string fromEnvironment = folder / "env.settings";
  std::ofstream(fromEnvironment) << "TERRACE_CONTENT_HOST=http://environment\n";
  Environment environment = {{"TERRACE_SETTINGS", fromEnvironment}};

  EXPECT_EQ(LoadSettingsFromArguments({"--settings", fromArgument}, environment).Value().contentHost,
            "http://argument");
  EXPECT_EQ(LoadSettingsFromArguments({"--headless", "--settings=" + fromArgument}, environment).Value().contentHost,
            "http://argument");
  EXPECT_EQ(LoadSettingsFromArguments({"--headless"}, environment).Value().contentHost, "http://environment");
  EXPECT_EQ(LoadSettingsFromArguments({}, {}).Value().contentHost, "");
  // A flag without its path is an error, even though the environment names a usable file to fall
  // back on.
  EXPECT_FALSE(LoadSettingsFromArguments({"--settings"}, environment));
  EXPECT_FALSE(LoadSettingsFromArguments({}, {{"TERRACE_SETTINGS", folder / "absent"}}));
  // The variable that locates the file is not kept as a setting, despite its TERRACE_ prefix.
  EXPECT_EQ(LoadSettingsFromArguments({}, environment).Value().Get("TERRACE_SETTINGS"), "");
}

TEST_F(SettingsTest, DescribeNeverShowsASecret) {
  // One secret comes from the file and the other from the environment, so both routes are checked
  // for masking, along with a token under a key of the file's own.
  std::string path = WriteSettings("TERRACE_SECRET_PENALTY=" + kSecretA + "\nMY_API_TOKEN=tok-123456\n");
  Environment environment = {{"TERRACE_SECRET_SEASON_VOTE", kSecretB}, {"TERRACE_CONTENT_HOST", "http://127.0.0.1:8080"}};
  auto settings = LoadSettings(path, environment);
  ASSERT_TRUE(settings);
  std::string text = settings.Value().Describe();
  EXPECT_EQ(text.find(kSecretA), std::string::npos);
  EXPECT_EQ(text.find(kSecretB), std::string::npos);
  EXPECT_EQ(text.find(kSecretA.substr(0, 6)), std::string::npos) << "not even a prefix";
  EXPECT_EQ(text.find("tok-123456"), std::string::npos);
  EXPECT_NE(text.find("TERRACE_SECRET_PENALTY=<set, 40 characters>"), std::string::npos) << text;
  EXPECT_NE(text.find("TERRACE_SECRET_VOTE=<unset>"), std::string::npos) << text;
  EXPECT_NE(text.find("TERRACE_CONTENT_HOST=http://127.0.0.1:8080"), std::string::npos) << text;
}

TEST_F(SettingsTest, AMisshapenSecretIsWarnedAboutWithoutItsValue) {
  ScopedLogCapture log;
  // Fails on both counts: 13 characters, and a hyphen and an exclamation mark among them.
  auto settings = LoadSettings(std::nullopt, {{"TERRACE_SECRET_VOTE", "short-secret!"}});
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings.Value().secretVote, "short-secret!") << "still used as given";
  EXPECT_TRUE(log.Contains("Settings: TERRACE_SECRET_VOTE is not 40 ASCII letters and digits"));
  EXPECT_FALSE(log.ContainsSubstring("short-secret!"));
}

TEST_F(SettingsTest, ThePictureBoundIsAPositiveWholeNumberOrTheDefault) {
  struct Case {
    // Null leaves the variable unset, which must not warn.
    const char* value;
    // Empty means no bound was stored. The long run of nines lands here because it exceeds the
    // largest uint64_t, 18446744073709551615.
    std::optional<uint64_t> bound;
    bool warned;
  } cases[] = {
      {nullptr, std::nullopt, false},
      {"33554432", 33554432u, false},
      {"1", 1u, false},
      {"0", std::nullopt, true},
      {"-5", std::nullopt, true},
      {"4096x4096", std::nullopt, true},
      {"99999999999999999999999", std::nullopt, true},
  };
  // The same rule for the picture bound and for a bundle's picture budget.
  for (const char* key : {"TERRACE_MAX_PICTURE_PIXELS", "TERRACE_MAX_BUNDLE_PICTURE_BYTES"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(key) + "=" + (c.value ? c.value : "unset"));
      Environment environment;
      if (c.value) environment.emplace(key, c.value);
      // A fresh capture for each case, so a warning from an earlier value can't satisfy a later
      // one.
      ScopedLogCapture log;
      auto settings = LoadSettings(std::nullopt, environment);
      ASSERT_TRUE(settings);
      const bool pixels = std::string_view(key) == "TERRACE_MAX_PICTURE_PIXELS";
      EXPECT_EQ(pixels ? settings.Value().maxPicturePixels : settings.Value().maxBundlePictureBytes, c.bound);
      // The other bound must stay empty, which catches a key written to the wrong field.
      EXPECT_EQ(pixels ? settings.Value().maxBundlePictureBytes : settings.Value().maxPicturePixels, std::nullopt);
      EXPECT_EQ(log.Contains("Settings: " + std::string(key) + " is not a positive whole number; the default stays"),
                c.warned);
    }
  }
}

TEST(DevelopmentSettings, TheSharedFileHoldsFourDistinctWellFormedSecrets) {
  const char* source = std::getenv("TERRACE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  ScopedLogCapture log;
  // The empty environment keeps variables from overriding what the file says.
  auto settings = LoadSettings(std::string(source) + "/content/dev.settings", {});
  ASSERT_TRUE(settings) << settings.ErrorText();
  const Settings& s = settings.Value();
  EXPECT_EQ(s.contentHost, "http://127.0.0.1:8080");
  EXPECT_EQ(s.gameService, "http://127.0.0.1:8080");
  std::set<std::string> secrets = {s.secretPenalty, s.secretVotingRead, s.secretVote, s.secretSeasonVote};
  EXPECT_EQ(secrets.size(), 4u);
  // Needed besides the count: a single unset secret would still be a distinct value and leave the
  // set at four.
  EXPECT_FALSE(secrets.count(""));
  EXPECT_TRUE(log.Lines().empty()) << "every line reads and every secret has the right shape";
}

}  // namespace
}  // namespace Terrace
