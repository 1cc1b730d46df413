// terrace-club against the real service: a served content host is validated as its
// folder is, and a new club's folder validates clean and its penalty menu, served by
// terrace-service and played headless through terrace-host and terrace-player, shows its
// crest, its colours and its name on the stadium boards.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/club/club_tool.h"
#include "apps/club/validator.h"
#include "engine/render/image_codec.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace Terrace::Club {
namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

pid_t Spawn(const std::vector<std::string>& args, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A terrace-service on `content`; its address, or "" when it did not start.
struct Service {
  pid_t pid = -1;
  std::string url;
  ~Service() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

void Serve(Service& out, const fs::path& content, const fs::path& work) {
  const fs::path serviceLog = work / "service.log";
  const pid_t service = Spawn({TERRACE_SERVICE_BIN, "--content", content.string(), "--db", (work / "service.db").string(),
                               "--listen", "127.0.0.1:0", "--settings", TERRACE_DEV_SETTINGS,
                               "--allow-invalid-content"},  // some of these folders are broken on purpose
                              serviceLog);
  EXPECT_GT(service, 0);
  std::string url;
  for (int i = 0; i < 200 && url.empty(); ++i) {
    const std::string log = ReadAll(serviceLog);
    const std::size_t at = log.find("listening on ");
    if (at != std::string::npos && log.find('\n', at) != std::string::npos) {
      url = log.substr(at + 13, log.find('\n', at) - at - 13);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  EXPECT_FALSE(url.empty()) << ReadAll(serviceLog);
  out.pid = service;
  out.url = url;
}

// A feature's screen `seconds` after it opens for the club in `content`, as a fan's phone
// shows it.
std::shared_ptr<Texture> FeatureShot(const fs::path& content, const fs::path& work, const std::string& feature,
                                     double seconds) {
  Service running;
  Serve(running, content, work);
  const std::string url = running.url;
  const fs::path shot = work / "shot.png";
  {
    std::ofstream script(work / "shot.script");
    script << "at " << seconds << " screenshot " << shot.string() << "\nat " << seconds + 0.2 << " quit\n";
  }
  setenv("TERRACE_PLAYER", TERRACE_PLAYER_BIN, 1);
  const pid_t host = Spawn({TERRACE_HOST_BIN, "--data", (work / "data").string(), "open", feature, "--service", url,
                            "--settings", TERRACE_DEV_SETTINGS, "--headless", "--script", (work / "shot.script").string()},
                           work / "host.log");
  int status = 0;
  if (host > 0) waitpid(host, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(work / "host.log");
  const std::string png = ReadAll(shot);
  auto image = DecodeImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
  EXPECT_TRUE(image) << "no screenshot: " << ReadAll(work / "host.log");
  return image ? image.Value() : nullptr;
}

// The penalty menu of the club in `content`.
std::shared_ptr<Texture> PenaltyMenu(const fs::path& content, const fs::path& work) {
  return FeatureShot(content, work, "penalty", 4.0);
}

float Hue(Color32 c, float* saturation) {
  const float r = c.r / 255.f, g = c.g / 255.f, b = c.b / 255.f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  *saturation = mx > 0 ? d / mx : 0;
  if (d <= 0) return 0;
  float h = mx == r ? std::fmod((g - b) / d, 6.f) : mx == g ? (b - r) / d + 2 : (r - g) / d + 4;
  h *= 60;
  return h < 0 ? h + 360 : h;
}

// Share of the rows y0..y1 whose pixels are coloured with a hue within 15 degrees of `hue`.
float ShareOfHue(const Texture& t, float hue, int y0, int y1) {
  int count = 0, all = 0;
  for (int y = y0; y < y1; y += 2) {
    for (int x = 0; x < t.Width(); x += 2) {
      float s = 0;
      const Color32 c = t.GetPixel(x, y);
      const float h = Hue(c, &s);
      ++all;
      const float dh = std::min(std::abs(h - hue), 360 - std::abs(h - hue));
      if (s > 0.25f && std::max({c.r, c.g, c.b}) > 40 && dh < 15) ++count;
    }
  }
  return all ? float(count) / all : 0;
}

std::string MakeCrest(const fs::path& path) {
  Texture crest(200, 240);
  crest.Fill(Color32{0, 0, 0, 0});
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 200; ++x)
      if ((x - 100) * (x - 100) * 144 + (y - 120) * (y - 120) * 100 < 100 * 100 * 144) crest.SetPixel(x, y, Color32{40, 200, 60, 255});
  auto png = EncodePng(crest);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.Value().data()),
                                              static_cast<std::streamsize>(png.Value().size()));
  return path.string();
}

TEST(ClubServed, AServedHostGetsTheFindingsItsFolderGets) {
  Testing::TempDir work("club-served");
  const fs::path content = work / "content";
  // A copy of the sample (the service serves no links) with a document broken.
  fs::copy(TERRACE_SAMPLE_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path penalty = content / "kzq/shared/penaltygame/config_QMB.json";
  std::string text = ReadAll(fs::path(TERRACE_SAMPLE_CONTENT_DIR) / "kzq/shared/penaltygame/config_QMB.json");
  text.replace(text.find("\"color\": \"#0B4F57\""), 18, "\"color\": \"#0B4F5X\"");
  fs::remove(penalty);
  std::ofstream(penalty, std::ios::binary) << text;
  fs::remove(content / "kzq/shared/penaltygame/img/football.png");

  Service running;
  Serve(running, content, work.Path());
  ASSERT_FALSE(running.url.empty());
  std::string out, err;
  EXPECT_EQ(Club::Run({"validate", running.url}, out, err), 2) << out << err;
  std::string folderOut;
  EXPECT_EQ(Club::Run({"validate", content.string()}, folderOut, err), 2);
  // The same findings; only the host's reason for a missing file reads differently.
  std::string served = out;
  for (std::size_t at; (at = served.find("(HTTP 404)")) != std::string::npos;) served.replace(at, 10, "(no such file)");
  EXPECT_EQ(served, folderOut);
  EXPECT_NE(out.find("/kzq/shared/penaltygame/config_QMB.json:16:14: error: /penalty/color: "), std::string::npos) << out;
  EXPECT_NE(out.find("/penalty/football: names the picture /kzq/shared/penaltygame/img/football.png"), std::string::npos)
      << out;
}

// The club's palette (club.json) is what the scenes are drawn in: the face paint league
// picker, all style, in another club's maroon and blue on a copy of the sample with only
// its palette changed; the sample in its teal; a palette with a colour that does not read
// in the neutral look, neither the one nor the other.
TEST(ClubServed, TheScenesAreDrawnInTheClubsPalette) {
  Testing::TempDir work("club-palette");
  const fs::path content = work / "content";
  fs::copy(TERRACE_SAMPLE_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path club = content / "kzq/shared/club/club.json";
  const std::string sample = ReadAll(club);
  auto withPalette = [&](const std::string& primary, const std::string& secondary, const std::string& background) {
    std::string text = sample;
    for (const auto& [key, value] : {std::pair{"primary", primary}, {"secondary", secondary}, {"background", background}}) {
      const std::string from = "\"" + std::string(key) + "\": \"";
      const std::size_t at = text.find(from);
      EXPECT_NE(at, std::string::npos) << key;
      text.replace(at + from.size(), 7, value);
    }
    fs::remove(club);
    std::ofstream(club, std::ios::binary) << text;
  };
  float unused = 0;
  const float maroonHue = Hue(Color32{0x7A, 0x1F, 0x2B, 255}, &unused);
  const float blueHue = Hue(Color32{0x2E, 0x86, 0xC1, 255}, &unused);
  const float tealHue = Hue(Color32{0x05, 0x54, 0x5C, 255}, &unused);

  withPalette("#7A1F2B", "#2E86C1", "#240910");
  fs::create_directories(work / "run-other");
  auto other = FeatureShot(content, work / "run-other", "facepaint", 3.0);
  ASSERT_TRUE(other);
  EXPECT_GT(ShareOfHue(*other, maroonHue, 0, 1920), 0.5f);
  EXPECT_GT(ShareOfHue(*other, blueHue, 1500, 1720), 0.1f) << "the continue button in the club's secondary colour";
  EXPECT_LT(ShareOfHue(*other, tealHue, 0, 1920), 0.01f);

  fs::create_directories(work / "run-sample");
  auto own = FeatureShot(TERRACE_SAMPLE_CONTENT_DIR, work / "run-sample", "facepaint", 3.0);
  ASSERT_TRUE(own);
  EXPECT_GT(ShareOfHue(*own, tealHue, 0, 1920), 0.5f);
  EXPECT_LT(ShareOfHue(*own, maroonHue, 0, 1920), 0.01f);

  withPalette("#7A1F2X", "#2E86C1", "#240910");
  fs::create_directories(work / "run-broken");
  auto neutral = FeatureShot(content, work / "run-broken", "facepaint", 3.0);
  ASSERT_TRUE(neutral);
  EXPECT_LT(ShareOfHue(*neutral, maroonHue, 0, 1920), 0.01f);
  EXPECT_LT(ShareOfHue(*neutral, blueHue, 0, 1920), 0.01f);
  EXPECT_LT(ShareOfHue(*neutral, tealHue, 0, 1920), 0.01f);
  EXPECT_NE(ReadAll(work / "run-broken/host.log").find("Club palette unreadable, the neutral look instead: primary \"#7A1F2X\""),
            std::string::npos)
      << ReadAll(work / "run-broken/host.log");
}

TEST(ClubPreview, ADocumentsScreensAtThreeSizesWithItsFindingsBeside) {
  Testing::TempDir work("club-preview");
  const fs::path content = work / "content";
  fs::copy(TERRACE_SAMPLE_CONTENT_DIR, content, fs::copy_options::recursive);
  const fs::path penalty = content / "kzq/shared/penaltygame/config_QMB.json";
  std::string text = ReadAll(penalty);
  text.replace(text.find("\"isLeaderboardOn\""), 17, "\"isLeaderbordOn\"");
  std::ofstream(penalty, std::ios::binary | std::ios::trunc) << text;

  std::string out, err;
  ASSERT_EQ(Club::Run({"preview", penalty.string(), "--out", (work / "sheet").string()}, out, err), 0) << out << err;
  const std::string sheet = ReadAll(work / "sheet/index.html");
  ASSERT_FALSE(sheet.empty()) << out << err;
  // Only the penalty game: its document was the one asked for.
  EXPECT_EQ(sheet.find("Match voting"), std::string::npos);
  const std::pair<const char*, std::pair<int, int>> sizes[] = {
      {"phone", {1080, 1920}}, {"tall", {1125, 2436}}, {"tablet", {1536, 2048}}};
  for (const char* screen : {"penalty-menu", "penalty-shot", "penalty-game-over", "penalty-share", "penalty-card"}) {
    for (const auto& [size, pixels] : sizes) {
      const std::string file = std::string(screen) + "-" + size + ".png";
      SCOPED_TRACE(file);
      EXPECT_NE(sheet.find("<img src=\"shots/" + file + "\""), std::string::npos);
      const std::string png = ReadAll(work / "sheet/shots" / file);
      auto image = DecodeImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
      ASSERT_TRUE(image);
      if (std::string(screen) == "penalty-card") continue;  // the share card has its own size
      EXPECT_EQ(image.Value()->Width(), pixels.first);
      EXPECT_EQ(image.Value()->Height(), pixels.second);
    }
  }
  // The validator's finding is on the sheet, and the menu shot shows the menu (mostly
  // the club's teal, not a loading screen's black).
  EXPECT_NE(sheet.find("/penalty/isLeaderbordOn"), std::string::npos);
  const std::string menu = ReadAll(work / "sheet/shots/penalty-menu-phone.png");
  auto image = DecodeImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(menu.data()), menu.size()));
  ASSERT_TRUE(image);
  float unused = 0;
  EXPECT_GT(ShareOfHue(*image.Value(), Hue(Color32{0x0B, 0x4F, 0x57, 255}, &unused), 0, 1300), 0.2f);
}

TEST(ClubNew, MakesAClubThatValidatesAndShowsItselfOnThePenaltyMenu) {
  Testing::TempDir work("club-new");
  const std::string crest = MakeCrest(work / "crest.png");
  auto make = [&](const std::string& name, const fs::path& out) {
    std::string stdoutText, stderrText;
    EXPECT_EQ(Club::Run({"new", name, "--colours", "#7A1F2B,#2E86C1", "--crest", crest, "--out", out.string()}, stdoutText,
                  stderrText),
              0)
        << stderrText;
    std::string error;
    auto source = FolderSource(out.string(), &error);
    ASSERT_TRUE(source) << error;
    const auto findings = Validate(*source);
    EXPECT_TRUE(findings.empty()) << FormatText(findings);
  };
  make("Racing Albufera", work / "albufera");
  const std::string penalty = ReadAll(work / "albufera/kzq/shared/penaltygame/config_QMB.json");
  EXPECT_NE(penalty.find("\"color\": \"#7A1F2B\""), std::string::npos);
  EXPECT_NE(ReadAll(work / "albufera/kzq/shared/club/squad.json").find("\"club\": \"Racing Albufera\""), std::string::npos);
  EXPECT_EQ(ReadAll(work / "albufera/kzq/shared/Unity/Motm/config.json").find("Marisma"), std::string::npos);
  // The club's document names it and carries its colours, which every scene is drawn in.
  const std::string club = ReadAll(work / "albufera/kzq/shared/club/club.json");
  EXPECT_NE(club.find("\"name\": \"Racing Albufera\""), std::string::npos) << club;
  EXPECT_NE(club.find("\"primary\": \"#7A1F2B\""), std::string::npos) << club;
  EXPECT_NE(club.find("\"secondary\": \"#2E86C1\""), std::string::npos) << club;
  // The crest in a painted picture that shows it (the game-over panel's foot).
  const std::string panel = ReadAll(work / "albufera/kzq/shared/penaltygame/img/gameover_bg.png");
  auto panelImage =
      DecodeImage(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(panel.data()), panel.size()));
  ASSERT_TRUE(panelImage);
  float unusedSat = 0;
  EXPECT_GT(ShareOfHue(*panelImage.Value(), Hue(Color32{40, 200, 60, 255}, &unusedSat), 0, panelImage.Value()->Height()),
            0.02f);

  fs::create_directories(work / "run-a");
  auto menu = PenaltyMenu(work / "albufera", work / "run-a");
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->Width(), 1080);
  ASSERT_EQ(menu->Height(), 1920);
  // The crest at the top of the menu is the club's own (green), not the painted shield.
  float unusedSaturation = 0;
  EXPECT_GT(ShareOfHue(*menu, Hue(Color32{40, 200, 60, 255}, &unusedSaturation), 150, 380), 0.1f);
  // The menu is in the club's maroon and blue; the sample's teal is gone.
  float unused = 0;
  const float maroon = ShareOfHue(*menu, Hue(Color32{0x7A, 0x1F, 0x2B, 255}, &unused), 0, 1300);
  const float teal = ShareOfHue(*menu, Hue(Color32{0x0B, 0x4F, 0x57, 255}, &unused), 0, 1300);
  fs::create_directories(work / "run-sample");
  auto sample = PenaltyMenu(TERRACE_SAMPLE_CONTENT_DIR, work / "run-sample");
  ASSERT_TRUE(sample);
  const float sampleMaroon = ShareOfHue(*sample, Hue(Color32{0x7A, 0x1F, 0x2B, 255}, &unused), 0, 1300);
  const float sampleTeal = ShareOfHue(*sample, Hue(Color32{0x0B, 0x4F, 0x57, 255}, &unused), 0, 1300);
  EXPECT_GT(maroon, 0.2f);
  EXPECT_LT(sampleMaroon, 0.02f);
  EXPECT_GT(sampleTeal, 0.2f);
  EXPECT_LT(teal, sampleTeal / 10) << "the sample's teal is still on the menu";

  // The same club under another name differs on the stadium boards, which carry the name.
  make("Union Brezo", work / "brezo");
  fs::create_directories(work / "run-b");
  auto other = PenaltyMenu(work / "brezo", work / "run-b");
  ASSERT_TRUE(other);
  int boardRows = 0, otherRows = 0;
  for (int y = 0; y < 1920; ++y) {
    bool differs = false;
    for (int x = 0; x < 1080 && !differs; ++x) differs = !(menu->GetPixel(x, y) == other->GetPixel(x, y));
    if (!differs) continue;
    (y >= 1490 && y < 1545 ? boardRows : otherRows)++;
  }
  EXPECT_GT(boardRows, 10);
  EXPECT_EQ(otherRows, 0);
}

}  // namespace
}  // namespace Terrace::Club
