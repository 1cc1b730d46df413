// terrace-club validate on the sample club and on broken copies of it: each fault a
// content team makes gets one finding with its file, JSON pointer, line and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "apps/bundle/bundle_tool.h"
#include "apps/club/club_tool.h"
#include "apps/club/json_tree.h"
#include "apps/club/validator.h"
#include "engine/render/image_codec.h"
#include "tests/support/sample_files.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace Terrace::Club {
namespace {

const fs::path kSample = TERRACE_SAMPLE_CONTENT_DIR;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// in the caller's comparison rather than as an error here.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Works for a path whose folders do not exist yet. Binary mode writes the bytes as given, so line
// ends stay the same and the columns worked out by PlaceOf still hold.
void WriteAll(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  fs::remove(path);  // a link into the sample is replaced, never written through
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Decides what CopySample copies. A file that does not match becomes a link into the sample, so a
// new kind of document that cases edit belongs in this list.
bool IsDocument(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".json" || ext == ".xml" || p.filename() == "teams.txt";
}

// The sample club with its documents copied and everything else linked, so a case can
// edit a document, replace or remove a file without copying 80 MB.
void CopySample(const fs::path& to) {
  // The iterator yields a folder before its contents, so the target folder is there by the time a
  // file is copied or linked into it.
  for (auto it = fs::recursive_directory_iterator(kSample); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path target = to / fs::relative(it->path(), kSample);
    if (it->is_directory()) {
      fs::create_directories(target);
    } else if (IsDocument(it->path())) {
      fs::copy_file(it->path(), target);
    } else {
      // The link stores the sample path as it stands, and a relative one would be looked up from
      // the link's own folder, so kSample has to be an absolute path.
      fs::create_symlink(it->path(), target);
    }
  }
}

// Uses EXPECT because ASSERT cannot return from a function with a result. When the folder does not
// open, the empty list looks like a clean club, but the test has already been marked as failed.
std::vector<Finding> ValidateFolder(const fs::path& folder) {
  std::string error;
  auto source = FolderSource(folder.string(), &error);
  EXPECT_TRUE(source) << error;
  if (!source) return {};
  ValidateOptions options;
  // TERRACE_SOURCE_DIR must be set in the environment of the run, unlike the sample folder, which
  // is fixed when the test is compiled.
  options.schemaDir = std::string(std::getenv("TERRACE_SOURCE_DIR")) + "/schemas";
  return Validate(*source, options);
}

TEST(ClubSchemas, TheSchemasInTheTreeAreTheOnesTheRecordsMake) {
  // Changing a record without running `terrace-club schemas --out schemas` fails here.
  const fs::path dir = fs::path(std::getenv("TERRACE_SOURCE_DIR")) / "schemas";
  // Without this an empty list would skip the loop and the test would pass with nothing compared.
  ASSERT_FALSE(BuiltSchemas().empty());
  for (const auto& schema : BuiltSchemas()) {
    SCOPED_TRACE(schema.fileName);
    EXPECT_EQ(ReadAll(dir / schema.fileName), schema.text) << "regenerate with: terrace-club schemas --out schemas";
    auto parsed = ParseJson(schema.text);
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(parsed->String("$schema"));
    EXPECT_EQ(*parsed->String("$schema"), "https://json-schema.org/draft/2020-12/schema");
  }
}

TEST(ClubSchemas, ARecordsKeysAndTypesAreItsSchemasProperties) {
  const auto& schemas = BuiltSchemas();
  // Found by kind, not by position, so reordering the schemas does not matter.
  auto penalty = std::find_if(schemas.begin(), schemas.end(), [](const SchemaFile& s) { return s.kind == "penalty"; });
  ASSERT_NE(penalty, schemas.end());
  auto root = ParseJson(penalty->text);
  ASSERT_TRUE(root);
  // A JSON schema lists the fields of an object under "properties", so each step down into a
  // nested object takes two Find calls.
  const Node* game = root->Find("properties")->Find("penalty")->Find("properties");
  ASSERT_TRUE(game);
  EXPECT_EQ(*game->Find("isTutorialOn")->String("type"), "boolean");
  EXPECT_EQ(*game->Find("totalNumberOfImages")->String("type"), "integer");
  EXPECT_EQ(*game->Find("menu")->Find("properties")->Find("playButton")->Find("properties")->Find("tap")->String("type"),
            "string");
  // A false additionalProperties means that the schema refuses a key it does not list, such as a
  // misspelt one inside the menu.
  EXPECT_FALSE(game->Find("menu")->Find("additionalProperties")->boolean);
}

// The broken cases rest on this one: a finding in the untouched sample would also turn up in their
// copies and upset their count of exactly one.
TEST(ClubValidate, TheSampleClubIsClean) {
  const auto findings = ValidateFolder(kSample);
  EXPECT_TRUE(findings.empty()) << FormatText(findings);
}

struct Place2 {
  int line, column;
};
// Line and column (from 1, in characters) of the first `marker` in `text`, plus `skip`
// characters.
Place2 PlaceOf(const std::string& text, const std::string& marker, int skip = 0) {
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  Place2 p{1, 1};
  for (std::size_t i = 0; i < at + static_cast<std::size_t>(skip) && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é", which
      // is two bytes, moves the column by one.
      p.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++p.column;
    }
  }
  return p;
}

// One way to break the club and the single finding it must give. breakIt receives the root of a
// fresh copy and may touch another file than the one named in file: removing a picture gives a
// finding in the document that names it.
struct BrokenCase {
  const char* name;
  std::string file;  // URL path of the document the finding is about
  std::function<void(const fs::path& root)> breakIt;
  std::string pointer;
  std::string marker;  // where the finding points, in the broken document ("" : the whole file)
  // Characters from the start of the marker to the reported place. For "isTutorialOn": "true" it
  // is 16: 14 for the quoted key, one for the colon and one for the space, which lands on the
  // opening quote of the value.
  int skip;
  Severity severity;
  std::string says;  // part of the message
};

// Changes the first occurrence only, so from must be long enough to hit the intended spot. If it
// is not found the text comes back unchanged and the test fails, which tells that the sample has
// moved on from the case.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Returns the edit for later instead of doing it. The strings are captured by value because the
// function outlives this call.
std::function<void(const fs::path&)> Edit(std::string file, std::string from, std::string to) {
  return [=](const fs::path& root) {
    // The leading slash has to go: joining root with an absolute path would drop root and give the
    // absolute path alone.
    const fs::path path = root / file.substr(1);
    WriteAll(path, Replace(ReadAll(path), from, to));
  };
}

// These are URL paths with a leading slash, in the form that findings report them. Strip the slash
// before joining one to a folder.
const std::string kPenalty = "/kzq/shared/penaltygame/config_QMB.json";
const std::string kVoting = "/kzq/shared/Unity/Motm/config.json";
const std::string kSeason = "/service/voting_season.json";
const std::string kClub = "/kzq/shared/club/club.json";
const std::string kBundle = "/wvo/Unity/Marvela/UnityAssetBundles/marisma/Android/facepaintbundle";

// An empty result means that encoding failed. The case then fails too, since its finding must
// quote the 4097x4097 size.
std::string BigPng(int width, int height) {
  Texture texture(width, height);
  texture.Fill(Color32{11, 79, 87, 255});
  auto png = EncodePng(texture);
  return png ? std::string(png.Value().begin(), png.Value().end()) : std::string();
}

// The position in this list is the test parameter and the name becomes part of the test name, so
// names must be unique and made of letters, digits or underscores. In NotJson a comma is dropped
// after isTutorialOn, and the fault is noticed at the next key, which is why the marker is
// isLeaderboardOn.
std::vector<BrokenCase> Cases() {
  return {
      {"WrongType", kPenalty, Edit(kPenalty, "\"isTutorialOn\": true", "\"isTutorialOn\": \"true\""),
       "/penalty/isTutorialOn", "\"isTutorialOn\": \"true\"", 16, Severity::Error, "write true or false"},
      {"UnknownKey", kPenalty, Edit(kPenalty, "\"isLeaderboardOn\"", "\"isLeaderbordOn\""), "/penalty/isLeaderbordOn",
       "\"isLeaderbordOn\"", 0, Severity::Warning, "did you mean \"isLeaderboardOn\""},
      {"MissingPicture", kPenalty,
       [](const fs::path& root) { fs::remove(root / "kzq/shared/penaltygame/img/football.png"); },
       "/penalty/football", "\"football\": ", 12, Severity::Error, "/kzq/shared/penaltygame/img/football.png, which is not on the content host"},
      {"OversizedPicture", kPenalty,
       [](const fs::path& root) { WriteAll(root / "kzq/shared/penaltygame/img/football.png", BigPng(4097, 4097)); },
       "/penalty/football", "\"football\": ", 12, Severity::Error, "is 4097x4097 pixels, more than the player decodes"},
      {"BadColour", kPenalty, Edit(kPenalty, "\"color\": \"#0B4F57\"", "\"color\": \"#0B4F5G\""), "/penalty/color",
       "\"color\": ", 9, Severity::Error, "is not a colour the player reads"},
      {"BadClubColour", kClub, Edit(kClub, "\"secondary\": \"#EDBA33\"", "\"secondary\": \"#EDBA3\""),
       "/palette/secondary", "\"secondary\": ", 13, Severity::Error, "is not a colour the player reads"},
      {"ClubColourOfTheWrongType", kClub, Edit(kClub, "\"muted\": \"#9EB5BD\"", "\"muted\": 9"), "/palette/muted",
       "\"muted\": ", 9, Severity::Error, "a text in double quotes"},
      {"MissingLanguageText", kVoting, Edit(kVoting, ",\n      \"winner\": \"IRABAZLEA\"", ""), "/motm/eu", "\"eu\": {", 6,
       Severity::Error, "has no text \"winner\", which the other languages have"},
      {"EndBeforeStart", kSeason, Edit(kSeason, "\"startHours\": -1176, \"endHours\": -1128", "\"startHours\": -1176, \"endHours\": -1200"),
       "/matches/1/endHours", "\"endHours\": -1200", 12, Severity::Error, "ends before it starts"},
      {"CandidateNotInSquad", kSeason, Edit(kSeason, "\"players\": [\"1\", \"3\", \"4\"", "\"players\": [\"1\", \"77\", \"3\", \"4\""),
       "/matches/2/players/1", "\"77\"", 0, Severity::Error, "\"77\" is not in the squad"},
      {"BundleWithoutADesignsTexture", kBundle,
       [](const fs::path& root) {
         // The team rebuilt (manifest and all) from sources that lost one face texture.
         Testing::TempDir sources("club-team");
         fs::copy(fs::path(TERRACE_FACEPAINT_SOURCES) / "marisma", sources.Path(), fs::copy_options::recursive);
         fs::remove(sources / "facepaintbundle/assets/resources/stars.png");
         const fs::path team = root / "wvo/Unity/Marvela/UnityAssetBundles/marisma";
         // The bundle files in the copy are links into the sample. Removing the folder deletes the
         // links and not their targets, so the build below writes new files and leaves the sample
         // alone.
         fs::remove_all(team / "Android");
         auto built = BundleTool::BuildTeam(sources.Path().string(), team.string());
         // A failed ASSERT leaves this lambda but not the test that called it. The failure is
         // still recorded.
         ASSERT_TRUE(built) << built.ErrorText();
       },
       "/assets/images/mask_icons/stars_icon.png", "", 0, Severity::Error, "has no assets/resources/stars.png"},
      {"MenuWaitsForMorePicturesThanNamed", kPenalty, Edit(kPenalty, "\"totalNumberOfImages\": 41", "\"totalNumberOfImages\": 42"),
       "/penalty/totalNumberOfImages", "\"totalNumberOfImages\": 42", 23, Severity::Error, "so the menu never shows: set it to 41"},
      {"NotJson", kPenalty, Edit(kPenalty, "\"isTutorialOn\": true,", "\"isTutorialOn\": true"), "",
       "\"isLeaderboardOn\"", 0, Severity::Error, "is not JSON"},
      {"MissingXmlLanguageText", "/kzq/shared/Unity/LanguageFacePaint.xml",
       Edit("/kzq/shared/Unity/LanguageFacePaint.xml", "\n            HeaderText=\"Aukeratu zure margoa\"", ""),
       "/Languages/Language[3]", "<Language Code=\"eu\"", 0, Severity::Error, "(eu) has no HeaderText"},
  };
}

class ClubBroken : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ClubBroken, GetsExactlyItsFinding) {
  // Cases() builds a new list on each call, so the entry is copied out. A reference into that
  // temporary list would dangle after this line.
  const BrokenCase c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  Testing::TempDir root("club-broken");
  CopySample(root.Path());
  c.breakIt(root.Path());
  const auto findings = ValidateFolder(root.Path());
  // Exactly one finding: a fault that sets off a second, follow-up finding is a failure as well.
  // The assert also guards the access to the first element below.
  ASSERT_EQ(findings.size(), 1u) << FormatText(findings);
  const Finding& f = findings[0];
  EXPECT_EQ(f.file, c.file);
  EXPECT_EQ(f.pointer, c.pointer);
  EXPECT_EQ(f.severity, c.severity);
  EXPECT_NE(f.message.find(c.says), std::string::npos) << f.message;
  if (c.marker.empty()) {
    EXPECT_EQ(f.place.line, 0);
  } else {
    // Read after breakIt has run, because the marker is searched for in the broken text.
    const Place2 want = PlaceOf(ReadAll(root.Path() / c.file.substr(1)), c.marker, c.skip);
    EXPECT_EQ(f.place.line, want.line);
    EXPECT_EQ(f.place.column, want.column);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClubBroken, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) { return std::string(Cases()[param.param].name); });

// The exit code is 0 for no findings or warnings alone, 1 for warnings under --strict and 2 once
// there is an error. The edits add up in one folder, so the order of the steps matters: the --json
// run sees the earlier warning and the new error.
TEST(ClubValidate, ExitCodesAndJsonOutput) {
  std::string out, err;
  EXPECT_EQ(Club::Run({"validate", kSample.string()}, out, err), 0) << out << err;

  Testing::TempDir root("club-exit");
  CopySample(root.Path());
  Edit(kPenalty, "\"isLeaderboardOn\"", "\"isLeaderbordOn\"")(root.Path());
  // Cleared before the next run so that the text searched below can only come from that run.
  out.clear();
  EXPECT_EQ(Club::Run({"validate", root.Path().string()}, out, err), 0) << "warnings alone pass without --strict";
  EXPECT_NE(out.find(kPenalty + ":12:5: warning: /penalty/isLeaderbordOn: "), std::string::npos) << out;
  out.clear();
  EXPECT_EQ(Club::Run({"validate", root.Path().string(), "--strict"}, out, err), 1);

  Edit(kPenalty, "\"color\": \"#0B4F57\"", "\"color\": \"nope\"")(root.Path());
  out.clear();
  EXPECT_EQ(Club::Run({"validate", root.Path().string(), "--json"}, out, err), 2);
  auto json = ParseJson(out);
  ASSERT_TRUE(json) << out;
  ASSERT_EQ(json->items.size(), 2u);
  EXPECT_EQ(*json->items[1].String("severity"), "error");
  EXPECT_EQ(*json->items[1].String("pointer"), "/penalty/color");
  EXPECT_EQ(json->items[1].Find("line")->number, 16);

  // One document of the folder is checked on its own, its pictures still on the host.
  out.clear();
  EXPECT_EQ(Club::Run({"validate", (root.Path() / kPenalty.substr(1)).string()}, out, err), 2);
  EXPECT_NE(out.find("/penalty/color"), std::string::npos) << out;
  EXPECT_EQ(out.find("facepaint"), std::string::npos) << out;
}

TEST(ClubValidate, AddressesAreTheHostsOrHttpLinks) {
  Testing::TempDir root("club-links");
  CopySample(root.Path());
  Edit(kPenalty, "\"contestUrl\": \"", "\"contestUrl\": \"www.example.com/")(root.Path());
  // Replace puts the new text in front of the old value. The question mark turns what was there
  // into a query, so the page that gets looked up ends at no-such-page.html.
  Edit("/kzq/shared/portal/ZOT/config.json", "\"cta\": \"", "\"cta\": \"{{SERVICE_URL}}/kzq/shared/club/no-such-page.html?")(root.Path());
  const auto findings = ValidateFolder(root.Path());
  ASSERT_EQ(findings.size(), 2u) << FormatText(findings);
  EXPECT_EQ(findings[0].pointer, "/penalty/contestUrl");
  EXPECT_NE(findings[0].message.find("has no scheme"), std::string::npos);
  EXPECT_EQ(findings[1].pointer, "/portal/sponsor/cta");
  EXPECT_NE(findings[1].message.find("no-such-page.html, which is not on the content host"), std::string::npos);
}

TEST(ClubJsonTree, PlacesAndFaults) {
  ParseError error;
  EXPECT_FALSE(ParseJson("{\n  \"a\": 1,\n  \"b\": tru\n}", &error));
  EXPECT_EQ(error.place.line, 3);
  // Column 8 is the start of the bad word tru: two spaces, three characters of quoted key, a colon
  // and a space come before it.
  EXPECT_EQ(error.place.column, 8);
  EXPECT_FALSE(ParseJson("{\"a\": [1, 2,]}", &error));
  auto node = ParseJson("{\"é\": {\"x\": 3.0}}");
  ASSERT_TRUE(node);
  // 3.0 has no fractional part, so it counts as an integer although it is written with a point.
  EXPECT_EQ(TypeName(node->members[0].value.members[0].value), "integer");
  // Counted in characters the inner brace is at column 7. Counted in bytes it would be 8, because
  // "é" takes two.
  EXPECT_EQ(node->members[0].value.place.column, 7);
  // In a JSON pointer "~" is written "~0" and "/" is written "~1". The tilde must be escaped
  // first, or the one brought in for the slash would be escaped again into "~01".
  EXPECT_EQ(PointerSegment("a/b~c"), "a~1b~0c");
  std::string deep(kMaxDepth + 2, '[');
  EXPECT_FALSE(ParseJson(deep, &error));
}

}  // namespace
}  // namespace Terrace::Club
