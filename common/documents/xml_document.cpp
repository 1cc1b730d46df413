/*
 * Loads XML with pugixml and offers its tree through small node handles. Load parses the text with
 * references left raw, then DecodeTree replaces them in place and refuses text that is not plain,
 * so the XmlNode readers see decoded values only. An XmlNode holds just a pointer into the tree
 * its XmlDocument owns, so the document must outlive its nodes. Lookups that find nothing give an
 * empty node, and reading from an empty node gives the fallback or an empty result, which lets
 * callers chain them without checks.
 */
#include "common/documents/xml_document.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "engine/core/number_text.h"
#include "engine/core/plain_text.h"

namespace Terrace {

namespace {

// A pugi::xml_node is only a handle around this pointer, so making one for each call copies no
// part of the tree.
pugi::xml_node NodeOf(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

// ---- references: pugixml reads the text raw, the references are decoded here ----

// Entities the document declares in its DOCTYPE: internal ones by their text, external
// ones (SYSTEM, PUBLIC) as nullopt, since nothing is fetched.
using EntityTable = std::map<std::string, std::optional<std::string>, std::less<>>;

// How much text entity references may add to a whole document (against nested
// entities that multiply, "a billion laughs"), and how deep they may nest.
constexpr size_t kEntityBudget = 1u << 20;
constexpr int kEntityDepth = 8;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Scans the raw DOCTYPE for entity declarations and steps over everything else one character at a
// time. Values are stored undecoded; references inside them are replaced when Decode meets the
// entity in use.
EntityTable DeclaredEntities(std::string_view doctype) {
  EntityTable table;
  size_t at = 0;
  while (at < doctype.size()) {
    // A comment is skipped whole, so a declaration inside it does not count. One that is never
    // closed ends the scan.
    if (doctype.compare(at, 4, "<!--") == 0) {
      const size_t end = doctype.find("-->", at + 4);
      at = end == std::string_view::npos ? doctype.size() : end + 3;
      continue;
    }
    if (doctype.compare(at, 8, "<!ENTITY") != 0) {
      ++at;
      continue;
    }
    at += 8;
    while (at < doctype.size() && IsSpace(doctype[at])) ++at;
    // `<!ENTITY % name ...>` declares a parameter entity, which has meaning only inside the DTD.
    // It is read past like the others but never stored.
    const bool parameter = at < doctype.size() && doctype[at] == '%';
    if (parameter) {
      ++at;
      while (at < doctype.size() && IsSpace(doctype[at])) ++at;
    }
    const size_t nameStart = at;
    while (at < doctype.size() && !IsSpace(doctype[at]) && doctype[at] != '"' && doctype[at] != '\'') ++at;
    const std::string name(doctype.substr(nameStart, at - nameStart));
    while (at < doctype.size() && IsSpace(doctype[at])) ++at;
    std::optional<std::string> value;
    // The value ends at the same kind of quote that opened it, so "it's" keeps its apostrophe.
    // With SYSTEM or PUBLIC in this place the value stays nullopt.
    if (at < doctype.size() && (doctype[at] == '"' || doctype[at] == '\'')) {
      const size_t end = doctype.find(doctype[at], at + 1);
      // An unclosed value ends the scan; the entities found before it are kept.
      if (end == std::string_view::npos) break;
      value = std::string(doctype.substr(at + 1, end - at - 1));
      at = end + 1;
    }
    if (!parameter && !name.empty()) table.try_emplace(name, std::move(value));  // the first one counts
  }
  return table;
}

// Writes one code point as one to four bytes. The caller has already ruled out surrogates and
// values above 0x10FFFF. For example 0xE1 takes two bytes: 0xC0 | 3 gives C3 and 0x80 | 0x21 gives
// A1.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// One Decoder serves a whole document, because `budget` runs down across all its texts and
// attributes. It refers to the entity table without owning it, so the table must outlive it.
struct Decoder {
  const EntityTable& entities;
  size_t budget = kEntityBudget;

  // `raw` with its references replaced; an error text names the first bad one. A '&'
  // that starts no reference stays as it is.
  Result<std::string> Decode(std::string_view raw, int depth = 0) {
    std::string out;
    out.reserve(raw.size());
    size_t at = 0;
    while (at < raw.size()) {
      const size_t amp = raw.find('&', at);
      out.append(raw.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at));
      if (amp == std::string_view::npos) break;
      const size_t semicolon = raw.find(';', amp + 1);
      const std::string_view name =
          semicolon == std::string_view::npos ? std::string_view() : raw.substr(amp + 1, semicolon - amp - 1);
      // In "a & b &lt; c" the first '&' reaches to the semicolon of "&lt;", but the spaces in
      // between show that it starts no reference. It is copied as it is and the search resumes
      // right behind it, so "&lt;" is still found.
      const bool shaped = !name.empty() && name.size() <= 64 &&
                          std::none_of(name.begin(), name.end(), [](char c) { return IsSpace(c) || c == '&'; });
      if (!shaped) {
        out.push_back('&');
        at = amp + 1;
        continue;
      }
      at = semicolon + 1;
      const std::string reference = "&" + std::string(name) + ";";
      // "&#65;" and "&#x41;" both give 'A'. Only a lower case x marks hexadecimal, as in XML
      // itself.
      if (name.front() == '#') {
        const bool hex = name.size() > 1 && name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        uint64_t code = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        // All the digits must be used up: "&#12a;" stops early, "&#;" has none, and a number too
        // large for 64 bits sets `error`.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
          return Error{"XML: malformed character reference " + reference};
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
          return Error{"XML: character reference " + reference + " is not a Unicode character"};
        AppendUtf8(out, static_cast<uint32_t>(code));
        continue;
      }
      // The five built-in entities come before the table, so a document cannot redefine them. What
      // is appended here is not scanned again: "&amp;lt;" becomes "&lt;" and not '<'.
      if (name == "lt") out.push_back('<');
      else if (name == "gt") out.push_back('>');
      else if (name == "amp") out.push_back('&');
      else if (name == "apos") out.push_back('\'');
      else if (name == "quot") out.push_back('"');
      else {
        // An undeclared entity (an HTML one such as &aacute;), an external one (never
        // fetched) or one holding markup stays as written rather than refusing a whole
        // language file over one word.
        const auto found = entities.find(name);
        if (found == entities.end() || !found->second || found->second->find('<') != std::string::npos) {
          out += reference;
          continue;
        }
        // Text of the document itself is depth 0, so eight entities may nest and a reference
        // inside the eighth to a further declared one is refused. This also ends the recursion for
        // an entity that refers to itself.
        if (depth >= kEntityDepth) return Error{"XML: entity " + reference + " nests too deep (or refers to itself)"};
        auto text = Decode(*found->second, depth + 1);
        if (!text) return text;
        // Each level pays for its full result, so nested text is charged more than once. With `a`
        // holding 10 characters and `b` holding "&a;&a;", one "&b;" costs 10 + 10 + 20 = 40.
        if (text.Value().size() > budget) return Error{"XML: entities expand to more text than a document may hold"};
        budget -= text.Value().size();
        out += text.Value();
      }
    }
    return out;
  }
};

// Why a decoded text may not be kept: ill-formed UTF-8, a control character other than
// tab and newline, or a noncharacter ("" when it is plain).
std::string FaultIn(std::string_view text) {
  const auto fault = FindPlainTextFault(text);
  if (!fault) return {};
  // FindPlainTextFault's marker for ill-formed bytes, where there is no code point to print.
  if (fault->codePoint == 0xFFFFFFFFu) return "bytes that are not UTF-8";
  // Room enough for "U+", the eight digits of any 32-bit value and the final NUL.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(fault->codePoint));
  return std::string(fault->codePoint == 0xFFFE || fault->codePoint == 0xFFFF ? "the noncharacter " : "the control character ") + code;
}

// Decodes every attribute and text of the tree in place (CDATA stays as written) and
// refuses any name, attribute or text that is not plain text.
Status DecodeTree(pugi::xml_document& document) {
  // The table must be filled before any text is decoded. The DOCTYPE node is in the tree only
  // because Load asks for it with parse_doctype.
  EntityTable entities;
  for (pugi::xml_node child : document.children())
    if (child.type() == pugi::node_doctype) entities = DeclaredEntities(child.value());
  Decoder decoder{entities};
  // An explicit stack instead of recursion, so deeply nested elements cannot exhaust the call
  // stack. The last sibling is taken first, so with several faults the one reported need not be
  // the first in the document.
  std::vector<pugi::xml_node> pending = {document};
  while (!pending.empty()) {
    pugi::xml_node node = pending.back();
    pending.pop_back();
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      const std::string where = " in the text of <" + std::string(node.parent().name()) + ">";
      // In CDATA a '&' is ordinary text, so it skips the decoder but still goes through the plain
      // text check below.
      auto text = node.type() == pugi::node_cdata ? Result<std::string>(std::string(node.value())) : decoder.Decode(node.value());
      if (!text) return Error{text.ErrorText() + where};
      if (const std::string fault = FaultIn(text.Value()); !fault.empty()) return Error{"XML: " + fault + where};
      if (node.type() == pugi::node_pcdata) node.set_value(text.Value().c_str(), text.Value().size());
      continue;
    }
    if (node.type() == pugi::node_element)
      if (const std::string fault = FaultIn(node.name()); !fault.empty())
        return Error{"XML: " + fault + " in an element's name"};
    for (pugi::xml_attribute attribute : node.attributes()) {
      const std::string where = std::string(" in the attribute ") + attribute.name() + " of <" + node.name() + ">";
      if (const std::string fault = FaultIn(attribute.name()); !fault.empty())
        return Error{"XML: " + fault + " in an attribute's name of <" + node.name() + ">"};
      // The reference is replaced after parsing, so a decoded quote or '<' becomes part of the
      // value and cannot change the markup.
      auto text = decoder.Decode(attribute.value());
      if (!text) return Error{text.ErrorText() + where};
      if (const std::string fault = FaultIn(text.Value()); !fault.empty()) return Error{"XML: " + fault + where};
      attribute.set_value(text.Value().c_str(), text.Value().size());
    }
    for (pugi::xml_node child : node.children()) pending.push_back(child);
  }
  return {};
}

}  // namespace

std::string XmlNode::Name() const { return Empty() ? std::string() : std::string(NodeOf(node_).name()); }

// Tells an attribute that is present but empty from one that is missing; the first counts as
// present.
bool XmlNode::HasAttribute(std::string_view name) const {
  return !Empty() && !NodeOf(node_).attribute(std::string(name).c_str()).empty();
}

// The fallback stands for a missing attribute only; one written as "" gives "". The name is copied
// because pugixml needs a NUL-terminated string and a string_view may not be one.
std::string XmlNode::Attribute(std::string_view name, std::string_view fallback) const {
  if (Empty()) return std::string(fallback);
  const pugi::xml_attribute attribute = NodeOf(node_).attribute(std::string(name).c_str());
  if (attribute.empty()) return std::string(fallback);
  return attribute.value();
}

// The whole text must be a decimal number that fits an int. "-5" is read, while "12px", " 7",
// "+7", an empty value and 3000000000 all give the fallback.
int XmlNode::AttributeInt(std::string_view name, int fallback) const {
  if (!HasAttribute(name)) return fallback;
  const std::string text = Attribute(name);
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end ? value : fallback;
}

double XmlNode::AttributeDouble(std::string_view name, double fallback) const {
  if (!HasAttribute(name)) return fallback;
  const std::string text = Attribute(name);
  double value = 0;
  return ParseWholeNumber(text, value) ? value : fallback;
}

// pugixml takes the first text or CDATA child, so "a<b/>c" gives "a". An element without such a
// child, or with nothing but white space, gives the fallback.
std::string XmlNode::Text(std::string_view fallback) const {
  if (Empty()) return std::string(fallback);
  const pugi::xml_text text = NodeOf(node_).text();
  if (text.empty()) return std::string(fallback);
  return text.get();
}

// The fallback covers both a missing child and a child without text.
std::string XmlNode::ChildText(std::string_view name, std::string_view fallback) const {
  const XmlNode child = Child(name);
  if (child.Empty()) return std::string(fallback);
  return child.Text(fallback);
}

XmlNode XmlNode::Child(std::string_view name) const {
  if (Empty()) return {};
  return XmlNode(NodeOf(node_).child(std::string(name).c_str()).internal_object());
}

// Elements only, in document order; an empty name matches every element. Text between the tags is
// passed over.
std::vector<XmlNode> XmlNode::Children(std::string_view name) const {
  std::vector<XmlNode> out;
  if (Empty()) return out;
  for (pugi::xml_node child : NodeOf(node_).children()) {
    if (child.type() != pugi::node_element) continue;
    if (!name.empty() && name != child.name()) continue;
    out.push_back(XmlNode(child.internal_object()));
  }
  return out;
}

// The path is XPath, evaluated from this node.
std::vector<XmlNode> XmlNode::SelectNodes(std::string_view path) const {
  std::vector<XmlNode> out;
  if (Empty() || path.empty()) return out;
  try {
    const pugi::xpath_node_set set = NodeOf(node_).select_nodes(std::string(path).c_str());
    out.reserve(set.size());
    for (const pugi::xpath_node& selected : set) {
      // For a selected attribute node() is empty, so a path such as "@id" adds nothing; selected
      // text nodes fail the type test.
      const pugi::xml_node node = selected.node();
      if (node && node.type() == pugi::node_element) out.push_back(XmlNode(node.internal_object()));
    }
  } catch (const std::exception&) {
    // pugixml reports a malformed expression (or one that yields a number or text
    // instead of nodes) by throwing; such a path selects nothing.
    out.clear();
  }
  return out;
}

XmlNode XmlNode::SelectNode(std::string_view path) const {
  std::vector<XmlNode> nodes = SelectNodes(path);
  return nodes.empty() ? XmlNode() : nodes.front();
}

XmlDocument::XmlDocument() : document_(std::make_unique<pugi::xml_document>()) {}
// The moves and the destructor are defined here, where pugi::xml_document is a complete type. A
// move hands over the pointer and leaves the tree where it is, so existing XmlNodes stay valid as
// long as the new owner lives.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

Result<XmlDocument> XmlDocument::Load(std::string_view text) {
  XmlDocument document;
  // Raw text, references decoded afterwards (pugixml ignores DTD entities and lets
  // character references to NUL or beyond Unicode through).
  const unsigned flags = (pugi::parse_default | pugi::parse_doctype) & ~pugi::parse_escapes;
  // load_buffer parses a private copy, so the caller's text may go away after the call.
  const pugi::xml_parse_result result =
      document.document_->load_buffer(text.data(), text.size(), flags, pugi::encoding_auto);
  if (!result) {
    return Error{std::string("XML: ") + result.description() + " at byte " + std::to_string(result.offset)};
  }
  if (!document.document_->document_element()) return Error{"XML: no root element"};
  // The document is returned only once decoding has succeeded, so no caller sees a half-decoded
  // tree.
  if (Status decoded = DecodeTree(*document.document_); !decoded) return Error{decoded.ErrorText()};
  return document;
}

// The node above the root element, from which Child can find that element by name. A moved-from
// document has no tree and gives an empty node.
XmlNode XmlDocument::Root() const {
  return document_ ? XmlNode(document_->internal_object()) : XmlNode();
}

XmlNode XmlDocument::DocumentElement() const {
  return document_ ? XmlNode(document_->document_element().internal_object()) : XmlNode();
}

}  // namespace Terrace
