// The penalty scene in the headless test player against terrace-service on loopback: a
// temporary content folder with the sample penalty document (or a test's own) and a
// small picture for every URL it names, the service's penalty routes with a known
// signing secret, a real libcurl client, the profile in memory preferences, a null
// renderer for captures (or a test's own), the recording share sheet, and the club app's
// host calls answered in-process when a test attaches it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "apps/service/game_service.h"
#include "apps/service/penalty_routes.h"
#include "common/ui_kit/club_look.h"
#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "penalty/game_logic.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/shoot.h"
#include "penalty/scene/penalty_scene.h"
#include "penalty/score_system.h"
#include "penalty/ui_manager.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "platform/share_sheet.h"
#include "tests/host/club_app_bridge.h"
#include "tests/support/sample_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"

namespace Terrace::Testing {

// A test value of the right shape (40 ASCII letters and digits), not a real secret.
inline constexpr const char* kTestPenaltySecret = "TestPenaltySecret0000000000000000000000A";
inline constexpr const char* kSamplePenaltyDocument = "kzq/shared/penaltygame/config_QMB.json";

inline std::string TinyPng(uint8_t shade) { return TinyPng(Color32{shade, static_cast<uint8_t>(255 - shade), 120, 255}); }

class PenaltySceneTest : public testing::Test {
 protected:
  TempDir content{"terrace-penalty"};
  std::unique_ptr<Service::GameService> service;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
  std::shared_ptr<Renderer> renderer;  // set before Boot to draw for real; else the null renderer
  std::shared_ptr<ClubAppBridge> host;  // set before Boot to have the club app answer host calls
  std::unique_ptr<TestPlayer> t;
  std::string sampleDocument = SourceFile("content/documents/" + std::string(kSamplePenaltyDocument));

  void SetUp() override {
    ASSERT_FALSE(sampleDocument.empty()) << "the sample penalty document is missing";
    WriteDocument(sampleDocument);
    Service::ServiceConfig config;
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    config.secrets.penalty = kTestPenaltySecret;
    // The game reads back its own goals at once (the service's documents are otherwise up to a second old).
    config.documentMaxAge = std::chrono::milliseconds(0);
    service = std::make_unique<Service::GameService>(config);
    Service::RegisterPenaltyRoutes(*service);
    ASSERT_TRUE(service->Start().Ok());
    SetProfile("Ana", "García", "ana@example.com", "ticket-ana");
  }
  void TearDown() override { t.reset(); }

  // Writes the document at its default path and a picture for every URL it names.
  void WriteDocument(const std::string& text, const std::string& path = kSamplePenaltyDocument) {
    content.WriteFile(path, text);
    const std::regex url(R"(\{\{SERVICE_URL\}\}(/[^"]+\.(png|jpg)))");
    uint8_t shade = 10;
    for (std::sregex_iterator it(text.begin(), text.end(), url), end; it != end; ++it)
      content.WriteFile((*it)[1].str().substr(1), TinyPng(shade += 5));
  }

  void SetProfile(const std::string& first, const std::string& last, const std::string& email,
                  const std::string& ticket) {
    PrefKeys::user_firstname.Write(*prefs, first);
    PrefKeys::user_lastname.Write(*prefs, last);
    PrefKeys::user_email.Write(*prefs, email);
    PrefKeys::sso_ticket.Write(*prefs, ticket);
  }

  void Boot(const std::string& clientSecret = kTestPenaltySecret, double frameSeconds = 1.0 / 30) {
    t.reset();
    t = StartPlayer(prefs, clientSecret, frameSeconds);
  }
  // A player of its own on this service, booted into the penalty scene.
  std::unique_ptr<TestPlayer> StartPlayer(std::shared_ptr<PreferenceStore> fanPrefs,
                                          const std::string& clientSecret = kTestPenaltySecret,
                                          double frameSeconds = 1.0 / 30) {
    auto made = std::make_unique<TestPlayer>(frameSeconds);
    Player& p = made->player();
    p.screen() = {540, 960, 240};
    p.services().Provide<PreferenceStore>(std::move(fanPrefs));
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service->Url();
    settings->secretPenalty = clientSecret;
    p.services().Provide<Settings>(settings);
    p.services().Provide<ShareSheet>(sheet);
    if (host) p.services().Provide<HostBridge>(host);
    auto http = CurlHttpClient::Create();
    EXPECT_TRUE(http.Ok());
    if (http.Ok()) InstallHttpClient(p, std::move(http).Value());
    InstallTweens(p);
    InstallRenderer(p, renderer ? renderer : std::make_shared<NullRenderer>(), RenderPolicy::OnRequest);
    ReadClubDocument(p);  // as the player does at start-up: the club's look, when the content has it
    p.scenes().Register(Build::kPenaltyGame, "PenaltyGame", Penalty::BuildPenaltyScene);
    made->Boot(Build::kPenaltyGame);
    return made;
  }

  bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 120) {
    return t->StepUntil(condition, wallSeconds);
  }

  std::string LogTail(size_t count = 20) {
    auto lines = t->log().Lines();
    std::string out;
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
  }
  GameObject* Object(std::string_view name) { return t->player().Find(name, IncludeInactive::Yes); }
  bool Active(std::string_view name) {
    GameObject* o = Object(name);
    return o && o->ActiveInHierarchy();
  }
  bool MenuShown() { return Active("mainMenu") && !Active("loadingPanel"); }
  std::string LabelText(std::string_view name) {
    GameObject* o = Object(name);
    auto* text = o ? o->GetComponent<Text>() : nullptr;
    return text ? text->text : "<none>";
  }
  // A tap on the active UI object of that name, through the event system.
  void TapNamed(std::string_view name) {
    auto at = LocateUiObject(t->player(), name);
    ASSERT_TRUE(at) << "no active " << name;
    t->Tap(*at);
    t->RunFrames(2);
  }
  // The fan's swipes on the 540x960 screen: up the middle (a goal into the empty net of
  // the first shot) and far to the right (wide), each until the verdict and the next shot.
  void SwipeAtTheGoal() {
    t->Swipe({270, 165}, {280, 400}, 0.12);
    t->RunSeconds(3);
  }
  void SwipeWide() {
    t->Swipe({270, 165}, {530, 350}, 0.12);
    t->RunSeconds(3);
  }
  void BootToMenu() {
    Boot();
    ASSERT_TRUE(StepUntil([&] { return MenuShown(); })) << "the menu never showed; log:\n" << LogTail();
  }
  // From the menu into the game, as the play button does.
  void StartGame() {
    Penalty::UIManager::share()->StartGame();
    t->RunFrames(2);
  }
  // A verdict, then the 1.5 s until the next shot is prepared (and a little more).
  void Shot(bool goal, Area area = Area::Normal) {
    GoalDetermine::AnnounceVerdict(goal, goal ? area : Area::None);
    t->RunSeconds(1.6);
  }

  struct Goal {
    std::string userName, email, session;
    long long score;
  };
  std::vector<Goal> StoredGoals() {
    Service::EnsurePenaltySchema(service->Database());
    auto rows = service->Database().Query(
        "SELECT user_name, user_email, session_id, score FROM penalty_goals ORDER BY id");
    std::vector<Goal> out;
    if (!rows) return out;
    for (auto& r : rows.Value())
      out.push_back({std::get<std::string>(r[0]), std::get<std::string>(r[1]), std::get<std::string>(r[2]),
                     std::get<long long>(r[3])});
    return out;
  }
};

}  // namespace Terrace::Testing
