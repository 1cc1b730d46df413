/*
 * Reads JSON by recursive descent into a tree of Nodes and answers lookups on that tree. ParseJson
 * runs one Reader over the text: Value looks at the first character and calls the method for that
 * kind, and Array and Object call Value again for what they hold. The methods share one position,
 * which moves only forward, and return false at a fault, which ends the whole read. The tree owns
 * its strings, so it may outlive the text.
 */
#include "apps/club/json_tree.h"

#include <cmath>
#include <cstdlib>

namespace Terrace::Club {

// Null when the key is absent or the node is not an object, as members is then empty. The pointer
// leads into this node and lasts only while its members stay unchanged. For {"a":1,"a":2} the key
// "a" gives 2.
const Node* Node::Find(std::string_view key) const {
  const Node* found = nullptr;
  for (const auto& m : members) {
    if (m.key == key) found = &m.value;  // the last occurrence wins, as in the reader
  }
  return found;
}

// An empty string gives an empty view, while a missing key or another kind gives nullopt. The view
// points into the node's text and must not outlive it.
std::optional<std::string_view> Node::String(std::string_view key) const {
  const Node* n = Find(key);
  if (!n || n->kind != Kind::String) return std::nullopt;
  return std::string_view(n->text);
}

// One pass over the key keeps the escapes from being escaped again: "a/b~c" gives "a~1b~0c",
// whereas replacing "/" first and "~" after it would turn "/" into "~01".
std::string PointerSegment(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view TypeName(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Bool: return "boolean";
    case Node::Kind::Number: return node.integral ? "integer" : "number";
    case Node::Kind::String: return "string";
    case Node::Kind::Array: return "array";
    case Node::Kind::Object: return "object";
  }
  // Reached only if kind holds a value outside the enum.
  return "null";
}

namespace {

// Holds the state of one read, so each text needs a new Reader. It only views the text, which must
// outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {
    // Left in place, these bytes would reach Number and be refused as no JSON value.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte-order mark
  }

  std::optional<Node> Document(ParseError* error) {
    Node root;
    SkipSpace();
    if (!Value(root, 0)) {
      if (error) *error = error_;
      return std::nullopt;
    }
    SkipSpace();
    // Exactly one value is allowed: for "1 2" the 1 is read and the 2 is reported here.
    if (pos_ != text_.size()) {
      Fail("there is more text after the document's end");
      if (error) *error = error_;
      return std::nullopt;
    }
    return root;
  }

 private:
  // Columns count characters, not bytes, as an editor shows them.
  Place Here() const {
    // UTF-8 continuation bytes (10xxxxxx) are skipped in the count. In "é"x, quotes included, the
    // x is the fifth byte but stands at column 4.
    int column = 1;
    for (std::size_t i = lineStart_; i < pos_ && i < text_.size(); ++i) {
      if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
    }
    return Place{line_, column};
  }

  // Keeps the first fault and takes its place from pos_, so call it before moving on. It returns
  // false so that callers can report and leave in one statement.
  bool Fail(std::string message) {
    if (error_.message.empty()) error_ = ParseError{Here(), std::move(message)};
    return false;
  }

  // The one place that counts lines. That is enough because String refuses raw control characters,
  // so a line break can only stand between tokens.
  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++pos_;
        ++line_;
        lineStart_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        break;
      }
    }
  }

  bool Literal(std::string_view word) {
    // Compares only the word's own length: "truex" passes here, and the x is refused by whatever
    // reads on after the value.
    if (text_.substr(pos_, word.size()) != word) return Fail("expected a JSON value");
    pos_ += word.size();
    return true;
  }

  bool Value(Node& out, int depth) {
    // Bounds the recursion, and so the stack. The root has depth 0 and depth 256 is still read;
    // 257 is the first refused.
    if (depth > kMaxDepth) return Fail("the document nests deeper than " + std::to_string(kMaxDepth) + " levels");
    out.place = Here();
    if (pos_ >= text_.size()) return Fail("the document ends where a value should be");
    const char c = text_[pos_];
    switch (c) {
      case '{': return Object(out, depth);
      case '[': return Array(out, depth);
      case '"': out.kind = Node::Kind::String; return String(out.text);
      case 't': out.kind = Node::Kind::Bool; out.boolean = true; return Literal("true");
      case 'f': out.kind = Node::Kind::Bool; out.boolean = false; return Literal("false");
      case 'n': out.kind = Node::Kind::Null; return Literal("null");
      // Any other character lands here too, so Number's first message also serves for stray text
      // such as a single-quoted string.
      default: return Number(out);
    }
  }

  // Checks the grammar by hand before converting, because strtod alone would also accept forms
  // JSON lacks, such as hexadecimal, "inf" or a leading plus.
  bool Number(Node& out) {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    auto digits = [&] {
      const std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    const std::size_t intStart = pos_;
    if (digits() == 0) return Fail("expected a JSON value (a string needs double quotes)");
    // 0 and -0.5 pass with one digit before the point; 012 has three and is refused.
    if (text_[intStart] == '0' && pos_ - intStart > 1) return Fail("a number may not start with 0");
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      integral = false;
      if (digits() == 0) return Fail("a number needs digits after its decimal point");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      integral = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return Fail("a number needs digits in its exponent");
    }
    // strtod needs a terminating null, which a view into the text does not have.
    const std::string copy(text_.substr(start, pos_ - start));
    out.kind = Node::Kind::Number;
    // A value too large, such as 1e999, becomes infinity, and the isfinite test below keeps it
    // from counting as whole. 1.5e1 is 15 and does count.
    out.number = std::strtod(copy.c_str(), nullptr);
    // 3.0 is read as a whole number by the documents' reader.
    out.integral = integral || (std::isfinite(out.number) && std::floor(out.number) == out.number);
    return true;
  }

  // Writes one to four bytes by the size of cp, six bits in each byte after the first: 0xE9 gives
  // C3 A9.
  static void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool Hex4(std::uint32_t& out) {
    // Checked once for all four digits, so the loop can index without a test of its own.
    if (pos_ + 4 > text_.size()) return Fail("a \\u escape needs four hexadecimal digits");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      out <<= 4;
      if (h >= '0' && h <= '9') {
        out |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        out |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        out |= static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        return Fail("a \\u escape needs four hexadecimal digits");
      }
    }
    return true;
  }

  // Expects pos_ on the opening quote and appends to out, so out must come in empty. On success
  // pos_ is just past the closing quote.
  bool String(std::string& out) {
    ++pos_;  // the opening quote
    while (true) {
      if (pos_ >= text_.size()) return Fail("a string is not closed (a double quote is missing)");
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      // The cast matters where char is signed: bytes of accented letters would be negative and be
      // refused here as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a string runs past the end of its line (a closing double quote is missing)");
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      ++pos_;
      if (pos_ >= text_.size()) return Fail("a string is not closed (a double quote is missing)");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            std::uint32_t low = 0;
            if (!Hex4(low)) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, cp);
          break;
        }
        default: return Fail(std::string("unknown escape \\") + e + " in a string");
      }
    }
  }

  bool Array(Node& out, int depth) {
    out.kind = Node::Kind::Array;
    ++pos_;
    SkipSpace();
    // The empty array must be settled before the loop, which demands a value on each round.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipSpace();
      // The reference stays valid during the nested read, which adds only to the item's own lists
      // and not to this one.
      Node& item = out.items.emplace_back();
      if (!Value(item, depth + 1)) return false;
      SkipSpace();
      if (pos_ >= text_.size()) return Fail("an array is not closed (a ] is missing)");
      if (text_[pos_] == ',') {
        ++pos_;
        SkipSpace();
        // Caught here for a clearer message; otherwise the ] would reach Number as a bad value.
        if (pos_ < text_.size() && text_[pos_] == ']') return Fail("a comma before ] (remove the last comma)");
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("expected , or ] in an array");
    }
  }

  // Members keep the order of the text, and a repeated key is stored again; Find settles which one
  // counts.
  bool Object(Node& out, int depth) {
    out.kind = Node::Kind::Object;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') {
        // An empty object has already returned, so a } here can only follow a comma.
        if (pos_ < text_.size() && text_[pos_] == '}') return Fail("a comma before } (remove the last comma)");
        return Fail("expected a key in double quotes");
      }
      Node::Member& m = out.members.emplace_back();
      // Taken before String moves pos_ past the key.
      m.keyPlace = Here();
      if (!String(m.key)) return false;
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected : after the key \"" + m.key + "\"");
      ++pos_;
      SkipSpace();
      if (!Value(m.value, depth + 1)) return false;
      SkipSpace();
      if (pos_ >= text_.size()) return Fail("an object is not closed (a } is missing)");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("expected , or } in an object (a comma may be missing)");
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // Byte offset where the current line begins; Here counts columns from it.
  std::size_t lineStart_ = 0;
  int line_ = 1;
  // An empty message means no fault so far, which is what Fail tests.
  ParseError error_;
};

}  // namespace

// error may be null and is written only when the result is nullopt.
std::optional<Node> ParseJson(std::string_view text, ParseError* error) {
  Reader reader(text);
  return reader.Document(error);
}

}  // namespace Terrace::Club
