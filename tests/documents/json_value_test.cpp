/*
 * Loads free-form JSON with a Parser and walks it through Value handles, without a record type for
 * the whole document. A lookup that fails gives an absent Value that can be queried further, so a
 * long path needs one check at its end instead of one per step. The larger tests keep the parser
 * and the load result in locals while they use Values taken from them. The last test joins both
 * styles by reading a record out of one member.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/documents/json.h"

namespace Terrace::Json {
namespace {

constexpr const char* kDocument = R"({
  "global": {"useCache": true, "crc": "v12"},
  "motm": {
    "endpoints": {"mainData": "https://service.example/targets"},
    "imagesToDownload": ["a.png", "b.png", 3],
    "positionY": -120.5,
    "count": 4,
    "big": 18446744073709551615,
    "nothing": null
  }
})";

TEST(JsonValue, WalksAFreeFormDocument) {
  Parser parser;
  auto loaded = parser.Load(kDocument);
  ASSERT_TRUE(loaded) << loaded.ErrorText();
  const Value root = loaded.Value();
  EXPECT_EQ(root.GetKind(), Kind::Object);
  EXPECT_EQ(root.Size(), 2u);
  EXPECT_EQ(root["global"]["useCache"].AsBool(), true);
  EXPECT_EQ(root["global"]["crc"].AsString(), "v12");
  EXPECT_EQ(root["motm"]["endpoints"]["mainData"].AsString(), "https://service.example/targets");

  const Value images = root["motm"]["imagesToDownload"];
  EXPECT_EQ(images.GetKind(), Kind::Array);
  EXPECT_EQ(images.Size(), 3u);
  EXPECT_EQ(images[1].AsString(), "b.png");
  EXPECT_EQ(images[2].AsInt64(), 3);
  // The list has three elements, so index 3 is one past the end and gives an absent Value.
  EXPECT_TRUE(images[3].IsAbsent());

  EXPECT_EQ(root["motm"]["positionY"].AsDouble(), -120.5);
  // A number with a fraction has no integer reading and is not truncated to -120.
  EXPECT_EQ(root["motm"]["positionY"].AsInt64(), std::nullopt);
  EXPECT_EQ(root["motm"]["count"].AsDouble(), 4.0);
  EXPECT_EQ(root["motm"]["big"].AsInt64(), std::nullopt);
  // The value is 2^64 - 1, above the signed 64-bit range, so AsInt64 is empty while AsDouble gives
  // the nearest double.
  EXPECT_EQ(root["motm"]["big"].AsDouble(), 18446744073709551615.0);
  // A key that is present with null has Kind::Null, which is distinct from the Kind::Absent of a
  // missing key.
  EXPECT_EQ(root["motm"]["nothing"].GetKind(), Kind::Null);
}

TEST(JsonValue, MissingAndMistypedAccessIsAbsentNotAFault) {
  Parser parser;
  auto loaded = parser.Load(kDocument);
  ASSERT_TRUE(loaded);
  const Value root = loaded.Value();
  // The first lookup already misses; the next two run on an absent Value and stay absent.
  const Value missing = root["nope"]["deeper"][std::size_t{4}];
  EXPECT_TRUE(missing.IsAbsent());
  EXPECT_EQ(missing.GetKind(), Kind::Absent);
  EXPECT_EQ(missing.AsString(), std::nullopt);
  EXPECT_EQ(missing.Size(), 0u);
  EXPECT_EQ(root["global"]["crc"].AsBool(), std::nullopt);
  EXPECT_EQ(root["global"]["crc"].AsDouble(), std::nullopt);
  EXPECT_TRUE(root["global"]["crc"]["x"].IsAbsent()) << "member of a string";
  EXPECT_TRUE(root[std::size_t{0}].IsAbsent()) << "index into an object";
  int visits = 0;
  // Visiting with the wrong kind, members of a string or elements of an object, calls the callback
  // zero times.
  root["global"]["crc"].ForEachMember([&](std::string_view, Value) { ++visits; });
  root["global"].ForEachElement([&](Value) { ++visits; });
  EXPECT_EQ(visits, 0);
  EXPECT_TRUE(Value{}.IsAbsent());
}

TEST(JsonValue, VisitsMembersAndElementsInDocumentOrder) {
  Parser parser;
  auto loaded = parser.Load(R"({"b": 1, "a": [true, false, null], "c": {}})");
  ASSERT_TRUE(loaded);
  std::vector<std::string> keys;
  // The keys arrive as views, so they are copied into strings that the vector owns. The order is
  // that of the document, b, a, c, not a sorted one.
  loaded.Value().ForEachMember([&](std::string_view key, Value) { keys.emplace_back(key); });
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
  std::vector<Kind> kinds;
  loaded.Value()["a"].ForEachElement([&](Value v) { kinds.push_back(v.GetKind()); });
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Bool, Kind::Bool, Kind::Null}));
}

TEST(JsonValue, LoadAcceptsAnyRootAndReportsErrors) {
  Parser parser;
  // Any kind of root is accepted here, unlike Parse for a record, which requires an object.
  EXPECT_EQ(parser.Load("[1]").Value().GetKind(), Kind::Array);
  EXPECT_EQ(parser.Load("\"text\"").Value().AsString(), "text");
  EXPECT_EQ(parser.Load("\xEF\xBB\xBF{\"a\": 1}").Value()["a"].AsInt64(), 1) << "a leading byte-order mark is skipped";
  for (const char* text : {"", "{", "[1,]", "nul"}) {
    auto loaded = parser.Load(text);
    EXPECT_FALSE(loaded) << text;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the prefix.
    EXPECT_EQ(loaded.ErrorText().rfind("JSON: ", 0), 0u) << loaded.ErrorText();
  }
}

// A record read out of a larger free-form document.
struct Endpoints {
  std::string mainData;
  // The endpoints block of kDocument lacks this key, so "none" must survive the read.
  std::string userScoreData = "none";
};
TERRACE_JSON_RECORD(Endpoints, mainData, userScoreData)

TEST(JsonValue, ReadsARecordFromAMember) {
  Parser parser;
  auto loaded = parser.Load(kDocument);
  ASSERT_TRUE(loaded);
  Endpoints endpoints;
  EXPECT_TRUE(Read(loaded.Value()["motm"]["endpoints"], endpoints));
  EXPECT_EQ(endpoints.mainData, "https://service.example/targets");
  EXPECT_EQ(endpoints.userScoreData, "none");
  Endpoints untouched{"keep", "keep"};
  // The source is a string, not an object: Read returns false and leaves the target as it was.
  EXPECT_FALSE(Read(loaded.Value()["global"]["crc"], untouched));
  EXPECT_EQ(untouched.mainData, "keep");
}

}  // namespace
}  // namespace Terrace::Json
