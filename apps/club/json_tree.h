// A JSON reader that keeps where every value and key stands in the text (line and
// column, both from 1), for findings a content author can act on. It reads the same
// grammar as the documents' reader; a text that is not JSON gives the place of the
// first fault. Bounded: nesting deeper than kMaxDepth is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Terrace::Club {

struct Place {
  int line = 1;
  int column = 1;
};

struct Node {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  bool integral = false;  // a number written without fraction or exponent
  std::string text;       // a string's value
  Place place;            // where the value starts
  std::vector<Node> items;
  struct Member;
  std::vector<Member> members;

  const Node* Find(std::string_view key) const;
  std::optional<std::string_view> String(std::string_view key) const;
};

struct Node::Member {
  std::string key;
  Place keyPlace;
  Node value;
};

inline constexpr int kMaxDepth = 256;

struct ParseError {
  Place place;
  std::string message;
};

// The whole text as one value, or where and why it is not JSON.
std::optional<Node> ParseJson(std::string_view text, ParseError* error = nullptr);

// A JSON pointer segment (RFC 6901): "~" as "~0", "/" as "~1".
std::string PointerSegment(std::string_view key);

// The JSON type name a schema uses for a node ("integer" for whole numbers).
std::string_view TypeName(const Node& node);

}  // namespace Terrace::Club
