#include "common/documents/xml_document.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <string>

namespace Terrace {

namespace {

pugi::xml_node NodeOf(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

}  // namespace

std::string XmlNode::Name() const { return Empty() ? std::string() : std::string(NodeOf(node_).name()); }

bool XmlNode::HasAttribute(std::string_view name) const {
  return !Empty() && !NodeOf(node_).attribute(std::string(name).c_str()).empty();
}

std::string XmlNode::Attribute(std::string_view name, std::string_view fallback) const {
  if (Empty()) return std::string(fallback);
  const pugi::xml_attribute attribute = NodeOf(node_).attribute(std::string(name).c_str());
  if (attribute.empty()) return std::string(fallback);
  return attribute.value();
}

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
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && ptr == end ? value : fallback;
}

std::string XmlNode::Text(std::string_view fallback) const {
  if (Empty()) return std::string(fallback);
  const pugi::xml_text text = NodeOf(node_).text();
  if (text.empty()) return std::string(fallback);
  return text.get();
}

std::string XmlNode::ChildText(std::string_view name, std::string_view fallback) const {
  const XmlNode child = Child(name);
  if (child.Empty()) return std::string(fallback);
  return child.Text(fallback);
}

XmlNode XmlNode::Child(std::string_view name) const {
  if (Empty()) return {};
  return XmlNode(NodeOf(node_).child(std::string(name).c_str()).internal_object());
}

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

std::vector<XmlNode> XmlNode::SelectNodes(std::string_view path) const {
  std::vector<XmlNode> out;
  if (Empty() || path.empty()) return out;
  try {
    const pugi::xpath_node_set set = NodeOf(node_).select_nodes(std::string(path).c_str());
    out.reserve(set.size());
    for (const pugi::xpath_node& selected : set) {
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
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;
XmlDocument::~XmlDocument() = default;

Result<XmlDocument> XmlDocument::Load(std::string_view text) {
  XmlDocument document;
  const pugi::xml_parse_result result =
      document.document_->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    return Error{std::string("XML: ") + result.description() + " at byte " + std::to_string(result.offset)};
  }
  if (!document.document_->document_element()) return Error{"XML: no root element"};
  return document;
}

XmlNode XmlDocument::Root() const {
  return document_ ? XmlNode(document_->internal_object()) : XmlNode();
}

XmlNode XmlDocument::DocumentElement() const {
  return document_ ? XmlNode(document_->document_element().internal_object()) : XmlNode();
}

}  // namespace Terrace
