// `terrace-host open` end to end: the real command starts a player process (a stand-in
// that uses the real bridge), serves its calls over the socket, re-enters it with the
// next request and asks it to quit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "apps/host/host_commands.h"
#include "platform/preference_store.h"
#include "tests/support/temp_dir.h"

namespace Terrace {
namespace {

// The code starts at -1 so that a run that never set it cannot be mistaken for a successful one.
struct OpenRun {
  int code = -1;
  std::vector<std::string> hostLines;    // the host's output
  std::vector<std::string> playerLines;  // what the fake player saw
};

// A newline at the end of the text does not add an empty last line, so back() on the result is the
// last line really printed.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the open command to its end with the fake player. The mode reaches that player through the
// environment, and the caller's arguments follow \"open\".
OpenRun RunOpen(const Testing::TempDir& folder, const std::vector<std::string>& args, const std::string& mode,
                int quitGraceMs = 3000) {
  std::ostringstream out, err;
  Host::HostContext context;
  context.environment = {{"HOME", folder.Path().string()},
                         {"TERRACE_PLAYER", TERRACE_FAKE_PLAYER},
                         {"FAKE_PLAYER_MODE", mode},
                         {"TERRACE_CONTENT_HOST", "http://from-the-settings"}};
  context.out = &out;
  context.err = &err;
  context.quitGraceMs = quitGraceMs;
  std::vector<std::string> all{"--data", folder.Path().string(), "open"};
  all.insert(all.end(), args.begin(), args.end());
  OpenRun run;
  // The command returns only after the player is gone, so the player's file is complete when it is
  // read below.
  run.code = Host::RunHostCommand(all, context);
  run.hostLines = SplitLines(out.str());
  // If the player wrote no file, the stream yields nothing and playerLines is simply empty.
  std::ifstream seen(folder / "fake-player.txt");
  std::stringstream text;
  text << seen.rdbuf();
  run.playerLines = SplitLines(text.str());
  // Checked for all runs made through this helper, so a test that expects an error message has to
  // set up its own context.
  EXPECT_EQ(err.str(), "");
  return run;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Used only to show the full output when an expectation fails.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// Follows two requests through one player process: penalty, a hand-off, voting as a re-entry, a
// second hand-off, then the quit.
TEST(HostOpen, HandOffReentryWithTheNextRequestThenQuit) {
  Testing::TempDir folder("terrace-host-open");
  auto run = RunOpen(folder,
                     {"penalty", "--user", "ana@club.example", "Ana", "Ruiz", "--locale", "es-ES", "--service",
                      "http://127.0.0.1:9", "--then", "voting", "--headless", "--frames", "30"},
                     "handoff");
  // The player's own exit code, 7, becomes the command's result.
  EXPECT_EQ(run.code, 7) << Joined(run.hostLines);
  const std::string data = folder.Path().string();
  const std::string socket = data + "/host.sock";

  // The player was started with the socket, the data folder and the remaining options.
  ASSERT_GE(run.playerLines.size(), 3u) << Joined(run.hostLines);
  // The host uses up --user, --locale, --service and --then itself. Only --headless and --frames
  // 30 are passed on, after the socket and data options.
  EXPECT_EQ(run.playerLines[0], "args --host-socket " + socket + " --data " + data + " --headless --frames 30");
  // --service sets both the content and the service address, replacing the content host that
  // RunOpen put in the environment.
  EXPECT_EQ(run.playerLines[1],
            "env socket=" + socket + " content=http://127.0.0.1:9 service=http://127.0.0.1:9");
  EXPECT_EQ(run.playerLines[2], "attached yes");
  // First entry, then the re-entry: the voting request with from_unity 1.
  const std::vector<std::string> expectedPlayer = {"scene_id=7 from_unity=-1", "notice pause", "notice resume",
                                                   "scene_id=3 from_unity=1", "notice pause", "notice quit"};
  // Comparing the whole tail fixes the order. The -1 after from_unity on the first entry means
  // that the key was not set.
  EXPECT_EQ(std::vector<std::string>(run.playerLines.begin() + 3, run.playerLines.end()), expectedPlayer)
      << Joined(run.playerLines);

  const auto& host = run.hostLines;
  ASSERT_FALSE(host.empty());
  // Searching with rfind from position 0 tests for a prefix, which leaves the rest of the ticket
  // after \"ST-\" open.
  EXPECT_EQ(host[0].rfind("host: open penalty: scene_id=7, user_email=ana@club.example, user_firstname=Ana, "
                          "user_lastname=Ruiz, feature_locale=es-ES, facepaint_locale=es_ES, sso_ticket=ST-",
                          0),
            0u)
      << host[0];
  EXPECT_TRUE(Has(host, "host: get currentActivity on com.terrace.player.PlayerActivity -> activity")) << Joined(host);
  EXPECT_TRUE(Has(host, "host: new com.quillon.kzqmvp.UnityDispatcherActivity"));
  // One quitUnityActivity for each request. The first leads to the voting re-entry; after the
  // second no request is left, so the host asks the player to quit.
  EXPECT_EQ(std::count(host.begin(), host.end(), "host: quitUnityActivity on com.quillon.kzqmvp.UnityDispatcherActivity"), 2);
  EXPECT_TRUE(Has(host,
                  "host: open voting again: scene_id=3, from_unity=1, user_email=ana@club.example, user_firstname=Ana, "
                  "user_lastname=Ruiz, email=ana@club.example, username=Ana Ruiz, feature_locale=es-ES, "
                  "facepaint_locale=es_ES"))
      << Joined(host);
  EXPECT_TRUE(Has(host, "host: no more requests; asking the player to quit"));
  EXPECT_EQ(host.back(), "host: the player exited with code 7");

  // The keys stay in the store for the next run.
  FilePreferenceStore prefs(data + "/prefs");
  // The email key is written for voting and not for penalty, so finding it shows that the second
  // request reached the file as well.
  EXPECT_EQ(prefs.GetString("email"), "ana@club.example");
  EXPECT_EQ(prefs.GetString("facepaint_locale"), "es_ES");
  EXPECT_EQ(prefs.GetInt("scene_id"), -2);  // the player's last hand-off
}

// The fake player receives the quit notice but stays running, so the host has to end it with a
// signal. The grace time is cut from 3000 to 200 ms to keep the test short.
TEST(HostOpen, APlayerThatIgnoresTheQuitIsTerminated) {
  Testing::TempDir folder("terrace-host-deaf");
  auto run = RunOpen(folder, {"portal"}, "deaf", 200);
  // A player ended by a signal is reported in the shell's manner as 128 plus the signal number:
  // 128 + 15 = 143 for SIGTERM.
  EXPECT_EQ(run.code, 128 + SIGTERM) << Joined(run.hostLines);
  EXPECT_TRUE(Has(run.hostLines, "host: the player did not quit; sending SIGTERM")) << Joined(run.hostLines);
  EXPECT_TRUE(Has(run.playerLines, "scene_id=8 from_unity=-1")) << Joined(run.playerLines);
  // The notice did arrive, so the signal was the second step and not the first.
  EXPECT_TRUE(Has(run.playerLines, "notice quit"));
  // Without --service the player keeps the content host of its own settings.
  EXPECT_TRUE(Has(run.playerLines, "env socket=" + (folder / "host.sock").string() +
                                       " content=http://from-the-settings service="))
      << Joined(run.playerLines);
}

// Here the player exits by itself while season is still waiting, so the host starts a second
// process for it.
TEST(HostOpen, APlayerThatQuitsWithRequestsLeftIsStartedAgainForTheNext) {
  Testing::TempDir folder("terrace-host-restart");
  auto run = RunOpen(folder, {"facepaint", "--then", "season"}, "exit");
  EXPECT_EQ(run.code, 5) << Joined(run.hostLines);
  // Both processes write to the same file, so two \"attached yes\" lines stand for two separate
  // players.
  EXPECT_EQ(std::count(run.playerLines.begin(), run.playerLines.end(), "attached yes"), 2) << Joined(run.playerLines);
  EXPECT_TRUE(Has(run.playerLines, "scene_id=1 from_unity=-1"));
  // The second request counts as a re-entry, with from_unity=1, even though a new process receives
  // it.
  EXPECT_TRUE(Has(run.playerLines, "scene_id=4 from_unity=1")) << Joined(run.playerLines);
  EXPECT_EQ(std::count(run.hostLines.begin(), run.hostLines.end(), "host: the player exited with code 5"), 2);
  EXPECT_EQ(std::count(run.hostLines.begin(), run.hostLines.end(), "host: the player connected"), 2);
}

TEST(HostOpen, APlayerThatCannotBeStartedIsAnError) {
  Testing::TempDir folder("terrace-host-noplayer");
  std::ostringstream out, err;
  Host::HostContext context;
  // The variable names a file that does not exist in the fresh folder, so starting the player must
  // fail.
  context.environment = {{"HOME", folder.Path().string()}, {"TERRACE_PLAYER", (folder / "missing-player").string()}};
  context.out = &out;
  context.err = &err;
  // A failed start gives code 1, not the 2 used for command lines that are not understood.
  EXPECT_EQ(Host::RunHostCommand({"--data", folder.Path().string(), "open", "voting"}, context), 1);
  EXPECT_NE(err.str().find("cannot start"), std::string::npos) << err.str();
  // The failure must leave no socket file behind in the data folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "host.sock"));
}

TEST(FindPlayerExecutable, PrefersTheVariableThenTheBuildTreeThenThePath) {
  Testing::TempDir folder("terrace-host-find");
  // The variable's value is returned unchanged, ahead of any search next to the host program.
  EXPECT_EQ(Host::FindPlayerExecutable({{"TERRACE_PLAYER", "/opt/p"}}, "/x/apps/host/terrace-host"), "/opt/p");
  // With no variable and nothing in the folder yet, the bare name is returned, which leaves the
  // lookup to the PATH.
  EXPECT_EQ(Host::FindPlayerExecutable({}, (folder / "apps/host/terrace-host").string()), "terrace-player");
  folder.WriteFile("apps/host/terrace-host", "");
  // In the build tree the player sits beside the host's folder: from apps/host/terrace-host the
  // search leads to apps/player/terrace-player.
  const auto player = folder.WriteFile("apps/player/terrace-player", "#!/bin/sh\n");
  // Gives the script execute permission, so that it can stand for a program that could be started.
  std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  EXPECT_EQ(Host::FindPlayerExecutable({}, (folder / "apps/host/terrace-host").string()), player.string());
}

}  // namespace
}  // namespace Terrace
