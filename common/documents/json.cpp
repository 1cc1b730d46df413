#include "common/documents/json.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "engine/core/json_string.h"
#include "engine/core/number_text.h"

namespace Terrace::Json {

namespace dom = simdjson::dom;

static_assert(std::is_trivially_copyable_v<dom::element>);
static_assert(sizeof(dom::element) == 2 * sizeof(void*));

struct ValueAccess {
  static dom::element Element(const Value& value) {
    dom::element element;
    std::memcpy(static_cast<void*>(&element), value.element_, sizeof element);
    return element;
  }
  static Value Wrap(dom::element element) {
    Value value;
    std::memcpy(value.element_, static_cast<const void*>(&element), sizeof element);
    value.present_ = true;
    return value;
  }
};

namespace {

dom::element ElementOf(const Value& value) { return ValueAccess::Element(value); }
Value Wrap(dom::element element) { return ValueAccess::Wrap(element); }

// Whether an integer literal fits int64 or, when positive, uint64.
bool FitsSimdjsonInteger(std::string_view token) {
  const char* end = token.data() + token.size();
  std::int64_t signedValue = 0;
  if (std::from_chars(token.data(), end, signedValue).ec == std::errc()) return true;
  std::uint64_t unsignedValue = 0;
  return std::from_chars(token.data(), end, unsignedValue).ec == std::errc();
}

// Copies the text with ".0" after every integer literal outside strings that fits no
// 64-bit integer, which turns it into a floating-point literal of the same value.
// Outside strings, digits occur only in numbers.
std::string WidenLongIntegers(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = i++;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, text.size());
      out.append(text.substr(start, i - start));
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      std::size_t digits = 0;
      bool integer = true;
      while (i < text.size()) {
        const char d = text[i];
        if (d >= '0' && d <= '9') {
          ++digits;
        } else if (d == '.' || d == 'e' || d == 'E') {
          integer = false;
        } else if (d != '-' && d != '+') {
          break;
        }
        ++i;
      }
      const std::string_view token = text.substr(start, i - start);
      out.append(token);
      if (integer && digits >= 19 && !FitsSimdjsonInteger(token)) out += ".0";
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace

Kind Value::GetKind() const {
  if (!present_) return Kind::Absent;
  switch (ElementOf(*this).type()) {
    case dom::element_type::ARRAY: return Kind::Array;
    case dom::element_type::OBJECT: return Kind::Object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE: return Kind::Number;
    case dom::element_type::STRING: return Kind::String;
    case dom::element_type::BOOL: return Kind::Bool;
    case dom::element_type::NULL_VALUE: return Kind::Null;
  }
  return Kind::Null;
}

std::optional<bool> Value::AsBool() const {
  if (!present_) return std::nullopt;
  bool out = false;
  if (ElementOf(*this).get_bool().get(out) != simdjson::SUCCESS) return std::nullopt;
  return out;
}

std::optional<std::int64_t> Value::AsInt64() const {
  if (!present_) return std::nullopt;
  const dom::element element = ElementOf(*this);
  switch (element.type()) {
    case dom::element_type::INT64: {
      std::int64_t out = 0;
      if (element.get_int64().get(out) != simdjson::SUCCESS) return std::nullopt;
      return out;
    }
    case dom::element_type::DOUBLE: {
      double number = 0;
      if (element.get_double().get(number) != simdjson::SUCCESS) return std::nullopt;
      // Whole values in [-2^63, 2^63) only; 2^63 itself is out of range.
      constexpr double limit = 9223372036854775808.0;
      if (number != std::trunc(number) || number < -limit || number >= limit) return std::nullopt;
      return static_cast<std::int64_t>(number);
    }
    default:  // UINT64 is only used above INT64_MAX
      return std::nullopt;
  }
}

std::optional<double> Value::AsDouble() const {
  if (!present_) return std::nullopt;
  double out = 0;
  // get_double converts int64 and uint64 too.
  if (ElementOf(*this).get_double().get(out) != simdjson::SUCCESS) return std::nullopt;
  return out;
}

std::optional<std::string_view> Value::AsString() const {
  if (!present_) return std::nullopt;
  std::string_view out;
  if (ElementOf(*this).get_string().get(out) != simdjson::SUCCESS) return std::nullopt;
  return out;
}

Value Value::operator[](std::string_view key) const {
  if (!present_) return {};
  dom::object object;
  if (ElementOf(*this).get_object().get(object) != simdjson::SUCCESS) return {};
  dom::element child;
  if (object.at_key(key).get(child) != simdjson::SUCCESS) return {};
  return Wrap(child);
}

Value Value::operator[](std::size_t index) const {
  if (!present_) return {};
  dom::array array;
  if (ElementOf(*this).get_array().get(array) != simdjson::SUCCESS) return {};
  dom::element child;
  if (array.at(index).get(child) != simdjson::SUCCESS) return {};
  return Wrap(child);
}

std::size_t Value::Size() const {
  if (!present_) return 0;
  const dom::element element = ElementOf(*this);
  dom::array array;
  if (element.get_array().get(array) == simdjson::SUCCESS) return array.size();
  dom::object object;
  if (element.get_object().get(object) == simdjson::SUCCESS) return object.size();
  return 0;
}

void Value::ForEachElement(detail::FunctionRef<void(Value)> visit) const {
  if (!present_) return;
  dom::array array;
  if (ElementOf(*this).get_array().get(array) != simdjson::SUCCESS) return;
  for (dom::element child : array) visit(Wrap(child));
}

void Value::ForEachMember(detail::FunctionRef<void(std::string_view, Value)> visit) const {
  if (!present_) return;
  dom::object object;
  if (ElementOf(*this).get_object().get(object) != simdjson::SUCCESS) return;
  for (dom::key_value_pair member : object) visit(member.key, Wrap(member.value));
}

Parser::Parser() : parser_(std::make_unique<dom::parser>()) {}
Parser::~Parser() = default;
Parser::Parser(Parser&&) noexcept = default;
Parser& Parser::operator=(Parser&&) noexcept = default;

Result<Value> Parser::Load(std::string_view text) {
  // Editors on some content hosts save with a UTF-8 byte-order mark; skip one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.empty()) return Error{"JSON: empty text"};
  if (!parser_) parser_ = std::make_unique<dom::parser>();  // after a move
  dom::element root;
  // realloc_if_needed copies the text into the parser's padded buffer, so any
  // string_view is safe to pass.
  auto code = parser_->parse(text.data(), text.size(), true).get(root);
  if (code == simdjson::NUMBER_ERROR) {
    // This simdjson refuses integers outside 64 bits (a 20-digit id, say) although
    // they are valid JSON; read them as doubles instead. Rare, so only on failure.
    const std::string widened = WidenLongIntegers(text);
    if (widened.size() != text.size()) code = parser_->parse(widened.data(), widened.size(), true).get(root);
  }
  if (code != simdjson::SUCCESS) return Error{std::string("JSON: ") + simdjson::error_message(code)};
  return Wrap(root);
}

namespace detail {

namespace {

template <class T>
void AppendChars(std::string& out, T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view text) { AppendJsonString(out, text); }

void AppendInteger(std::string& out, std::int64_t value) { AppendChars(out, value); }
void AppendUnsigned(std::string& out, std::uint64_t value) { AppendChars(out, value); }

void AppendDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Shortest text that reads back as the same double. Whole values from 1e15 up are
  // written with an exponent: plain digits beyond 64 bits would not read back here.
  AppendShortest(out, value, std::fabs(value) >= 1e15);
}

void AppendFloat(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Shortest text that reads back as the same float: 0.1f -> "0.1".
  AppendShortest(out, value, std::fabs(value) >= 1e15f);
}

}  // namespace detail

}  // namespace Terrace::Json
