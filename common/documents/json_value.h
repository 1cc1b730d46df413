// A read-only view of one value in a parsed JSON document, and the parser that owns
// the parsed document. Use it for free-form documents; typed records go through the
// binding in json.h, which is built on this view. A Value does not own anything: it
// stays valid until its Parser loads the next text or is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/documents/detail/function_ref.h"
#include "engine/core/result.h"

namespace simdjson::dom {
class parser;
}

namespace Terrace::Json {

// Absent: the key or index was not there (also a default-constructed Value).
enum class Kind { Absent, Null, Bool, Number, String, Array, Object };

class Value {
 public:
  Value() = default;  // absent

  Kind GetKind() const;
  bool IsAbsent() const { return !present_; }
  bool IsNull() const { return GetKind() == Kind::Null; }
  bool IsObject() const { return GetKind() == Kind::Object; }
  bool IsArray() const { return GetKind() == Kind::Array; }

  // Each yields nothing when the value is of another JSON type.
  std::optional<bool> AsBool() const;
  // Whole numbers only: 42, -7 and 3.0 are read; 2.5, 1e30 and integers above
  // 2^63-1 are not.
  std::optional<std::int64_t> AsInt64() const;
  // Any JSON number, integers included.
  std::optional<double> AsDouble() const;
  // A view into the parsed document: copy it if it must outlive the Parser's text.
  std::optional<std::string_view> AsString() const;

  // Member of an object by exact key, element of an array by position (a linear
  // walk); absent when there is no such member or element or this is not a container.
  Value operator[](std::string_view key) const;
  Value operator[](std::size_t index) const;
  // Members of an object or elements of an array; 0 for anything else.
  std::size_t Size() const;

  // Visit in document order. Nothing happens when this is not an array / object.
  void ForEachElement(detail::FunctionRef<void(Value)> visit) const;
  void ForEachMember(detail::FunctionRef<void(std::string_view key, Value value)> visit) const;

 private:
  friend class Parser;
  friend struct ValueAccess;
  // The bytes of a simdjson::dom::element (a document pointer and a tape index), kept
  // opaque so that simdjson's large header stays out of every includer.
  alignas(void*) unsigned char element_[2 * sizeof(void*)] = {};
  bool present_ = false;
};

// Owns simdjson's buffers, which grow to fit the largest text loaded (about 15 times
// its size: a 1 MB document holds ~15 MB until the parser goes) and are reused by
// later loads. Keep one while a feature parses often, or a fresh one per document to
// give the memory back at once. Not for use from two threads at once.
class Parser {
 public:
  Parser();
  ~Parser();
  Parser(Parser&&) noexcept;
  Parser& operator=(Parser&&) noexcept;

  // Parses and validates the whole text (structure and UTF-8; one leading byte-order
  // mark is skipped). The root may be any
  // JSON value. The error reads e.g. "JSON: The JSON document has an improper structure...".
  // The returned Value is valid until the next Load on this parser.
  Result<Value> Load(std::string_view text);

  // Typed parsing; defined in json.h.
  template <class T>
  std::optional<T> Parse(std::string_view text);
  template <class T>
  std::optional<std::vector<T>> ParseArray(std::string_view text);

 private:
  std::unique_ptr<simdjson::dom::parser> parser_;
};

}  // namespace Terrace::Json
