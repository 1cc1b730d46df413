// A loaded XML document (the language file of the face paint texts and similar small
// documents) and read-only views of its elements, selected by path. Not a writer and
// not a validating parser. The document owns its nodes; an XmlNode is a view that
// stays valid while its XmlDocument lives.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace Terrace {

class XmlNode {
 public:
  XmlNode() = default;  // an empty node: every read yields its fallback

  bool Empty() const { return node_ == nullptr; }
  explicit operator bool() const { return !Empty(); }

  // Element name, e.g. "Language"; "" for an empty node.
  std::string Name() const;

  bool HasAttribute(std::string_view name) const;
  // Attribute text exactly as decoded (references resolved, UTF-8), or the fallback.
  std::string Attribute(std::string_view name, std::string_view fallback = {}) const;
  // The attribute read as a whole decimal number / a number; the fallback when it is
  // absent or not entirely a number ("12px" is not).
  int AttributeInt(std::string_view name, int fallback) const;
  double AttributeDouble(std::string_view name, double fallback) const;

  // Text content directly inside this element (its first text or CDATA child).
  std::string Text(std::string_view fallback = {}) const;
  // Text of the first child element with this name, or the fallback when there is none.
  std::string ChildText(std::string_view name, std::string_view fallback = {}) const;

  XmlNode Child(std::string_view name) const;
  // Child elements in document order; all of them when `name` is empty.
  std::vector<XmlNode> Children(std::string_view name = {}) const;

  // Elements matching an XPath expression relative to this node, in document order:
  // "Languages/Language", "//Language[@Code='es']". A malformed expression selects
  // nothing, as does one that yields attributes or text rather than elements.
  std::vector<XmlNode> SelectNodes(std::string_view path) const;
  // The first of SelectNodes, or an empty node.
  XmlNode SelectNode(std::string_view path) const;

 private:
  friend class XmlDocument;
  explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
 public:
  // Parses UTF-8 text (a UTF-16 or UTF-8 byte-order mark is honoured). Malformed XML
  // or text without a root element yields an error such as
  // "XML: Start-end tags mismatch at byte 120". References in attributes and text are
  // resolved: the five predefined entities, character references and the entities the
  // document's DOCTYPE declares with a text of their own. An undeclared entity, an
  // external one (nothing is fetched) or one holding markup stays as written. A
  // character reference to NUL, a surrogate or beyond Unicode, or entities nested over
  // 8 deep or adding over 1 MB of text make the document an error ("XML: character
  // reference &#0; is not a Unicode character in the attribute Name of <Language>"), as
  // does any name, attribute or text (written or referenced) that is not UTF-8 or holds
  // a control character other than tab and newline, or U+FFFE / U+FFFF ("XML: the
  // control character U+001B in the text of <Text>").
  static Result<XmlDocument> Load(std::string_view text);

  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  ~XmlDocument();

  // The document node: paths from here start with the root element's name
  // ("Languages/Language").
  XmlNode Root() const;
  // The root element itself.
  XmlNode DocumentElement() const;
  std::vector<XmlNode> SelectNodes(std::string_view path) const { return Root().SelectNodes(path); }
  XmlNode SelectNode(std::string_view path) const { return Root().SelectNode(path); }

 private:
  XmlDocument();
  std::unique_ptr<pugi::xml_document> document_;
};

}  // namespace Terrace
