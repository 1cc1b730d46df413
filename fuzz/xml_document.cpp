// Fuzzes the XML reader (the language file and similar documents). The input is an
// XPath expression on its first line and the document after it. Properties: the
// language path selects exactly the elements a walk by hand finds, in document order;
// attribute reads agree with each other; a fuzzed expression never escapes as an
// exception and selects only elements.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "common/documents/xml_document.h"
#include "fuzz/fuzz_support.h"

namespace {

using Terrace::XmlNode;

constexpr int kIntSentinel = -917253;
constexpr std::string_view kTextSentinel = "\x01sentinel\x02";

bool SameNode(const XmlNode& a, const XmlNode& b) {
  // Views of one document: equal names, attributes and text are the best a view shows;
  // the walk below compares positions, so equal content at equal positions is enough.
  return a.Name() == b.Name() && a.Attribute("Code", kTextSentinel) == b.Attribute("Code", kTextSentinel) &&
         a.Text(kTextSentinel) == b.Text(kTextSentinel);
}

void CheckAttributes(const XmlNode& node) {
  for (std::string_view name : {"Code", "Name", "Order", "Weight", ""}) {
    const bool has = node.HasAttribute(name);
    const std::string text = node.Attribute(name, kTextSentinel);
    if (!has) {
      FUZZ_CHECK(text == kTextSentinel, "an absent attribute does not read as the fallback");
      FUZZ_CHECK(node.AttributeInt(name, kIntSentinel) == kIntSentinel, "an absent attribute reads as a number");
      continue;
    }
    FUZZ_CHECK(node.Attribute(name, "other") == text, "a present attribute depends on the fallback");
    const int number = node.AttributeInt(name, kIntSentinel);
    int expected = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    if (whole) FUZZ_CHECK(number == expected, "AttributeInt differs from the attribute's digits: " + text);
    else FUZZ_CHECK(number == kIntSentinel, "AttributeInt reads text that is not entirely a number: " + text);
    if (whole) {
      const double asDouble = node.AttributeDouble(name, -1.5);
      FUZZ_CHECK(asDouble == static_cast<double>(expected), "AttributeDouble of whole digits differs: " + text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = Terrace::Fuzz::SplitAt(Terrace::Fuzz::Text(data, size), "\n");
  const std::string_view expression = parts.first;
  const std::string_view documentText = parts.split ? parts.second : parts.first;

  auto loaded = Terrace::XmlDocument::Load(documentText);
  if (!loaded) {
    FUZZ_CHECK(loaded.ErrorText().rfind("XML: ", 0) == 0, loaded.ErrorText());
    return 0;
  }
  const Terrace::XmlDocument& document = loaded.Value();
  FUZZ_CHECK(!document.DocumentElement().Empty(), "a loaded document without a root element");

  // The language file's path against a walk by hand.
  const std::vector<XmlNode> selected = document.SelectNodes("Languages/Language");
  std::vector<XmlNode> walked;
  for (const XmlNode& languages : document.Root().Children("Languages")) {
    for (const XmlNode& language : languages.Children("Language")) walked.push_back(language);
  }
  FUZZ_CHECK(selected.size() == walked.size(), "SelectNodes and the walk find different numbers of languages");
  for (size_t i = 0; i < selected.size(); ++i) {
    FUZZ_CHECK(selected[i].Name() == "Language", "a selected language is named " + selected[i].Name());
    FUZZ_CHECK(SameNode(selected[i], walked[i]), "SelectNodes and the walk disagree at one position");
    CheckAttributes(selected[i]);
    const std::string childText = selected[i].ChildText("Text", kTextSentinel);
    if (selected[i].Child("Text").Empty()) FUZZ_CHECK(childText == kTextSentinel, "ChildText of a missing child");
  }
  FUZZ_CHECK(document.SelectNode("Languages/Language").Empty() == selected.empty(), "SelectNode disagrees");
  CheckAttributes(document.DocumentElement());

  // Every child of the root element, named or not.
  const XmlNode top = document.DocumentElement();
  const std::vector<XmlNode> all = top.Children();
  size_t named = 0;
  for (const XmlNode& child : all) {
    FUZZ_CHECK(!child.Empty() && !child.Name().empty(), "an element child without a name");
    if (child.Name() == all.front().Name()) ++named;
  }
  if (!all.empty()) FUZZ_CHECK(top.Children(all.front().Name()).size() == named, "Children(name) misses some");

  // A fuzzed expression: selects elements or nothing, and never throws.
  if (parts.split) {
    for (const XmlNode& node : document.SelectNodes(expression)) {
      FUZZ_CHECK(!node.Empty() && !node.Name().empty(), "an expression selects something that is not an element");
    }
    (void)top.SelectNode(expression);
  }
  return 0;
}
