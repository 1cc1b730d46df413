/*
 * Checks the JSON binding in both directions: text is parsed into plain structs through their
 * field declarations, and structs are written back to text. The Fixture records carry defaults
 * that often differ from zero, so a test can tell a field that kept its default from one that was
 * cleared. For a record, text that is not a valid JSON object yields nothing, while a valid object
 * with missing or mistyped values yields a record with defaults in those places. The JsonWrite
 * tests pin the output text and feed much of it back through the reader.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/documents/json.h"

namespace Fixture {

struct Colors {
  std::string primary = "#ffffff";
  float alpha = 1;
  bool operator==(const Colors&) const = default;
};
TERRACE_JSON_RECORD(Colors, primary, alpha)

struct Item {
  std::string name;
  int count = 0;
  double weight = 0;
  bool operator==(const Item&) const = default;
};
TERRACE_JSON_RECORD(Item, name, count, weight)

struct Doc {
  // The scalar defaults are deliberately distinct from the zero of their type: a reader that reset
  // version on a bad value would leave 0, and the comparison with 7 would catch it.
  int version = 7;
  std::int64_t startTime = -1;
  float _zVelocity = 2.5f;
  double ratio = 0.25;
  bool enabled = true;
  std::string title = "untitled";
  Colors colors;
  Colors accent{"#000000", 0.5f};  // a nested record whose initialiser sets defaults
  std::vector<Item> items;
  // A list that starts non-empty separates three outcomes: kept ("default" remains), replaced
  // (only the parsed elements) and appended to (both), of which the last must not happen.
  std::vector<std::string> tags{"default"};
  std::vector<int> numbers;
  std::optional<int> limit;
  std::optional<Colors> overlay;
  std::map<std::string, int> counters;
  // The defaulted comparison takes in each member, so a new field joins the whole-record checks
  // without edits there.
  bool operator==(const Doc&) const = default;
};
// The order here is the order of keys in the written text, which
// KeysInDeclarationOrderAndEmptyOptionalsLeftOut compares literally. A new member has to be listed
// here to be bound, and that expected text changes with it unless the member is an empty optional.
TERRACE_JSON_RECORD(Doc, version, startTime, _zVelocity, ratio, enabled, title, colors, accent, items, tags,
                    numbers, limit, overlay, counters)

// A key that is not a legal member name, declared by hand.
struct Score {
  int userScore = 0;
  bool deleteFlag = false;
  bool operator==(const Score&) const = default;
};
// The unnamed pointer is never read; its type alone selects this overload. The function sits in
// the namespace of Score so that argument-dependent lookup finds it from Terrace::Json. Each entry
// pairs a key with a member pointer, which allows "delete", a C++ keyword that no member could be
// called.
constexpr auto TerraceJsonFields(const Score*) {
  return Terrace::Json::Fields(Terrace::Json::Field("_UserScore", &Score::userScore),
                               Terrace::Json::Field("delete", &Score::deleteFlag));
}

struct Empty {
  bool operator==(const Empty&) const = default;
};
TERRACE_JSON_RECORD(Empty)

// A record type that is itself a member of a class: the declaration goes in the
// enclosing namespace.
struct Outer {
  // Inner has no operator==, so the tests compare depth member by member instead of whole records.
  struct Inner {
    int depth = 0;
  };
  Inner inner;
  std::vector<Inner> more;
};
TERRACE_JSON_RECORD(Outer::Inner, depth)
TERRACE_JSON_RECORD(Outer, inner, more)

}  // namespace Fixture

namespace Terrace::Json {
namespace {

using Fixture::Doc;

TEST(JsonBinding, AnEmptyObjectKeepsEveryDefault) {
  const auto doc = Parse<Doc>("{}");
  ASSERT_TRUE(doc);
  EXPECT_EQ(*doc, Doc{});
}

TEST(JsonBinding, ReadsEveryFieldTypeByExactName) {
  const auto doc = Parse<Doc>(R"({
    "version": 3, "startTime": 1700000000123, "_zVelocity": -4.75, "ratio": 1e-3,
    "enabled": false, "title": "Man of the match \u00e9\ud83d\ude00",
    "colors": {"primary": "#ff0000", "alpha": 0.5},
    "items": [{"name": "a", "count": 1, "weight": 2.5}, {"name": "b"}],
    "tags": ["x", "y"], "numbers": [1, -2, 3],
    "limit": 12, "overlay": {"primary": "#00ff00"},
    "counters": {"goals": 3, "misses": 1}
  })");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->version, 3);
  EXPECT_EQ(doc->startTime, 1700000000123);
  EXPECT_FLOAT_EQ(doc->_zVelocity, -4.75f);
  EXPECT_DOUBLE_EQ(doc->ratio, 1e-3);
  EXPECT_FALSE(doc->enabled);
  EXPECT_EQ(doc->title, "Man of the match \xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(doc->colors, (Fixture::Colors{"#ff0000", 0.5f}));
  ASSERT_EQ(doc->items.size(), 2u);
  EXPECT_EQ(doc->items[0], (Fixture::Item{"a", 1, 2.5}));
  // The second element gives only its name, so count and weight come from the defaults of Item and
  // not from the element before it.
  EXPECT_EQ(doc->items[1], (Fixture::Item{"b", 0, 0}));
  EXPECT_EQ(doc->tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(doc->numbers, (std::vector<int>{1, -2, 3}));
  EXPECT_EQ(doc->limit, 12);
  ASSERT_TRUE(doc->overlay);
  EXPECT_EQ(doc->overlay->primary, "#00ff00");
  EXPECT_FLOAT_EQ(doc->overlay->alpha, 1.0f) << "absent key inside an optional record keeps its default";
  EXPECT_EQ(doc->counters, (std::map<std::string, int>{{"goals", 3}, {"misses", 1}}));
}

TEST(JsonBinding, KeysAreCaseSensitiveAndUnknownKeysAreIgnored) {
  // The near misses differ from real keys by case or by one trailing space. The unknown "extra"
  // holds nested values, so skipping it has to pass over a whole subtree and still find "colors"
  // after it.
  const auto doc = Parse<Doc>(R"({"Version": 99, "VERSION": 98, "extra": {"deep": [1, {"x": null}]},
                                  "title ": "space", "colors": {"primary": "#123456", "unknown": true}})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->version, 7);
  EXPECT_EQ(doc->title, "untitled");
  EXPECT_EQ(doc->colors.primary, "#123456");
}

TEST(JsonBinding, KeysInAnyOrderAndRepeatedKeysLastReadableWins) {
  // The version goes from 7 to 1 to 2, and then "x" cannot be read as an int. An unreadable repeat
  // leaves the last readable value in place and does not bring the default back.
  const auto doc = Parse<Doc>(R"({"counters": {}, "title": "t", "version": 1, "version": 2, "version": "x"})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->version, 2);
  EXPECT_EQ(doc->title, "t");
}

// Each row puts one JSON value under one key; `readsAs` tells whether the field takes
// it (and then what it holds) or keeps its default.
struct ScalarCase {
  const char* json;
  bool versionRead;  // int field
  // Compared only when versionRead is true; the rows that expect no read put a 0 here that is
  // ignored. The float pair works the same way.
  int version;
  bool velocityRead;  // float field
  float velocity;
  bool titleRead;  // string field
  // The default is true, so only a parsed false shows up as a change. A row with the JSON value
  // true would look exactly like an unread field.
  bool enabledRead;  // bool field
};

class WrongTypeCountsAsAbsent : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(WrongTypeCountsAsAbsent, OnEveryScalarField) {
  const ScalarCase& c = GetParam();
  // The same text is spliced in under four keys, so one parse tests it against four field types.
  // It must be valid JSON by itself, otherwise the whole document is refused and the ASSERT below
  // fails.
  const std::string value = c.json;
  const auto doc = Parse<Doc>("{\"version\":" + value + ",\"_zVelocity\":" + value + ",\"title\":" + value +
                              ",\"enabled\":" + value + "}");
  ASSERT_TRUE(doc) << value;
  const Doc defaults;
  EXPECT_EQ(doc->version, c.versionRead ? c.version : defaults.version) << value;
  EXPECT_FLOAT_EQ(doc->_zVelocity, c.velocityRead ? c.velocity : defaults._zVelocity) << value;
  // No expected text is stored, only whether the title moved away from "untitled"; a row whose
  // string equals that default would be reported as not read.
  EXPECT_EQ(doc->title != defaults.title, c.titleRead) << value;
  EXPECT_EQ(doc->enabled != defaults.enabled, c.enabledRead) << value;
}

// The ranges are judged per field. 3000000000 is above the int maximum of 2147483647 yet is a fine
// float, while 1e39 fits a double but passes the float maximum of about 3.4e38, so neither field
// takes it.
INSTANTIATE_TEST_SUITE_P(
    Table, WrongTypeCountsAsAbsent,
    ::testing::Values(ScalarCase{"42", true, 42, true, 42.0f, false, false},
                      ScalarCase{"-3.0", true, -3, true, -3.0f, false, false},     // whole number written as a fraction
                      ScalarCase{"2.5", false, 0, true, 2.5f, false, false},       // fraction: not an int
                      ScalarCase{"3000000000", false, 0, true, 3e9f, false, false},  // above int32
                      ScalarCase{"1e39", false, 0, false, 0, false, false},        // beyond float
                      ScalarCase{"18446744073709551615", false, 0, true, 1.8446744e19f, false, false},
                      ScalarCase{"\"12\"", false, 0, false, 0, true, false},       // a numeric string is a string
                      ScalarCase{"\"\"", false, 0, false, 0, true, false},
                      ScalarCase{"false", false, 0, false, 0, false, true},
                      ScalarCase{"null", false, 0, false, 0, false, false},
                      ScalarCase{"[]", false, 0, false, 0, false, false},
                      ScalarCase{"{\"version\": 1}", false, 0, false, 0, false, false}));

TEST(JsonBinding, ANestedRecordIsNeverAbsent) {
  for (const char* text : {R"({})", R"({"colors": null, "accent": null})", R"({"colors": "red", "accent": [1]})",
                           R"({"colors": 5, "accent": true})"}) {
    const auto doc = Parse<Doc>(text);
    ASSERT_TRUE(doc) << text;
    EXPECT_EQ(doc->colors, Fixture::Colors{}) << text;
    EXPECT_EQ(doc->accent, (Fixture::Colors{"#000000", 0.5f})) << "initialiser defaults survive: " << text;
  }
  // Present but partial: the absent key keeps the default set by the outer initialiser.
  const auto doc = Parse<Doc>(R"({"accent": {"alpha": 0.75}})");
  ASSERT_TRUE(doc);
  // The primary colour stays "#000000" from the initialiser in Doc, not "#ffffff" from Colors
  // itself. Reading into a fresh Colors and assigning it over the member would break this.
  EXPECT_EQ(doc->accent, (Fixture::Colors{"#000000", 0.75f}));
}

TEST(JsonBinding, ListElementsOfTheWrongTypeAreSkipped) {
  // A bad element is dropped, but a bad member inside a good element costs only that member: "c"
  // stays with count 0. In numbers, 2.5 has a fraction and 9999999999 overflows an int, while 4.0
  // is whole and counts as 4. Positions therefore shift, and an index in the vector need not match
  // the one in the document.
  const auto doc = Parse<Doc>(R"({
    "items": [{"name": "a"}, null, 3, "b", [], {"name": "c", "count": "many"}],
    "tags": ["x", 1, null, true, "y", {}],
    "numbers": [1, 2.5, "3", 4.0, null, 5, 9999999999]
  })");
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->items.size(), 2u);
  EXPECT_EQ(doc->items[0].name, "a");
  EXPECT_EQ(doc->items[1], (Fixture::Item{"c", 0, 0}));
  EXPECT_EQ(doc->tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(doc->numbers, (std::vector<int>{1, 4, 5}));
}

TEST(JsonBinding, AnArrayReplacesTheDefaultListAndANonArrayKeepsIt) {
  EXPECT_EQ(Parse<Doc>(R"({"tags": []})")->tags, std::vector<std::string>{});
  EXPECT_EQ(Parse<Doc>(R"({"tags": "x"})")->tags, std::vector<std::string>{"default"});
  EXPECT_EQ(Parse<Doc>(R"({"tags": null})")->tags, std::vector<std::string>{"default"});
}

TEST(JsonBinding, OptionalIsEmptyUnlessReadable) {
  EXPECT_EQ(Parse<Doc>(R"({})")->limit, std::nullopt);
  EXPECT_EQ(Parse<Doc>(R"({"limit": null})")->limit, std::nullopt);
  EXPECT_EQ(Parse<Doc>(R"({"limit": "5"})")->limit, std::nullopt);
  // Zero is a value, not an absence: an empty optional compares unequal to 0, so this fails if the
  // reader treats 0 as missing.
  EXPECT_EQ(Parse<Doc>(R"({"limit": 0})")->limit, 0);
  EXPECT_FALSE(Parse<Doc>(R"({"overlay": 1})")->overlay);
  // An object without keys is still a readable record, so the optional is filled with a Colors
  // made of defaults.
  EXPECT_TRUE(Parse<Doc>(R"({"overlay": {}})")->overlay);
}

TEST(JsonBinding, MapSkipsMembersOfTheWrongType) {
  const auto doc = Parse<Doc>(R"({"counters": {"a": 1, "b": "2", "c": null, "d": 4}})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->counters, (std::map<std::string, int>{{"a", 1}, {"d", 4}}));
}

TEST(JsonBinding, HandDeclaredKeysAndMemberClasses) {
  // Only the declared key counts. "userScore" is the name of the C++ member but an unknown key
  // here, so its 99 must not replace 12 even though it comes later.
  const auto score = Parse<Fixture::Score>(R"({"_UserScore": 12, "delete": true, "userScore": 99})");
  ASSERT_TRUE(score);
  EXPECT_EQ(*score, (Fixture::Score{12, true}));
  EXPECT_EQ(Write(*score), R"({"_UserScore":12,"delete":true})");

  const auto outer = Parse<Fixture::Outer>(R"({"inner": {"depth": 2}, "more": [{"depth": 3}, {}]})");
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->inner.depth, 2);
  ASSERT_EQ(outer->more.size(), 2u);
  EXPECT_EQ(outer->more[0].depth, 3);
  // An empty object in a list becomes an element with defaults, in contrast to null or a number,
  // which would be skipped.
  EXPECT_EQ(outer->more[1].depth, 0);

  EXPECT_TRUE(Parse<Fixture::Empty>(R"({"anything": 1})"));
  EXPECT_EQ(Write(Fixture::Empty{}), "{}");
}

TEST(JsonBinding, TextThatIsNotAJsonObjectYieldsNothing) {
  // The malformed parts often sit under "n", which is not a field of Doc: a syntax error rejects
  // the document even inside a member that would be ignored. 1e999 is refused because it exceeds a
  // double, \xC3\x28 because a lead byte lacks its continuation byte, and the last entry because
  // only one byte-order mark is skipped.
  const char* bad[] = {
      "",
      "   \n\t ",
      "[]",
      "[{\"version\": 1}]",
      "42",
      "\"{}\"",
      "null",
      "true",
      "garbage",
      "{",
      "{\"version\": 1",
      "{\"version\": 1,}",
      "{\"version\" 1}",
      "{\"title\": \"unterminated}",
      "{'version': 1}",
      "{version: 1}",
      "{} {}",
      "{}x",
      "{\"title\": \"bad \xC3\x28 utf8\"}",
      "{\"title\": \"raw\ncontrol\"}",
      "{\"n\": 01}",
      "{\"n\": NaN}",
      "{\"n\": 1e999}",
      "\xEF\xBB\xBF\xEF\xBB\xBF{}",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(Parse<Doc>(text)) << "text: " << text;
  }
  // Embedded NUL bytes and a very deep nesting.
  EXPECT_FALSE(Parse<Doc>(std::string_view("{\"a\":1}\0", 8)));
  EXPECT_FALSE(Parse<Doc>(std::string(100000, '[') + std::string(100000, ']')));
  // The nesting sits under a real key of an object, so the root has the right kind and a plain
  // array there would merely leave colors at its default. Depth is thus the one reason left for a
  // refusal.
  const std::string deepObject = "{\"colors\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
  EXPECT_FALSE(Parse<Doc>(deepObject)) << "nesting deeper than the parser's limit is refused, not a crash";
  // Surrounding white space is fine.
  EXPECT_TRUE(Parse<Doc>(" \n{}\n "));
}

TEST(JsonBinding, IntegersBeyond64BitsReadAsNumbersNotAsAFailure) {
  // Valid JSON that this simdjson refuses natively; the rest of the document is kept.
  const auto doc = Parse<Doc>(R"({"version": 123456789012345678901234, "ratio": -98765432109876543210,
                                  "title": "id 123456789012345678901234 \" 99999999999999999999",
                                  "numbers": [1, 100000000000000000000, 2],
                                  "startTime": 9223372036854775807})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->version, 7) << "too large for an int: absent";
  // The value lies below the smallest 64-bit integer, about -9.2e18, so it can only arrive as the
  // nearest double.
  EXPECT_DOUBLE_EQ(doc->ratio, -98765432109876543210.0);
  // The long digit runs stand inside a string, the second one after an escaped quote. Handling of
  // big numbers has to follow string and escape state, or it would take \" for the end of the text
  // and alter the digits.
  EXPECT_EQ(doc->title, "id 123456789012345678901234 \" 99999999999999999999") << "strings untouched";
  EXPECT_EQ(doc->numbers, (std::vector<int>{1, 2}));
  // This is the largest 64-bit signed integer, which a double would round up to
  // 9223372036854775808. Equality shows that it did not pass through floating point.
  EXPECT_EQ(doc->startTime, 9223372036854775807) << "a 64-bit integer next to them stays exact";
}

TEST(JsonBinding, ParseArrayReadsTopLevelArrays) {
  const auto items = ParseArray<Fixture::Item>(R"([{"name": "a", "count": 2}, 7, {"name": "b"}, null])");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0], (Fixture::Item{"a", 2, 0}));
  EXPECT_EQ((*items)[1].name, "b");

  EXPECT_EQ(ParseArray<std::string>(R"(["a", 1, "b"])"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ParseArray<int>("[]"), std::vector<int>{});
  EXPECT_EQ(ParseArray<bool>("[true, 1, false, null]"), (std::vector<bool>{true, false}));
  // Skipping applies at each level: the 3 is no list and disappears, [] stays as an empty list,
  // and ["x", 4] shrinks to {4}.
  EXPECT_EQ(ParseArray<std::vector<int>>("[[1, 2], 3, [], [\"x\", 4]]"),
            (std::vector<std::vector<int>>{{1, 2}, {}, {4}}));
  // The null and the "x" together leave one empty entry. A list of plain int would give {1, 2}, so
  // an optional element type changes what survives.
  EXPECT_EQ(ParseArray<std::optional<int>>("[1, null, \"x\", 2]"),
            (std::vector<std::optional<int>>{1, std::nullopt, 2}));
  for (const char* text : {"{}", "", "[1,", "1", "\"[]\""}) {
    EXPECT_FALSE(ParseArray<int>(text)) << text;
  }
}

TEST(JsonBinding, AParserIsReusableAcrossDocuments) {
  Parser parser;
  const auto first = parser.Parse<Doc>(R"({"title": "first", "items": [{"name": "x"}]})");
  // The failure comes between two good parses on purpose: it must neither harm the record already
  // returned nor leave state behind that spoils the next parse.
  EXPECT_FALSE(parser.Parse<Doc>("{broken"));
  const auto second = parser.Parse<Doc>(R"({"title": "second"})");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  // Records own their strings: the first stays intact after the buffers were reused.
  EXPECT_EQ(first->title, "first");
  EXPECT_EQ(first->items.at(0).name, "x");
  EXPECT_EQ(second->title, "second");
}

TEST(JsonWrite, KeysInDeclarationOrderAndEmptyOptionalsLeftOut) {
  Doc doc;
  doc.items = {{"a", 1, 0.5}};
  doc.numbers = {1, 2};
  // Inserted as z, then a, but written as a, then z, because std::map iterates in key order. Only
  // record fields follow their declaration order.
  doc.counters = {{"z", 1}, {"a", 2}};
  EXPECT_EQ(Write(doc),
            R"({"version":7,"startTime":-1,"_zVelocity":2.5,"ratio":0.25,"enabled":true,"title":"untitled",)"
            R"("colors":{"primary":"#ffffff","alpha":1},"accent":{"primary":"#000000","alpha":0.5},)"
            R"("items":[{"name":"a","count":1,"weight":0.5}],"tags":["default"],"numbers":[1,2],)"
            R"("counters":{"a":2,"z":1}})");
  doc.limit = 0;
  // A filled optional appears at its declared place between numbers and counters, even when its
  // value is 0.
  EXPECT_NE(Write(doc).find(R"("numbers":[1,2],"limit":0,"counters")"), std::string::npos);
}

TEST(JsonWrite, EscapesStringsAndPassesUtf8Through) {
  struct Case {
    // A std::string and not a char pointer, since one case carries a NUL byte in the middle; its
    // explicit length of 9 counts that byte and the final \x1F.
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"line\nreturn\rtab\tbell\bfeed\f", R"("line\nreturn\rtab\tbell\bfeed\f")"},
      {std::string("nul\0unit\x1F", 9), R"("nul\u0000unit\u001f")"},
      {"Jos\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80", "\"Jos\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"bad \xC3( \xFF end \xE2\x82", "\"bad \xEF\xBF\xBD( \xEF\xBF\xBD end \xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // an encoded surrogate is not UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.text), c.json) << c.text;
    // The output is valid JSON that reads back as the text (for valid UTF-8 input).
    const auto back = ParseArray<std::string>("[" + Write(c.text) + "]");
    ASSERT_TRUE(back) << c.json;
    ASSERT_EQ(back->size(), 1u);
    // Cases with replacement characters have lost their original bytes, so only the others can be
    // compared with the input text.
    if (std::string(c.json).find("\xEF\xBF\xBD") == std::string::npos) {
      EXPECT_EQ(back->front(), c.text);
    }
  }
}

TEST(JsonWrite, NumbersAndNonFiniteValues) {
  EXPECT_EQ(Write(std::vector<double>{0.1, -0.0, 1e300, 5}), "[0.1,-0,1e+300,5]");
  // The float 0.1f prints as 0.1 and not with the extra digits it would show as a double. JSON has
  // no infinity or NaN, so both are written as null.
  EXPECT_EQ(Write(std::vector<float>{0.1f, std::numeric_limits<float>::infinity(), std::nanf("")}), "[0.1,null,null]");
  EXPECT_EQ(Write(std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::min(), 0}), "[-9223372036854775808,0]");
  // Inside a list an empty optional is written as null, because leaving it out, as a record does,
  // would shift the elements after it.
  EXPECT_EQ(Write(std::vector<std::optional<int>>{1, std::nullopt}), "[1,null]");
}

TEST(JsonWrite, RoundTripReproducesTheRecord) {
  Doc doc;
  doc.version = -12;
  doc.startTime = std::numeric_limits<std::int64_t>::max();
  doc._zVelocity = 1.0f / 3.0f;
  // The sum is 0.30000000000000004 as a double, so a writer that rounds to fewer than 17
  // significant digits fails here.
  doc.ratio = 0.1 + 0.2;
  doc.enabled = false;
  doc.title = "\"Quoted\"\n\\ caf\xC3\xA9";
  doc.colors = {"", 0};
  doc.items = {{"a", 1, 1e-9}, {"", -1, -2.0}};
  // An emptied list has to be written as []. If it were left out, reading would bring back the
  // default {"default"}.
  doc.tags = {};
  doc.numbers = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
  doc.limit = 3;
  doc.overlay = Fixture::Colors{"#abc", 0.125f};
  doc.counters = {{"k\"ey", 1}, {"", 0}};
  const auto back = Parse<Doc>(Write(doc));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, doc);

  // Floats and doubles survive the text form exactly.
  std::mt19937 random(1234);
  // Random bit patterns rather than random values spread the samples over the whole exponent
  // range, including very small and very large numbers.
  std::uniform_int_distribution<std::uint32_t> bits;
  std::vector<float> floats;
  std::vector<double> doubles;
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t b = bits(random);
    float f = 0;
    std::memcpy(&f, &b, sizeof f);
    // Infinities and NaN would be written as null and then skipped on reading, so the lists would
    // no longer have the same length.
    if (std::isfinite(f)) floats.push_back(f);
    const std::uint64_t b64 = (std::uint64_t(bits(random)) << 32) | bits(random);
    double d = 0;
    std::memcpy(&d, &b64, sizeof d);
    if (std::isfinite(d)) doubles.push_back(d);
  }
  EXPECT_EQ(ParseArray<float>(Write(floats)), floats);
  EXPECT_EQ(ParseArray<double>(Write(doubles)), doubles);
}

}  // namespace
}  // namespace Terrace::Json
