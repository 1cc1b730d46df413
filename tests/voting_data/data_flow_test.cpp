// The voting feature's data layer in the headless player against terrace-service on
// loopback: the document and its picture-cache version, the match list with its
// pictures, the stored start, signed reads and their placeholders, cancelled requests,
// the identity, and the player leaderboard derived from the match list.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "apps/service/game_service.h"
#include "apps/service/voting_routes.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "host/preference_keys.h"
#include "platform/http/curl_http_client.h"
#include "platform/http/fake_http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "tests/support/sample_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_player.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "common/documents/voting/voting_document.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;
using Testing::SourceFile;

// The service signs with this value, and by default so does the client, through clientSecret. A
// test that changes clientSecret alone makes the two ends disagree.
constexpr const char* kReadSecret = "ReadSecretReadSecretReadSecretReadSecret";
// With nothing else stored, this value also becomes the e-mail and the vask_id preference, so the
// tests look for it there and as the name of the kept history file.
constexpr const char* kDevice = "0123456789abcdef0123456789abcdef";

// The shade is the first of the four colour values, so pictures made for different uses differ: 90
// for headshots, 30 and 230 for dark and white logos, 60 for the pictures the document names.
std::string TinyPng(uint8_t shade) { return Testing::TinyPng({shade, 40, 200, 255}); }

// Two closed matches and an open one; Marín wins J1 and J2 (a tie with Goikoetxea in J2).
constexpr const char* kSeed = R"json({
  "squad": [
    {"id": "1", "name": "Iker Salvatierra", "number": "1", "position": "GK", "image": "{{SERVICE_URL}}/h/01.png"},
    {"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW", "image": "{{SERVICE_URL}}/h/07.png"},
    {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW", "image": "{{SERVICE_URL}}/h/09.png"}
  ],
  "matches": [
    {"targetName": "J1", "homeTeam": "DMV", "awayTeam": "ROB", "startHours": -72, "endHours": -48,
     "players": ["1", "7", "9"], "votes": {"7": 5, "1": 2}},
    {"targetName": "J2", "homeTeam": "PEN", "awayTeam": "DMV", "startHours": -48, "endHours": -24,
     "players": ["1", "7", "9"], "votes": {"7": 4, "9": 4}},
    {"targetName": "J3", "homeTeam": "DMV", "awayTeam": "COS", "startHours": -24, "endHours": 72,
     "players": ["1", "7", "9"]}
  ],
  "season": [{"targetName": "POTS", "gameId": "Player of the Season", "startHours": -100, "endHours": 100,
              "players": ["7", "9"]},
             {"targetName": "DERBY", "gameId": "Derby", "homeTeam": "DMV", "awayTeam": "ROB", "startHours": -100,
              "endHours": 100, "players": ["7"]}]
})json";

// Each test gets its own service, content directory and in-memory stores, and calls Boot itself.
// The stores, the document, deviceId, clientSecret and maxPicturePixels have to be set before that
// call, because Boot hands them to the player it creates.
class VotingData : public testing::Test {
 protected:
  Testing::TempDir content{"terrace-voting-data"};
  std::unique_ptr<Service::GameService> service;
  // The fixture shares ownership of both stores with the player, so a test can fill them before
  // Boot and still read them afterwards. They also outlive one player, and what it saved is there
  // for the next Boot unless the test puts in a new store.
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<MemorySaveFileStore> store = std::make_shared<MemorySaveFileStore>();
  std::unique_ptr<Testing::TestPlayer> t;
  std::string document = SourceFile("content/documents/kzq/shared/Unity/Motm/config.json");
  // The service counts requests on its own threads while the test reads the counts on another, so
  // both sides take this lock.
  std::mutex requestsMutex;
  std::map<std::string, int> requests;  // path -> count, as the service saw them
  // Read when the scene is built, not when the fixture is set up, so a test may change it any time
  // before Boot.
  std::string deviceId = kDevice;
  std::string clientSecret = kReadSecret;
  std::optional<uint64_t> maxPicturePixels;  // TERRACE_MAX_PICTURE_PIXELS

  void SetUp() override {
    ASSERT_FALSE(document.empty());
    WriteDocument(document);
    // The seed's hours are offsets, with negative ones in the past, so J1 and J2 are closed and J3
    // is open whatever the day of the run.
    content.WriteFile("service/voting_season.json", kSeed);
    for (const char* p : {"h/01.png", "h/07.png", "h/09.png"}) content.WriteFile(p, TinyPng(90));
    // The codes are the seed's team names in lower case. Both shades are needed: the match list
    // asks for the dark logos and the season feed for the white ones.
    for (const char* code : {"dmv", "rob", "pen", "cos"}) {
      content.WriteFile(std::string("kzq/shared/logos/esp_") + code + "_dark.png", TinyPng(30));
      content.WriteFile(std::string("kzq/shared/logos/esp_") + code + "_white.png", TinyPng(230));
    }
    Service::ServiceConfig config;
    config.contentRoot = content.Path().string();
    config.logRequests = false;
    config.secrets.votingRead = kReadSecret;
    // The screens read back their own votes at once (the documents are otherwise up to a second old).
    config.documentMaxAge = std::chrono::milliseconds(0);
    service = std::make_unique<Service::GameService>(config);
    Service::RegisterVotingRoutes(*service);
    // Answers in place of the real history route when a test points the fetcher here. The 300 ms
    // delay leaves room to act between the request's arrival and its answer.
    service->Server().Get("/slow/history", [](const Service::HttpRequest&, Service::HttpResponse& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.SetContent(R"({"scores": [{"targetName": "J1", "input": "7"}]})", "application/json");
    });
    // Installed before Start, so the first request is already counted. The test with the slow
    // history relies on the count rising when a request arrives, before its answer is sent.
    service->Server().SetObserver([this](const Service::HttpRequest& req) {
      std::lock_guard lock(requestsMutex);
      ++requests[req.path];
    });
    ASSERT_TRUE(service->Start().Ok());
  }
  void TearDown() override {
    // The player goes first, so none of its components is left to send requests while the service
    // shuts down.
    t.reset();
    // Before the counters it reports to: its threads may still be answering a request.
    service.reset();
  }

  // Besides the document itself, creates a file for each PNG the document names on this service.
  // For "{{SERVICE_URL}}/a/b.png" the captured group is "/a/b.png"; substr(1) drops the slash and
  // leaves "a/b.png", relative to the content root. A text without such addresses writes just the
  // document.
  void WriteDocument(const std::string& text) {
    content.WriteFile("kzq/shared/Unity/Motm/config.json", text);
    const std::regex url(R"(\{\{SERVICE_URL\}\}(/[^"]+\.png))");
    for (std::sregex_iterator it(text.begin(), text.end(), url), end; it != end; ++it)
      content.WriteFile((*it)[1].str().substr(1), TinyPng(60));
  }
  // A path that was never requested gives 0, because operator[] inserts a zero count for it.
  int Requests(const std::string& path) {
    std::lock_guard lock(requestsMutex);
    return requests[path];
  }

  // Builds a player around the fixture's current stores and values. The services are provided and
  // the scene registered before the scene is booted, since its components depend on them. It
  // returns void because gtest's ASSERT macros demand it; a failed one ends Boot, not the test
  // that called it.
  void Boot() {
    t = std::make_unique<Testing::TestPlayer>(1.0 / 30);
    Player& p = t->player();
    p.services().Provide<PreferenceStore>(prefs);
    p.services().Provide<SaveFileStore>(store);
    auto settings = std::make_shared<Settings>();
    settings->contentHost = service->Url();
    settings->gameService = service->Url();
    settings->secretVotingRead = clientSecret;
    settings->maxPicturePixels = maxPicturePixels;
    p.services().Provide<Settings>(settings);
    auto http = CurlHttpClient::Create();
    ASSERT_TRUE(http.Ok());
    InstallHttpClient(p, std::move(http).Value());
    p.scenes().Register(3, "VotingMatch", [this](Player& player) {
      auto& root = player.CreateObject("Voting");
      root.AddComponent<Config>();
      DataFetcher& fetcher = root.AddComponent<DataFetcher>();
      DataDispatcher& dispatcher = root.AddComponent<DataDispatcher>();
      // Both dispatcher fields are filled in while the scene is still being built, so the frames
      // the tests step later run with the identifier and the fetcher in place.
      dispatcher.deviceUniqueIdentifier = deviceId;
      dispatcher.fetcher = &fetcher;
    });
    t->Boot(3);
  }

  // Steps frames until the condition holds; the bound is wall-clock (the server answers
  // in real time), not a timing check.
  bool StepUntil(const std::function<bool()>& condition, double wallSeconds = 30) {
    return t->StepUntil(condition, wallSeconds);
  }
  // The condition is never true, so this always runs for the whole time. It is for showing that
  // something does not happen, which no condition could signal.
  void StepFor(double wallSeconds) {
    StepUntil([] { return false; }, wallSeconds);
  }
  // Streamed into failed assertions, so that a wait that ran out shows how far the data flow had
  // got.
  std::string Log() {
    std::string out;
    for (const auto& l : t->log().Lines()) out += l + "\n";
    return out;
  }
  // Valid only after Boot: both accessors dereference the instance of the running scene.
  DataFetcher& Fetcher() { return *DataFetcher::Instance(); }
  DataDispatcher& Dispatcher() { return *DataDispatcher::Instance(); }
};

TEST_F(VotingData, TheDocumentTheMatchListAndItsPicturesArriveInOrder) {
  Boot();
  std::vector<std::string> seen;
  bool ready = false;
  // Subscribed before any frames are stepped here, so the test does not miss an event raised while
  // stepping.
  Subscription a = Config::Instance()->ConfigReady.Subscribe([&] { ready = true; });
  Subscription b = Dispatcher().TargetDataModelReceived.Subscribe([&](const TargetsDataModel& m) {
    // An empty list is recorded as an empty name, so that its arrival still ends the wait below
    // and the later checks can report it.
    seen.push_back(m.targets.empty() ? "" : m.targets[0].targetName);
  });
  ASSERT_TRUE(StepUntil([&] { return !seen.empty(); })) << Log();
  EXPECT_TRUE(ready);
  EXPECT_TRUE(t->log().Contains("Getting Config: " + service->Url() + "/kzq/shared/Unity/Motm/config.json"));
  EXPECT_TRUE(t->log().Contains("DataFetcher Start"));
  EXPECT_TRUE(t->log().Contains("Starting Motm: " + service->Url() + "/motm/targets"));
  EXPECT_TRUE(t->log().Contains("WWW Ok!: Getting Targets Data"));
  EXPECT_TRUE(t->log().Contains("Creating CRC for cache"));  // the sample document keeps a cache
  EXPECT_EQ(Fetcher().dataURL, service->Url() + "/motm/targets");
  EXPECT_EQ(Fetcher().leaderboardDataURL, service->Url() + "/motm/leaderboard");
  ASSERT_TRUE(Dispatcher().response);
  ASSERT_EQ(Dispatcher().response->targets.size(), 3u);
  // The seed lists J1's players as 1, 7, 9, so index 1 is player 7, who has 5 votes there.
  EXPECT_EQ(Dispatcher().response->targets[0].responses[1].votes, 5);
  // The body is kept for the next start.
  ASSERT_TRUE(store->Exists(std::string(kStoredTargetsFile)));
  // J3 is the last match in the list, so finding it shows that the stored text reaches that far
  // and is not just the beginning of the body.
  EXPECT_NE(store->ReadString(std::string(kStoredTargetsFile)).Value().find("\"J3\""), std::string::npos);

  // Headshots, both logos of every match (dark) and the multiple-winners picture.
  const std::string u = service->Url();
  const std::vector<std::string> pictures = {u + "/h/01.png", u + "/h/07.png", u + "/h/09.png",
                                             u + "/kzq/shared/logos/esp_rob_dark.png",
                                             u + "/kzq/shared/logos/esp_dmv_dark.png",
                                             u + "/kzq/shared/logos/esp_pen_dark.png",
                                             u + "/kzq/shared/Unity/Motm/multiple_winners.png"};
  // A picture is in the table as soon as it is decoded; its download ends (and leaves
  // the list of those running) when its task resumes, a frame or so later.
  ASSERT_TRUE(StepUntil([&] {
    for (const auto& p : pictures)
      if (!DataDispatcher::UltimateHeadshotLookup().contains(p)) return false;
    return DataDispatcher::CurrentlyDownloading().empty();
  })) << Log();
  // Three matches name each headshot three times: one request each.
  EXPECT_EQ(Requests("/h/07.png"), 1);
  // Pictures are stored under "headshots/" followed by the full address, host included. Tests that
  // plant a stored picture build the same name.
  EXPECT_TRUE(store->Exists("headshots/" + u + "/h/07.png"));
}

// Each row starts from a store with one old picture and perhaps a stored version, and the document
// always says "v1". For example, a stored "v0" with the cache on removes the pictures and writes
// "v1"; the same "v0" with the cache off leaves both the pictures and the version alone.
TEST_F(VotingData, TheCacheVersionDecidesWhetherStoredPicturesStay) {
  struct Case {
    const char* what;
    bool useCache;
    const char* storedCrc;  // nullptr: no file
    bool headshotsStay;
    const char* crcAfter;  // nullptr: no file
    const char* logLine;   // nullptr: none of the three
  };
  const Case cases[] = {
      {"first start", true, nullptr, true, "v1", "Creating CRC for cache"},
      {"same crc", true, "v1", true, "v1", nullptr},
      {"changed crc", true, "v0", false, "v1", "Update Cache"},
      {"no cache", false, "v0", false, "v0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each row, so the version and pictures left by the previous one cannot decide
    // this one. It has to be replaced before Boot, which passes the pointer to the player.
    store = std::make_shared<MemorySaveFileStore>();
    if (c.storedCrc) {
      ASSERT_TRUE(store->WriteString("crc", c.storedCrc).Ok());
    }
    ASSERT_TRUE(store->WriteString("headshots/http://old/a.png", "x").Ok());
    std::string doc = document;
    // The pattern depends on the exact spacing in the sample document. For rows that use the cache
    // it puts back the same text.
    doc = std::regex_replace(doc, std::regex(R"("useCache": true)"), c.useCache ? "\"useCache\": true" : "\"useCache\": false");
    // Whatever version the sample document carries becomes "v1", so the table does not depend on
    // the sample's own value.
    doc = std::regex_replace(doc, std::regex(R"("crc": "[^"]*")"), "\"crc\": \"v1\"");
    WriteDocument(doc);
    Boot();
    bool ready = false;
    Subscription s = Config::Instance()->ConfigReady.Subscribe([&] { ready = true; });
    ASSERT_TRUE(StepUntil([&] { return ready; })) << Log();
    // Checked as soon as ConfigReady has been raised, with no further stepping. Pictures
    // downloaded later are stored under the same directory and would bring it back, hiding the
    // fact that it had been removed.
    EXPECT_EQ(store->DirectoryExists("headshots"), c.headshotsStay);
    EXPECT_EQ(store->Exists("crc"), c.crcAfter != nullptr);
    if (c.crcAfter) {
      EXPECT_EQ(store->ReadString("crc").Value(), c.crcAfter);
    }
    // Each line must be in the log exactly when the row names it. With a null logLine both must be
    // absent; with "Update Cache" that one must be there and the other must not.
    for (const char* line : {"Creating CRC for cache", "Update Cache"})
      EXPECT_EQ(t->log().Contains(line), c.logLine && std::string(c.logLine) == line) << line;
    // Ends this player before the next row creates one. Otherwise the old one would live on until
    // the assignment in Boot, and for a while two players would exist side by side.
    t.reset();
  }
}

TEST_F(VotingData, ADocumentThatDoesNotParseRaisesNothing) {
  WriteDocument("<html>maintenance</html>");
  Boot();
  bool ready = false;
  Subscription s = Config::Instance()->ConfigReady.Subscribe([&] { ready = true; });
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("Model is null"); })) << Log();
  // The log line shows that the document has been dealt with; the extra time gives a wrongly
  // raised event or a wrongly sent request the chance to show up.
  StepFor(0.3);
  EXPECT_FALSE(ready);
  EXPECT_FALSE(Config::Instance()->ConfigModel);
  EXPECT_EQ(Requests("/motm/targets"), 0);
}

TEST_F(VotingData, AStoredMatchListReachesTheScreensBeforeTheNetworkAndAgainAfterIt) {
  // Uses the literal name instead of kStoredTargetsFile. If the constant changed, lists saved by
  // earlier runs would no longer be found, and this test would fail.
  ASSERT_TRUE(store->WriteString("targets", R"({"targets": [{"targetName": "FROM-STORE"}]})").Ok());
  Boot();
  std::vector<std::string> seen;
  Subscription s = Dispatcher().TargetDataModelReceived.Subscribe([&](const TargetsDataModel& m) {
    seen.push_back(m.targets.empty() ? "" : m.targets[0].targetName);
  });
  // Two arrivals are needed: the stored list first, then the one from the service. Stopping at the
  // first would not show that the service's list still replaces the stored one.
  ASSERT_TRUE(StepUntil([&] { return seen.size() >= 2; })) << Log();
  EXPECT_EQ(seen[0], "FROM-STORE");
  EXPECT_EQ(seen[1], "J1");
  EXPECT_TRUE(t->log().Contains("Using cached data"));
}

TEST_F(VotingData, SignedReadsCarryTsAndSignatureAndAreSkippedForThePlaceholderIdentity) {
  EXPECT_EQ(DataFetcher::GetSHA512_Managed("").substr(0, 8), "cf83e135");
  // A SHA-512 digest has 64 bytes, which makes 128 hexadecimal digits.
  EXPECT_EQ(DataFetcher::GetSHA512_Managed("").size(), 128u);
  const std::string ts = DataFetcher::Timestamp();
  // Digits only: a sign, a decimal point or an exponent from number formatting would fail here.
  EXPECT_TRUE(std::all_of(ts.begin(), ts.end(), [](char c) { return c >= '0' && c <= '9'; })) << ts;
  EXPECT_NE(ts.front(), '0');

  Boot();
  ASSERT_TRUE(StepUntil([&] { return Dispatcher().response.has_value(); })) << Log();
  // Neither value was set by the test, so both come from the device identifier.
  EXPECT_EQ(Dispatcher().Email, kDevice);
  EXPECT_EQ(Terrace::PrefKeys::vask_id.Read(*prefs), kDevice);

  int histories = 0, scores = 0;
  Subscription h = Dispatcher().UserHistoryModelReceived.Subscribe([&](const UserHistoryModel&) { ++histories; });
  Subscription sc = Fetcher().UserScoreReceived.Subscribe([&](const std::string&) { ++scores; });
  Fetcher().GetUserHistory();
  // A device without votes has an empty history: it arrives, and is kept under the e-mail.
  ASSERT_TRUE(StepUntil([&] { return histories == 1; })) << Log();
  EXPECT_TRUE(t->log().Contains("WWW UserHistory!: Getting History data"));
  EXPECT_TRUE(Fetcher().isUserHistoryReceived);
  ASSERT_TRUE(Dispatcher().historyModel);
  EXPECT_TRUE(Dispatcher().historyModel->scores.empty());
  EXPECT_TRUE(store->Exists(kDevice));
  // No prize for this device: "{}" is logged with its length and raises nothing.
  int prizes = 0;
  Subscription pz = Dispatcher().UserPrizesModelReceived.Subscribe([&](const UserPrizes&) { ++prizes; });
  Fetcher().GetUserPrizes.Raise("J1");
  // An empty prize raises no event, so the log line is the only sign that the answer has arrived.
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("WWW UserPrize!: {}, 2"); })) << Log();
  EXPECT_EQ(prizes, 0);

  // Each pair makes one of the two values a placeholder and leaves the other usable, which shows
  // that either placeholder alone is enough to stop the reads.
  for (const auto& [what, name, email] : {std::tuple{"user name", std::string(kUndefinedUserName), std::string(kDevice)},
                                          std::tuple{"e-mail", std::string(kDevice), std::string(kUndefinedEmail)}}) {
    SCOPED_TRACE(what);
    Dispatcher().Username = name;
    Dispatcher().Email = email;
    // The history and the prize were already requested above, so the service's counts are compared
    // with this sum and not with zero.
    const int before = Requests("/motm/history") + Requests("/motm/score") + Requests("/motm/prizes");
    Fetcher().GetUserHistory();
    Fetcher().GetUserScore();
    Fetcher().OnGetUserPrizes("J1");
    // Checked before any frame is stepped: the requests are not started at all, as opposed to
    // started and then cancelled. The count at the service confirms it after a short wait.
    EXPECT_EQ(Fetcher().PendingRequests(), 0u);
    StepFor(0.2);
    EXPECT_EQ(Requests("/motm/history") + Requests("/motm/score") + Requests("/motm/prizes"), before);
  }
  EXPECT_EQ(scores, 0);
}

TEST_F(VotingData, AWrongSecretIsRefusedByTheServiceAndLogged) {
  // Only the client's copy changes, since the service was configured in SetUp. The match list
  // still arrives below, so it is the signed read that the service refuses.
  clientSecret = "WrongSecretWrongSecretWrongSecretWrong12";
  Boot();
  ASSERT_TRUE(StepUntil([&] { return Dispatcher().response.has_value(); })) << Log();
  Fetcher().GetUserScore();
  ASSERT_TRUE(StepUntil([&] { return t->log().Contains("WWW Error: HTTP/1.1 403 Forbidden"); })) << Log();
}

TEST_F(VotingData, AMatchListRefreshDropsAHistoryAnswerInFlight) {
  Boot();
  ASSERT_TRUE(StepUntil([&] { return Dispatcher().response.has_value(); })) << Log();
  // A history that takes a while to answer, so the refresh comes while it is in flight.
  Fetcher().userHistoryData = service->Url() + "/slow/history";
  struct Case {
    bool refresh;
    int histories;
  };
  // The undisturbed row comes first and shows that the slow history does arrive. Without it, the
  // zero in the refreshed row could simply mean that the answer never came.
  for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
    SCOPED_TRACE(c.refresh ? "refreshed" : "left alone");
    int histories = 0;
    Subscription h = Dispatcher().UserHistoryModelReceived.Subscribe([&](const UserHistoryModel&) { ++histories; });
    // The counts add up over both rows, so each row compares with its own starting values.
    const int targetsBefore = Requests("/motm/targets");
    const int slowBefore = Requests("/slow/history");
    Fetcher().GetUserHistory();
    // Waits until the service has the request, so that the refresh meets one that is really in
    // flight and not one that was never sent.
    ASSERT_TRUE(StepUntil([&] { return Requests("/slow/history") > slowBefore; })) << Log();
    EXPECT_EQ(Fetcher().PendingRequests(), 1u);
    if (c.refresh) Fetcher().RefreshData();
    // Left alone, the wait ends with the history. After a refresh it ends once the match list has
    // been requested again and nothing is pending. A history that arrives in spite of the refresh
    // also ends it, and the count below then fails.
    ASSERT_TRUE(StepUntil([&] {
      return histories > 0 || (c.refresh && Requests("/motm/targets") > targetsBefore && Fetcher().PendingRequests() == 0);
    })) << Log();
    StepFor(0.6);  // longer than the slow answer takes
    EXPECT_EQ(histories, c.histories);
  }
}

TEST_F(VotingData, TheLeaderboardBringsThePlayerStandingsDerivedFromTheMatchList) {
  Boot();
  ASSERT_TRUE(StepUntil([&] { return Dispatcher().response.has_value(); })) << Log();
  std::vector<LeaderboardPlayerDetails> players;
  int boards = 0;
  Subscription a = Dispatcher().LeaderBoardModelReceived.Subscribe([&](const LeaderboardModel&) { ++boards; });
  Subscription b = Dispatcher().LeaderBoardPlayersReceived.Subscribe(
      [&](const std::vector<LeaderboardPlayerDetails>& p) { players = p; });
  Fetcher().LeaderBoardData.Raise();
  // Waits for the board but goes on to check the players, so the standings must have been
  // published by the time the board's event has been seen.
  ASSERT_TRUE(StepUntil([&] { return boards > 0; })) << Log();
  EXPECT_TRUE(t->log().Contains(service->Url() + "/motm/leaderboard?userEmail=" + kDevice));
  // J1: Marín; J2: Marín and Goikoetxea tie; J3 (nobody voted yet): all three.
  ASSERT_EQ(players.size(), 3u);
  // One point for each match won, ties included, highest first: Marín has J1, J2 and J3, so 3;
  // Goikoetxea has J2 and J3, so 2; Salvatierra has only the tie at zero votes in J3, so 1.
  EXPECT_EQ(players[0].Name, "Hugo Marín");
  EXPECT_EQ(players[0].Score, 3);
  EXPECT_EQ(players[1].Name, "Unai Goikoetxea");
  EXPECT_EQ(players[1].Score, 2);
  EXPECT_EQ(players[2].Name, "Iker Salvatierra");
  EXPECT_EQ(players[2].Score, 1);
  EXPECT_EQ(players[0].HeadShotURL, service->Url() + "/h/07.png");
}

TEST_F(VotingData, ThePlayerLeaderboardCountsWinsAndKeepsTheOrderOfFirstEntry) {
  Boot();
  t->RunFrames(1);
  // The id serves as both the response and the player id, and the picture address is built from
  // it, so entries with the same id count as one player even when their names differ.
  const auto player = [](const char* id, const char* name, int votes) {
    responses r;
    r.response = id;
    r.votes = votes;
    r.metaData.playerId = id;
    r.metaData.playerName = name;
    r.metaData.playerImage = std::string("http://h/") + id + ".png";
    return r;
  };
  TargetsDataModel model;
  // The entry without a name has 20 votes against 9 for Dos. It wins the match but gets no row,
  // and the win does not pass to the runner-up.
  model.targets.push_back({"A", 0, 0, {player("1", "Uno", 3), player("2", "Dos", 9), player("x", "", 20)}, {}});
  model.targets.push_back({"B", 0, 0, {player("3", "Tres", 4), player("4", "Cuatro", 4)}, {}});
  // Dos did not win A, so this is the first entry for id 2, and the name in the table is the one
  // given here, not the one seen earlier in A.
  model.targets.push_back({"C", 0, 0, {player("2", "Dos (otra foto)", 1), player("5", "Cinco", 0)}, {}});
  // With every vote at zero all three tie as winners; the unnamed one is left out again, which
  // leaves Uno and Seis.
  model.targets.push_back({"D", 0, 0, {player("1", "Uno", 0), player("6", "Seis", 0), player("y", "", 0)}, {}});
  // Put in directly, without going through the network. No frames are stepped from here on, so a
  // match list from the service cannot replace it during the checks.
  Dispatcher().response = model;
  const auto table = Dispatcher().OnPlayerLeaderBoard();
  // A: nobody (the unnamed entry has the most votes); B: Tres and Cuatro; C: Dos; D: Uno and Seis.
  struct Row {
    const char* id;
    const char* name;
    int score;
  };
  // All scores are equal, so the order is that of the first win: 3, 4, 2, 1, 6. Sorting by id or
  // by name would give a different order. Cinco, who lost C, has no row.
  const Row expected[] = {{"3", "Tres", 1}, {"4", "Cuatro", 1}, {"2", "Dos (otra foto)", 1}, {"1", "Uno", 1},
                          {"6", "Seis", 1}};
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].PlayerID, expected[i].id) << i;
    EXPECT_EQ(table[i].Name, expected[i].name) << i;
    EXPECT_EQ(table[i].Score, expected[i].score) << i;
  }
  // Two wins by one id: one entry with 2, keeping the first name and picture, ranked first.
  model.targets.push_back({"E", 0, 0, {player("4", "Cuatro bis", 7)}, {}});
  // The dispatcher holds its own copy of the model, so the added match counts only after assigning
  // it again.
  Dispatcher().response = model;
  const auto again = Dispatcher().OnPlayerLeaderBoard();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0].PlayerID, "4");
  EXPECT_EQ(again[0].Name, "Cuatro");
  EXPECT_EQ(again[0].Score, 2);

  Dispatcher().response.reset();
  EXPECT_TRUE(Dispatcher().OnPlayerLeaderBoard().empty());
  EXPECT_TRUE(t->log().Contains("response is null"));
}

TEST_F(VotingData, AnEmptyDeviceIdentifierQuitsAndStandsInForTheOtherKeys) {
  // The preferences are empty too, so there is no stored identity to fall back on and all three
  // keys are reported missing. The player goes on stepping frames; the quit shows up as a request
  // that can be checked.
  deviceId = "";
  Boot();
  t->RunFrames(2);
  EXPECT_TRUE(t->log().Contains("Missing Vask Id"));
  EXPECT_TRUE(t->log().Contains("Missing Email id"));
  EXPECT_TRUE(t->log().Contains("Missing Username"));
  EXPECT_TRUE(t->player().QuitRequested());
}

TEST_F(VotingData, APictureStoredInAnEarlierRunIsShownWithoutTheNetwork) {
  const std::string url = "http://127.0.0.1:9/nowhere/a.png";  // nothing listens there
  ASSERT_TRUE(store->WriteString("headshots/" + url, TinyPng(200)).Ok());
  Boot();
  t->RunFrames(1);
  int ready = 0;
  // Counts this address alone, because other pictures named by the data may raise the same event.
  Subscription s = Dispatcher().ImageReady.Subscribe([&](const std::string& u) { ready += u == url; });
  Dispatcher().GetTexture2DFromURL(url);
  // Decoded on the workers, so a few frames later.
  ASSERT_TRUE(StepUntil([&] { return DataDispatcher::UltimateHeadshotLookup().contains(url); })) << Log();
  EXPECT_EQ(ready, 1);
  Dispatcher().GetTexture2DFromURL(url);  // already in the map: nothing more
  t->RunFrames(3);
  EXPECT_EQ(ready, 1);
}

// The pictures the data names are bounded by the pixel setting: a larger one is refused
// (not shown, not kept) and a later call asks again; the rest are kept as they came.
TEST_F(VotingData, APictureOverThePixelSettingIsRefusedAndTheOthersKeptAsDownloaded) {
  // 64 by 64 is 4096 pixels, four times the limit of 1024 set below.
  Texture big(64, 64);
  const auto bigPng = EncodePng(big);
  ASSERT_TRUE(bigPng.Ok());
  content.WriteFile("h/big.png", std::string(bigPng.Value().begin(), bigPng.Value().end()));
  maxPicturePixels = 1024;
  Boot();
  t->RunFrames(1);
  const std::string u = service->Url();
  Dispatcher().GetTexture2DFromURL(u + "/h/big.png");
  Dispatcher().GetTexture2DFromURL(u + "/h/07.png");
  // Waiting for the list of running downloads to empty matters as much as waiting for the small
  // picture: otherwise the large one could be missing just because it had not arrived yet.
  ASSERT_TRUE(StepUntil([&] {
    return DataDispatcher::UltimateHeadshotLookup().contains(u + "/h/07.png") && DataDispatcher::CurrentlyDownloading().empty();
  })) << Log();
  EXPECT_FALSE(DataDispatcher::UltimateHeadshotLookup().contains(u + "/h/big.png"));
  EXPECT_FALSE(store->Exists("headshots/" + u + "/h/big.png"));
  EXPECT_EQ(store->ReadString("headshots/" + u + "/h/07.png").ValueOr(""), TinyPng(90)) << "kept as downloaded";
  Dispatcher().GetTexture2DFromURL(u + "/h/big.png");
  // The second request at the service shows that a refusal is not remembered, and the picture is
  // weighed and refused once more.
  ASSERT_TRUE(StepUntil([&] { return Requests("/h/big.png") == 2 && DataDispatcher::CurrentlyDownloading().empty(); }));
  EXPECT_FALSE(DataDispatcher::UltimateHeadshotLookup().contains(u + "/h/big.png"));
}

TEST_F(VotingData, TheSeasonFeedFetchesWhiteLogosOnlyForTargetsWithTeams) {
  Boot();
  ASSERT_TRUE(StepUntil([&] { return Dispatcher().response.has_value(); })) << Log();
  int feeds = 0;
  Subscription s = Dispatcher().PotsDataModelReceived.Subscribe([&](const TargetsDataModel& m) {
    ++feeds;
    EXPECT_EQ(m.targets.at(0).metaData.gameId, "Player of the Season");
  });
  Fetcher().StartPots.Raise();
  ASSERT_TRUE(StepUntil([&] { return feeds == 1; })) << Log();
  // An empty team code would turn the address into "esp__white.png", which is the path checked
  // below for no requests. The derby, with DMV and ROB, accounts for the two logos waited for.
  const std::string prefix = "/kzq/shared/logos/esp_";
  ASSERT_TRUE(StepUntil([&] {
    return Requests(prefix + "rob_white.png") == 1 && Requests(prefix + "dmv_white.png") == 1 &&
           Requests("/pqx/shared/pqx_dmv/images/fisk_predictor/multiple_winners.png") == 1;
  })) << Log();
  // The season question without teams asks for no logo; the derby's away logo is logged.
  EXPECT_EQ(Requests(prefix + "_white.png"), 0);
  EXPECT_TRUE(t->log().Contains(service->Url() + prefix + "rob_white.png"));
  EXPECT_EQ(Dispatcher().response->targets.size(), 2u);  // the season feed replaced the match list
}

// Without a service: the fetcher's own requests and how it weighs a body.
TEST(VotingReads, NoReadHasATimeOutAndNoDataMeansTwoCharactersNotTwoBytes) {
  Testing::TestPlayer t(1.0 / 30);
  auto http = std::make_shared<FakeHttpClient>();
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  // The document's address comes from this preference, so the fake client can answer for a host
  // that does not exist.
  prefs->SetString("unity_config", "http://content.test/config.json");
  t->services().Provide<PreferenceStore>(prefs);
  t->services().Provide<SaveFileStore>(std::make_shared<MemorySaveFileStore>());
  InstallHttpClient(t.player(), http);
  http->SetResponse("http://content.test/config.json", 200,
                    R"({"motm": {"endpoints": {"mainData": "http://service.test/targets",
                                               "userPrizeData": "http://service.test/prizes"}}})");
  http->SetResponse("http://service.test/targets", 200, R"({"targets": []})");
  // The prize's body by target: two characters in three bytes, then three characters.
  http->SetHandler([](const HttpRequest& request) -> Result<HttpResponse> {
    HttpResponse response;
    response.statusCode = 200;
    // The first body is "é.": bytes C3 A9 2E, so three bytes but two characters. The second is
    // "[é]": four bytes, three characters. Weighed in bytes, the first would wrongly pass as data.
    response.body = request.url.find("target=two") != std::string::npos ? "\xC3\xA9." : "[\xC3\xA9]";
    return response;
  });
  t->scenes().Register(3, "VotingMatch", [](Player& player) {
    auto& root = player.CreateObject("Voting");
    root.AddComponent<Config>();
    DataFetcher& fetcher = root.AddComponent<DataFetcher>();
    DataDispatcher& dispatcher = root.AddComponent<DataDispatcher>();
    dispatcher.deviceUniqueIdentifier = kDevice;
    dispatcher.fetcher = &fetcher;
  });
  t.Boot(3);
  ASSERT_TRUE(t.RunUntil([&] { return DataDispatcher::Instance()->response.has_value(); }));
  std::vector<std::string> raised;
  Subscription s = DataFetcher::Instance()->UserPrizeReceived.Subscribe([&](const std::string& b) { raised.push_back(b); });
  DataFetcher::Instance()->GetUserPrizes.Raise("two");
  DataFetcher::Instance()->GetUserPrizes.Raise("three");
  t.RunFrames(3);
  EXPECT_TRUE(t.log().Contains("WWW UserPrize!: \xC3\xA9., 2"));
  EXPECT_TRUE(t.log().Contains("WWW UserPrize!: [\xC3\xA9], 3"));
  // Only the three-character body reaches subscribers; the two-character one is logged and goes no
  // further, just like "{}".
  EXPECT_EQ(raised, std::vector<std::string>{"[\xC3\xA9]"});
  // The document, the match list and both prizes (the pictures are the dispatcher's): no
  // limit on the exchange or the connection.
  int reads = 0;
  for (const HttpRequest& request : http->Requests()) {
    if (request.url.ends_with(".png")) continue;
    SCOPED_TRACE(request.url);
    ++reads;
    EXPECT_EQ(request.timeoutSeconds, 0);
    EXPECT_EQ(request.connectTimeoutSeconds, 0);
  }
  // Makes sure the loop really looked at the four expected reads; with no requests recorded, its
  // checks would pass without testing anything.
  EXPECT_EQ(reads, 4);
}

TEST(VotingReads, AFeedRefreshDoesNotDropTheDocumentOnItsWay) {
  Testing::TestPlayer t(1.0 / 30);
  auto http = std::make_shared<FakeHttpClient>();
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  prefs->SetString("unity_config", "http://content.test/config.json");
  t->services().Provide<PreferenceStore>(prefs);
  t->services().Provide<SaveFileStore>(std::make_shared<MemorySaveFileStore>());
  InstallHttpClient(t.player(), http);
  http->SetResponse("http://content.test/config.json", 200, R"({"motm": {}})");
  t->scenes().Register(4, "VotingSeason", [](Player& player) {
    auto& root = player.CreateObject("Voting");
    root.AddComponent<Config>();
    DataFetcher& fetcher = root.AddComponent<DataFetcher>();
    DataDispatcher& dispatcher = root.AddComponent<DataDispatcher>();
    dispatcher.deviceUniqueIdentifier = kDevice;
    dispatcher.fetcher = &fetcher;
  });
  // Held before Boot, so the document's request stays unanswered while the feed is asked for.
  http->Hold();
  t.Boot(4);
  t.RunFrames(2);
  ASSERT_EQ(DataFetcher::Instance()->PendingRequests(), 1u);
  // The season screens ask for their feed every two seconds from the start.
  DataFetcher::Instance()->StartPots.Raise();
  // The second request takes the place of the first feed request, while the document's stays: two
  // pending, not three and not one.
  DataFetcher::Instance()->StartPots.Raise();
  EXPECT_EQ(DataFetcher::Instance()->PendingRequests(), 2u) << "the document and the latest feed";
  // Now the answers may come. The model can only appear if the document's request survived both
  // feed requests.
  http->Release();
  ASSERT_TRUE(t.RunUntil([] { return Config::Instance()->ConfigModel.has_value(); }, 2));
}

}  // namespace
