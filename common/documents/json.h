// The declarative JSON binding for configuration documents and service payloads: one
// declaration per plain record maps JSON keys to its fields by exact name. It reads
// and writes records; it does not own documents (see json_value.h for free-form
// access). Records stay plain structs with default member values.
//
//   struct Colors { std::string primary = "#ffffff"; float alpha = 1; };
//   struct Doc { int version = 0; Colors colors; std::vector<Item> items; };
//   TERRACE_JSON_RECORD(Colors, primary, alpha)      // at the records' namespace scope
//   TERRACE_JSON_RECORD(Doc, version, colors, items)
//   std::optional<Doc> doc = Terrace::Json::Parse<Doc>(text);
//   std::string body = Terrace::Json::Write(*doc);
//
// Reading rules:
// - Unknown keys are ignored; an absent key leaves the field at its default.
// - A value of the wrong JSON type, and null, count as absent. A string is never read
//   as a number nor a number as a string; bool takes only true and false.
// - Integer fields take whole numbers that fit the field: 3 and 3.0 are read; 2.5,
//   300 for an int8_t, and integers above 2^63-1 count as absent (never truncated).
// - float and double fields take any number, integers included; a number beyond
//   float's range counts as absent for a float field.
// - A nested record is never absent: when its key is missing or not an object, the
//   field keeps its default (a default-constructed record unless the field's
//   initialiser says otherwise); when present, its own absent keys keep their defaults.
// - std::vector<T> takes an array; elements of the wrong type are skipped, so the
//   list holds only the elements that could be read (in order). An array replaces the
//   field's default contents. Elements of std::vector<std::optional<T>> may be null.
// - std::optional<T>: absent, null or mistyped leave the default (normally nullopt).
// - std::map<std::string, T> takes an object; members of the wrong type are skipped.
// - A key given twice: the last readable occurrence wins.
// Supported field types: bool, any integer type, float, double, std::string, records,
// and std::vector / std::optional / std::map<std::string, ...> of supported types.
//
// Writing: compact JSON, keys in declaration order, std::optional fields that are
// empty are left out, non-finite numbers are written as null, strings are escaped
// (quote, backslash, control characters) and UTF-8 passes through; bytes that are not
// valid UTF-8 become U+FFFD so the output is always valid JSON. Parse(Write(x)) == x.
//
// A field whose type is a key family (it has ReadSlot(suffix, value) and
// ForEachSlot(fn(suffix, item)), as Languages::PerLanguage) is bound to a key prefix: it
// reads every key that starts with the prefix and whose rest the family accepts, and
// writes one key per item it holds.
//
// Keys that are not legal C++ member names (a leading underscore and a capital, a
// keyword) are declared by hand instead of with the macro:
//   constexpr auto TerraceJsonFields(const Score*) {
//     return Terrace::Json::Fields(Terrace::Json::Field("_UserScore", &Score::userScore),
//                                  Terrace::Json::Field("delete", &Score::deleteFlag));
//   }
#pragma once

#include <array>
#include <concepts>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/documents/json_value.h"

namespace Terrace::Json {

// One JSON key bound to one data member.
template <class Record, class Member>
struct Field {
  constexpr Field(std::string_view jsonKey, Member Record::*pointer) : key(jsonKey), member(pointer) {}
  std::string_view key;
  Member Record::*member;
};

// The field list a record declaration returns.
template <class... F>
constexpr std::tuple<F...> Fields(F... fields) {
  return std::tuple<F...>(fields...);
}

// A type with a field declaration, found by argument-dependent lookup.
template <class T>
concept Record = requires(const T* record) { TerraceJsonFields(record); };

// The whole text must be a JSON object; anything else (an array, a number, garbage,
// empty or truncated text) yields nothing.
template <Record T>
std::optional<T> Parse(std::string_view text);

// The whole text must be a JSON array; elements that are not readable as T are
// skipped. Anything else yields nothing.
template <class T>
std::optional<std::vector<T>> ParseArray(std::string_view text);

// Reads a record from an already parsed value (e.g. one member of a free-form
// document). A value that is not an object leaves `out` untouched and returns false.
template <Record T>
bool Read(Value value, T& out);

// Compact JSON text for a record (or any supported type).
template <class T>
std::string Write(const T& value);
// Appends to `out`, for building larger bodies.
template <class T>
void WriteTo(std::string& out, const T& value);

// ---------------------------------------------------------------------------------
// Implementation.

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
inline constexpr bool kDependentFalse = false;

// An enum declared with TERRACE_JSON_ENUM: read from and written as one of its texts.
template <class T>
concept NamedEnum = std::is_enum_v<T> && requires { TerraceJsonEnumNames(static_cast<const T*>(nullptr)); };

template <class T>
concept KeyFamily = requires(T& family, std::string_view suffix, Value value) {
  { family.ReadSlot(suffix, value) } -> std::same_as<bool>;
};

template <class T>
inline constexpr auto kFieldsOf = TerraceJsonFields(static_cast<const T*>(nullptr));

template <class T>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(kFieldsOf<T>)>>;

template <class T>
constexpr bool KeysAreUnique() {
  const auto keys = std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
                               kFieldsOf<T>);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    for (std::size_t j = i + 1; j < keys.size(); ++j) {
      if (keys[i] == keys[j]) return false;
    }
  }
  return true;
}

// Out-of-line text helpers (json.cpp).
void AppendQuoted(std::string& out, std::string_view text);
void AppendInteger(std::string& out, std::int64_t value);
void AppendUnsigned(std::string& out, std::uint64_t value);
void AppendDouble(std::string& out, double value);
void AppendFloat(std::string& out, float value);

template <class T>
bool ReadValue(Value value, T& out);

template <class T>
void ReadRecord(Value value, T& out);

// Reads one member; a key family is given the key's rest after its prefix and says
// whether it took the key.
template <class T, std::size_t I>
bool ReadField(T& record, std::string_view rest, Value value) {
  auto& member = record.*(std::get<I>(kFieldsOf<T>).member);
  if constexpr (KeyFamily<std::remove_cvref_t<decltype(member)>>) {
    return member.ReadSlot(rest, value);
  } else {
    ReadValue(value, member);
    return true;
  }
}

template <class T, std::size_t... I>
constexpr auto MakeReaders(std::index_sequence<I...>) {
  return std::array<bool (*)(T&, std::string_view, Value), sizeof...(I)>{&ReadField<T, I>...};
}

template <class T, std::size_t... I>
constexpr auto MakeFamilyFlags(std::index_sequence<I...>) {
  return std::array<bool, sizeof...(I)>{
      KeyFamily<std::remove_cvref_t<decltype(std::declval<T&>().*(std::get<I>(kFieldsOf<T>).member))>>...};
}

template <class T, std::size_t... I>
constexpr auto MakeKeys(std::index_sequence<I...>) {
  return std::array<std::string_view, sizeof...(I)>{std::get<I>(kFieldsOf<T>).key...};
}

template <class T>
void ReadRecord(Value value, T& out) {
  static_assert(KeysAreUnique<T>(), "a record declares the same JSON key twice");
  constexpr std::size_t count = kFieldCount<T>;
  if constexpr (count > 0) {
    static constexpr auto keys = MakeKeys<T>(std::make_index_sequence<count>{});
    static constexpr auto readers = MakeReaders<T>(std::make_index_sequence<count>{});
    static constexpr auto families = MakeFamilyFlags<T>(std::make_index_sequence<count>{});
    static constexpr bool anyFamily = [] {
      for (bool f : families)
        if (f) return true;
      return false;
    }();
    // Documents usually list keys in declaration order, so the search starts after the
    // last match: one comparison per key in the common case.
    std::size_t next = 0;
    value.ForEachMember([&](std::string_view key, Value member) {
      for (std::size_t n = 0; n < count; ++n) {
        std::size_t i = next + n;
        if (i >= count) i -= count;
        if (!families[i] && keys[i] == key) {
          readers[i](out, key, member);
          next = i + 1 == count ? 0 : i + 1;
          return;
        }
      }
      if constexpr (anyFamily) {
        for (std::size_t i = 0; i < count; ++i)
          if (families[i] && key.starts_with(keys[i]) && readers[i](out, key.substr(keys[i].size()), member)) return;
      }
    });
  }
}

template <class T>
bool ReadValue(Value value, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (auto v = value.AsBool()) {
      out = *v;
      return true;
    }
    return false;
  } else if constexpr (std::is_integral_v<T>) {
    if (auto v = value.AsInt64(); v && std::in_range<T>(*v)) {
      out = static_cast<T>(*v);
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<T, float>) {
    if (auto v = value.AsDouble()) {
      const auto f = static_cast<float>(*v);
      if (!std::isfinite(f)) return false;
      out = f;
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<T, double>) {
    if (auto v = value.AsDouble()) {
      out = *v;
      return true;
    }
    return false;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (auto v = value.AsString()) {
      out.assign(v->data(), v->size());
      return true;
    }
    return false;
  } else if constexpr (NamedEnum<T>) {
    // A text outside the enum's is unreadable: the field keeps its default.
    if (auto v = value.AsString()) {
      for (const auto& [named, text] : TerraceJsonEnumNames(static_cast<const T*>(nullptr))) {
        if (text == *v) {
          out = named;
          return true;
        }
      }
    }
    return false;
  } else if constexpr (IsOptional<T>::value) {
    typename T::value_type inner{};
    if (!ReadValue(value, inner)) return false;
    out = std::move(inner);
    return true;
  } else if constexpr (IsVector<T>::value) {
    if (!value.IsArray()) return false;
    using Element = typename T::value_type;
    out.clear();
    out.reserve(value.Size());
    value.ForEachElement([&](Value element) {
      if constexpr (IsOptional<Element>::value) {
        if (element.IsNull()) {
          out.emplace_back();
          return;
        }
      }
      if constexpr (std::is_same_v<Element, bool>) {  // std::vector<bool> has no references
        bool item = false;
        if (ReadValue(element, item)) out.push_back(item);
      } else {
        // Read in place (no move of a large record); drop it when unreadable.
        if (!ReadValue(element, out.emplace_back())) out.pop_back();
      }
    });
    return true;
  } else if constexpr (IsStringMap<T>::value) {
    if (!value.IsObject()) return false;
    out.clear();
    value.ForEachMember([&](std::string_view key, Value member) {
      typename T::mapped_type item{};
      if (ReadValue(member, item)) out.insert_or_assign(std::string(key), std::move(item));
    });
    return true;
  } else if constexpr (Record<T>) {
    if (!value.IsObject()) return false;
    ReadRecord(value, out);
    return true;
  } else {
    static_assert(kDependentFalse<T>, "type not supported by the JSON binding (declare it with TERRACE_JSON_RECORD?)");
    return false;
  }
}

template <class T>
void WriteValue(std::string& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    AppendInteger(out, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    AppendUnsigned(out, static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<T, float>) {
    AppendFloat(out, value);
  } else if constexpr (std::is_same_v<T, double>) {
    AppendDouble(out, value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    AppendQuoted(out, std::string_view(value));
  } else if constexpr (NamedEnum<T>) {
    std::string_view text;
    for (const auto& [named, name] : TerraceJsonEnumNames(static_cast<const T*>(nullptr)))
      if (named == value) text = name;
    AppendQuoted(out, text);
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      WriteValue(out, *value);
    } else {
      out += "null";
    }
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      WriteValue(out, static_cast<const typename T::value_type&>(element));
    }
    out += ']';
  } else if constexpr (IsStringMap<T>::value) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : value) {
      if (!first) out += ',';
      first = false;
      AppendQuoted(out, key);
      out += ':';
      WriteValue(out, item);
    }
    out += '}';
  } else if constexpr (Record<T>) {
    out += '{';
    bool first = true;
    std::apply(
        [&](const auto&... field) {
          auto one = [&](const auto& f) {
            const auto& member = value.*(f.member);
            if constexpr (KeyFamily<std::remove_cvref_t<decltype(member)>>) {
              member.ForEachSlot([&](std::string_view suffix, const auto& item) {
                if (!first) out += ',';
                first = false;
                std::string key(f.key);
                key += suffix;
                AppendQuoted(out, key);
                out += ':';
                WriteValue(out, item);
              });
              return;
            } else {
              if constexpr (IsOptional<std::remove_cvref_t<decltype(member)>>::value) {
                if (!member) return;
              }
              if (!first) out += ',';
              first = false;
              AppendQuoted(out, f.key);
              out += ':';
              WriteValue(out, member);
            }
          };
          (one(field), ...);
          (void)one;  // a record without fields
        },
        kFieldsOf<T>);
    out += '}';
  } else {
    static_assert(kDependentFalse<T>, "type not supported by the JSON binding (declare it with TERRACE_JSON_RECORD?)");
  }
}

// Macro plumbing: a for-each over the member names (up to 256 of them).
struct FieldsBegin {};
template <class... F>
constexpr std::tuple<F...> MakeFields(FieldsBegin, F... fields) {
  return std::tuple<F...>(fields...);
}

}  // namespace detail

template <class T>
std::optional<T> Parser::Parse(std::string_view text) {
  static_assert(Record<T>, "Parse reads records; declare the type with TERRACE_JSON_RECORD");
  auto root = Load(text);
  if (!root || !root.Value().IsObject()) return std::nullopt;
  T out{};
  detail::ReadRecord(root.Value(), out);
  return out;
}

template <class T>
std::optional<std::vector<T>> Parser::ParseArray(std::string_view text) {
  auto root = Load(text);
  if (!root || !root.Value().IsArray()) return std::nullopt;
  std::vector<T> out;
  detail::ReadValue(root.Value(), out);
  return out;
}

template <Record T>
std::optional<T> Parse(std::string_view text) {
  Parser parser;
  return parser.Parse<T>(text);
}

template <class T>
std::optional<std::vector<T>> ParseArray(std::string_view text) {
  Parser parser;
  return parser.ParseArray<T>(text);
}

template <Record T>
bool Read(Value value, T& out) {
  return detail::ReadValue(value, out);
}

template <class T>
void WriteTo(std::string& out, const T& value) {
  detail::WriteValue(out, value);
}

template <class T>
std::string Write(const T& value) {
  std::string out;
  detail::WriteValue(out, value);
  return out;
}

}  // namespace Terrace::Json

#define TERRACE_JSON_DETAIL_PARENS ()
#define TERRACE_JSON_DETAIL_EXPAND(...) \
  TERRACE_JSON_DETAIL_EXPAND3(TERRACE_JSON_DETAIL_EXPAND3(TERRACE_JSON_DETAIL_EXPAND3(TERRACE_JSON_DETAIL_EXPAND3(__VA_ARGS__))))
#define TERRACE_JSON_DETAIL_EXPAND3(...) \
  TERRACE_JSON_DETAIL_EXPAND2(TERRACE_JSON_DETAIL_EXPAND2(TERRACE_JSON_DETAIL_EXPAND2(TERRACE_JSON_DETAIL_EXPAND2(__VA_ARGS__))))
#define TERRACE_JSON_DETAIL_EXPAND2(...) \
  TERRACE_JSON_DETAIL_EXPAND1(TERRACE_JSON_DETAIL_EXPAND1(TERRACE_JSON_DETAIL_EXPAND1(TERRACE_JSON_DETAIL_EXPAND1(__VA_ARGS__))))
#define TERRACE_JSON_DETAIL_EXPAND1(...) __VA_ARGS__
#define TERRACE_JSON_DETAIL_FOR_EACH(type, ...) \
  __VA_OPT__(TERRACE_JSON_DETAIL_EXPAND(TERRACE_JSON_DETAIL_FOR_EACH_STEP(type, __VA_ARGS__)))
#define TERRACE_JSON_DETAIL_FOR_EACH_STEP(type, member, ...)             \
  , ::Terrace::Json::Field(std::string_view(#member), &type::member) \
  __VA_OPT__(TERRACE_JSON_DETAIL_FOR_EACH_AGAIN TERRACE_JSON_DETAIL_PARENS(type, __VA_ARGS__))
#define TERRACE_JSON_DETAIL_FOR_EACH_AGAIN() TERRACE_JSON_DETAIL_FOR_EACH_STEP

// Declares an enum's texts in a document: TERRACE_JSON_ENUM(Kind, {Kind::Image, "image"}, ...).
// Place it in the namespace of the enum (it defines a function found by ADL).
#define TERRACE_JSON_ENUM(type, ...)                                                     \
  [[maybe_unused]] constexpr auto TerraceJsonEnumNames(const type*) {                      \
    return std::to_array<std::pair<type, std::string_view>>({__VA_ARGS__});                \
  }

// Declares the fields of `type`, each bound to the key spelled exactly like the member.
// Place it in the namespace of the record (it defines a function found by ADL).
#define TERRACE_JSON_RECORD(type, ...)                                                         \
  [[maybe_unused]] constexpr auto TerraceJsonFields(const type*) {                               \
    return ::Terrace::Json::detail::MakeFields(::Terrace::Json::detail::FieldsBegin{}            \
                                                   TERRACE_JSON_DETAIL_FOR_EACH(type, __VA_ARGS__)); \
  }
