// The three image downloaders against a real loopback server: counting and the one-time
// AllImagesDownloaded, URLs already in the table, the device store across runs and its
// crc token, overlapping requests for one URL, and failed requests (logged and dropped by
// the penalty and portal copies, kept as whatever they yield by the voting copy).
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "tests/support/temp_dir.h"

using namespace Terrace;
using namespace Terrace::Testing;

namespace {

// These lists decide which suites run for which copy. Suites with the full list branch on Voting
// inside the test; suites with the storing list expect files under "headshots/", which the voting
// copy does not write, so adding Voting there would make them fail.
const Feature kAllFeatures[] = {Feature::Penalty, Feature::Voting, Feature::Portal};
const Feature kStoringFeatures[] = {Feature::Penalty, Feature::Portal};

// gtest appends this text to the test name, so NameOf must give a different, purely alphanumeric
// name for each feature in a suite.
std::string FeatureName(const testing::TestParamInfo<Feature>& info) { return NameOf(info.param); }

// The four pictures differ in both colour and size, so a texture filed under the wrong URL shows
// up as a wrong width, height or pixel. gtest builds a new fixture, and with it a new server, for
// each test.
struct DownloaderTest : testing::TestWithParam<Feature> {
  PictureServer server;
  void SetUp() override {
    server.Serve("/img/a.png", kRed, 4, 2);
    server.Serve("/img/b.png", kGreen, 3, 3);
    server.Serve("/img/c.png", kBlue, 2, 5);
    server.Serve("/img/d.png", kGold, 1, 1);
  }
};

// ---- counting and events -------------------------------------------------------------

TEST_P(DownloaderTest, AllImagesDownloadedFiresOnceAfterTheExpectedNumber) {
  // The total is 3 but four pictures are served: the fourth, d, is kept back to see what happens
  // once the total has been passed.
  FeatureScene scene(GetParam());
  scene.downloader().TotalImages = 3;
  const std::string a = server.Url("/img/a.png"), b = server.Url("/img/b.png"), c = server.Url("/img/c.png"),
                    d = server.Url("/img/d.png");
  int expectedCount = 0;
  // Waiting for one picture before asking for the next fixes the order of events, which is what
  // lets the whole event list be compared below.
  for (const std::string& url : {a, b, c}) {
    scene.Download(url);
    ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(url) == 1; })) << url;
    ++expectedCount;
    EXPECT_EQ(scene.downloader().ImageDownloaded, expectedCount);
    // With a total of 3 the event count must read 0 after a, 0 after b and 1 after c, so an early
    // signal fails at the picture that caused it.
    EXPECT_EQ(scene.allCount, expectedCount == 3 ? 1 : 0) << "after " << url;
  }
  // Raised right after the third picture's own event, and the flag stays set.
  EXPECT_EQ(scene.events, (std::vector<std::string>{"done " + a, "done " + b, "done " + c, "all"}));
  EXPECT_TRUE(scene.downloader().isDownloadImageTiggred);
  EXPECT_EQ(scene.log().Count("Downloaded All Images"), 1u);

  // One picture beyond the total: the counter goes on to 4, while the event and its log line both
  // stay at one.
  scene.Download(d);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(d) == 1; }));
  EXPECT_EQ(scene.downloader().ImageDownloaded, 4);
  EXPECT_EQ(scene.allCount, 1);
  EXPECT_EQ(scene.log().Count("Downloaded All Images"), 1u);

  // The table holds the decoded pictures, clamped.
  ASSERT_EQ(scene.Table().size(), 4u);
  // Picture c was served 2 wide and 5 high, so (1, 4) is its far corner. Swapped dimensions or a
  // partly decoded picture would fail here.
  auto texture = scene.downloader().Find(c);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 2);
  EXPECT_EQ(texture->Height(), 5);
  EXPECT_EQ(texture->GetPixel(1, 4), kBlue);
  EXPECT_EQ(texture->wrapMode, WrapMode::Clamp);
}

// Here the three requests are in flight together and may finish in any order, so the test checks
// counts per URL and fixes only the last event, "all".
TEST_P(DownloaderTest, DownloadsStartedTogetherCountEachPictureOnce) {
  FeatureScene scene(GetParam());
  scene.downloader().TotalImages = 3;
  const std::string urls[] = {server.Url("/img/a.png"), server.Url("/img/b.png"), server.Url("/img/c.png")};
  for (const auto& url : urls) scene.Download(url);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.allCount == 1; }));
  EXPECT_EQ(scene.downloader().ImageDownloaded, 3);
  for (const auto& url : urls) EXPECT_EQ(scene.DoneCount(url), 1u) << url;
  EXPECT_EQ(scene.events.back(), "all");
}

// Pictures are decoded off the frame loop and handed back within the frame's budget:
// with room for one picture a frame, three that arrive together show on three frames.
TEST_P(DownloaderTest, DecodedPicturesComeBackNoMoreThanTheBudgetAllowsAFrame) {
  // The pictures hold 8, 9 and 10 pixels, each more than the budget of 1. A picture larger than
  // the whole budget must therefore still get through, one a frame, or the wait below would run
  // out.
  FeatureScene scene(GetParam());
  scene.player().background().handBackBudget = 1;  // pixels: any picture is over it alone
  scene.downloader().TotalImages = 3;
  std::vector<int64_t> framesOfDone;
  // Notes the frame number at the moment of each picture's event. The result of Subscribe is held
  // in a local so that it lives as long as the test needs the handler.
  auto keep = scene.downloader().ImageDownloadingDone.Subscribe(
      [&](const std::string&) { framesOfDone.push_back(scene.player().time().frameCount); });
  const std::string urls[] = {server.Url("/img/a.png"), server.Url("/img/b.png"), server.Url("/img/c.png")};
  for (const auto& url : urls) scene.Download(url);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.allCount == 1; }));
  ASSERT_EQ(framesOfDone.size(), 3u);
  // The comparison is strict: two pictures handed back in the same frame would record equal
  // numbers and fail.
  EXPECT_LT(framesOfDone[0], framesOfDone[1]);
  EXPECT_LT(framesOfDone[1], framesOfDone[2]);
  for (const auto& url : urls) EXPECT_TRUE(scene.downloader().Find(url)) << url;
}

TEST_P(DownloaderTest, TheVotingCopyWaitsForSixImagesUntilTold) {
  // Reads the value a new scene starts with, before anything sets it: 6 for voting and 0 for the
  // other two. Tests that depend on completion set their own total.
  FeatureScene scene(GetParam());
  EXPECT_EQ(scene.downloader().TotalImages, GetParam() == Feature::Voting ? 6 : 0);
}

// ---- URLs already in the table, and the empty URL --------------------------------------

struct CachedCase {
  Feature feature;
  bool emptyUrl;
  int framesUntilRaised;  // 0: during the call itself
};

struct CachedUrlTest : testing::TestWithParam<CachedCase> {
  PictureServer server;
};

// Covers both ways a call can end without a fetch: a URL whose picture is in the table, and an
// empty URL. For the first, the picture is fetched once beforehand and the baselines are taken
// after that.
TEST_P(CachedUrlTest, RaisesWithoutCountingOrRequesting) {
  const CachedCase c = GetParam();
  server.Serve("/img/a.png", kRed);
  FeatureScene scene(c.feature);
  // Set above what the preparing fetch can reach (1 of 5), so that AllImagesDownloaded has not
  // been raised before the call under test.
  scene.downloader().TotalImages = 5;
  std::string url = server.Url("/img/a.png");
  if (c.emptyUrl) {
    url.clear();
  } else {
    scene.Download(url);
    ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(url) == 1; }));
    // Forget the event of the preparing fetch, so that the list below holds just what the second
    // call raises.
    scene.done.clear();
  }
  // Baselines for "nothing requested, nothing counted". In the cached case the count is 1, in the
  // empty case 0, and the total is then lowered to that same number.
  const size_t requests = server.RequestCount();
  const int counted = scene.downloader().ImageDownloaded;
  // The expected number is already reached (as when a configuration lowers it): only the
  // voting copy checks for completion on a URL it already has.
  scene.downloader().TotalImages = counted;
  // Drops the lines of the preparing fetch, because the log is compared as a whole at the end.
  scene.log().Clear();

  scene.Download(url);
  // Checks before each frame that nothing was raised yet. With framesUntilRaised 2 it looks after
  // 0 and 1 frames, then runs the second, after which the event must be there. With 0 the loop is
  // skipped and the event must have come from the call itself.
  for (int frame = 0; frame < c.framesUntilRaised; ++frame) {
    EXPECT_TRUE(scene.done.empty()) << "raised after " << frame << " frames";
    scene.test().RunFrames(1);
  }
  EXPECT_EQ(scene.done, std::vector<std::string>{url});
  // A few more frames, to catch an event that is raised a second time later on.
  scene.test().RunFrames(3);
  EXPECT_EQ(scene.done, std::vector<std::string>{url});
  EXPECT_EQ(scene.downloader().ImageDownloaded, counted);
  EXPECT_EQ(server.RequestCount(), requests);
  EXPECT_EQ(scene.allCount, c.feature == Feature::Voting ? 1 : 0);
  // The penalty and portal copies say whether the table had it; the voting copy is silent.
  if (c.feature == Feature::Voting)
    EXPECT_EQ(scene.log().Lines(), std::vector<std::string>{"Downloaded All Images"});
  else
    EXPECT_EQ(scene.log().Lines(), std::vector<std::string>{url + (c.emptyUrl ? " False" : " True")});
}

std::string CachedCaseName(const testing::TestParamInfo<CachedCase>& info) {
  return std::string(NameOf(info.param.feature)) + (info.param.emptyUrl ? "Empty" : "Cached");
}

// The voting copy answers one frame later than the other two in both situations: 1 against 0 for a
// cached URL, 2 against 1 for an empty one. A change in when a copy yields shows up in these
// numbers.
INSTANTIATE_TEST_SUITE_P(Features, CachedUrlTest,
                         testing::Values(CachedCase{Feature::Penalty, false, 0}, CachedCase{Feature::Portal, false, 0},
                                         CachedCase{Feature::Voting, false, 1}, CachedCase{Feature::Penalty, true, 1},
                                         CachedCase{Feature::Portal, true, 1}, CachedCase{Feature::Voting, true, 2}),
                         CachedCaseName);

// ---- two requests for one URL --------------------------------------------------------

TEST_P(DownloaderTest, OverlappingRequestsForOneUrlStoreAndCountItOnce) {
  FeatureScene scene(GetParam());
  // A total of 2 with a single URL is the trap: if both requests counted, the counter would reach
  // 2 and raise AllImagesDownloaded. It must stop at 1, with the event count at 0, although both
  // callers get their own done event.
  scene.downloader().TotalImages = 2;
  const std::string a = server.Url("/img/a.png");
  scene.Download(a);
  scene.Download(a);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(a) == 2; }));
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 1u);  // the second waited for the first's answer
  EXPECT_EQ(scene.DoneCount(a), 2u);
  EXPECT_EQ(scene.downloader().ImageDownloaded, 1);
  EXPECT_EQ(scene.Table().size(), 1u);
  EXPECT_EQ(scene.allCount, 0);
}

TEST_P(DownloaderTest, ALaterRequestForAFetchedUrlDoesNotFetchAgain) {
  FeatureScene scene(GetParam());
  const std::string a = server.Url("/img/a.png");
  scene.Download(a);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(a) == 1; }));
  // Kept to compare identity later: the second call must leave the same texture object in the
  // table, not put an equal copy in its place.
  auto first = scene.downloader().Find(a);
  scene.Download(a);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(a) == 2; }));
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 1u);
  EXPECT_EQ(scene.downloader().ImageDownloaded, 1);
  EXPECT_EQ(scene.downloader().Find(a), first);
}

// ---- log lines of a fetch -------------------------------------------------------------

TEST_P(DownloaderTest, AFetchLogsItsSteps) {
  FeatureScene scene(GetParam());
  scene.downloader().TotalImages = 1;
  const std::string a = server.Url("/img/a.png");
  scene.Download(a);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.allCount == 1; }));
  // The whole log is compared, so an extra line fails as much as a missing one. The penalty and
  // portal copies first report the table miss (" False"), then the bare URL, then the download,
  // and the completion line comes last.
  if (GetParam() == Feature::Voting)
    EXPECT_EQ(scene.log().Lines(), std::vector<std::string>{"Downloaded All Images"});
  else
    EXPECT_EQ(scene.log().Lines(),
              (std::vector<std::string>{a + " False", a, "Downloading Image " + a, "Downloaded All Images"}));
}

INSTANTIATE_TEST_SUITE_P(Features, DownloaderTest, testing::ValuesIn(kAllFeatures), FeatureName);

// ---- failed requests -------------------------------------------------------------------

enum class Failure { NotFound, Refused, NotAPicture, ServerError };

struct FailureCase {
  Feature feature;
  Failure failure;
};

// The names are picked by the enumerator's numeric value, so the array must keep the order and
// length of Failure. A new enumerator without a name here would read past its end.
std::string FailureName(const testing::TestParamInfo<FailureCase>& info) {
  const char* names[] = {"NotFound", "Refused", "NotAPicture", "ServerError"};
  return std::string(NameOf(info.param.feature)) + names[static_cast<int>(info.param.failure)];
}

// The order of the members matters: store is built from dir's path, so dir has to be declared
// first. Members go in reverse order, so the fixture lets go of the store before the directory.
struct FailedImageTest : testing::TestWithParam<FailureCase> {
  PictureServer server;
  TempDir dir{"terrace-images"};
  std::shared_ptr<FileSaveFileStore> store = std::make_shared<FileSaveFileStore>(dir.Path().string());

  // Besides giving the URL, this sets up the server's answer for the cases that need a body, so it
  // must be called before the download starts.
  std::string UrlFor(Failure failure) {
    switch (failure) {
      case Failure::NotFound: return server.Url("/img/missing.png");  // nothing serves it: 404
      case Failure::Refused: return RefusedUrl("/img/a.png");
      // Status 200 and an image content type leave the body as the one thing wrong, so the failure
      // has to come from decoding.
      case Failure::NotAPicture:
        server.ServeBody("/img/text.png", 200, "this is no picture", "image/png");
        return server.Url("/img/text.png");
      // A 500 whose body is a valid 2 by 2 PNG tells the copies apart: penalty and portal must
      // reject it for its status alone, while voting takes the picture out of it.
      case Failure::ServerError:
        server.ServeBody("/img/broken.png", 500, PngBytes(kRed, 2, 2), "image/png");
        return server.Url("/img/broken.png");
    }
    // Not reached for the four enumerators; it gives the function a return value after the switch.
    return {};
  }
};

TEST_P(FailedImageTest, PenaltyAndPortalLogOneLineAndDropIt) {
  const FailureCase c = GetParam();
  FeatureScene scene(c.feature, store);
  // With a total of 1, a failed picture that was counted by mistake would also raise
  // AllImagesDownloaded, which the checks below would see.
  scene.downloader().TotalImages = 1;
  const std::string url = UrlFor(c.failure);
  scene.Download(url);
  const std::string suffix = " - " + url;
  // Collects lines of the form "reason - url". The size test asks for a line longer than the
  // suffix, so one with an empty reason is not accepted.
  auto failureLines = [&] {
    std::vector<std::string> out;
    for (const auto& line : scene.log().Lines())
      if (line.size() > suffix.size() && line.ends_with(suffix)) out.push_back(line);
    return out;
  };
  // No done event comes for a failed picture, so the log line is what the test waits for. The five
  // frames after it give a repeated line or a late event time to appear.
  ASSERT_TRUE(scene.StepUntil([&] { return !failureLines().empty(); }));
  scene.test().RunFrames(5);

  const auto lines = failureLines();
  ASSERT_EQ(lines.size(), 1u);
  // The exact text is checked just for the two HTTP statuses. A refused connection or an
  // undecodable body must log one line too, but its wording is left open.
  if (c.failure == Failure::NotFound) {
    EXPECT_EQ(lines[0], "HTTP/1.1 404 Not Found" + suffix);
  }
  if (c.failure == Failure::ServerError) {
    EXPECT_EQ(lines[0], "HTTP/1.1 500 Internal Server Error" + suffix);
  }
  // A successful fetch logs "Downloading Image", as AFetchLogsItsSteps shows, so its absence means
  // the failure was noticed before that step.
  EXPECT_FALSE(scene.log().ContainsSubstring("Downloading Image"));
  EXPECT_TRUE(scene.done.empty());
  EXPECT_EQ(scene.downloader().ImageDownloaded, 0);
  EXPECT_EQ(scene.allCount, 0);
  EXPECT_FALSE(scene.Table().contains(url));
  // Nothing may be stored for a failed URL, or a later run would find a file there in place of a
  // picture.
  EXPECT_FALSE(store->Exists("headshots/" + url));
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedImageTest,
                         testing::Values(FailureCase{Feature::Penalty, Failure::NotFound},
                                         FailureCase{Feature::Penalty, Failure::Refused},
                                         FailureCase{Feature::Penalty, Failure::NotAPicture},
                                         FailureCase{Feature::Penalty, Failure::ServerError},
                                         FailureCase{Feature::Portal, Failure::NotFound},
                                         FailureCase{Feature::Portal, Failure::Refused},
                                         FailureCase{Feature::Portal, Failure::NotAPicture}),
                         FailureName);

// A suite of its own, so that the voting cases can be instantiated separately. It inherits UrlFor
// and the server, but the tests written for FailedImageTest do not run under this name.
struct VotingFailureTest : FailedImageTest {};

TEST_P(VotingFailureTest, TheVotingCopyKeepsWhateverTheRequestYields) {
  const FailureCase c = GetParam();
  FeatureScene scene(Feature::Voting);
  scene.downloader().TotalImages = 1;
  const std::string url = UrlFor(c.failure);
  scene.Download(url);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(url) == 1; }));
  // For this copy a failure counts like a success: the single request brings the counter to 1,
  // which meets the total of 1 and completes the set.
  EXPECT_EQ(scene.downloader().ImageDownloaded, 1);
  EXPECT_EQ(scene.allCount, 1);
  auto texture = scene.downloader().Find(url);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->wrapMode, WrapMode::Clamp);
  if (c.failure == Failure::ServerError) {
    // The body of the error answer was a picture: that is what it yields.
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_EQ(texture->GetPixel(0, 0), kRed);
  } else {
    // Compares pixel contents with the shared placeholder, so it holds whether the table has that
    // same object or a copy of it.
    EXPECT_EQ(texture->Pixels(), ImageDownloaderCore::MissingPicture()->Pixels());
  }
  // The failure leaves no trace of the URL in the log, unlike in the other two copies.
  EXPECT_FALSE(scene.log().ContainsSubstring(url));
}

INSTANTIATE_TEST_SUITE_P(Failures, VotingFailureTest,
                         testing::Values(FailureCase{Feature::Voting, Failure::NotFound},
                                         FailureCase{Feature::Voting, Failure::Refused},
                                         FailureCase{Feature::Voting, Failure::NotAPicture},
                                         FailureCase{Feature::Voting, Failure::ServerError}),
                         FailureName);

// ---- the device store ----------------------------------------------------------------

struct DeviceStoreTest : testing::TestWithParam<Feature> {
  PictureServer server;
  TempDir dir{"terrace-images"};
  void SetUp() override {
    server.Serve("/img/a.png", kRed, 4, 2);
    server.Serve("/img/b.png", kGreen, 3, 3);
  }
  // Each call builds a new store object over the same directory, so whatever a later run finds
  // must have reached the disk and cannot come from memory.
  std::shared_ptr<FileSaveFileStore> Store() { return std::make_shared<FileSaveFileStore>(dir.Path().string()); }
  // The expectation that splits the tests below: true for penalty and portal, false for voting,
  // which fetches again on each run.
  bool Stores() const { return GetParam() != Feature::Voting; }
};

TEST_P(DeviceStoreTest, ASecondRunLoadsFromTheStoreWithoutARequest) {
  const std::string a = server.Url("/img/a.png"), b = server.Url("/img/b.png");
  {
    // The inner scope ends the first run and destroys its scene before the second begins, as when
    // the application is closed and started again.
    FeatureScene run(GetParam(), Store());
    run.downloader().TotalImages = 2;
    run.Download(a);
    run.Download(b);
    ASSERT_TRUE(run.StepUntil([&] { return run.allCount == 1; }));
  }
  auto store = Store();
  // Comparing with Stores() checks both directions: the file must exist for the storing copies and
  // must be absent for voting. The key is "headshots/" followed by the complete URL.
  EXPECT_EQ(store->Exists("headshots/" + a), Stores());
  EXPECT_EQ(store->Exists("headshots/" + b), Stores());
  if (Stores()) {
    auto bytes = store->ReadBytes("headshots/" + b);
    ASSERT_TRUE(bytes.Ok()) << bytes.ErrorText();
    auto stored = DecodeImage(bytes.Value());
    ASSERT_TRUE(stored.Ok());
    EXPECT_EQ(stored.Value()->Width(), 3);
    EXPECT_EQ(stored.Value()->GetPixel(2, 2), kGreen);
  }
  // Taken after the first run, so the second run's requests can be told apart: none for the
  // storing copies, exactly two more for voting.
  const size_t requests = server.RequestCount();

  FeatureScene second(GetParam(), store);
  second.downloader().TotalImages = 2;
  EXPECT_TRUE(second.Table().empty());  // a new scene starts with an empty table
  second.Download(a);
  second.Download(b);
  ASSERT_TRUE(second.StepUntil([&] { return second.allCount == 1; }));
  EXPECT_EQ(second.downloader().ImageDownloaded, 2);
  EXPECT_EQ(second.DoneCount(a), 1u);
  EXPECT_EQ(second.DoneCount(b), 1u);
  auto texture = second.downloader().Find(a);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 4);
  EXPECT_EQ(texture->GetPixel(3, 1), kRed);
  if (Stores()) {
    EXPECT_EQ(server.RequestCount(), requests);
    EXPECT_TRUE(second.log().Contains("Image loaded from device store " + a));
    EXPECT_FALSE(second.log().ContainsSubstring("Downloading Image"));
  } else {
    EXPECT_EQ(server.RequestCount(), requests + 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Features, DeviceStoreTest, testing::ValuesIn(kAllFeatures), FeatureName);

// Derived without additions so that it can be instantiated with the storing features alone, while
// DeviceStoreTest also runs for voting.
struct StoredPicturesTest : DeviceStoreTest {};

// The feature asks for its pictures before it says how many it waits for (its
// configuration's total is set after the first requests): a warm start still reports
// them all only once every one of them is in the table.
TEST_P(StoredPicturesTest, AWarmStartCountsOnlyWhenEveryStoredPictureIsThere) {
  const std::string a = server.Url("/img/a.png"), b = server.Url("/img/b.png");
  {
    FeatureScene run(GetParam(), Store());
    run.downloader().TotalImages = 2;
    run.Download(a);
    run.Download(b);
    ASSERT_TRUE(run.StepUntil([&] { return run.allCount == 1; }));
  }
  const size_t requests = server.RequestCount();

  FeatureScene warm(GetParam(), Store());
  // The table size is noted inside the event handler, because a look after the wait could find a
  // picture that arrived only after the event.
  size_t tableAtAll = 0;
  auto keep = warm.downloader().AllImagesDownloaded.Subscribe([&] { tableAtAll = warm.Table().size(); });
  // The total still has its starting value of 0 while these three requests are made. Completion
  // must not be reported on that value, nor after the first picture alone.
  warm.Download(a);
  warm.Download(a);  // a second slot with the same picture
  warm.Download(b);
  warm.downloader().TotalImages = 2;
  ASSERT_TRUE(warm.StepUntil([&] { return warm.allCount == 1; }));
  warm.test().RunFrames(3);
  EXPECT_EQ(tableAtAll, 2u);
  EXPECT_EQ(warm.events.back(), "all");
  EXPECT_EQ(warm.allCount, 1);
  // Three calls give three done events, two for a and one for b, but the counter stops at 2. The
  // single log line for a shows that its second slot shared the first one's load.
  EXPECT_EQ(warm.DoneCount(a), 2u);
  EXPECT_EQ(warm.DoneCount(b), 1u);
  EXPECT_EQ(warm.downloader().ImageDownloaded, 2);
  EXPECT_EQ(warm.log().Count("Image loaded from device store " + a), 1u);
  EXPECT_EQ(server.RequestCount(), requests);
}

// The store keeps what came over the wire: a JPEG stays the same JPEG, byte for byte.
TEST_P(StoredPicturesTest, TheStoreKeepsTheDownloadedBytesAsTheyCame) {
  // A gradient gives the lossy encoder something to change. The largest values are 63 * 4 = 252
  // and 47 * 5 = 235, so both fit a uint8_t without wrapping.
  Texture photo(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) photo.SetPixel(x, y, Color32{uint8_t(x * 4), uint8_t(y * 5), 90, 255});
  // JPEG at quality 80 loses detail, so storing a re-encoded picture would hardly give the same
  // bytes; the comparison further down would notice it.
  auto jpeg = EncodeJpeg(photo, 80);
  ASSERT_TRUE(jpeg.Ok()) << jpeg.ErrorText();
  const std::string body(jpeg.Value().begin(), jpeg.Value().end());
  server.ServeBody("/img/photo.jpg", 200, body, "image/jpeg");
  const std::string url = server.Url("/img/photo.jpg");
  {
    FeatureScene run(GetParam(), Store());
    run.Download(url);
    ASSERT_TRUE(run.StepUntil([&] { return run.DoneCount(url) == 1; }));
    auto texture = run.downloader().Find(url);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 64);
  }
  auto stored = Store()->ReadBytes("headshots/" + url);
  ASSERT_TRUE(stored.Ok()) << stored.ErrorText();
  EXPECT_EQ(std::string(stored.Value().begin(), stored.Value().end()), body);

  // The warm run has to decode the stored JPEG itself: the server's count for this path stays at
  // the one request of the first run.
  FeatureScene warm(GetParam(), Store());
  warm.Download(url);
  ASSERT_TRUE(warm.StepUntil([&] { return warm.DoneCount(url) == 1; }));
  auto texture = warm.downloader().Find(url);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Height(), 48);
  EXPECT_EQ(server.RequestsFor("/img/photo.jpg"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Features, StoredPicturesTest, testing::ValuesIn(kStoringFeatures), FeatureName);

// A slot that waits on the voting copy runs its task on its own component; when the
// downloader goes while the picture is on its way, the task ends and nothing is raised.
TEST(DownloaderGone, ARequestOnItsWayEndsQuietly) {
  PictureServer server;
  server.Serve("/img/a.png", kRed);
  FeatureScene scene(Feature::Voting);
  const std::string a = server.Url("/img/a.png");
  scene.Download(a);
  scene.test().RunFrames(2);  // the voting task waits a frame, then sends
  scene.player().Destroy(scene.downloader().gameObject());
  scene.test().RunFrames(1);
  // Waits until no request is in flight, so the exchange is over whichever way it ended. The
  // frames that follow let a task that was still waiting on it carry on, which is when a wrong
  // event would appear.
  ASSERT_TRUE(scene.StepUntil([&] { return scene.player().services().Get<HttpClient>().InFlightCount() == 0; }));
  scene.test().RunFrames(3);
  EXPECT_TRUE(scene.done.empty());
  EXPECT_EQ(scene.allCount, 0);
}


struct CacheTokenTest : testing::TestWithParam<Feature> {
  PictureServer server;
  TempDir dir{"terrace-images"};
  // One store serves all the runs of a test, so files and token carry over from run to run while
  // each run gets a new scene with its own downloader.
  std::shared_ptr<FileSaveFileStore> store = std::make_shared<FileSaveFileStore>(dir.Path().string());
  void SetUp() override { server.Serve("/img/a.png", kRed); }

  // One run: the configuration arrives, then the picture is asked for.
  void Run(bool useCache, const std::string& crc, std::vector<std::string>* lines = nullptr) {
    // The configuration comes before the request on purpose: the check that may drop the stored
    // files then runs first, and the request sees the store as that check left it.
    FeatureScene scene(GetParam(), store);
    scene.OnConfigReady(useCache, crc);
    const std::string a = server.Url("/img/a.png");
    scene.Download(a);
    // ASSERT_TRUE in a helper leaves just the helper. The failure is recorded, but the calling
    // test goes on, and lines then keeps its earlier content.
    ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(a) == 1; }));
    if (lines) *lines = scene.log().Lines();
  }
  std::string Token() const { return store->ReadString("crc").ValueOr("<none>"); }
};

// Three runs follow the token through new, unchanged and changed. The server's count tells whether
// the store was used: 1 after the first run, still 1 after the second, 2 after the third.
TEST_P(CacheTokenTest, ANewOrChangedTokenDropsTheStoredImages) {
  const std::string stored = "headshots/" + server.Url("/img/a.png");
  std::vector<std::string> lines;

  Run(true, "v1", &lines);  // first run: token created, picture fetched and stored
  EXPECT_EQ(Token(), "v1");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Creating CRC for cache"), 1);
  EXPECT_TRUE(store->Exists(stored));
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 1u);

  Run(true, "v1", &lines);  // same token: the store is used
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Creating CRC for cache"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Update Cache"), 0);
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 1u);

  Run(true, "v2", &lines);  // changed: the store is dropped before the request, fetched again
  EXPECT_EQ(Token(), "v2");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Update Cache"), 1);
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 2u);
  EXPECT_TRUE(store->Exists(stored));  // stored again under the new token
}

// With useCache false the files go even though the token matches. Each such run fetches and stores
// the picture again, and the next one drops it again, so the count climbs 1, 2, 3.
TEST_P(CacheTokenTest, UseCacheFalseDropsTheStoreOnEveryReadyEvent) {
  const std::string stored = "headshots/" + server.Url("/img/a.png");
  Run(true, "v1");
  ASSERT_TRUE(store->Exists(stored));

  std::vector<std::string> lines;
  Run(false, "v1", &lines);
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 2u);
  EXPECT_EQ(Token(), "v1");  // the token stays
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Update Cache"), 0);

  Run(false, "v1");
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 3u);

  // Without any stored folder the check does nothing.
  FeatureScene scene(GetParam(), store);
  // The last run stored its picture again, so there is a folder to delete here. The configuration
  // event must then neither fail on the missing folder nor create it, and must leave the token
  // alone.
  ASSERT_TRUE(store->DeleteDirectory("headshots").Ok());
  scene.OnConfigReady(false, "v1");
  EXPECT_FALSE(store->DirectoryExists("headshots"));
  EXPECT_TRUE(store->Exists("crc"));
}

TEST_P(CacheTokenTest, AChangedTokenWithNothingStoredOnlyUpdatesTheToken) {
  // Plants a token with no images beside it. Since a token exists, the log must hold the single
  // line "Update Cache" and not the one for creating a token.
  ASSERT_TRUE(store->WriteString("crc", "old").Ok());
  FeatureScene scene(GetParam(), store);
  scene.OnConfigReady(true, "new");
  EXPECT_EQ(Token(), "new");
  EXPECT_EQ(scene.log().Lines(), std::vector<std::string>{"Update Cache"});
}

TEST_P(CacheTokenTest, AnUnreadableStoredFileIsFetchedAgain) {
  const std::string a = server.Url("/img/a.png");
  // Plants a file under the picture's own key that exists but cannot be decoded. No configuration
  // event is sent, so it is still there when the request looks in the store.
  ASSERT_TRUE(store->WriteString("headshots/" + a, "not a png").Ok());
  FeatureScene scene(GetParam(), store);
  scene.Download(a);
  ASSERT_TRUE(scene.StepUntil([&] { return scene.DoneCount(a) == 1; }));
  EXPECT_EQ(server.RequestsFor("/img/a.png"), 1u);
  EXPECT_EQ(scene.downloader().ImageDownloaded, 1);
  auto texture = scene.downloader().Find(a);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetPixel(0, 0), kRed);
  // Reads the file back from the store: the broken content must have been overwritten, or each
  // later start would fetch the picture again.
  auto bytes = store->ReadBytes("headshots/" + a);
  ASSERT_TRUE(bytes.Ok()) << bytes.ErrorText();
  auto stored = DecodeImage(bytes.Value());
  ASSERT_TRUE(stored.Ok());  // replaced by the fetched picture
  EXPECT_EQ(stored.Value()->GetPixel(0, 0), kRed);
}

INSTANTIATE_TEST_SUITE_P(Features, CacheTokenTest, testing::ValuesIn(kStoringFeatures), FeatureName);

// ---- the table's life -----------------------------------------------------------------

struct TableResetCase {
  Feature feature;
  bool emptyAfterCreation;  // else: emptied when the downloader starts
};

struct TableResetTest : testing::TestWithParam<TableResetCase> {};

TEST_P(TableResetTest, TheTableStartsEmptyWithEachDownloader) {
  const TableResetCase c = GetParam();
  TestPlayer tp;  // the tables are the player's
  // Taken by reference, so the checks below see the table the downloader itself works on. Each
  // feature has its own.
  TextureTable& table = c.feature == Feature::Penalty  ? Penalty::ImageDownloader::SeverAssets()
                        : c.feature == Feature::Voting ? MotmSubmodule::ImageDownloader::UltimateHeadshotLookup()
                                                       : ARPortalSubmodule::ImageDownloader::SeverAssets();
  // Put in before the scene is built, as if an earlier downloader had left it behind; it is what
  // the new downloader has to clear.
  table["left over"] = std::make_shared<Texture>(1, 1);
  tp->scenes().Register(0, "Images", [&](Player& p) {
    GameObject& o = p.CreateObject("downloader");
    if (c.feature == Feature::Penalty) o.AddComponent<Penalty::ImageDownloader>();
    if (c.feature == Feature::Voting) o.AddComponent<MotmSubmodule::ImageDownloader>();
    if (c.feature == Feature::Portal) o.AddComponent<ARPortalSubmodule::ImageDownloader>();
  });
  tp.Boot();
  // This separates the two moments: after Boot the penalty table is already empty, while the
  // voting and portal tables still hold the entry. One frame later it must be gone from all three.
  EXPECT_EQ(table.empty(), c.emptyAfterCreation);
  tp.RunFrames(1);
  EXPECT_TRUE(table.empty());
}

std::string TableResetName(const testing::TestParamInfo<TableResetCase>& info) { return NameOf(info.param.feature); }

INSTANTIATE_TEST_SUITE_P(Features, TableResetTest,
                         testing::Values(TableResetCase{Feature::Penalty, true}, TableResetCase{Feature::Voting, false},
                                         TableResetCase{Feature::Portal, false}),
                         TableResetName);

TEST(ImageDownloaderInstance, TheFirstDownloaderOfAFeatureIsItsInstanceUntilDestroyed) {
  TestPlayer tp;
  Penalty::ImageDownloader* first = nullptr;
  GameObject* firstObject = nullptr;
  // The objects are created in this order on purpose: "first" gets its component before "second",
  // and a voting downloader stands beside them to show that instances are kept per feature.
  tp->scenes().Register(0, "Images", [&](Player& p) {
    firstObject = &p.CreateObject("first");
    first = &firstObject->AddComponent<Penalty::ImageDownloader>();
    p.CreateObject("second").AddComponent<Penalty::ImageDownloader>();
    p.CreateObject("voting").AddComponent<MotmSubmodule::ImageDownloader>();
  });
  tp.Boot();
  EXPECT_EQ(Penalty::ImageDownloader::Instance(), first);
  EXPECT_NE(MotmSubmodule::ImageDownloader::Instance(), nullptr);
  // No portal downloader was created, so its instance is null and does not fall back on another
  // feature's.
  EXPECT_EQ(ARPortalSubmodule::ImageDownloader::Instance(), nullptr);
  tp->Destroy(*firstObject);
  tp.RunFrames(1);
  // The second penalty downloader has not been destroyed, yet it does not take over. Code that
  // uses Instance() must expect null once the first one is gone.
  EXPECT_EQ(Penalty::ImageDownloader::Instance(), nullptr);
}

}  // namespace
