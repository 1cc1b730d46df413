// terrace-player's command line.
#include <gtest/gtest.h>

#include "apps/player/player_options.h"

using namespace Terrace;

// The options go in as one command line, so a parser that took the wrong number of values for one
// of them would also misread those after it.
TEST(PlayerOptions, ReadsEveryOption) {
  auto p = ParsePlayerOptions({"--headless", "--prefs", "p.txt", "--data", "d", "--settings", "s", "--size",
                               "1920x1080", "--window-at", "-40,60", "--seconds", "2.5", "--fps", "30", "--fast", "--script", "x.script", "--host-socket", "/tmp/h.sock"});
  ASSERT_EQ(p.error, "");
  const auto& o = p.options;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.fast);
  EXPECT_EQ(o.prefsPath, "p.txt");
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_EQ(o.settingsPath, "s");
  EXPECT_EQ(o.width, 1920);
  EXPECT_EQ(o.height, 1080);
  ASSERT_TRUE(o.windowAt.has_value());
  // The value starts with a dash, yet has to be read as the position's x and not as another
  // option.
  EXPECT_EQ(o.windowAt->first, -40);
  EXPECT_EQ(o.windowAt->second, 60);
  EXPECT_DOUBLE_EQ(o.seconds.value(), 2.5);
  // Only --seconds was given, so the frame count has to stay unset.
  EXPECT_FALSE(o.frames.has_value());
  EXPECT_EQ(o.fps, 30);
  EXPECT_EQ(o.scriptPath, "x.script");
  EXPECT_EQ(o.hostSocket, "/tmp/h.sock");
}

TEST(PlayerOptions, DefaultsAreAPortraitPhoneAt60FramesASecond) {
  auto p = ParsePlayerOptions({});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.width, 1080);
  EXPECT_EQ(p.options.height, 1920);
  EXPECT_EQ(p.options.fps, 60);
  EXPECT_FALSE(p.options.headless);
  EXPECT_FALSE(p.options.windowAt.has_value()) << "centred";
}

TEST(PlayerOptions, RejectsBadValuesWithAReason) {
  // Each inner list is a separate command line: some values are malformed or out of range, and
  // --prefs ends without its value.
  const std::vector<std::vector<std::string>> bad = {
      {"--size", "1080"}, {"--size", "0x10"}, {"--size", "axb"}, {"--frames", "-1"}, {"--frames", "ten"},
      {"--seconds", "nan"}, {"--fps", "0"}, {"--prefs"}, {"--window"},
      {"--window-at", "40"}, {"--window-at", "40,"}, {"--window-at", "x,1"}, {"--window-at", "1,99999"}};
  for (const auto& args : bad) {
    auto p = ParsePlayerOptions(args);
    // Failure shows only as a non-empty error; the option is printed because the loop runs many
    // cases.
    EXPECT_NE(p.error, "") << args.front();
  }
}
