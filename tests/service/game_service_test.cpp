// terrace-service in-process on a free loopback port: static content (types, HEAD,
// ETag, ranges, 404s, paths that try to leave the folder, the address placeholder), the
// signed-request check and the SQLite store.
#include <gtest/gtest.h>

#include <httplib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "apps/service/content_files.h"
#include "apps/service/game_service.h"
#include "apps/service/service_options.h"
#include "apps/service/signed_request.h"
#include "platform/digests.h"

using namespace Terrace;
using namespace Terrace::Service;
namespace fs = std::filesystem;

namespace {

// Starts a GameService over a temporary folder and sends it real HTTP requests, so routing,
// decoding and headers are checked as a client meets them. SetUp writes the content, configures
// the service, adds a signed route, starts it and last builds the client, which needs the port of
// the running service; TearDown ends the service before it deletes the folder. Tests add or
// replace files through Write while the service runs. The replay guard, the database and the
// option parser are called directly, without Fixture or HTTP.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct Fixture : testing::Test {
  fs::path root = fs::temp_directory_path() / ("terrace-service-" + NewUuidV4());
  std::unique_ptr<GameService> service;
  std::unique_ptr<httplib::Client> client;

  void SetUp() override {
    Write(root / "content/penalty/config.json", R"({"scoreUrl":"{{SERVICE_URL}}/penalty/score"})");
    // The 8 bytes of the PNG signature and 100 of filler make the 108 bytes that later tests
    // count. No picture follows the signature.
    Write(root / "content/img/crest.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'));
    Write(root / "content/video/intro.mp4", "0123456789abcdefghij");
    // Lies one level above the content root. The file really exists, so a 404 for a path that
    // climbs to it shows a refusal, not a missing file.
    Write(root / "secret.txt", "outside the content folder");
    ServiceConfig config;
    config.contentRoot = (root / "content").string();
    config.databasePath = (root / "service.db").string();
    config.secrets.penalty = "PenaltySecretPenaltySecretPenaltySecret1";
    config.logRequests = false;
    service = std::make_unique<GameService>(config);
    // The signed text is the two values joined with nothing between them, x and y giving "xy".
    // RequireSignature fills in the refusal itself, so on false the handler returns without
    // touching the response.
    service->Server().Post("/echo-signed", [this](const HttpRequest& req, HttpResponse& res) {
      const std::string fields = req.Param("a") + req.Param("b");
      if (!service->RequireSignature(req, res, fields, "PenaltySecretPenaltySecretPenaltySecret1")) return;
      res.SetContent("accepted", "text/plain");
    });
    ASSERT_TRUE(service->Start().Ok());
    client = std::make_unique<httplib::Client>("127.0.0.1", service->Port());
  }
  void TearDown() override {
    service.reset();
    fs::remove_all(root);
  }
};

using ServiceContent = Fixture;

TEST_F(ServiceContent, ServesFilesWithTheirTypesAndFillsInItsOwnAddress) {
  auto doc = client->Get("/penalty/config.json");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->status, 200);
  EXPECT_EQ(doc->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(doc->body, R"({"scoreUrl":")" + service->Url() + R"(/penalty/score"})");
  auto png = client->Get("/img/crest.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(png->body.size(), 108u);
  EXPECT_FALSE(png->get_header_value("Last-Modified").empty());
}

TEST_F(ServiceContent, HeadAnswersWithoutABodyAndAnETagAnswers304) {
  auto head = client->Head("/img/crest.png");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
  const std::string etag = head->get_header_value("ETag");
  ASSERT_FALSE(etag.empty());
  auto again = client->Get("/img/crest.png", {{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
}

TEST_F(ServiceContent, AnswersRangeRequests) {
  // Both ends of a byte range are included: 10 to 14 is five bytes, 'a' standing at offset 10
  // after the ten digits.
  auto part = client->Get("/video/intro.mp4", {{"Range", "bytes=10-14"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "abcde");
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 10-14/20");
}

TEST_F(ServiceContent, AFoldersAddressAnswersWithItsIndexPageWhereItHasOne) {
  Write(root / "content/bundles/marisma/index.html", "");
  Write(root / "content/bundles/marisma/Android/Android", "manifest");
  auto head = client->Head("/bundles/marisma/");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // In turn: a folder with an index but no closing slash, one with no index, one that doesn't
  // exist, and a path whose three steps up from marisma end one level above the content folder.
  for (const char* path : {"/bundles/marisma", "/bundles/", "/bundles/otro/", "/bundles/marisma/../../../"}) {
    auto r = client->Head(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
  }
}

TEST_F(ServiceContent, MissingFilesFoldersAndPathsOutsideTheFolderAre404) {
  // %2e is an encoded dot, so the check has to hold after decoding. /img/../../secret.txt goes up
  // from img to the content folder and then out of it.
  for (const char* path : {"/nothing.json", "/penalty", "/penalty/", "/../secret.txt", "/%2e%2e/secret.txt",
                           "/img/../../secret.txt", "/img/%2e%2e/%2e%2e/secret.txt"}) {
    auto r = client->Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 404) << path;
    EXPECT_EQ(r->body.find("outside"), std::string::npos) << path;
  }
}

TEST_F(ServiceContent, TheServicesOwnFilesAreNeverServedHoweverTheyAreSpelled) {
  Write(root / "content/service/voting_season.json", R"({"fans": [{"userEmail": "fan@example.com"}]})");
  Write(root / "content/terrace-service.db", "SQLite format 3");
  Write(root / "content/terrace-service.db-wal", "wal");
  Write(root / "content/club/dev.settings", "TERRACE_SECRET_VOTE=abc");
  Write(root / "content/.git/config", "[core]");
  Write(root / "content/img/.hidden.png", "x");
  // A relative link is resolved from the folder that holds it, so seeds leads to content/service
  // and db.png to the database. Their names look like ordinary content; the target is what rules
  // them out.
  fs::create_directory_symlink("../service", root / "content/img/seeds");
  fs::create_symlink("../terrace-service.db", root / "content/img/db.png");
  // %73 is an encoded 's', and the doubled slash, /./ and /img/../ reduce to /service/, which a
  // comparison with the raw request text would miss.
  for (const char* path : {"/service/voting_season.json", "/service/", "/service", "//service/voting_season.json",
                           "/./service/voting_season.json", "/img/../service/voting_season.json",
                           "/%73ervice/voting_season.json", "/img/seeds/voting_season.json", "/terrace-service.db",
                           "/terrace-service.db-wal", "/club/dev.settings", "/.git/config", "/img/.hidden.png",
                           "/img/db.png"}) {
    for (const bool head : {false, true}) {
      auto r = head ? client->Head(path) : client->Get(path);
      ASSERT_TRUE(r) << path;
      EXPECT_EQ(r->status, 404) << path;
      EXPECT_EQ(r->body.find("example.com"), std::string::npos) << path;
      EXPECT_EQ(r->body.find("SQLite"), std::string::npos) << path;
    }
  }
  // The rest of the folder is served as before.
  auto crest = client->Get("/img/crest.png");
  ASSERT_TRUE(crest);
  EXPECT_EQ(crest->status, 200);
}

TEST_F(ServiceContent, EverySpellingOfAFileSharesOneCacheEntry) {
  std::vector<std::string> spellings = {"/img/crest.png", "/img/./crest.png", "//img//crest.png",
                                        "/img/../img/crest.png", "/img/%2e/crest.png", "/./img/crest.png"};
  // Adds 200 spellings with 1 to 200 "./" steps, 206 in total. A cache keyed by the request path
  // would end with as many entries.
  for (int i = 0; i < 200; ++i) spellings.push_back("/img/" + [&] {
    std::string dots;
    for (int k = 0; k <= i; ++k) dots += "./";
    return dots;
  }() + "crest.png");
  for (const std::string& path : spellings) {
    auto r = client->Head(path);
    ASSERT_TRUE(r) << path;
    ASSERT_EQ(r->status, 200) << path;
  }
  EXPECT_EQ(service->Content().Entries(), 1u);
  // The bound counts what the entry holds: the file's bytes and its names.
  EXPECT_GE(service->Content().HeldBytes(), 108u);
  // The 2048 spare bytes have no room for a list of the spellings: the "./" steps of the 200 added
  // ones alone come to 2 * (1 + ... + 200) = 40200 bytes.
  EXPECT_LT(service->Content().HeldBytes(), 108u + 2048u);
}

TEST_F(ServiceContent, ALargeFileIsSentFromTheDiskInChunksWithOneValidatorPerChange) {
  std::string big(kStreamedFileBytes + 300000, '\0');
  // The bytes vary with their position, so lost data shows up where a single fill value could hide
  // it. For i = 100, 791900 >> 8 is 3093, and the cast keeps the low byte, 21.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 8);
  Write(root / "content/video/match.mp4", big);
  auto whole = client->Get("/video/match.mp4");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body.size(), big.size());
  EXPECT_TRUE(whole->body == big);
  const std::string etag = whole->get_header_value("ETag");
  // The entry holds the validator, not the bytes.
  EXPECT_LT(service->Content().HeldBytes(), 4096u);
  auto part = client->Get("/video/match.mp4", {{"Range", "bytes=4194300-4194309"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, big.substr(4194300, 10));
  auto again = client->Get("/video/match.mp4", {{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  // The same size, other bytes: another validator.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // One flipped bit leaves the length as it was. What sets the new file apart is its content and a
  // modification time that the sleep has moved on.
  big[big.size() / 2] ^= 1;
  Write(root / "content/video/match.mp4", big);
  auto changed = client->Get("/video/match.mp4", {{"If-None-Match", etag}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->status, 200);
  EXPECT_NE(changed->get_header_value("ETag"), etag);
  EXPECT_TRUE(changed->body == big);
}

TEST_F(ServiceContent, ARouteThatFailsAnswers503WithRetryAfterAndKeepsTheDetailsInTheLog) {
  // Routes are added before Start(): a service of its own.
  ServiceConfig config;
  config.contentRoot = (root / "content").string();
  config.logRequests = false;
  GameService failing(config);
  // The exception leaves the handler, so the service has to turn it into an answer. Its text has
  // the shape of a database error, and two pieces of it are searched for in the body.
  failing.Server().Get("/boom", [](const HttpRequest&, HttpResponse&) {
    throw std::runtime_error("connection to server at 10.0.0.7 failed: password authentication failed");
  });
  ASSERT_TRUE(failing.Start().Ok());
  httplib::Client c("127.0.0.1", failing.Port());
  auto r = c.Get("/boom");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->get_header_value("Retry-After"), "1");
  EXPECT_EQ(r->body.find("10.0.0.7"), std::string::npos) << r->body;
  EXPECT_EQ(r->body.find("password"), std::string::npos) << r->body;
  EXPECT_LT(r->body.size(), 64u);
}

TEST(ServiceBehindAFront, FillsInThePublicAddressInsteadOfItsOwn) {
  const fs::path root = fs::temp_directory_path() / ("terrace-service-" + NewUuidV4());
  Write(root / "penalty/config.json", R"({"scoreUrl":"{{SERVICE_URL}}/penalty/score"})");
  ServiceConfig config;
  config.contentRoot = root.string();
  config.publicUrl = "https://club.example";
  config.logRequests = false;
  {
    // The block ends the client and then the service before the folder is deleted.
    GameService service(config);
    ASSERT_TRUE(service.Start().Ok());
    httplib::Client client("127.0.0.1", service.Port());
    auto doc = client.Get("/penalty/config.json");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->body, R"({"scoreUrl":"https://club.example/penalty/score"})");
  }
  fs::remove_all(root);
}

using ServiceSignatures = Fixture;

TEST_F(ServiceSignatures, RefusesAWrongOrMissingSignatureAStaleTsAndARepeatAndAcceptsTheRightOne) {
  const std::string secret = "PenaltySecretPenaltySecretPenaltySecret1";
  const long long now = static_cast<long long>(std::time(nullptr));
  const std::string ts = std::to_string(now);
  const std::string good = ExpectedSignature("xy", secret, ts);
  // Pins the recipe: SHA-512 in hex over fields, secret and ts, joined without separators. The
  // cases below rely on ExpectedSignature for theirs.
  EXPECT_EQ(good, Sha512Hex("xy" + secret + ts));
  const auto signedAt = [&](long long at) {
    return "a=x&b=y&ts=" + std::to_string(at) + "&sign=" + ExpectedSignature("xy", secret, std::to_string(at));
  };
  struct Case {
    std::string query;
    int status;
  };
  std::string wrongCase = good;
  wrongCase[0] = static_cast<char>(std::toupper(wrongCase[0]));
  // Order matters, as the rows share one service that remembers accepted signatures: a 409 needs
  // the 200 before it. The third row carries a used signature yet gets 403, so a mismatch counts
  // before a repeat. 17664x0000 is signed correctly and fails for its form. 290 and 310 keep 10
  // seconds from the 300-second limit, so a few slow seconds don't tip a row over.
  const Case cases[] = {
      {"a=x&b=y&ts=" + ts + "&sign=" + good, 200},
      {"a=x&b=y&ts=" + ts + "&sign=" + good, 409},               // the same request again
      {"a=x&b=z&ts=" + ts + "&sign=" + good, 403},              // a field changed
      {"a=x&b=y&ts=" + std::to_string(now + 1) + "&sign=" + good, 403},  // another ts
      {"a=x&b=y&ts=" + ts, 403},                                 // no sign
      {"a=x&b=y&sign=" + good, 403},                             // no ts
      {"a=x&b=y&ts=" + ts + "&sign=" + good.substr(0, 127), 403},
      {"a=x&b=y&ts=17664x0000&sign=" + ExpectedSignature("xy", secret, "17664x0000"), 403},
      {signedAt(now - 310), 403},                                // signed more than 5 minutes ago
      {signedAt(now + 310), 403},                                // or ahead
      {signedAt(0), 403},
      {signedAt(now - 290), 200},                                // within the window
      {signedAt(now - 290), 409},
  };
  for (const auto& c : cases) {
    auto r = client->Post(("/echo-signed?" + c.query).c_str(), "", "application/json");
    ASSERT_TRUE(r) << c.query;
    EXPECT_EQ(r->status, c.status) << c.query;
  }
}

TEST(ServiceReplayGuard, RemembersAWriteUntilItsTsLeavesTheWindow) {
  ReplayGuard guard;
  const std::string a(128, 'a'), b = std::string(127, 'a') + "b", c(128, 'c');
  EXPECT_TRUE(guard.FirstUse(a, 1000, 1000));
  EXPECT_FALSE(guard.FirstUse(a, 1000, 1100));
  EXPECT_TRUE(guard.FirstUse(c, 1000, 1100));
  // Signatures that share their first digits are told apart only by the digest's own
  // spread; the guard keys on 16 hex digits, which a real SHA-512 never shares by chance.
  EXPECT_FALSE(guard.FirstUse(b, 1000, 1100));
  EXPECT_EQ(guard.Remembered(), 2u);
  // Past ts + window, a ts that old is refused as stale anyway: the entry goes.
  EXPECT_TRUE(guard.FirstUse(std::string(128, 'd'), 1400, 1400 + kSignedRequestWindowSeconds - 100));
  // With W for the window, the last call came at 1300 + W. The entries of ts 1000 ran out at 1000
  // + W, 300 seconds earlier, so both are gone and the new one is left.
  EXPECT_EQ(guard.Remembered(), 1u);
}

TEST(ServiceDatabaseTest, StoresRowsAndRunsInWalMode) {
  const fs::path file = fs::temp_directory_path() / ("terrace-db-" + NewUuidV4() + ".db");
  {
    auto db = ServiceDatabase::Open(file.string());
    ASSERT_TRUE(db.Ok()) << db.ErrorText();
    auto& d = *db.Value();
    ASSERT_TRUE(d.Exec("CREATE TABLE goals (user TEXT, score INTEGER)").Ok());
    // Pasted into the statement, the quote would end the string early and let DROP TABLE run as
    // SQL. Bound to ?1 the text is plain data and has to come back unchanged.
    ASSERT_TRUE(d.Query("INSERT INTO goals VALUES (?1, ?2)", {std::string("Núñez'); DROP TABLE goals;--"), 3LL}).Ok());
    auto rows = d.Query("SELECT user, score FROM goals");
    ASSERT_TRUE(rows.Ok());
    ASSERT_EQ(rows.Value().size(), 1u);
    EXPECT_EQ(std::get<std::string>(rows.Value()[0][0]), "Núñez'); DROP TABLE goals;--");
    EXPECT_EQ(std::get<long long>(rows.Value()[0][1]), 3);
    auto mode = d.Query("PRAGMA journal_mode");
    ASSERT_TRUE(mode.Ok());
    EXPECT_EQ(std::get<std::string>(mode.Value()[0][0]), "wal");
    EXPECT_FALSE(d.Query("SELECT nope FROM nowhere").Ok());
  }
  fs::remove(file);
  // WAL mode keeps these two files beside the database. SQLite usually deletes them when the last
  // connection closes, and fs::remove just returns false for a file that is gone.
  fs::remove(file.string() + "-wal");
  fs::remove(file.string() + "-shm");
}

TEST(ServiceOptionsTest, ReadsListenAddressesAndRejectsBadOnes) {
  auto p = ParseServiceOptions({"--listen", "127.0.0.1:0", "--content", "c", "--db", "d.db", "--settings", "s"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.host, "127.0.0.1");
  EXPECT_EQ(p.options.port, 0);
  EXPECT_EQ(p.options.contentDir, "c");
  // The closing slash is dropped, so {{SERVICE_URL}}/penalty/score doesn't become an address with
  // two slashes in its path.
  EXPECT_EQ(ParseServiceOptions({"--public-url", "https://club.example/"}).options.publicUrl, "https://club.example");
  EXPECT_EQ(ParseServiceOptions({"--db", "postgresql://t@db:5432/terrace"}).options.databasePath,
            "postgresql://t@db:5432/terrace");
  // In turn: no colon before the port, a port above 65535, a port that isn't a number, an option
  // without its value, an option that isn't accepted, and an address without a scheme.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--listen", "8080"}, {"--listen", "h:99999"},
                                       {"--listen", "h:x"}, {"--db"}, {"--port", "1"}, {"--public-url", "club.example"}})
    EXPECT_NE(ParseServiceOptions(bad).error, "") << bad[0];
}

}  // namespace
