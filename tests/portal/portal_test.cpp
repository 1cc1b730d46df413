// The AR portal in the headless player over the test AR session, against terrace-service
// on loopback (a temporary content folder with the document, a small picture for each of
// its pictures and the sample videos) and the club host app in-process: the sample
// document's keys, the flow from loading to sharing with the screens shown at each step,
// the side switch on the doorway, the planeless placement, the rim's fade, the hotspots
// (hit squares, the open panel, a second tap, close, the video and web kinds), the 360
// video, and the analytics calls reaching the host.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/native_analytics.h"
#include "apps/service/game_service.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_device.h"
#include "engine/video/ffmpeg_video.h"
#include "engine/video/video_player.h"
#include "host/build_order.h"
#include "host/preference_keys.h"
#include "platform/ar_session.h"
#include "platform/browser.h"
#include "platform/http/curl_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "platform/share_sheet.h"
#include "portal/hotspots.h"
#include "portal/portal_config.h"
#include "portal/portal_controller.h"
#include "portal/portal_images.h"
#include "portal/portal_mediator.h"
#include "portal/portal_parts.h"
#include "portal/portal_screens.h"
#include "portal/scene/portal_scene.h"
#include "tests/host/club_app_bridge.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using namespace ARPortalSubmodule;
using Terrace::Testing::TestPlayer;

namespace {

constexpr const char* kDocumentPath = "kzq/shared/portal/ZOT/config.json";

std::string SampleDocument() {
  const char* root = std::getenv("TERRACE_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/content/documents/" + kDocumentPath);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TinyPng() {
  Texture t(4, 4);
  t.Fill({200, 30, 30, 255});
  auto png = EncodePng(t);
  return std::string(png.Value().begin(), png.Value().end());
}

class PortalTest : public testing::Test {
 protected:
  std::unique_ptr<TestPlayer> t;
  std::shared_ptr<TestArSession> ar = std::make_shared<TestArSession>();
  Testing::TempDir content{"terrace-portal"};
  std::unique_ptr<Service::GameService> service;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<Testing::ClubAppBridge> host = std::make_shared<Testing::ClubAppBridge>();
  NullAudioDevice* sound = nullptr;
  std::shared_ptr<MemorySaveFileStore> files = std::make_shared<MemorySaveFileStore>();
  std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
  std::shared_ptr<RecordingBrowser> browser = std::make_shared<RecordingBrowser>();
  std::string document = SampleDocument();

  // The document as the service serves it, with its own address filled in.
  std::string Url(const std::string& path) const { return service->Url() + path; }

  // The document at its default path, a small picture for each picture it names and the
  // sample club's videos for its videos; the service on a free port.
  void Serve() {
    WriteContent();
    Service::ServiceConfig config;
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    service = std::make_unique<Service::GameService>(config);
    ASSERT_TRUE(service->Start().Ok());
  }
  void WriteContent() { WriteContent(document, kDocumentPath); }
  // A document at `where` with a picture (or a sample video) for each it names.
  void WriteContent(const std::string& text, const std::string& where) {
    content.WriteFile(where, text);
    const std::string png = TinyPng();
    const std::regex url(R"(\{\{SERVICE_URL\}\}/([^"]+\.(png|jpg|mp4)))");
    for (std::sregex_iterator it(text.begin(), text.end(), url), end; it != end; ++it) {
      const std::string path = (*it)[1].str();
      if (path == withheld) {
        std::filesystem::remove(content / path);
        continue;
      }
      if (realSky && path.ends_with("skydome.jpg")) {
        content.WriteFile(path, SkyJpeg());
        continue;
      }
      if ((*it)[2].str() != "mp4") {
        content.WriteFile(path, png);
        continue;
      }
      std::filesystem::create_directories((content / path).parent_path());
      std::filesystem::copy_file(std::string(TERRACE_SAMPLE_CONTENT_DIR) + "/" + path, content / path,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  // The service back on the port it had before it was stopped.
  void RestartService() {
    Service::ServiceConfig config = service->Config();
    config.port = service->Port();
    service->Stop();
    service = std::make_unique<Service::GameService>(config);
    ASSERT_TRUE(service->Start().Ok());
  }
  bool serviceDown = false;  // stopped before the player starts
  int screenWidth = 540, screenHeight = 960;
  bool realSky = false;  // the sky a 2048 x 1024 JPEG (else a tiny PNG like every picture)
  static std::string SkyJpeg() {
    Texture sky(2048, 1024);
    sky.Fill({40, 90, 160, 255});
    auto jpeg = EncodeJpeg(sky, 80);
    return jpeg ? std::string(jpeg.Value().begin(), jpeg.Value().end()) : std::string();
  }
  std::string withheld;      // a picture the content folder lacks

  // What one fan's phone gives the player.
  struct Device {
    std::shared_ptr<MemoryPreferenceStore> prefs;
    std::shared_ptr<TestArSession> ar;
    std::shared_ptr<MemorySaveFileStore> files;
    std::shared_ptr<RecordingShareSheet> sheet;
    std::shared_ptr<RecordingBrowser> browser;
    std::shared_ptr<Testing::ClubAppBridge> host;
  };
  // A player on `device`, booted into the portal scene; its silent sound device in `silent`.
  std::unique_ptr<TestPlayer> StartPlayer(const Device& device, double frameSeconds, NullAudioDevice** silentOut = nullptr) {
    // The portal's analytics copy sends once the host app is attached and debug is off.
    PrefKeys::analyticsDebug.Write(*device.prefs, "false");
    auto started = std::make_unique<TestPlayer>(frameSeconds);
    Player& p = started->player();
    p.screen() = {screenWidth, screenHeight, 240};
    p.services().Provide<PreferenceStore>(device.prefs);
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service->Url();
    p.services().Provide<Settings>(settings);
    p.services().Provide<SaveFileStore>(device.files);
    p.services().Provide<ShareSheet>(device.sheet);
    p.services().Provide<BrowserService>(device.browser);
    p.services().Provide<HostBridge>(device.host);
    p.services().Provide<VideoSourceFactory>(std::make_shared<FfmpegVideoSourceFactory>());
    auto silent = std::make_unique<NullAudioDevice>();
    if (silentOut) *silentOut = silent.get();
    InstallAudio(p, std::move(silent));
    auto http = CurlHttpClient::Create();
    EXPECT_TRUE(http.Ok());
    InstallHttpClient(p, std::move(http).Value());
    InstallArSession(p, device.ar);
    InstallRenderer(p, std::make_shared<NullRenderer>(), RenderPolicy::OnRequest);
    p.scenes().Register(Build::kPortal, "Portal", BuildPortalScene);
    started->Boot(Build::kPortal);
    return started;
  }

  void Boot(double frameSeconds = 1.0 / 30) {
    Serve();
    if (serviceDown) service->Stop();
    t = StartPlayer({prefs, ar, files, sheet, browser, host}, frameSeconds, &sound);
  }

  template <class T>
  T& Find() {
    T* found = t->player().FindObjectOfType<T>(IncludeInactive::Yes);
    EXPECT_NE(found, nullptr);
    return *found;
  }
  GameScreen& Screen(const char* name) {
    GameObject* o = t->player().Find(name, IncludeInactive::Yes);
    EXPECT_NE(o, nullptr) << name;
    return *o->GetComponent<GameScreen>();
  }
  std::shared_ptr<Material> SkyMaterial() { return Find<Skydome>().skydomeMat; }
  std::shared_ptr<Material> PlaneMaterial() {
    return SharedMaterialOf(t->player().Find("PortalPlane", IncludeInactive::Yes));
  }
  GameObject& Camera() { return *t->player().Find("ARCamera"); }

  // Loading, onboarding (the next control), a floor, the generate control.
  void ToStandingPortal() {
    Boot();
    ASSERT_TRUE(t->StepUntil([&] { return !Screen("loadingScreen").Shown(); }));
    t->RunSeconds(3.5);
    Find<OnboardingScreen>().OnClickNext();
    ArPlane floor;
    floor.trackableId = 1;
    floor.boundary = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    ar->PutPlane(floor);
    t->RunFrames(2);
    ASSERT_TRUE(Screen("generatePortal").Shown());
    Find<PortalMediator>().OnClickGeneratePortal();
    t->RunSeconds(1.5);
  }
  void PoseAt(Vector3 position, Quaternion rotation = {1, 0, 0, 0}) {
    ArPose pose;
    pose.position = position;
    pose.rotation = rotation;
    ar->SetDevicePose(pose);
  }
  // Stands in the middle of the skydome, looking at a texture point of it.
  void LookAt(float u, float v) {
    GameObject& sky = *t->player().FindWithTag("skydome");
    // The inverted sphere: u = 0.5 straight ahead (+z), u grows to the right; v = 1 at the top.
    const float yaw = (u - 0.5f) * 360.0f;
    const float pitch = (v - 0.5f) * 180.0f;
    PoseAt(sky.transform().Position(), sky.transform().Rotation() * Math::Euler(-pitch, yaw, 0));
    t->RunFrames(1);
  }
  Terrace::Camera& ArCam() { return *Camera().GetComponent<Terrace::Camera>(); }
  Vector2 ScreenOf(const GameObject& o) {
    const Vector3 p = ArCam().WorldToScreenPoint(o.transform().Position());
    return {p.x, p.y};
  }
  // A finger through the real input: down, held for some frames, up.
  void Press(Vector2 at, int heldFrames) {
    t->Down(at);
    t->RunFrames(heldFrames);
    t->Up(at);
    t->RunFrames(2);
  }
  // The script's tap on a named UI object (down and up in one frame), as terrace-host plays it.
  void TapNamed(const std::string& name) {
    char line[96];
    std::snprintf(line, sizeof line, "at %.3f tap %s\n", t->Now() + 0.05, name.c_str());
    t->RunScript(line).SetLocator([this](std::string_view n) { return LocateUiObject(t->player(), n); });
    t->RunSeconds(0.2);
  }
};

}  // namespace

TEST_F(PortalTest, TheSampleDocumentFillsEveryRecord) {
  Boot();
  ASSERT_TRUE(t->StepUntil([&] { return Config::Instance()->ConfigModel.has_value(); }));
  const std::string kHost = service->Url();
  const auto* model = &*Config::Instance()->ConfigModel;
  const auto& p = model->portal;
  EXPECT_TRUE(model->global.useCache);
  EXPECT_EQ(model->global.crc, "marisma-portal-2024-08-01");
  EXPECT_EQ(p.totalNumberOfImages, 12);
  EXPECT_EQ(p.skydomeScale, "10,10,10");
  EXPECT_EQ(p.skydomeRotation, "0,90,0");
  EXPECT_FALSE(p.isSkydomeVideo);
  EXPECT_EQ(p.skydomeImage, std::string(kHost) + "/kzq/shared/portal/ZOT/img/skydome.jpg");
  EXPECT_TRUE(p.sponsor.isActive);
  EXPECT_EQ(p.bookATour.cta, std::string(kHost) + "/kzq/shared/club/tour.html");
  EXPECT_TRUE(p.instructions.isActive);
  EXPECT_EQ(p.splash.format, "jpg");
  EXPECT_TRUE(p.isHotSpots);
  EXPECT_FLOAT_EQ(p.hotspotTreshold, 0.04f);
  ASSERT_EQ(p.hotspots.size(), 5u);
  EXPECT_EQ(p.hotspots[3].contentType, HotspotKind::Video);
  EXPECT_EQ(p.hotspots[4].contentType, HotspotKind::Website);
  EXPECT_FLOAT_EQ(p.hotspots[0].u, 0.25f);
  EXPECT_EQ(p.hotspots[1].websiteURL, "");

  // Absent keys keep the defaults; a nested record is never absent.
  auto empty = Config::Parse("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->portal.totalNumberOfImages, 0);
  EXPECT_FALSE(empty->portal.isHotSpots);
  EXPECT_TRUE(empty->portal.hotspots.empty());
  EXPECT_FALSE(Config::Parse("not json"));
}

// A hotspot's kind is read once, from the document's text, into the enum every branch
// switches on; a text the portal does not know opens nothing, and writing gives the text back.
TEST(PortalHotspotKind, TheDocumentsTextBecomesTheKindAndBackAgain) {
  struct Case {
    const char* json;
    HotspotKind kind;
    const char* written;
  };
  const Case cases[] = {
      {R"({"contentType":"image"})", HotspotKind::Image, "image"},
      {R"({"contentType":"video"})", HotspotKind::Video, "video"},
      {R"({"contentType":"website"})", HotspotKind::Website, "website"},
      {R"({"contentType":""})", HotspotKind::None, ""},
      {R"({"contentType":"Video"})", HotspotKind::None, ""},  // the texts are exact
      {R"({"contentType":"pdf"})", HotspotKind::None, ""},
      {R"({"contentType":3})", HotspotKind::None, ""},
      {R"({})", HotspotKind::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto hotspot = Json::Parse<hotspotComponent>(c.json);
    ASSERT_TRUE(hotspot);
    EXPECT_EQ(hotspot->contentType, c.kind);
    EXPECT_NE(Json::Write(*hotspot).find(std::string("\"contentType\":\"") + c.written + "\""), std::string::npos)
        << Json::Write(*hotspot);
    EXPECT_EQ(Json::Parse<hotspotComponent>(Json::Write(*hotspot)), hotspot) << "a round trip keeps the kind";
  }
}

TEST_F(PortalTest, TheFlowShowsEachScreenInTurnUpToTheShareSheet) {
  Boot();
  t->RunFrames(2);
  EXPECT_TRUE(Screen("loadingScreen").Shown());
  EXPECT_TRUE(t->log().Contains("Getting Config"));
  ASSERT_TRUE(t->StepUntil([&] { return t->log().Contains("Downloaded All Images"); }));
  t->RunFrames(1);
  EXPECT_FALSE(Screen("loadingScreen").Shown());
  EXPECT_TRUE(t->log().Contains("Creating CRC for cache"));
  EXPECT_EQ(files->ReadString("crc").ValueOr(""), "marisma-portal-2024-08-01");
  // The skydome's picture arrived.
  EXPECT_NE(SkyMaterial()->MainTexture()->Width(), 2);

  // With instructions, the onboarding waits for the next control after the splash.
  t->RunSeconds(4);
  EXPECT_TRUE(Screen("onboardingScreen").Shown());
  EXPECT_FALSE(ar->PlaneDetection());
  Find<OnboardingScreen>().OnClickNext();
  t->RunFrames(1);
  EXPECT_FALSE(Screen("onboardingScreen").Shown());
  EXPECT_TRUE(ar->PlaneDetection());
  EXPECT_TRUE(t->player().Find("hintScreenVideo") != nullptr);
  {
    // The hint video's frames show on the hint's picture, over and over while searching.
    auto* hintVideo = t->player().Find("hintScreenVideo")->GetComponent<VideoPlayer>();
    auto* surface = t->player().Find("HintVideoSurface")->GetComponent<RawImage>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(hintVideo->url, Url("/kzq/shared/portal/ZOT/video/hint.mp4"));
    int loops = 0;
    auto looped = hintVideo->loopPointReached.Subscribe([&] { ++loops; });
    ASSERT_TRUE(t->StepUntil([&] { return hintVideo->isPlaying() && hintVideo->time() > 0.2; }));
    ASSERT_EQ(surface->texture, hintVideo->texture());
    EXPECT_EQ(surface->texture->Width(), 900);
    EXPECT_EQ(surface->texture->Height(), 300);
    const Color32 back = surface->texture->GetPixel(20, 20);  // the teal floor between grid lines
    EXPECT_EQ(back.a, 255);
    EXPECT_GT(back.g, back.r + 40);
    ASSERT_TRUE(t->StepUntil([&] { return loops > 0; }));
    t->RunFrames(2);
    EXPECT_TRUE(hintVideo->isPlaying()) << "the hint loops";
  }

  ArPlane floor;
  floor.trackableId = 7;
  floor.boundary = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  ar->PutPlane(floor);
  t->RunFrames(1);
  EXPECT_TRUE(Screen("generatePortal").Shown());
  EXPECT_EQ(t->player().Find("hintScreenVideo"), nullptr) << "the hint hides when a plane is found";
  floor.boundary[1].x = 2;
  ar->PutPlane(floor);
  t->RunFrames(1);
  EXPECT_TRUE(Screen("generatePortal").Shown()) << "further reports keep it up";

  Find<PortalMediator>().OnClickGeneratePortal();
  t->RunFrames(1);
  EXPECT_FALSE(Screen("generatePortal").Shown());
  EXPECT_TRUE(Screen("captureSection").Shown());
  EXPECT_FALSE(ar->PlaneDetection());
  EXPECT_TRUE(t->player().Find("PlanelessPortal") != nullptr);
  EXPECT_FALSE(t->player().Find("bookATour"));

  Find<PortalMediator>().OnClickCapture();
  t->RunFrames(2);
  EXPECT_TRUE(Screen("shareScreen").Shown());
  EXPECT_FALSE(Screen("captureSection").Shown());
  // The photo is encoded on a worker: the file is there a few frames later.
  EXPECT_TRUE(t->StepUntil([&] { return files->Exists("screenshot.png"); }));
  EXPECT_TRUE(t->player().Find("bookATour") != nullptr) << "bookATour.isActive shows the control";

  Find<PortalMediator>().ShareScreenShot();
  ASSERT_TRUE(t->StepUntil([&] { return !sheet->Entries().empty(); }));
  ASSERT_EQ(sheet->Entries().size(), 1u);
  EXPECT_EQ(sheet->Entries()[0].kind, RecordingShareSheet::Entry::Kind::Share);
  EXPECT_EQ(sheet->Entries()[0].text, Config::Instance()->Model().portal.share.text);
  EXPECT_FALSE(sheet->Entries()[0].text.empty());
  {
    // The club's banner across the photo's foot (the test pictures are all one red).
    auto photo = DecodeImage(sheet->Entries()[0].picture);
    ASSERT_TRUE(photo);
    const Texture& p = *photo.Value();
    const Color32 foot = p.GetPixel(p.Width() / 2, p.Height() - 3), sky = p.GetPixel(p.Width() / 2, p.Height() / 8);
    EXPECT_EQ(foot.r, 200);
    EXPECT_EQ(foot.g, 30);
    EXPECT_FALSE(sky.r == 200 && sky.g == 30) << "only the foot";
  }
  EXPECT_FALSE(Screen("shareScreen").Shown());
  EXPECT_TRUE(Screen("captureSection").Shown());

  Find<PortalMediator>().OnClickCapture();
  t->RunFrames(2);
  Find<PortalMediator>().SaveScreenShot();
  ASSERT_TRUE(t->StepUntil([&] { return sheet->Entries().size() >= 2; }));
  ASSERT_EQ(sheet->Entries().size(), 2u);
  EXPECT_EQ(sheet->Entries()[1].kind, RecordingShareSheet::Entry::Kind::Save);

  Find<PortalMediator>().OnClickBookATour();
  ASSERT_EQ(browser->Opened().size(), 1u);
  EXPECT_EQ(browser->Opened()[0], Url("/kzq/shared/club/tour.html"));

  // The page view started with the scene reached the host app through the portal's classes.
  EXPECT_TRUE(host->Printed("host: startIntent on com.quillon.hjqbxtar.UnityDispatcherActivity intent=getIntentForStartPageView("))
      << (host->Lines().empty() ? "" : host->Lines()[0]);
}

// What the loading screen says when the tour cannot be loaded, in the fan's language.
struct LoadingProblem {
  const char* locale;
  const char* message;
  const char* retry;
};

TEST_F(PortalTest, ABrokenDocumentIsNotBlamedOnTheInternetAndLoadsOnceMended) {
  const LoadingProblem cases[] = {
      {"es-ES", "El tour virtual no está disponible en este momento. Inténtalo de nuevo más tarde.", "REINTENTAR"},
      {"en-GB", "The virtual tour isn't available right now. Please try again later.", "TRY AGAIN"},
  };
  const std::string good = document;
  for (const LoadingProblem& c : cases) {
    SCOPED_TRACE(c.locale);
    prefs->SetString("feature_locale", c.locale);
    document = "{\"portal\": ";
    t.reset();
    Boot();
    ASSERT_TRUE(t->StepUntil([&] { return t->log().Contains("Model is null"); }));
    t->RunSeconds(5);
    EXPECT_TRUE(Screen("loadingScreen").Shown());
    auto& loading = Find<LoadingScreen>();
    ASSERT_TRUE(loading.ShowsProblem());
    EXPECT_EQ(loading.problem.Get()->text, c.message);
    EXPECT_EQ(loading.internetWarning.Get()->color.w, 0) << "no word about a slow connection";
    EXPECT_FALSE(t->player().Find("loading")) << "nor \"Cargando...\"";
    GameObject* retry = t->player().Find("retryButton");
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->GetComponentInChildren<Text>()->text, c.retry);
    EXPECT_TRUE(t->player().Find("leaveButton") != nullptr);
    // Not asked again by itself; the retry control asks again once the club has mended it.
    t->RunSeconds(6);
    EXPECT_EQ(t->log().Count("Getting Config"), 1u);
    document = good;
    WriteContent();
    TapNamed("retryButton");
    ASSERT_TRUE(t->StepUntil([&] { return !Screen("loadingScreen").Shown(); }));
    EXPECT_TRUE(Screen("onboardingScreen").Shown());
    EXPECT_FALSE(loading.ShowsProblem());
  }
}

TEST_F(PortalTest, WithTheServiceDownTheLoadingScreenSaysSoAndTheTourLoadsOnceItIsBack) {
  serviceDown = true;
  prefs->SetString("feature_locale", "es-ES");
  Boot();
  ASSERT_TRUE(t->StepUntil([&] { return t->log().ContainsSubstring("WWW Error: "); }));
  t->RunFrames(2);
  auto& loading = Find<LoadingScreen>();
  ASSERT_TRUE(loading.ShowsProblem());
  EXPECT_EQ(loading.problem.Get()->text,
            "No podemos conectar con el club. Comprueba tu conexión a internet: lo seguimos intentando.");
  EXPECT_TRUE(t->player().Find("retryButton") != nullptr);
  // Asked again every few seconds while nothing answers.
  ASSERT_TRUE(t->StepUntil([&] { return t->log().Count("Getting Config") >= 3; }, 60));
  RestartService();
  ASSERT_TRUE(t->StepUntil([&] { return !Screen("loadingScreen").Shown(); }, 60)) << "no restart needed";
  EXPECT_FALSE(loading.ShowsProblem());
  t->RunSeconds(3.5);
  EXPECT_TRUE(Screen("onboardingScreen").Shown());
  TapNamed("nextButton");
  EXPECT_TRUE(ar->PlaneDetection());

  // A picture that did not arrive (here: missing for a while) is asked for again.
  t.reset();
  serviceDown = false;
  files = std::make_shared<MemorySaveFileStore>();  // nothing stored from the first run
  const std::string headline = "kzq/shared/portal/ZOT/img/headline.png";
  const std::string picture = TinyPng();
  withheld = headline;
  Boot();
  ASSERT_TRUE(t->StepUntil([&] { return t->log().ContainsSubstring("404 Not Found - "); }));
  t->RunSeconds(2);
  EXPECT_TRUE(Screen("loadingScreen").Shown());
  content.WriteFile(headline, picture);
  ASSERT_TRUE(t->StepUntil([&] { return !Screen("loadingScreen").Shown(); }, 60));
}

TEST_F(PortalTest, WithoutInstructionsTheOnboardingEndsByItselfThreeSecondsAfterThePictures) {
  document = std::regex_replace(document, std::regex(R"(("instructions": \{[^}]*"isActive": )true)"), "$1false");
  Boot();
  ASSERT_TRUE(t->StepUntil([&] { return Config::Instance()->ConfigModel.has_value(); }));
  ASSERT_FALSE(Config::Instance()->Model().portal.instructions.isActive);
  double nextAt = -1;
  auto next = Find<OnboardingScreen>().Next.Subscribe([&] { nextAt = t->Now(); });
  ASSERT_TRUE(t->StepUntil([&] { return !Screen("loadingScreen").Shown(); }));
  const double allIn = t->Now();
  t->RunSeconds(4);  // no tap
  ASSERT_GT(nextAt, 0) << "the onboarding ended by itself";
  EXPECT_NEAR(nextAt - allIn, 3.0, 1.5 * t->FrameSeconds()) << "as the splash starts to fade, not after";
  EXPECT_FALSE(Screen("onboardingScreen").Shown());
  EXPECT_TRUE(ar->PlaneDetection());
  EXPECT_TRUE(t->player().Find("hintScreenVideo") != nullptr);
}

TEST_F(PortalTest, TheSponsorAndBookATourShowOnlyAsTheDocumentSays) {
  struct Case {
    bool sponsor, tour;
  } cases[] = {{true, false}, {false, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sponsor) + std::to_string(c.tour));
    document = SampleDocument();
    document = std::regex_replace(document, std::regex(R"(("sponsor": \{\s*"isActive": )true)"),
                                  std::string("$1") + (c.sponsor ? "true" : "false"));
    document = std::regex_replace(document, std::regex(R"(("bookATour": \{\s*"isActive": )true)"),
                                  std::string("$1") + (c.tour ? "true" : "false"));
    t.reset();
    ToStandingPortal();  // the sponsor's picture still counts towards the total
    if (HasFatalFailure()) return;
    EXPECT_EQ(t->player().Find("headerSponsor") != nullptr, c.sponsor);
    EXPECT_FALSE(t->player().Find("bookATour")) << "hidden while the portal stands";
    TapNamed("captureButton");
    ASSERT_TRUE(Screen("shareScreen").Shown());
    EXPECT_EQ(t->player().Find("shareScreenSponsor") != nullptr, c.sponsor);
    EXPECT_EQ(t->player().Find("bookATour") != nullptr, c.tour);
  }
}

TEST_F(PortalTest, WithoutAShareTextInTheDocumentTheShareStillSaysSomethingInTheFansLanguage) {
  prefs->SetString("feature_locale", "en-GB");
  document = std::regex_replace(document, std::regex(R"("text": "[^"]*",)"), R"("text": "",)");
  ToStandingPortal();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Config::Instance()->Model().portal.share.text.empty());
  TapNamed("captureButton");
  ASSERT_TRUE(t->StepUntil([&] { return files->Exists("screenshot.png"); }));
  TapNamed("shareButton");
  ASSERT_TRUE(t->StepUntil([&] { return !sheet->Entries().empty(); }));
  ASSERT_EQ(sheet->Entries().size(), 1u);
  EXPECT_EQ(sheet->Entries()[0].text, "Check out my photo from the stadium's virtual tour!");
}

TEST_F(PortalTest, WalkingThroughTheDoorwaySwitchesTheRenderState) {
  ToStandingPortal();
  GameObject& portal = *t->player().Find("PlanelessPortal");
  const Vector3 door = portal.transform().Position();
  const Vector3 ahead = portal.transform().Forward();
  EXPECT_EQ(SkyMaterial()->GetInt("_StencilComp"), 3);
  EXPECT_EQ(PlaneMaterial()->GetInt("_CullMode"), 2);
  struct Step {
    float along;     // metres through the doorway (negative: in the room)
    float sideways;  // metres to the side
    int stencil, cull;
  };
  // In, out again, in, then out sideways past the trigger volume without crossing.
  const Step walk[] = {{-1.0f, 0, 3, 2}, {-0.3f, 0, 3, 2}, {0.3f, 0, 6, 1}, {1.0f, 0, 6, 1}, {0.2f, 0, 6, 1},
                       {-0.2f, 0, 3, 2}, {0.3f, 0, 6, 1}, {0.3f, 2.0f, 6, 1}, {-1.0f, 2.0f, 6, 1}};
  for (const Step& s : walk) {
    const Vector3 right = glm::cross(Math::Up, ahead);
    PoseAt(door + ahead * s.along + right * s.sideways + Vector3{0, 1.4f, 0});
    t->RunFrames(3);
    EXPECT_EQ(SkyMaterial()->GetInt("_StencilComp"), s.stencil) << s.along << " " << s.sideways;
    EXPECT_EQ(PlaneMaterial()->GetInt("_CullMode"), s.cull) << s.along << " " << s.sideways;
  }
  // Exactly on the doorway plane (its foot, where the local y is exactly 0) counts as inside.
  PoseAt(door + ahead * -0.5f + Vector3{0, 1.4f, 0});
  t->RunFrames(3);
  ASSERT_EQ(SkyMaterial()->GetInt("_StencilComp"), 3);
  PoseAt(door);
  t->RunFrames(3);
  EXPECT_EQ(SkyMaterial()->GetInt("_StencilComp"), 6);
  EXPECT_TRUE(PortalCameraController::isInside());
}

TEST_F(PortalTest, ThePlanelessPortalStandsUprightOnTheFloorFacingAwayFromTheUser) {
  Boot();
  t->RunFrames(2);
  auto& controller = Find<PortalController>();
  for (const Vector3 euler : {Vector3{0, 0, 0}, Vector3{-35, 60, 20}, Vector3{25, -140, -40}}) {
    PoseAt({0.5f, 1.7f, -0.3f}, Math::Euler(euler));
    t->RunFrames(1);
    controller.PlacePlanelessPortal();
    GameObject& portal = *t->player().Find("PlanelessPortal");
    EXPECT_NEAR(portal.transform().Position().y, 0, 1e-5f) << "height 0 whatever the reference point's";
    EXPECT_NEAR(portal.transform().Up().y, 1, 1e-4f) << "upright";
    Vector3 heading = Math::Euler(euler) * Math::Forward;
    heading.y = 0;
    const Vector3 forward = portal.transform().Forward();
    // Only the heading follows the camera (up to the sign of a camera turned past upside down).
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(heading), forward)), 1, 0.05f);
  }
}

TEST_F(PortalTest, TheRimFadesFullyInEvenAtASlowFrameRate) {
  Boot(0.3);  // 3.3 frames a second
  t->RunFrames(2);
  auto& controller = Find<PortalController>();
  controller.PlacePlanelessPortal();
  t->RunSeconds(3);
  auto rim = SharedMaterialOf(t->player().Find("PortalStone"));
  EXPECT_GE(rim->GetColor("_Color").w, 1);
  EXPECT_GE(SkyMaterial()->GetFloat("_Opacity"), 1);
}

TEST_F(PortalTest, HotspotSquaresAreHitInDocumentOrderWithStrictEdges) {
  document = std::regex_replace(document, std::regex(R"("u": 0.5,)"), R"("u": 0.27,)");  // overlaps the first
  Boot();
  ASSERT_TRUE(t->StepUntil([&] { return Config::Instance()->ConfigModel.has_value(); }));
  auto& h = Find<HotspotController>();
  struct Case {
    float u, v;
    bool hit;
    int index;
  } cases[] = {
      {0.26f, 0.44f, true, 0},   // in both squares: the first listed
      {0.29f, 0.46f, true, 1},   // only the second
      {0.21f, 0.44f, false, 1},  // exactly the threshold away from the first: no hit, indices kept
      {0.60f, 0.10f, false, 1},
      {0.92f, 0.47f, true, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(h.DidHitHotspot(c.u, c.v), c.hit) << c.u << "," << c.v;
    EXPECT_EQ(h.hotspotIndex, c.index) << c.u << "," << c.v;
  }
  EXPECT_EQ(h.prevHotspotIndex, 1);
  EXPECT_EQ(h.GetHotspotData()->contentType, HotspotKind::Video);
}

TEST_F(PortalTest, TappingHotspotsInsideOpensReplacesAndClosesTheirPanel) {
  ToStandingPortal();
  GameObject& sky = *t->player().FindWithTag("skydome");
  // Stand in the middle of the skydome, looking at a hotspot's texture point.
  const auto& hotspots = Config::Instance()->Model().portal.hotspots;
  auto* physics = t->player().services().Find<PhysicsWorld>();
  auto lookAt = [&](float u, float v) {
    // The inverted sphere: u = 0.5 straight ahead (+z), u grows to the right; v = 1 at the top.
    const float yaw = (u - 0.5f) * 360.0f;
    const float pitch = (v - 0.5f) * 180.0f;
    PoseAt(sky.transform().Position(), sky.transform().Rotation() * Math::Euler(-pitch, yaw, 0));
    t->RunFrames(1);
  };
  const Vector2 centre{270, 480};
  auto tap = [&] {
    t->Down(centre);
    t->RunFrames(2);
    t->Up(centre);
    t->RunFrames(1);
  };
  lookAt(hotspots[0].u, hotspots[0].v);
  auto hit = physics->Raycast(t->player().Find("ARCamera")->GetComponent<Terrace::Camera>()->ScreenPointToRay(centre),
                              1e6f, kSkydomeMask);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->textureCoord.x, hotspots[0].u, 0.01f);
  int clicked = 0;
  auto counted = Find<HotspotController>().HotspotClicked.Subscribe([&](const hotspotComponent&) { ++clicked; });
  tap();
  auto& h = Find<HotspotController>();
  EXPECT_TRUE(browser->Opened().empty()) << "the press that opens a panel is not a press on its picture";
  EXPECT_TRUE(h.isHotspotActive);
  EXPECT_EQ(h.hotspotIndex, 0);
  EXPECT_EQ(clicked, 1);
  EXPECT_TRUE(t->log().Contains("Raycast hit: Skydome"));
  GameObject* first = h.activeHotspotComponent.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->transform().LocalScale().x, 1.4f, 1e-5f);

  tap();  // the same hotspot again: nothing
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(h.activeHotspotComponent.Get(), first);

  lookAt(hotspots[3].u, hotspots[3].v);  // the video hotspot replaces the panel and plays
  tap();
  EXPECT_EQ(clicked, 2);
  EXPECT_EQ(h.hotspotIndex, 3);
  GameObject* video = h.activeHotspotComponent.Get();
  ASSERT_NE(video, nullptr);
  EXPECT_NE(video, first);
  VideoPlayer* clip = video->GetComponentInChildren<VideoPlayer>();
  EXPECT_EQ(clip->url, hotspots[3].videoURL);
  EXPECT_EQ(video->GetComponent<HotspotView>()->GetComponent<CanvasGroup>()->alpha, 1);
  // It plays from the service: its frames in the panel's texture, its sound in the mixer.
  ASSERT_TRUE(t->StepUntil([&] { return clip->isPlaying() && clip->time() > 0.2; })) << t->log().Lines().size();
  EXPECT_EQ(clip->texture()->Width(), 1280);
  EXPECT_EQ(clip->targetMaterial->MainTexture(), clip->texture());
  EXPECT_EQ(sound->mixer().VoiceCount(), 1u);
  EXPECT_TRUE(host->Printed("host: startIntent on com.quillon.hjqbxtar.UnityDispatcherActivity "
                            "intent=getIntentForTrackCustomWithResource("));

  lookAt(hotspots[0].u, hotspots[0].v);  // the first one again reopens
  tap();
  EXPECT_EQ(clicked, 3);
  EXPECT_EQ(h.hotspotIndex, 0);

  h.activeHotspotComponent.Get()->GetComponent<HotspotView>()->OnClickClose();
  t->RunFrames(1);
  EXPECT_FALSE(h.isHotspotActive);
  EXPECT_EQ(h.hotspotIndex, -1);
  EXPECT_EQ(h.prevHotspotIndex, -1);
  tap();  // after closing, the same hotspot opens again
  EXPECT_EQ(clicked, 4);

  lookAt(hotspots[4].u, hotspots[4].v);  // the web page hotspot asks for its address
  tap();
  ASSERT_FALSE(browser->Opened().empty());
  EXPECT_EQ(browser->Opened().back(), hotspots[4].websiteURL);
}

TEST_F(PortalTest, APanelClosesWithOneTapOnItsCloseControlWhereverItOpened) {
  ToStandingPortal();
  const auto& p = Config::Instance()->Model().portal;
  const hotspotComponent& first = p.hotspots[0];
  auto& h = Find<HotspotController>();
  auto* physics = t->player().services().Find<PhysicsWorld>();
  int clicked = 0;
  auto counted = h.HotspotClicked.Subscribe([&](const hotspotComponent&) { ++clicked; });
  const Vector2 centre{270, 480};
  // Opened by a tap at the hotspot's centre and below it: the lower the tap, the more of
  // the close control lies over the hotspot's own square on the skydome.
  for (const float below : {0.0f, 0.02f, 0.035f}) {
    SCOPED_TRACE(below);
    clicked = 0;
    LookAt(first.u, first.v - below);
    Press(centre, 4);
    ASSERT_TRUE(h.isHotspotActive);
    ASSERT_EQ(clicked, 1);
    GameObject* panel = h.activeHotspotComponent.Get();
    Transform* close = panel->transform().Find("HotspotClose");
    ASSERT_NE(close, nullptr);
    const Vector2 at = ScreenOf(close->gameObject());
    if (below > 0.03f) {
      auto behind = physics->Raycast(ArCam().ScreenPointToRay(at), 1e6f, kSkydomeMask);
      ASSERT_TRUE(behind);
      EXPECT_LT(std::abs(behind->textureCoord.y - first.v), p.hotspotTreshold) << "the close control is over the square";
      EXPECT_LT(std::abs(behind->textureCoord.x - first.u), p.hotspotTreshold);
    }
    t->Down(at);
    t->RunFrames(4);
    EXPECT_TRUE(h.isHotspotActive) << "the close control acts on release";
    t->Up(at);
    t->RunFrames(6);
    EXPECT_FALSE(h.isHotspotActive) << "closed, and not reopened by the same tap";
    EXPECT_EQ(h.activeHotspotComponent.Get(), nullptr);
    EXPECT_EQ(clicked, 1) << "HotspotClicked is not raised again";
    EXPECT_EQ(h.hotspotIndex, -1);
  }

  // A press that begins on the close control and slides off it does not close the panel;
  // a held press on the picture never reaches the hotspot behind it; a picture with a
  // link opens it on release.
  LookAt(first.u, first.v - 0.035f);
  Press(centre, 3);
  ASSERT_TRUE(h.isHotspotActive);
  GameObject* panel = h.activeHotspotComponent.Get();
  const Vector2 close = ScreenOf(panel->transform().Find("HotspotClose")->gameObject());
  t->Down(close);
  t->RunFrames(2);
  t->Move(centre + Vector2{0, -120});
  t->RunFrames(2);
  t->Up(centre + Vector2{0, -120});
  t->RunFrames(3);
  EXPECT_TRUE(h.isHotspotActive);
  EXPECT_EQ(h.activeHotspotComponent.Get(), panel);
  const size_t opened = browser->Opened().size();
  Press(centre, 8);
  EXPECT_EQ(h.activeHotspotComponent.Get(), panel);
  EXPECT_EQ(clicked, 2);
  ASSERT_EQ(browser->Opened().size(), opened + 1);
  EXPECT_EQ(browser->Opened().back(), first.websiteURL);

  // Another hotspot right under the close control: holding the close control does not
  // open it, and the release closes the panel.
  h.CloseHotspot();
  h.hotspotIndex = h.prevHotspotIndex = -1;
  LookAt(first.u, first.v);
  Press(centre, 3);
  panel = h.activeHotspotComponent.Get();
  ASSERT_NE(panel, nullptr);
  const Vector2 corner = ScreenOf(panel->transform().Find("HotspotClose")->gameObject());
  auto behind = physics->Raycast(ArCam().ScreenPointToRay(corner), 1e6f, kSkydomeMask);
  ASSERT_TRUE(behind);
  ASSERT_FALSE(h.DidHitHotspot(behind->textureCoord.x, behind->textureCoord.y)) << "outside the first's square";
  hotspotComponent neighbour = p.hotspots[2];
  neighbour.u = behind->textureCoord.x;
  neighbour.v = behind->textureCoord.y;
  Config::Instance()->ConfigModel->portal.hotspots.push_back(neighbour);
  clicked = 0;
  t->Down(corner);
  t->RunFrames(5);
  EXPECT_EQ(h.activeHotspotComponent.Get(), panel) << "the hotspot under the control is not opened";
  t->Up(corner);
  t->RunFrames(4);
  EXPECT_FALSE(h.isHotspotActive);
  EXPECT_EQ(clicked, 0);
}

TEST_F(PortalTest, EveryPartOfAPanelFollowsTheSkydomesSideOfTheDoorway) {
  ToStandingPortal();
  const auto& hotspots = Config::Instance()->Model().portal.hotspots;
  auto& h = Find<HotspotController>();
  GameObject& portal = *t->player().Find("PlanelessPortal");
  const Vector3 door = portal.transform().Position();
  const Vector3 ahead = portal.transform().Forward();
  auto stencilOf = [&](GameObject& panel, const char* part) {
    Transform* found = panel.transform().Find(part);
    EXPECT_NE(found, nullptr) << part;
    return found ? SharedMaterialOf(&found->gameObject())->GetInt("_StencilComp") : -1;
  };
  for (const int index : {0, 3}) {  // a picture and a video
    SCOPED_TRACE(index);
    LookAt(hotspots[index].u, hotspots[index].v);  // inside, in the doorway's volume
    Press({270, 480}, 3);
    GameObject* panel = h.activeHotspotComponent.Get();
    ASSERT_NE(panel, nullptr);
    t->RunFrames(2);
    ASSERT_EQ(SkyMaterial()->GetInt("_StencilComp"), 6);
    const char* shown = index == 0 ? "HotspotImage" : "HotspotVideo";
    EXPECT_EQ(stencilOf(*panel, shown), 6);
    EXPECT_EQ(stencilOf(*panel, "HotspotClose"), 6) << "the close control is drawn all around from inside";
    // Back out through the doorway: the panel is seen through it, like the skydome.
    PoseAt(door + ahead * -0.3f + Vector3{0, 1.4f, 0});
    t->RunFrames(3);
    ASSERT_EQ(SkyMaterial()->GetInt("_StencilComp"), 3);
    EXPECT_EQ(stencilOf(*panel, shown), 3);
    EXPECT_EQ(stencilOf(*panel, "HotspotClose"), 3);
    PoseAt(door + ahead * 0.3f + Vector3{0, 1.4f, 0});
    t->RunFrames(3);
    h.CloseHotspot();
    h.hotspotIndex = h.prevHotspotIndex = -1;
  }
}

TEST_F(PortalTest, EveryHotspotHasAPulsingMarkerOnTheSkydomeSeenWhereTheSkydomeIs) {
  ToStandingPortal();
  const auto& hotspots = Config::Instance()->Model().portal.hotspots;
  GameObject& sky = *t->player().FindWithTag("skydome");
  auto* physics = t->player().services().Find<PhysicsWorld>();
  ASSERT_EQ(sky.GetComponent<HotspotMarkers>()->Count(), hotspots.size());
  for (size_t i = 0; i < hotspots.size(); ++i) {
    SCOPED_TRACE(i);
    Transform* marker = sky.transform().Find("HotspotMarker" + std::to_string(i));
    ASSERT_NE(marker, nullptr);
    // From the middle of the skydome, the marker lies on the way to the hotspot's point.
    const Vector3 centre = sky.transform().Position();
    const Vector3 towards = glm::normalize(marker->Position() - centre);
    auto hit = physics->Raycast({centre, towards}, 1e6f, kSkydomeMask);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->textureCoord.x, hotspots[i].u, 0.003f);
    EXPECT_NEAR(hit->textureCoord.y, hotspots[i].v, 0.003f);
    EXPECT_LT(glm::length(marker->Position() - centre), hit->distance) << "inside the sphere";
  }
  Transform* halo = sky.transform().Find("HotspotMarker0/Halo");
  ASSERT_NE(halo, nullptr);
  auto haloMaterial = SharedMaterialOf(&halo->gameObject());
  // It pulses.
  float smallest = 1e9f, largest = 0;
  for (int i = 0; i < 30; ++i) {
    t->RunFrames(1);
    smallest = std::min(smallest, halo->LocalScale().x);
    largest = std::max(largest, halo->LocalScale().x);
  }
  EXPECT_GT(largest, smallest * 1.3f);
  // Drawn where the skydome is: through the doorway from the room, all around from inside.
  GameObject& portal = *t->player().Find("PlanelessPortal");
  for (const float along : {0.3f, -0.3f, 0.3f}) {
    PoseAt(portal.transform().Position() + portal.transform().Forward() * along + Vector3{0, 1.4f, 0});
    t->RunFrames(3);
    EXPECT_EQ(haloMaterial->GetInt("_StencilComp"), SkyMaterial()->GetInt("_StencilComp")) << along;
    EXPECT_EQ(SharedMaterialOf(&sky.transform().Find("HotspotMarker0/Core")->gameObject())->GetInt("_StencilComp"),
              SkyMaterial()->GetInt("_StencilComp"));
  }
  EXPECT_GT(haloMaterial->Color().w, 0) << "faded in with the skydome";
}

TEST_F(PortalTest, WithoutHotspotsThereAreNoMarkers) {
  document = std::regex_replace(document, std::regex(R"("isHotSpots": true)"), R"("isHotSpots": false)");
  document = std::regex_replace(document, std::regex(R"("totalNumberOfImages": 12)"), R"("totalNumberOfImages": 9)");
  ToStandingPortal();
  if (HasFatalFailure()) return;
  EXPECT_EQ(t->player().FindWithTag("skydome")->GetComponent<HotspotMarkers>()->Count(), 0u);
  EXPECT_EQ(t->player().FindWithTag("skydome")->transform().Find("HotspotMarker0"), nullptr);
}

TEST_F(PortalTest, AHotspotOpensOnlyWhereTheFanSeesTheSkydome) {
  // A hotspot straight behind the fan who has just walked in: where the doorway is.
  document = std::regex_replace(document, std::regex(R"("u": 0.37,)"), R"("u": 0.75,)");
  ToStandingPortal();
  const auto& hotspots = Config::Instance()->Model().portal.hotspots;
  ASSERT_FLOAT_EQ(hotspots[2].u, 0.75f);
  auto& h = Find<HotspotController>();
  const Vector2 centre{270, 480};
  LookAt(hotspots[2].u, hotspots[2].v);  // inside, back at the doorway: the room
  ASSERT_EQ(SkyMaterial()->GetInt("_StencilComp"), 6);
  Press(centre, 3);
  EXPECT_FALSE(h.isHotspotActive) << "the room is seen there, not the hotspot";
  LookAt(hotspots[0].u, hotspots[0].v);
  Press(centre, 3);
  EXPECT_TRUE(h.isHotspotActive);
  h.CloseHotspot();
  h.hotspotIndex = h.prevHotspotIndex = -1;

  // From the room, looking through the doorway at the first hotspot; then at the room
  // beside the doorway, where a hotspot lies behind the unseen skydome.
  GameObject& portal = *t->player().Find("PlanelessPortal");
  const Vector3 door = portal.transform().Position(), ahead = portal.transform().Forward();
  PoseAt(door + ahead * -0.3f + Vector3{0, 1.4f, 0});
  t->RunFrames(3);
  ASSERT_EQ(SkyMaterial()->GetInt("_StencilComp"), 3);
  auto* physics = t->player().services().Find<PhysicsWorld>();
  const Quaternion facing = Math::LookRotation(ahead, Math::Up);
  for (const auto& [yaw, opens] : {std::pair{0.0f, true}, {80.0f, false}}) {
    SCOPED_TRACE(yaw);
    PoseAt(door + ahead * -1.0f + Vector3{0, 1.4f, 0}, facing * Math::Euler(0, yaw, 0));
    t->RunFrames(1);
    auto hit = physics->Raycast(ArCam().ScreenPointToRay(centre), 1e6f, kSkydomeMask);
    ASSERT_TRUE(hit);
    // A hotspot where the tap meets the skydome, so only what the fan sees decides.
    hotspotComponent there = hotspots[1];
    there.u = hit->textureCoord.x;
    there.v = hit->textureCoord.y;
    Config::Instance()->ConfigModel->portal.hotspots.push_back(there);
    Press(centre, 3);
    EXPECT_EQ(h.isHotspotActive, opens);
    Config::Instance()->ConfigModel->portal.hotspots.pop_back();
    h.CloseHotspot();
    h.hotspotIndex = h.prevHotspotIndex = -1;
  }
}

TEST_F(PortalTest, TheSkydomeVideoPlaysWithItsSoundOnceThePortalIsGenerated) {
  document = std::regex_replace(document, std::regex(R"("isSkydomeVideo": false)"), R"("isSkydomeVideo": true)");
  // The skydome's picture is no longer one of the pictures waited for.
  document = std::regex_replace(document, std::regex(R"("totalNumberOfImages": 12)"), R"("totalNumberOfImages": 11)");
  ToStandingPortal();
  if (HasFatalFailure()) return;
  auto* video = t->player().FindWithTag("skydome")->GetComponent<VideoPlayer>();
  EXPECT_EQ(video->url, Url("/kzq/shared/portal/ZOT/video/skydome.mp4"));
  ASSERT_TRUE(t->StepUntil([&] { return video->isPlaying() && video->time() > 0.5; })) << t->log().Lines().size();
  EXPECT_TRUE(video->isLooping);
  // The 360 frames are the skydome's picture (the equirectangular 2:1 video).
  EXPECT_EQ(SkyMaterial()->MainTexture(), video->texture());
  EXPECT_EQ(video->texture()->Width(), 2048);
  EXPECT_EQ(video->texture()->Height(), 1024);
  // The stands' murmur plays with it, looping, besides the video's own sound.
  AudioSource* murmur = Find<PortalMediator>().bgAudio.Get();
  ASSERT_NE(murmur, nullptr);
  ASSERT_NE(murmur->clip, nullptr);
  EXPECT_TRUE(murmur->IsPlaying());
  EXPECT_TRUE(murmur->loop);
  EXPECT_GE(sound->mixer().VoiceCount(), 2u);
}

// The 360 picture is decoded no larger than the screen can show of it (its pixels a
// degree all round at a 60 degree view): a 2048 x 1024 sky whole on a phone's screen,
// at 3/4 of that on a small one.
TEST_F(PortalTest, TheSkyIsDecodedAtTheSizeTheScreenShows) {
  realSky = true;
  struct Case {
    int width, height, skyWidth, skyHeight;
  } cases[] = {{540, 960, 2048, 1024}, {160, 240, 1536, 768}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    screenWidth = c.width;
    screenHeight = c.height;
    Boot();
    ASSERT_TRUE(t->StepUntil([&] { return !Screen("loadingScreen").Shown(); }));
    auto sky = SkyMaterial()->GetTexture("_MainTex");
    EXPECT_EQ(sky->Width(), c.skyWidth);
    EXPECT_EQ(sky->Height(), c.skyHeight);
    t.reset();
  }
}

TEST_F(PortalTest, AStillPictureInsidePlaysNoBackgroundSound) {
  ToStandingPortal();
  if (HasFatalFailure()) return;
  t->RunSeconds(0.5);
  AudioSource* murmur = Find<PortalMediator>().bgAudio.Get();
  ASSERT_NE(murmur, nullptr);
  EXPECT_FALSE(murmur->IsPlaying());
  EXPECT_EQ(sound->mixer().VoiceCount(), 0u);
}

TEST_F(PortalTest, TheExitControlAndTheBackKeyEndThePageAndLeave) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "back key" : "exit control");
    t.reset();
    Boot();
    ASSERT_TRUE(t->StepUntil([&] { return !Screen("loadingScreen").Shown(); }));
    t->RunSeconds(3.5);
    Find<OnboardingScreen>().OnClickNext();
    t->RunFrames(2);
    host->Clear();
    if (byKey) {
      t->Back();
      t->RunFrames(2);
    } else {
      TapNamed("backButton");
    }
    EXPECT_TRUE(t->log().Contains("[NativeAnalytics] Calling qlAnalyticaEndPageView: " +
                                  ARPortalSubmodule::NativeAnalytics::Instance()->SESSION_KEY));
    EXPECT_TRUE(host->Printed("host: startIntent on com.quillon.hjqbxtar.UnityDispatcherActivity "
                              "intent=getIntentForEndPageView("))
        << (host->Lines().empty() ? "" : host->Lines()[0]);
    EXPECT_TRUE(t->player().QuitRequested());
  }
}

TEST_F(PortalTest, TheBackKeyClosesThePanelThenThePreviewKeepingThePhotoThenLeaves) {
  ToStandingPortal();
  const auto& hotspots = Config::Instance()->Model().portal.hotspots;
  auto& h = Find<HotspotController>();
  LookAt(hotspots[0].u, hotspots[0].v);
  Press({270, 480}, 3);
  ASSERT_TRUE(h.isHotspotActive);
  t->Back();
  t->RunFrames(2);
  EXPECT_FALSE(h.isHotspotActive) << "the open panel closes first";
  EXPECT_FALSE(t->player().QuitRequested());

  TapNamed("captureButton");
  ASSERT_TRUE(Screen("shareScreen").Shown());
  ASSERT_TRUE(t->StepUntil([&] { return files->Exists("screenshot.png"); }));
  t->Back();
  t->RunFrames(2);
  EXPECT_FALSE(Screen("shareScreen").Shown()) << "the preview closes";
  EXPECT_TRUE(Screen("captureSection").Shown());
  EXPECT_TRUE(files->Exists("screenshot.png")) << "the photo stays";
  EXPECT_FALSE(t->player().QuitRequested()) << "the feature stays";

  t->Back();
  t->RunFrames(2);
  EXPECT_TRUE(t->player().QuitRequested());
}

// Two fans in one process, each with their own portal scene on the same service, stepped
// in turn: each scene's parts reach only that scene's parts. The second fan's document
// keeps its pictures in another folder and its first hotspot elsewhere on the 360 picture,
// so a part that read the other scene's document, pictures or controller would show it.
TEST_F(PortalTest, TwoFansEachReachOnlyTheirOwnScenesParts) {
  Serve();
  std::string second = document;
  for (size_t at; (at = second.find("/kzq/shared/portal/ZOT/img/")) != std::string::npos;)
    second.replace(at, 27, "/other/portal/img/");
  second = std::regex_replace(second, std::regex(R"("u": 0\.25,)"), R"("u": 0.17,)");
  second = std::regex_replace(second, std::regex(R"("mediaSavedText": "[^"]*")"), R"("mediaSavedText": "Otra")");
  WriteContent(second, "other/portal/config.json");
  const Device otherDevice{std::make_shared<MemoryPreferenceStore>(), std::make_shared<TestArSession>(),
                           std::make_shared<MemorySaveFileStore>(),   std::make_shared<RecordingShareSheet>(),
                           std::make_shared<RecordingBrowser>(),      std::make_shared<Testing::ClubAppBridge>()};
  PrefKeys::unity_config.Write(*otherDevice.prefs, Url("/other/portal/config.json"));

  t = StartPlayer({prefs, ar, files, sheet, browser, host}, 1.0 / 30);
  auto other = StartPlayer(otherDevice, 1.0 / 30);
  TestPlayer& a = *t;
  TestPlayer& b = *other;
  auto shown = [](TestPlayer& fan, const char* name) {
    GameObject* o = fan->Find(name, IncludeInactive::Yes);
    return o && o->ActiveInHierarchy() && o->GetComponent<GameScreen>()->Shown();
  };
  auto active = [](TestPlayer& fan, const char* name) {
    GameObject* o = fan->Find(name, IncludeInactive::Yes);
    return o && o->ActiveInHierarchy();
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((shown(a, "loadingScreen") || shown(b, "loadingScreen")) && std::chrono::steady_clock::now() < end) {
    a->Step();
    b->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(shown(a, "loadingScreen") || shown(b, "loadingScreen")) << "a tour never loaded";

  // Every part of a scene holds that scene's record, and the record that scene's parts.
  for (TestPlayer* fan : {&a, &b}) {
    Player& p = fan->player();
    const PortalParts& parts = p.FindObjectOfType<PortalMediator>()->parts;
    EXPECT_EQ(parts.config.Get(), p.FindObjectOfType<Config>());
    EXPECT_EQ(parts.images.Get(), p.FindObjectOfType<ImageDownloader>());
    EXPECT_EQ(parts.controller.Get(), p.FindObjectOfType<PortalController>());
    EXPECT_EQ(parts.skydome.Get(), p.FindObjectOfType<Skydome>(IncludeInactive::Yes));
    EXPECT_EQ(parts.hotspots.Get(), p.FindObjectOfType<HotspotController>());
    for (const PortalParts* held :
         {&p.FindObjectOfType<PortalController>()->parts, &p.FindObjectOfType<HotspotController>()->parts,
          &p.FindObjectOfType<Skydome>(IncludeInactive::Yes)->parts,
          &p.FindObjectOfType<HotspotMarkers>(IncludeInactive::Yes)->parts,
          &p.FindObjectOfType<OnboardingScreen>()->parts}) {
      EXPECT_EQ(held->config, parts.config);
      EXPECT_EQ(held->images, parts.images);
      EXPECT_EQ(held->controller, parts.controller);
      EXPECT_EQ(held->skydome, parts.skydome);
      EXPECT_EQ(held->hotspots, parts.hotspots);
    }
  }
  EXPECT_EQ(a->FindObjectOfType<Config>()->Model().portal.mediaSavedText, "¡Foto guardada en tu galería!");
  EXPECT_EQ(b->FindObjectOfType<Config>()->Model().portal.mediaSavedText, "Otra");
  auto pictures = [](TestPlayer& fan, std::string_view folder) {
    StateScope inside(fan->state());
    size_t in = 0, all = 0;
    for (const auto& [url, texture] : ImageDownloader::SeverAssets()) {
      ++all;
      in += url.find(folder) != std::string::npos;
    }
    return std::pair{in, all};
  };
  EXPECT_EQ(pictures(a, "/other/").first, 0u) << "the first fan holds the second one's pictures";
  EXPECT_EQ(pictures(b, "/kzq/shared/portal/ZOT/img/").first, 0u) << "the second fan holds the first one's pictures";
  EXPECT_GT(pictures(b, "/other/portal/img/").first, 10u);

  // The first fan stands their portal by tapping; the second one's stays hidden, and
  // their floor search never starts.
  a.RunSeconds(3.5);
  a.Tap(*LocateUiObject(a.player(), "nextButton"));
  ArPlane floor;
  floor.trackableId = 1;
  floor.boundary = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
  ar->PutPlane(floor);
  a.RunFrames(2);
  ASSERT_TRUE(shown(a, "generatePortal"));
  a.Tap(*LocateUiObject(a.player(), "generateButton"));
  a.RunSeconds(1.5);
  b.RunFrames(2);
  EXPECT_TRUE(active(a, "PlanelessPortal"));
  EXPECT_TRUE(shown(a, "captureSection"));
  EXPECT_FALSE(active(b, "PlanelessPortal")) << "the first fan's generate stood the second one's portal";
  EXPECT_TRUE(shown(b, "onboardingScreen"));
  EXPECT_FALSE(otherDevice.ar->PlaneDetection());

  // Then the second fan.
  b.RunSeconds(3.5);
  b.Tap(*LocateUiObject(b.player(), "nextButton"));
  otherDevice.ar->PutPlane(floor);
  b.RunFrames(2);
  ASSERT_TRUE(shown(b, "generatePortal"));
  b.Tap(*LocateUiObject(b.player(), "generateButton"));
  b.RunSeconds(1.5);
  ASSERT_TRUE(active(b, "PlanelessPortal"));

  // A tap where the first document has its first hotspot opens it for the first fan
  // only; the second fan's document has nothing there, theirs is further round.
  auto lookAt = [](TestPlayer& fan, TestArSession& session, float u, float v) {
    GameObject& sky = *fan->FindWithTag("skydome");
    ArPose pose;
    pose.position = sky.transform().Position();
    pose.rotation = sky.transform().Rotation() * Math::Euler(-(v - 0.5f) * 180.0f, (u - 0.5f) * 360.0f, 0);
    session.SetDevicePose(pose);
    fan.RunFrames(1);
  };
  auto press = [](TestPlayer& fan) {
    fan.Down({270, 480});
    fan.RunFrames(3);
    fan.Up({270, 480});
    fan.RunFrames(2);
  };
  HotspotController& hotspotsA = *a->FindObjectOfType<HotspotController>();
  HotspotController& hotspotsB = *b->FindObjectOfType<HotspotController>();
  int clickedA = 0, clickedB = 0;
  auto countA = hotspotsA.HotspotClicked.Subscribe([&](const hotspotComponent&) { ++clickedA; });
  auto countB = hotspotsB.HotspotClicked.Subscribe([&](const hotspotComponent&) { ++clickedB; });
  lookAt(a, *ar, 0.25f, 0.44f);
  press(a);
  b.RunFrames(2);
  EXPECT_TRUE(hotspotsA.isHotspotActive);
  EXPECT_EQ(hotspotsA.hotspotIndex, 0);
  EXPECT_EQ(clickedA, 1);
  EXPECT_FALSE(hotspotsB.isHotspotActive);
  EXPECT_EQ(clickedB, 0) << "the first fan's tap reached the second one's hotspots";

  lookAt(b, *otherDevice.ar, 0.25f, 0.44f);
  press(b);
  EXPECT_FALSE(hotspotsB.isHotspotActive) << "the second fan's hotspots read the first one's document";
  lookAt(b, *otherDevice.ar, 0.17f, 0.44f);
  press(b);
  a.RunFrames(2);
  EXPECT_TRUE(hotspotsB.isHotspotActive);
  EXPECT_EQ(hotspotsB.hotspotIndex, 0);
  EXPECT_EQ(clickedB, 1);
  EXPECT_EQ(clickedA, 1);
  EXPECT_EQ(hotspotsA.hotspotIndex, 0) << "the first fan's open panel stays as it was";
  EXPECT_TRUE(hotspotsA.isHotspotActive);

  // The later player ends first (the log captures nest).
  countB.Cancel();
  other.reset();
}
