// Fuzzes the JSON documents: the typed binding (Json::Parse into a small nested record
// with strings, numbers, lists, maps and optionals) and the free-form view (Parser::Load
// and a walk of every value). Properties: Parse succeeds exactly when the text loads to
// an object; what parses writes back to text that parses to the same record; the
// free-form view agrees with itself (sizes, indexing, typed reads).
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/documents/json.h"
#include "fuzz/fuzz_support.h"

namespace FuzzJson {

struct Colour {
  std::string primary = "#ffffff";
  float alpha = 1;
  bool operator==(const Colour&) const = default;
};
TERRACE_JSON_RECORD(Colour, primary, alpha)

struct Item {
  int id = -1;
  std::string name;
  std::optional<double> weight;
  std::vector<std::string> tags;
  bool operator==(const Item&) const = default;
};
TERRACE_JSON_RECORD(Item, id, name, weight, tags)

struct Document {
  int version = 0;
  int8_t small = 7;
  uint16_t port = 0;
  int64_t big = 0;
  uint64_t huge = 0;
  bool enabled = false;
  double ratio = 0.5;
  float scale = 1;
  std::string title = "untitled";
  Colour colours;
  std::vector<Item> items;
  std::vector<int> numbers;
  std::vector<bool> flags;
  std::vector<std::optional<int>> holes;
  std::optional<std::string> note;
  std::optional<Colour> accent;
  std::map<std::string, int> counts;
  std::vector<std::vector<float>> grid;
  bool operator==(const Document&) const = default;
};
TERRACE_JSON_RECORD(Document, version, small, port, big, huge, enabled, ratio, scale, title, colours, items, numbers,
                    flags, holes, note, accent, counts, grid)

}  // namespace FuzzJson

namespace {

using Terrace::Json::Kind;
using Terrace::Json::Value;

// Checks one value and everything below it; depth is bounded by the parser (1024).
void Walk(Value value, int depth) {
  FUZZ_CHECK(depth <= 1100, "nesting deeper than the parser allows");
  const Kind kind = value.GetKind();
  FUZZ_CHECK(kind != Kind::Absent, "a loaded value reads as absent");
  FUZZ_CHECK(value.AsBool().has_value() == (kind == Kind::Bool), "AsBool disagrees with the kind");
  FUZZ_CHECK(value.AsString().has_value() == (kind == Kind::String), "AsString disagrees with the kind");
  FUZZ_CHECK(value.AsDouble().has_value() == (kind == Kind::Number), "AsDouble disagrees with the kind");
  FUZZ_CHECK(value.IsNull() == (kind == Kind::Null), "IsNull disagrees with the kind");
  if (auto whole = value.AsInt64()) {
    FUZZ_CHECK(kind == Kind::Number, "AsInt64 of a value that is not a number");
    const double asDouble = *value.AsDouble();
    FUZZ_CHECK(std::trunc(asDouble) == asDouble, "AsInt64 of a number with a fraction");
    // Within 2^53 both reads are exact and must agree.
    if (std::fabs(asDouble) < 9007199254740992.0)
      FUZZ_CHECK(static_cast<double>(*whole) == asDouble, "AsInt64 and AsDouble disagree");
  } else if (kind == Kind::Number) {
    const double asDouble = *value.AsDouble();
    // Small whole numbers must read as integers (3.0 is read, so is -7).
    FUZZ_CHECK(!(std::trunc(asDouble) == asDouble && std::fabs(asDouble) < 1e15),
               "a small whole number is not read by AsInt64");
  }

  size_t visited = 0;
  if (kind == Kind::Array) {
    value.ForEachElement([&](Value element) {
      const Value indexed = value[visited];
      FUZZ_CHECK(indexed.GetKind() == element.GetKind(), "indexing and the walk disagree");
      Walk(element, depth + 1);
      ++visited;
    });
    FUZZ_CHECK(value[visited].IsAbsent(), "an element past the end is present");
  } else if (kind == Kind::Object) {
    value.ForEachMember([&](std::string_view key, Value member) {
      const Value byKey = value[key];
      FUZZ_CHECK(!byKey.IsAbsent(), "a member cannot be found by its key");
      Walk(member, depth + 1);
      ++visited;
    });
    FUZZ_CHECK(value[size_t{0}].IsAbsent(), "an object indexed by position yields a value");
  } else {
    FUZZ_CHECK(value["x"].IsAbsent() && value[size_t{0}].IsAbsent(), "a scalar has children");
  }
  FUZZ_CHECK(visited == value.Size(), "Size() differs from the number of members or elements visited");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = Terrace::Fuzz::Text(data, size);

  Terrace::Json::Parser parser;
  auto root = parser.Load(text);
  bool rootIsObject = false;
  if (root) {
    rootIsObject = root.Value().IsObject();
    Walk(root.Value(), 0);
  } else {
    FUZZ_CHECK(root.ErrorText().rfind("JSON: ", 0) == 0, root.ErrorText());
  }

  const auto document = Terrace::Json::Parse<FuzzJson::Document>(text);
  FUZZ_CHECK(document.has_value() == rootIsObject, "Parse succeeds on a text whose root is not an object, or fails on one");
  if (document) {
    const std::string written = Terrace::Json::Write(*document);
    const auto again = Terrace::Json::Parse<FuzzJson::Document>(written);
    FUZZ_CHECK(again.has_value(), "the written record does not parse: " + written);
    FUZZ_CHECK(*again == *document, "the written record parses to another record: " + written);
    FUZZ_CHECK(Terrace::Json::Write(*again) == written, "writing is not stable: " + written);
  }

  // The same text as an array of items: the element count never exceeds the array's.
  const auto items = Terrace::Json::ParseArray<FuzzJson::Item>(text);
  FUZZ_CHECK(items.has_value() == (root && root.Value().IsArray()), "ParseArray disagrees with Load");
  if (items) FUZZ_CHECK(items->size() <= root.Value().Size(), "ParseArray yields more items than the array holds");
  return 0;
}
