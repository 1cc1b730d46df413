/*
 * Feeds XML text to XmlDocument::Load and checks what comes back: a document to query, or an error
 * text that starts with "XML: ". Loaded documents are read through nodes, which are picked by path
 * or by walking children and then asked for names, attributes and text. The tests run from plain
 * lookups, through entity and character decoding, to the inputs that must be refused, and end with
 * how long a node lives. They share no state but the constant language file, and a load is
 * asserted to have succeeded before its Value() is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/documents/xml_document.h"

namespace Terrace {
namespace {

// The Camera value of "es" mixes numeric references, named entities and a raw accent, so one
// attribute goes through several ways of decoding. "eu" has child elements and no Take or Camera,
// and the lone Other element is there for a Language path to skip. The counts of 4 and 5 in the
// first test depend on this content.
constexpr const char* kLanguages = R"(<?xml version="1.0" encoding="utf-8"?>
<Languages>
  <Language Code="en" Title="Face paint" Take="Take photo" Count="3" Scale="1.5"/>
  <Language Code="es" Title="Pintura facial" Take="Hacer foto" Camera="C&#225;mara: &quot;s&#237;&quot; &amp; más"/>
  <Language Code="ca" Title="Pintura de cara" Take="Fes una foto &#224; l'instant" Camera="Càmera sí"/>
  <Language Code="eu" Title="Aurpegi-pintura"><Note>Argazkia</Note><Note>bigarrena</Note></Language>
  <Other Code="xx"/>
</Languages>)";

TEST(XmlDocument, SelectsElementsByPathInDocumentOrder) {
  auto loaded = XmlDocument::Load(kLanguages);
  ASSERT_TRUE(loaded) << loaded.ErrorText();
  const XmlDocument& document = loaded.Value();

  const std::vector<XmlNode> languages = document.SelectNodes("Languages/Language");
  ASSERT_EQ(languages.size(), 4u);
  std::vector<std::string> codes;
  for (const XmlNode& language : languages) codes.push_back(language.Attribute("Code"));
  EXPECT_EQ(codes, (std::vector<std::string>{"en", "es", "ca", "eu"}));
  EXPECT_EQ(languages[0].Name(), "Language");

  // A leading // finds the element at whatever depth it sits, and the predicate in brackets keeps
  // the one whose Code matches.
  EXPECT_EQ(document.SelectNodes("//Language[@Code='es']").size(), 1u);
  EXPECT_EQ(document.SelectNode("Languages/Language[@Code='ca']").Attribute("Title"), "Pintura de cara");
  EXPECT_TRUE(document.SelectNodes("Languages/Missing").empty());
  // A path that matches nothing gives an empty node, not a failure, so callers can test Empty() or
  // go on reading fallbacks from it.
  EXPECT_TRUE(document.SelectNode("Languages/Missing").Empty());
  EXPECT_EQ(document.DocumentElement().Name(), "Languages");
  // From the document the path starts with the root's own name; from the root element the same
  // search starts one step lower, at "Language".
  EXPECT_EQ(document.DocumentElement().SelectNodes("Language").size(), 4u) << "paths are relative to the node";
  EXPECT_EQ(document.DocumentElement().Children("Language").size(), 4u);
  // Without a name the Other element counts too, 4 + 1 = 5, while the line breaks between the
  // elements do not.
  EXPECT_EQ(document.DocumentElement().Children().size(), 5u);
}

TEST(XmlDocument, AttributesDecodeEntitiesAndKeepLatinAccents) {
  auto loaded = XmlDocument::Load(kLanguages);
  ASSERT_TRUE(loaded) << loaded.ErrorText();
  const XmlNode es = loaded.Value().SelectNode("Languages/Language[@Code='es']");
  // The expected text is spelled in UTF-8 bytes: &#225; is U+00E1, which is C3 A1, the same two
  // bytes as the accent written raw in the last word.
  EXPECT_EQ(es.Attribute("Camera"), "C\xC3\xA1mara: \"s\xC3\xAD\" & m\xC3\xA1s");
  const XmlNode ca = loaded.Value().SelectNode("Languages/Language[@Code='ca']");
  EXPECT_EQ(ca.Attribute("Take"), "Fes una foto \xC3\xA0 l'instant");
  EXPECT_EQ(ca.Attribute("Camera"), "C\xC3\xA0mera s\xC3\xAD");
  // "en" does have a Count, so this also shows that a lookup stays within its own element.
  EXPECT_EQ(ca.Attribute("Count", "fallback"), "fallback");
  EXPECT_FALSE(ca.HasAttribute("Count"));
  EXPECT_TRUE(ca.HasAttribute("Camera"));
}

TEST(XmlDocument, TypedAttributesAndTextWithFallbacks) {
  auto loaded = XmlDocument::Load(
      "<Root><Item Count=\"3\" Scale=\"1.5\" Bad=\"12px\" Empty=\"\"/>"
      "<Name>  Joan  </Name><Data><![CDATA[a < b]]></Data><Nothing/></Root>");
  ASSERT_TRUE(loaded) << loaded.ErrorText();
  const XmlNode root = loaded.Value().DocumentElement();
  const XmlNode item = root.Child("Item");
  EXPECT_EQ(item.AttributeInt("Count", -1), 3);
  // The whole value has to be an integer: "1.5" is not cut to 1, "12px" is not read as 12 and ""
  // is not 0. The fallback of -1 keeps these apart from a real number.
  EXPECT_EQ(item.AttributeInt("Scale", -1), -1);
  EXPECT_EQ(item.AttributeInt("Bad", -1), -1);
  EXPECT_EQ(item.AttributeInt("Empty", -1), -1);
  EXPECT_EQ(item.AttributeInt("Missing", -1), -1);
  EXPECT_DOUBLE_EQ(item.AttributeDouble("Scale", 0), 1.5);
  // The reverse direction is allowed: an integer such as "3" reads as the double 3.0.
  EXPECT_DOUBLE_EQ(item.AttributeDouble("Count", 0), 3.0);
  EXPECT_DOUBLE_EQ(item.AttributeDouble("Bad", 9), 9);
  // Spaces around the text are content and stay; a caller that wants them gone has to trim.
  EXPECT_EQ(root.ChildText("Name"), "  Joan  ");
  EXPECT_EQ(root.ChildText("Data"), "a < b");
  // An element that is there but has no text gives the fallback, just as an absent element does on
  // the next line.
  EXPECT_EQ(root.ChildText("Nothing", "none"), "none");
  EXPECT_EQ(root.ChildText("Missing", "none"), "none");
  // Child() on a missing name gives an empty node whose accessors still answer, so chained reads
  // need no check in between.
  EXPECT_EQ(root.Child("Missing").Attribute("x", "d"), "d");
  EXPECT_EQ(root.Child("Missing").Name(), "");
}

TEST(XmlDocument, MalformedXmlIsAnErrorNotACrash) {
  // The rows fail for different reasons: no root element at all (empty, blank, a declaration or a
  // comment alone), text outside an element, tags left open, closed by another name or
  // overlapping, and attribute values with one quote or none.
  const char* bad[] = {
      "",
      "   ",
      "just text",
      "<Languages>",
      "<Languages><Language Code=\"en\"></Languages>",
      "<Languages><Language Code=\"en></Language></Languages>",
      "<Languages><Language Code=en/></Languages>",
      "<a></b>",
      "<?xml version=\"1.0\"?>",
      "<!-- only a comment -->",
      "<a><b></a></b>",
  };
  for (const char* text : bad) {
    auto loaded = XmlDocument::Load(text);
    EXPECT_FALSE(loaded) << "text: " << text;
    // rfind with position 0 can match only at the start, so comparing with 0 is a test for the
    // prefix.
    EXPECT_EQ(loaded.ErrorText().rfind("XML: ", 0), 0u) << loaded.ErrorText();
  }
  // A reader that called itself once per level without a limit could run out of stack on 20000
  // open tags. Both inputs must come back as ordinary errors.
  const std::string deep(20000, '<');
  std::string nested;
  for (int i = 0; i < 20000; ++i) nested += "<a>";
  EXPECT_FALSE(XmlDocument::Load(nested)) << "unclosed deep nesting";
  EXPECT_FALSE(XmlDocument::Load(deep));
}

TEST(XmlDocument, UnknownEntitiesAreKeptAsWritten) {
  // An HTML entity such as &aacute; is not XML; the reader keeps it verbatim rather
  // than refusing a whole language file over one word.
  auto loaded = XmlDocument::Load("<Language Code=\"m&aacute;s\">&unknown; &amp;</Language>");
  ASSERT_TRUE(loaded) << loaded.ErrorText();
  EXPECT_EQ(loaded.Value().DocumentElement().Attribute("Code"), "m&aacute;s");
  // The known entity after the unknown one is still decoded, so keeping one as written does not
  // stop the rest of the text.
  EXPECT_EQ(loaded.Value().DocumentElement().Text(), "&unknown; &");
}

// The first declaration of club wins, as XML prescribes, and the one inside a comment does not
// count as declared. The value of greeting itself holds an entity and a character reference, so
// resolving it takes more than one round.
TEST(XmlDocument, EntitiesTheDoctypeDeclaresAreResolved) {
  auto loaded = XmlDocument::Load(
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE Languages [\n"
      "  <!-- <!ENTITY commented \"no\"> -->\n"
      "  <!ENTITY club \"CF Marisma\">\n"
      "  <!ENTITY greeting 'Aúpa &club;! &#x263A;'>\n"
      "  <!ENTITY club \"a second declaration does not count\">\n"
      "  <!ENTITY % parameter \"ignored\">\n"
      "  <!ENTITY remote SYSTEM \"http://example.invalid/e.txt\">\n"
      "  <!ENTITY markup \"<b>bold</b>\">\n"
      "]>\n"
      "<Languages><Language Code=\"es\" SplashText=\"&greeting;\" Other=\"&remote;&markup;&commented;\">"
      "&club; &lt;3</Language></Languages>");
  ASSERT_TRUE(loaded) << loaded.ErrorText();
  const XmlNode es = loaded.Value().SelectNode("Languages/Language");
  // The value of greeting unfolds to "Aúpa ", then club's "CF Marisma", then "! " and U+263A,
  // whose UTF-8 form is E2 98 BA.
  EXPECT_EQ(es.Attribute("SplashText"), "A\xC3\xBApa CF Marisma! \xE2\x98\xBA");
  EXPECT_EQ(es.Attribute("Other"), "&remote;&markup;&commented;") << "external, markup and undeclared stay as written";
  EXPECT_EQ(es.Text(), "CF Marisma <3");
  EXPECT_EQ(loaded.Value().SelectNodes("Languages/Language").size(), 1u);
}

// Two limits are at work on entities. The one that names itself is stopped by depth. The chain a0
// to a4 is shallow but repeats tenfold at each step, so a single &a4; is 10 x 10 x 10 x 10 = 10000
// copies of a0, and it is stopped by size. A number with too many digits is reported as malformed,
// while &#xFFFFFFFF; is read and then found to be outside Unicode.
TEST(XmlDocument, CharacterReferencesOutsideUnicodeOrToNulAndRunawayEntitiesAreErrors) {
  struct Case {
    const char* text;
    const char* error;  // "" when it loads
    // What attribute v must hold after loading; it is read only in rows with an empty error, so
    // the others leave it out.
    const char* decoded = "";
  } cases[] = {
      {"<a v=\"x&#0;y\"/>", "XML: character reference &#0; is not a Unicode character in the attribute v of <a>"},
      {"<a v=\"&#x0;\"/>", "XML: character reference &#x0; is not a Unicode character"},
      {"<a v=\"&#xFFFFFFFF;\"/>", "XML: character reference &#xFFFFFFFF; is not a Unicode character"},
      {"<a v=\"&#x110000;\"/>", "XML: character reference &#x110000; is not a Unicode character"},
      {"<a v=\"&#xD800;\"/>", "XML: character reference &#xD800; is not a Unicode character"},
      {"<a>&#99999999999999999999;</a>", "XML: malformed character reference &#99999999999999999999; in the text of <a>"},
      {"<a v=\"&#xZZ;\"/>", "XML: malformed character reference &#xZZ;"},
      {"<!DOCTYPE a [<!ENTITY e \"&#0;\">]><a v=\"&e;\"/>", "XML: character reference &#0; is not a Unicode character"},
      {"<!DOCTYPE a [<!ENTITY e \"&e;\">]><a v=\"&e;\"/>", "XML: entity &e; nests too deep (or refers to itself)"},
      {"<!DOCTYPE a [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">"
       "<!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\"><!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\">"
       "<!ENTITY a3 \"&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;\"><!ENTITY a4 \"&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;\">]>"
       "<a v=\"&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;\"/>",
       "XML: entities expand to more text than a document may hold"},
      {"<a v=\"&#x10FFFF;&#65;&#x9;\"/>", "", "\xF4\x8F\xBF\xBF" "A\t"},
      {"<a v=\"Fish & Chips &amp; peas\"/>", "", "Fish & Chips & peas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto loaded = XmlDocument::Load(c.text);
    if (*c.error == '\0') {
      ASSERT_TRUE(loaded) << loaded.ErrorText();
      EXPECT_EQ(loaded.Value().DocumentElement().Attribute("v"), c.decoded);
      continue;
    }
    ASSERT_FALSE(loaded);
    // Only the start is compared, so a row may leave out the part that says where the fault was
    // found.
    EXPECT_EQ(loaded.ErrorText().rfind(c.error, 0), 0u) << loaded.ErrorText();
  }
}

TEST(XmlDocument, TextThatIsNotUtf8OrHoldsControlCharactersIsRefused) {
  struct Case {
    std::string text;
    std::string error;  // "" when it loads
  };
  // The check applies to the decoded text: U+001B is refused whether it comes from a reference, an
  // entity or a CDATA section. It is stricter than XML 1.0, which permits U+007F and U+0085. Tab
  // and newline pass, and so do the replacement character U+FFFD and U+10FFFD.
  const Case cases[] = {
      {"<a v=\"\xff\xfe\"/>", "XML: bytes that are not UTF-8 in the attribute v of <a>"},
      {"<a v=\"\xc0\xaf\"/>", "XML: bytes that are not UTF-8 in the attribute v of <a>"},            // overlong "/"
      {"<a v=\"\xed\xa0\x80\"/>", "XML: bytes that are not UTF-8 in the attribute v of <a>"},        // a surrogate
      {"<a v=\"caf\xc3\"/>", "XML: bytes that are not UTF-8 in the attribute v of <a>"},             // cut short
      {"<a>\xff\xfe\xc0\xaf\xed\xa0\x80</a>", "XML: bytes that are not UTF-8 in the text of <a>"},
      {"<a>x&#1;y</a>", "XML: the control character U+0001 in the text of <a>"},
      {"<a v=\"&#x1B;[31m\"/>", "XML: the control character U+001B in the attribute v of <a>"},
      {"<a>&#xFFFE;</a>", "XML: the noncharacter U+FFFE in the text of <a>"},
      {"<a>&#xFFFF;</a>", "XML: the noncharacter U+FFFF in the text of <a>"},
      {"<a>&#x85;</a>", "XML: the control character U+0085 in the text of <a>"},
      {"<a>&#127;</a>", "XML: the control character U+007F in the text of <a>"},
      {"<a>raw\x07" "bell</a>", "XML: the control character U+0007 in the text of <a>"},
      {"<a><![CDATA[\x1b]]></a>", "XML: the control character U+001B in the text of <a>"},
      {"<!DOCTYPE a [<!ENTITY e \"&#x1B;\">]><a>&e;</a>", "XML: the control character U+001B in the text of <a>"},
      {"<a\xff v=\"x\"/>", "XML: bytes that are not UTF-8 in an element's name"},
      {"<a>tab&#9;and newline&#10;stay, \xc3\xa1 \xe2\x82\xac \xf0\x9f\x98\x80 too</a>", ""},
      {"<a>&#xFFFD;&#xFFFC;&#x10FFFD;</a>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto loaded = XmlDocument::Load(c.text);
    // Here the whole message must match. A successful load counts as an empty error, so a row that
    // should load but does not prints its reason.
    EXPECT_EQ(loaded ? std::string() : loaded.ErrorText(), c.error);
  }
}

TEST(XmlDocument, AMalformedPathSelectsNothing) {
  auto clean = XmlDocument::Load("<Languages><Language Code=\"en\">hi</Language></Languages>");
  ASSERT_TRUE(clean) << clean.ErrorText();
  // The first three are broken as paths. The others are proper XPath but yield an attribute, a
  // number or a text node, and SelectNodes returns elements only.
  for (const char* path : {"", "Languages/[", "///", "Languages/Language/@Code", "count(//Language)", "Languages/Language/text()"}) {
    EXPECT_TRUE(clean.Value().SelectNodes(path).empty()) << path;
  }
  EXPECT_EQ(clean.Value().SelectNode("Languages/Language").Text(), "hi");
  // A default-made node belongs to no document and selects nothing.
  EXPECT_TRUE(XmlNode{}.SelectNodes("a").empty());
}

TEST(XmlDocument, NodesStayValidAfterTheDocumentMoves) {
  auto loaded = XmlDocument::Load("<Languages><Language Code=\"eu\"/></Languages>");
  ASSERT_TRUE(loaded);
  const XmlNode node = loaded.Value().SelectNode("Languages/Language");
  // The node was taken while the result still held the document. It must go on reading the same
  // content once the document has moved into another object.
  XmlDocument moved = std::move(loaded).Value();
  EXPECT_EQ(node.Attribute("Code"), "eu");
  EXPECT_EQ(moved.SelectNode("Languages/Language").Attribute("Code"), "eu");
}

}  // namespace
}  // namespace Terrace
