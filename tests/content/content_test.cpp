// The generated sample club folder (what terrace-service --content serves): documents
// parse and are complete, every picture they name exists and decodes, the counts the
// features wait for match what they request, pictures are real artwork (not blank) at
// their sizes, sounds are audible, and the content tool refuses bad sources with the
// line that is wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "apps/content/content_build.h"
#include "apps/content/painters.h"
#include "apps/content/picture_list.h"
#include "common/documents/json_value.h"
#include "common/documents/xml_document.h"
#include "common/images/screen_shape.h"
#include "engine/audio/wav.h"
#include "engine/render/image_codec.h"
#include "engine/ui/ui_fonts.h"

namespace Terrace::Content {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPlaceholder = "{{SERVICE_URL}}";

// The environment variable wins, and the path fixed at compile time serves when it is not set.
// This is the generated folder under the build tree, not the sources it is made from.
fs::path ContentDir() {
  const char* bin = std::getenv("TERRACE_BINARY_DIR");
  return fs::path(bin ? bin : TERRACE_BINARY_DIR_FALLBACK) / "content";
}
// The hand-written sources that the content tool reads, found in the same way as ContentDir but
// under the source tree.
fs::path SourceDir() {
  const char* src = std::getenv("TERRACE_SOURCE_DIR");
  return fs::path(src ? src : TERRACE_SOURCE_DIR_FALLBACK) / "content";
}

// Gives an empty string for a file that cannot be opened, so callers see a failed parse or decode,
// or check for emptiness themselves.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Document {
  const char* path;  // URL path, as the players ask for it by default
};
// The tests for placeholders, pictures and linked pages loop over this list, so a document added
// here is covered by those three. The checks on keys and image counts name their documents
// themselves.
const Document kDocuments[] = {
    {"/kzq/shared/penaltygame/config_QMB.json"},
    {"/kzq/shared/Unity/Motm/config.json"},
    {"/kzq/shared/portal/ZOT/config.json"},
    {"/kzq/shared/club/squad.json"},
    {"/service/voting_season.json"},
    {"/ud/shared/trn/videos/gots.json"},
};

// Every string in a JSON tree, with the key it stands under.
void Strings(Json::Value v, const std::string& key, const std::function<void(const std::string&, std::string)>& f) {
  if (auto s = v.AsString()) f(key, std::string(*s));
  v.ForEachMember([&](std::string_view k, Json::Value child) { Strings(child, std::string(k), f); });
  // Elements of an array are reported under the key of the array: {"a": ["x", "y"]} gives f("a",
  // "x") and f("a", "y"). An object inside an array goes back to its own member names.
  v.ForEachElement([&](Json::Value child) { Strings(child, key, f); });
}

// Looks at the end of the name in lower case only, and a bare ".png" with nothing before it does
// not count. The same check serves for URLs and for file paths.
bool IsPicture(const std::string& url) {
  return url.size() > 4 && (url.ends_with(".png") || url.ends_with(".jpg"));
}

// The local path behind a URL that names the service.
fs::path LocalPath(const std::string& url) {
  // The extra 1 skips the slash after the placeholder: "{{SERVICE_URL}}/kzq/a.png" becomes
  // "kzq/a.png". With the slash kept, the join would drop the content folder. The URL must start
  // with the placeholder, so callers check that first.
  return ContentDir() / url.substr(kPlaceholder.size() + 1);
}

// Picture URLs a document names: plain picture URLs, and each screen-set folder
// (parentUrl ending in "/") expanded to its seven files.
std::set<std::string> PictureUrls(Json::Value root) {
  // A set, so a picture named in several places of one document counts once. The image count check
  // relies on this.
  std::set<std::string> urls;
  Strings(root, "", [&](const std::string& key, const std::string& value) {
    // Plain texts and other values without the placeholder are passed over here.
    if (!value.starts_with(kPlaceholder)) return;
    if (IsPicture(value)) urls.insert(value);
    // The folder itself is not a picture URL, so it adds one URL per screen stem, such as the
    // folder followed by iphonex.png. The names are built with .png, so a set drawn as .jpg would
    // not be found.
    if (key == "parentUrl" && value.ends_with("/"))
      for (const ScreenStem& s : ScreenStems()) urls.insert(value + s.stem + ".png");
  });
  return urls;
}

// Returns null when the bytes do not decode, so callers assert on the result before they use it.
std::shared_ptr<Texture> Decode(const fs::path& path) {
  std::string bytes = ReadText(path);
  auto image = DecodeImage(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return image ? image.Value() : nullptr;
}

class SampleContent : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so a build without the content
    // gives this one message instead of a failure for each file.
    ASSERT_TRUE(fs::is_directory(ContentDir())) << ContentDir() << " missing: build terrace_sample_content";
  }
  // The text and its parser are stored in the fixture, so the returned value and those taken from
  // it can be used until the test ends. A document that does not parse fails the test and gives a
  // default value, and the caller carries on with that.
  Json::Value Load(const char* urlPath) {
    // Adding 1 steps over the leading slash of the URL path, which would otherwise make the join
    // ignore the content folder.
    texts_.push_back(std::make_unique<std::string>(ReadText(ContentDir() / (urlPath + 1))));
    parsers_.push_back(std::make_unique<Json::Parser>());
    auto v = parsers_.back()->Load(*texts_.back());
    EXPECT_TRUE(v.Ok()) << urlPath << ": " << v.ErrorText();
    return v ? v.Value() : Json::Value{};
  }
  // The pointers keep each text and parser at a fixed address while the vectors grow. Members are
  // destroyed in reverse order, so the parsers go before the texts they were given; keep the two
  // in this order.
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<std::unique_ptr<Json::Parser>> parsers_;
};

TEST_F(SampleContent, DocumentsParseAndNameTheServiceOnlyThroughThePlaceholder) {
  for (const Document& d : kDocuments) {
    SCOPED_TRACE(d.path);
    Json::Value root = Load(d.path);
    ASSERT_TRUE(root.IsObject());
    Strings(root, "", [&](const std::string& key, const std::string& value) {
      // A literal host would break on any other port or machine.
      EXPECT_EQ(value.find("://"), std::string::npos) << key << " = " << value;
      // A value with a slash and no space is taken to be an address: "kzq/a.png" fails, while "win
      // / draw" passes as plain text. Values under the key "date" may contain slashes.
      if (value.find('/') != std::string::npos && value.find(' ') == std::string::npos && key != "date") {
        EXPECT_TRUE(value.starts_with(kPlaceholder)) << key << " = " << value;
      }
    });
  }
}

// Every key the features read, by path: a missing one would silently fall back to its
// zero value in the player.
TEST_F(SampleContent, DocumentsCarryEveryKeyOfTheirFeature) {
  struct Case {
    const char* document;
    std::vector<std::string> paths;
  };
  // The paths are member names joined by dots, as in penalty.menu.playButton.tap, so a key that
  // itself contained a dot could not be listed here.
  const Case cases[] = {
      {"/kzq/shared/penaltygame/config_QMB.json",
       {"global.errorMessage", "global.crc", "global.useCache", "penalty.totalNumberOfImages", "penalty.targetName",
        "penalty.scoreURL", "penalty.isTutorialOn", "penalty.isLeaderboardOn", "penalty.isTournamentOn",
        "penalty.isSettingsOn", "penalty.contestUrl", "penalty.color", "penalty.logo", "penalty.sponsorLogo_Stadium",
        "penalty.football", "penalty.audience", "penalty.goalKeeper", "penalty.wall.shirt", "penalty.wall.teamLogo",
        "penalty.wall.shorts", "penalty.wall.socks", "penalty.wall.shoes", "penalty.backButton.normal",
        "penalty.backButton.tap", "penalty.restartButton.normal", "penalty.restartButton.tap", "penalty.pauseButton",
        "penalty.universalBg", "penalty.menu.sponsorLogo_menu", "penalty.menu.playButton.normal",
        "penalty.menu.playButton.tap", "penalty.menu.settingsButton", "penalty.menu.leaderboardButton",
        "penalty.menu.contestButton", "penalty.menu.tutorialButton", "penalty.menu.exitButton",
        "penalty.game.scoreboardBg", "penalty.game.lifeImages_0", "penalty.game.lifeImages_1",
        "penalty.game.lifeImages_2", "penalty.game.lifeImages_3", "penalty.gameOver.gameOverBg",
        "penalty.gameOver.exitButton.normal", "penalty.gameOver.exitButton.tap",
        "penalty.leaderboard.monthlyButton.normal", "penalty.leaderboard.monthlyButton.tap",
        "penalty.leaderboard.allTimeButton.normal", "penalty.leaderboard.allTimeButton.tap",
        "penalty.leaderboard.endpoint", "penalty.pauseboard.pauseboardBg", "penalty.pauseboard.resumeButton.normal",
        "penalty.pauseboard.resumeButton.tap", "penalty.pauseboard.exitButton.normal",
        "penalty.pauseboard.exitButton.tap", "penalty.tutorial.arrow_straight", "penalty.tutorial.arrow_curve"}},
      {"/kzq/shared/portal/ZOT/config.json",
       {"global.errorMessage", "global.crc", "global.useCache", "portal.totalNumberOfImages", "portal.portalOffset",
        "portal.hexParentScale", "portal.hexParentScaleVector", "portal.hexParentRotationVector",
        "portal.hexParentPosition", "portal.hexParentAnimTime", "portal.skydomeScale", "portal.skydomeRotation",
        "portal.mediaSavedText", "portal.skydomeImage", "portal.skydomeVideo", "portal.isSkydomeVideo",
        "portal.headline", "portal.hintScreenVideo", "portal.generate", "portal.capture", "portal.walkThroughText",
        "portal.portalAnim", "portal.portalDoorTex", "portal.sponsor.isActive", "portal.sponsor.url",
        "portal.sponsor.cta", "portal.bookATour.isActive", "portal.bookATour.url", "portal.bookATour.cta",
        "portal.splash.format", "portal.splash.isActive", "portal.splash.parentUrl", "portal.instructions.format",
        "portal.instructions.isActive", "portal.instructions.parentUrl", "portal.isHotSpots",
        "portal.hotspotTreshold", "portal.hotspots"}},
      {"/kzq/shared/Unity/Motm/config.json",
       {"global.errorMessage", "global.useCache", "global.crc", "motm.endpoints.mainData",
        "motm.endpoints.leaderboardData", "motm.endpoints.userPrizeData", "motm.endpoints.userHistoryData",
        "motm.endpoints.userScoreData", "motm.headlineArea.sponsorbar", "motm.headlineArea.sponsorbarLogo",
        "motm.headlineArea.positionY", "motm.primaryColors.text", "facepaint.showPopUpAlways",
        "facepaint.popUp.privacyLink", "facepaint.popUp.popUpButtonColor"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    Json::Value root = Load(c.document);
    for (const std::string& path : c.paths) {
      Json::Value v = root;
      // Takes one part per turn. For "global.crc" the first dot is at 6, so "global" is looked up
      // and start becomes 7; "crc" has no dot after it, so start becomes 11, past the size of 10,
      // and the loop ends.
      for (size_t start = 0; start <= path.size();) {
        size_t dot = path.find('.', start);
        std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        v = v[part];
        start = dot == std::string::npos ? path.size() + 1 : dot + 1;
      }
      // Checked after the last part only, so the message gives the whole path and not the step at
      // which it broke off.
      EXPECT_FALSE(v.IsAbsent()) << path;
      // A text must also be filled in. Numbers and booleans only need to be there, as 0 and false
      // are proper values.
      if (auto s = v.AsString()) {
        EXPECT_FALSE(s->empty()) << path;
      }
    }
  }
}

TEST_F(SampleContent, VotingDocumentHasAllSectionsAndTextsInFourLanguages) {
  Json::Value motm = Load("/kzq/shared/Unity/Motm/config.json")["motm"];
  // An exact count, so adding or removing a member of the motm section means changing this number
  // too.
  EXPECT_EQ(motm.Size(), 34u);
  const char* stringKeys[] = {"at", "vs", "vote", "didNotPredict", "yourPrediction", "prizeTitleText",
                              "thankyouForVoting", "votingInProgress", "votingIsOver", "predictionQuestion",
                              "confirmationWindowMessage", "pastGames", "prizes", "predict", "loading",
                              "internetWarningMessage", "confirmVote", "confirmCancel", "cameraPermission", "winner"};
  const char* popUpKeys[] = {"title", "subHeader", "photoText", "storageText", "subFooter", "accept"};
  Json::Value popUp = Load("/kzq/shared/Unity/Motm/config.json")["facepaint"]["popUp"];
  std::map<std::string, std::set<std::string>> loadingTexts;
  for (const char* lang : {"en", "es", "ca", "eu"}) {
    SCOPED_TRACE(lang);
    // stringKeys has 20 entries as well. The count together with the loop below shows that a
    // language has these texts and no others, so a misspelt key fails on both sides.
    EXPECT_EQ(motm[lang].Size(), 20u);
    // value_or("") makes a missing key, a value that is not a text and an empty text fail in the
    // same way.
    for (const char* key : stringKeys) EXPECT_FALSE(motm[lang][key].AsString().value_or("").empty()) << key;
    for (const char* key : popUpKeys) EXPECT_FALSE(popUp[lang][key].AsString().value_or("").empty()) << key;
    // The set name and the language are joined into the section name, such as splash_ and eu into
    // splash_eu.
    for (const char* set : {"splash_", "instructions_", "background_"})
      EXPECT_FALSE(motm[std::string(set) + lang]["parentUrl"].IsAbsent()) << set;
    // Only the loading text is compared between languages, as a sample of the whole block.
    loadingTexts["loading"].insert(std::string(motm[lang]["loading"].AsString().value_or("")));
  }
  // Four languages, four different texts: a block copied without translating shows up here.
  EXPECT_EQ(loadingTexts["loading"].size(), 4u);
}

TEST_F(SampleContent, EveryPictureADocumentNamesExistsAndDecodes) {
  size_t checked = 0;
  for (const Document& d : kDocuments) {
    // The pictures are collected per document, so one that two documents share is decoded and
    // counted twice.
    for (const std::string& url : PictureUrls(Load(d.path))) {
      SCOPED_TRACE(url);
      fs::path file = LocalPath(url);
      // ASSERT ends the test at the first missing file, since there would be nothing to decode.
      ASSERT_TRUE(fs::exists(file)) << file;
      auto image = Decode(file);
      ASSERT_TRUE(image) << "does not decode";
      EXPECT_GT(image->Width(), 8);
      ++checked;
    }
  }
  // Guards the loops above: if PictureUrls stopped finding addresses, they would pass without
  // looking at a single file.
  EXPECT_GT(checked, 100u);  // the three features' documents name well over a hundred pictures
}

TEST_F(SampleContent, PagesTheDocumentsLinkToExist) {
  for (const Document& d : kDocuments)
    Strings(Load(d.path), "", [&](const std::string&, const std::string& value) {
      // Only addresses that end in .html are looked up, so one followed by a query or an anchor is
      // not checked here.
      if (value.starts_with(kPlaceholder) && value.ends_with(".html")) {
        EXPECT_TRUE(fs::exists(LocalPath(value))) << value;
      }
    });
}

// The features wait for a number of pictures before they show their menus: too high and
// the menu never appears.
TEST_F(SampleContent, ImageCountsMatchWhatTheFeaturesRequest) {
  Json::Value penalty = Load("/kzq/shared/penaltygame/config_QMB.json")["penalty"];
  // A missing count becomes -1, which turns into the largest size_t value in the cast and so can
  // never equal the number of pictures. Pictures are counted by distinct URL, not by how often
  // they are named.
  EXPECT_EQ(static_cast<size_t>(penalty["totalNumberOfImages"].AsInt64().value_or(-1)),
            PictureUrls(penalty).size());

  Json::Value portal = Load("/kzq/shared/portal/ZOT/config.json")["portal"];
  // Built by hand and not with PictureUrls, because here a whole screen set counts as one request,
  // under its parentUrl, where PictureUrls would add seven files. Some pictures also depend on
  // switches in the document.
  std::set<std::string> requested;
  for (const char* key : {"headline", "generate", "capture", "walkThroughText", "portalDoorTex"})
    requested.insert(std::string(portal[key].AsString().value_or("")));
  requested.insert(std::string(portal["sponsor"]["url"].AsString().value_or("")));
  requested.insert(std::string(portal["splash"]["parentUrl"].AsString().value_or("")));
  requested.insert(std::string(portal["instructions"]["parentUrl"].AsString().value_or("")));
  // The still picture counts only when the sky is not a video. With the switch missing, it is
  // taken to be a video and nothing is added.
  if (!portal["isSkydomeVideo"].AsBool().value_or(true))
    requested.insert(std::string(portal["skydomeImage"].AsString().value_or("")));
  // A missing switch means no hotspots. Among the hotspots, those with another content type than
  // "image" add nothing to the count.
  if (portal["isHotSpots"].AsBool().value_or(false))
    portal["hotspots"].ForEachElement([&](Json::Value h) {
      if (h["contentType"].AsString().value_or("") == "image")
        requested.insert(std::string(h["imageURL"].AsString().value_or("")));
    });
  EXPECT_EQ(static_cast<size_t>(portal["totalNumberOfImages"].AsInt64().value_or(-1)), requested.size());

  // Voting counts downloads from the first configuration on; the ones always requested.
  Json::Value motm = Load("/kzq/shared/Unity/Motm/config.json")["motm"];
  // Equal addresses merge in the set, so the size can be less than six. One splash set stands for
  // the language in use, because a player shows one language at a time.
  std::set<std::string> voting = {std::string(motm["sponsorImage"].AsString().value_or("")),
                                  std::string(motm["sponsorImageInstructions"].AsString().value_or("")),
                                  std::string(motm["multipleWinners"].AsString().value_or("")),
                                  std::string(motm["headlineArea"]["sponsorbar"].AsString().value_or("")),
                                  std::string(motm["headlineArea"]["sponsorbarLogo"].AsString().value_or("")),
                                  std::string(motm["splash_es"]["parentUrl"].AsString().value_or(""))};
  // At most, not equal: further pictures may be requested on top of these, but a count above them
  // could keep the menu waiting. A missing count becomes 99, more than the six that the set can
  // hold, and fails.
  EXPECT_LE(static_cast<size_t>(motm["totalNumberOfImages"].AsInt64().value_or(99)), voting.size());
}

TEST_F(SampleContent, LanguageFileHasFiveLanguagesWithAllEightTexts) {
  auto doc = XmlDocument::Load(ReadText(ContentDir() / "kzq/shared/Unity/LanguageFacePaint.xml"));
  ASSERT_TRUE(doc.Ok()) << doc.ErrorText();
  const char* attributes[] = {"SplashText", "ErrorText", "MediaSaveText", "CameraText",
                              "ShareButtonText", "SaveButtonText", "DeleteButtonText", "HeaderText"};
  std::set<std::string> codes;
  std::map<std::string, std::set<std::string>> values;
  // Collects the codes and, for each attribute, the different texts. Both are compared after the
  // loop, when the whole file has been read.
  for (const XmlNode& language : doc.Value().SelectNodes("Languages/Language")) {
    std::string code = language.Attribute("Code");
    codes.insert(code);
    for (const char* a : attributes) {
      // Checked apart from the empty text below, so the output tells a missing attribute from a
      // blank one.
      EXPECT_TRUE(language.HasAttribute(a)) << code << " " << a;
      EXPECT_FALSE(language.Attribute(a).empty()) << code << " " << a;
      values[a].insert(language.Attribute(a));
    }
  }
  // Compares the whole set, so a missing language and an extra one both fail.
  EXPECT_EQ(codes, (std::set<std::string>{"es", "ca", "eu", "en", "fr"}));
  // Each text differs between the five languages (nothing left untranslated).
  for (const char* a : attributes) EXPECT_EQ(values[a].size(), 5u) << a;
}

TEST_F(SampleContent, TeamListsNameLogosWithTeamIds) {
  for (const char* league : {"wvo/Unity/Marvela/MarvelaBrontavel", "wvo/Unity/Marvela/Marvela123"}) {
    SCOPED_TRACE(league);
    std::string list = ReadText(ContentDir() / league / "teams.txt");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.find('\r'), std::string::npos);  // lines are split at line feeds only
    std::istringstream lines(list);
    std::string line;
    std::set<std::string> ids;
    int count = 0;
    // A blank line in the list is not skipped: it is counted and then fails for want of an
    // underscore.
    while (std::getline(lines, line)) {
      ++count;
      // The id stands between the first two underscores: in "abc_17_home.png" they are at 3 and 6,
      // which gives "17". With a single underscore the id runs to the end, extension included.
      size_t first = line.find('_'), second = line.find('_', first + 1);
      // Without an underscore, first + 1 wraps round to 0 and the second search finds nothing
      // either, so the line above does no harm before this assert stops the test.
      ASSERT_NE(first, std::string::npos) << line;
      std::string id = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
      EXPECT_FALSE(id.empty()) << line;
      ids.insert(id);
      // The line is used unchanged as the file name next to teams.txt, so a stray blank at its end
      // would make the logo impossible to find.
      auto logo = Decode(ContentDir() / league / line);
      ASSERT_TRUE(logo) << line;
      EXPECT_EQ(logo->GetPixel(0, 0).a, 0) << line << ": a badge has a transparent surround";
    }
    EXPECT_GE(count, 6);
    // A repeated id adds nothing to the set, so the set ends up smaller than the line count.
    EXPECT_EQ(ids.size(), static_cast<size_t>(count)) << "team ids must differ (they name the local logo files)";
  }
}

// Blank or single-colour pictures are what a broken painter produces.
TEST_F(SampleContent, GeneratedPicturesAreNotBlank) {
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(ContentDir())) {
    std::string path = entry.path().string();
    // The folder also holds documents, sounds and subfolders, which the name check leaves out.
    if (!IsPicture(path)) continue;
    SCOPED_TRACE(path);
    auto image = Decode(entry.path());
    ASSERT_TRUE(image);
    std::set<uint32_t> colours;
    double sum = 0, sumSq = 0;
    size_t opaque = 0, samples = 0;
    // Looks at roughly 40000 pixels of a large picture and at all pixels of a small one. For
    // 4096x2048 the step is 209, about 40137 samples; for 96x96 the division gives 0 and max
    // raises it to 1, without which the loop would never advance.
    int step = std::max(1, image->Width() * image->Height() / 40000);
    for (int i = 0; i < image->Width() * image->Height(); i += step) {
      // i numbers the pixels row by row, so the remainder is the column and the quotient is the
      // row.
      Color32 c = image->GetPixel(i % image->Width(), i / image->Width());
      ++samples;
      // Mostly transparent pixels are left out, so a see-through surround can neither add colours
      // nor pass for contrast.
      if (c.a < 128) continue;
      ++opaque;
      // Keeps the top five bits of each channel, so neighbouring shades count as one colour. For
      // 11, 79, 87 the parts are 1, 9 and 10, and the key is 1024 + 288 + 10 = 1322.
      colours.insert((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
      // Brightness of the pixel, with weights that add up to 1, so it stays between 0 and 255.
      double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
      sum += l, sumSq += l * l;
    }
    // Must come before the division below: it ensures that at least one opaque pixel was seen, so
    // the mean is never taken over zero.
    ASSERT_GT(opaque, samples / 20) << "almost fully transparent";
    // The variance is the mean of the squares less the square of the mean. Half the pixels at
    // brightness 100 and half at 120 give 12200 - 12100 = 100, which passes the limit of 60, while
    // a single even colour gives about 0.
    double mean = sum / opaque, variance = sumSq / opaque - mean * mean;
    EXPECT_GE(colours.size(), 12u);
    EXPECT_GT(variance, 60.0) << "flat picture";
    ++count;
  }
  // Makes sure that the walk came across the pictures at all; an almost empty folder would
  // otherwise pass.
  EXPECT_GT(count, 150u);
}

TEST_F(SampleContent, PicturesHaveTheirSizesAndShapes) {
  struct Case {
    const char* path;
    int width, height;
  };
  // These are pixel sizes of finished files. Changing a size or a screen set scale in the picture
  // list means changing it here as well.
  const Case cases[] = {{"kzq/shared/club/crest.png", 512, 512},
                        {"kzq/shared/portal/ZOT/img/skydome.jpg", 4096, 2048},
                        {"kzq/shared/penaltygame/img/football.png", 1024, 512},
                        {"kzq/shared/penaltygame/img/play_tap.png", 560, 170},
                        {"kzq/shared/Unity/Motm/screens/splash_es/iphonex.png", 1125, 2436},
                        {"kzq/shared/Unity/Motm/screens/splash_es/ipad.png", 1536, 2048},
                        {"kzq/shared/Unity/Motm/screens/background/android.png", 1080, 1920}};
  for (const Case& c : cases) {
    auto image = Decode(ContentDir() / c.path);
    ASSERT_TRUE(image) << c.path;
    EXPECT_EQ(image->Width(), c.width) << c.path;
    EXPECT_EQ(image->Height(), c.height) << c.path;
  }
  // A crest and a button keep a transparent surround and an opaque middle.
  for (const char* path : {"kzq/shared/club/crest.png", "kzq/shared/penaltygame/img/play_normal.png"}) {
    auto image = Decode(ContentDir() / path);
    ASSERT_TRUE(image);
    // The corner must be fully transparent and the centre fully opaque, so a filled background and
    // an empty middle both fail.
    EXPECT_EQ(image->GetPixel(0, 0).a, 0) << path;
    EXPECT_EQ(image->GetPixel(image->Width() / 2, image->Height() / 2).a, 255) << path;
  }
  // Each screen-set file is drawn for the shape of screens that pick it.
  for (const ScreenStem& s : ScreenStems()) {
    if (std::string_view(s.stem) == "android") continue;  // its bucket is a sliver beside 9:16
    // A round trip: the size of a stem is turned into a shape, the shape into a bucket and the
    // bucket back into a name, which must be the stem it started from.
    EXPECT_EQ(BucketStem(BucketOfShape(ScreenShape(s.width, s.height))), s.stem);
  }
}

TEST_F(SampleContent, SoundsAreAudible) {
  size_t count = 0;
  for (const char* name : {"kick", "whistle", "crowd_cheer", "crowd_ambience", "goal", "click"}) {
    ClipResult clip = LoadWavFile((ContentDir() / "sounds" / (std::string(name) + ".wav")).string());
    ASSERT_TRUE(clip.Ok()) << name << ": " << clip.error;
    float peak = 0;
    // The peak is the largest distance from zero in either direction, so a clip that only swings
    // below zero counts as well. A file full of zeros loads without error and is caught here.
    for (float sample : clip.clip->Samples()) peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.05f) << name;
    ++count;
  }
  EXPECT_EQ(count, 6u);
}

// ---- The tool's sources ----------------------------------------------------------

TEST(ContentSources, CommittedPictureListParses) {
  // Reads the list in the source tree, not the generated folder, so this test does not need the
  // content to be built.
  auto list = ParsePictureList(ReadText(SourceDir() / "media/pictures.txt"), PictureKinds());
  ASSERT_TRUE(list.Ok()) << list.ErrorText();
  // A parser that quietly dropped lines would still return Ok, and this lower bound would show it.
  EXPECT_GT(list.Value().pictures.size(), 150u);
  EXPECT_TRUE(list.Value().colours.count("primary"));
}

TEST(ContentSources, MalformedLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"colour teal #0B4F57\n/a.png 10x10 crests\n", "line 2: unknown kind 'crests'"},
      {"# comment\n\n/a.png 10y10 crest\n", "line 3: bad size"},
      {"/a.png 10x10 button lable=JUGAR\n", "line 1: unknown option 'lable' for button"},
      {"/a.png 10x10 button label=\"JUGAR\n", "line 1: unterminated quote"},
      {"colour teal 0B4F57\n", "line 1: bad colour"},
      {"/a.png 10x10 crest\n/a.png 10x10 crest\n", "line 2: picture listed twice"},
      {"/a.gif 10x10 crest\n", "line 1: picture path must end in .png or .jpg"},
      {"a.png 10x10 crest\n", "line 1: path must start with '/'"},
      {"/../etc/a.png 10x10 crest\n", "line 1: path must start with '/' and stay inside"},
      {"/set 0 screens background\n", "line 1: unknown kind 'screens'"},
      {"/set screens background\n", "line 1: a screens set names a folder ending in '/'"},
      {"/set/ screens background format=gif\n", "line 1: format must be png or jpg"},
      {"/x.png 1x1 crest\n/y.png 1x1\n", "line 2: expected: PATH SIZE KIND"},
      {"/x.png 1x1 crest extra\n", "line 1: expected OPTION=VALUE, got 'extra'"},
      {"crest\n/x.png 1x1 crest\n", "line 1: expected: crest FILE"},
  };
  for (const Case& c : cases) {
    auto list = ParsePictureList(c.text, PictureKinds());
    ASSERT_FALSE(list.Ok()) << c.text;
    // Looks for a part of the message, so words around it may change while the line number and the
    // reason must stay.
    EXPECT_NE(list.ErrorText().find(c.error), std::string::npos) << list.ErrorText() << " | wanted: " << c.error;
  }
}

TEST(ContentSources, ACrestLineNamesTheClubsOwnCrest) {
  // The word crest has two uses. At the start of a line it names a file, and after a path and size
  // it is the kind of picture to paint.
  auto list = ParsePictureList("crest club_crest.png\n/a.png 10x10 crest\n", PictureKinds());
  ASSERT_TRUE(list.Ok()) << list.ErrorText();
  EXPECT_EQ(list.Value().crestFile, "club_crest.png");
  // The crest line sets crestFile and adds no picture of its own, so the count stays at one.
  ASSERT_EQ(list.Value().pictures.size(), 1u);
}

TEST(ContentSources, ScreenSetsExpandToTheSevenStemsAtTheirScale) {
  auto list = ParsePictureList("/s/ screens background scale=0.5 format=jpg\n", PictureKinds());
  ASSERT_TRUE(list.Ok()) << list.ErrorText();
  ASSERT_EQ(list.Value().pictures.size(), 7u);
  EXPECT_EQ(list.Value().pictures[0].path, "/s/iphonex.jpg");
  // Half of 1125 is 562.5, which is rounded up to 563. The height of 2436 halves evenly to 1218.
  EXPECT_EQ(list.Value().pictures[0].width, 563);
  EXPECT_EQ(list.Value().pictures[0].height, 1218);
}

TEST(ContentSources, BadValuesAreRefusedWhenPainting) {
  // Painting needs the fonts, so the painter is loaded once, before the cases.
  auto painter = TextPainter::Load(UiFonts::FontDirectory());
  ASSERT_TRUE(painter.Ok()) << painter.ErrorText();
  struct Case {
    const char* text;
    const char* error;
  };
  // These lines have the right form and known option names, so they parse, and the bad value is
  // met only when the picture is painted. The first text opens with an empty line to show that the
  // painter still reports the line in the source, 2, and not the position in the list.
  const Case cases[] = {{"\n/a.png 64x64 crest primary=tealish\n", "line 2: unknown colour primary=tealish"},
                        {"/a.png 64x64 lives count=three\n", "line 1: bad number count=three"},
                        {"/a.png 64x64 icon icon=rocket\n", "line 1: unknown icon 'rocket'"}};
  for (const Case& c : cases) {
    auto list = ParsePictureList(c.text, PictureKinds());
    ASSERT_TRUE(list.Ok()) << list.ErrorText();
    // Each text holds one picture, so the first entry is the one with the bad value.
    auto canvas = PaintPicture(list.Value().pictures[0], list.Value().colours, *painter.Value());
    ASSERT_FALSE(canvas.Ok()) << c.text;
    EXPECT_NE(canvas.ErrorText().find(c.error), std::string::npos) << canvas.ErrorText();
  }
}

// The whole tool on a small source folder: files appear where their URL paths say, and a
// bad source fails the build naming the file and the line.
TEST(ContentSources, BuildWritesTheFolderAndNamesTheBadSource) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  // Removing it first clears anything left by an earlier run with the same id.
  fs::path root = fs::temp_directory_path() / ("terrace-content-test-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "src/documents/kzq");
  fs::create_directories(root / "src/media/sounds");
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the build reads it.
  std::ofstream(root / "src/documents/kzq/doc.json") << "{\"logo\": \"{{SERVICE_URL}}/kzq/logo.png\"}";
  std::ofstream(root / "src/media/pictures.txt") << "colour primary #0B4F57\n/kzq/logo.png 96x96 crest\n";
  std::ofstream(root / "src/media/sounds/beep.recipe") << "layer wave=sine freq=880 length=0.1\n";
  // The same options serve all three builds. The sources are rewritten in between, and each build
  // has to pick up the new text.
  BuildOptions options{(root / "src").string(), (root / "out").string(), UiFonts::FontDirectory(), 2};
  auto built = BuildContent(options);
  ASSERT_TRUE(built.Ok()) << built.ErrorText();
  EXPECT_EQ(built.Value().documents, 1);
  EXPECT_EQ(built.Value().pictures, 1);
  EXPECT_EQ(built.Value().sounds, 1);
  // The document comes through byte for byte, with the placeholder still in it, so no address is
  // filled in at build time.
  EXPECT_EQ(ReadText(root / "out/kzq/doc.json"), "{\"logo\": \"{{SERVICE_URL}}/kzq/logo.png\"}");
  auto logo = Decode(root / "out/kzq/logo.png");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->Width(), 96);
  EXPECT_TRUE(LoadWavFile((root / "out/sounds/beep.wav").string()).Ok());

  std::ofstream(root / "src/media/pictures.txt") << "colour primary #0B4F57\n/kzq/logo.png 96x96 crest\n/x.png 9 crest\n";
  auto badPicture = BuildContent(options);
  ASSERT_FALSE(badPicture.Ok());
  EXPECT_NE(badPicture.ErrorText().find("media/pictures.txt: line 3: bad size"), std::string::npos)
      << badPicture.ErrorText();

  // The picture list is made good again first, so the sound recipe holds the only fault and the
  // error cannot come from the pictures.
  std::ofstream(root / "src/media/pictures.txt") << "/kzq/logo.png 96x96 crest\n";
  // The first layer is valid and the misspelt option is in the second, which shows that recipes
  // report their own line numbers too.
  std::ofstream(root / "src/media/sounds/beep.recipe") << "layer wave=sine freq=880 length=0.1\nlayer fre=2\n";
  auto badSound = BuildContent(options);
  ASSERT_FALSE(badSound.Ok());
  EXPECT_NE(badSound.ErrorText().find("media/sounds/beep.recipe: line 2"), std::string::npos) << badSound.ErrorText();
  // Reached only when the asserts above have held; a failed one returns earlier and leaves the
  // folder in place.
  fs::remove_all(root);
}

}  // namespace
}  // namespace Terrace::Content
