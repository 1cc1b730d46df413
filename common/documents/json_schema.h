// The JSON Schema (draft 2020-12) of a record declared with TERRACE_JSON_RECORD, built
// from the same field list the reader uses, so a document's published schema and the
// code that reads it cannot drift apart:
//
//   std::string schema = Terrace::Json::SchemaOf<Penalty::ConfigModel>(
//       "https://terrace.example/schemas/penalty-config.schema.json", "Penalty game");
//
// Mapping: bool is "boolean"; integer types are "integer" with the type's minimum and
// maximum; float and double are "number"; std::string is "string"; a record is an
// "object" with its keys as "properties" and "additionalProperties": false (the reader
// ignores other keys, so a key it does not know is nearly always a typo); std::vector is
// an "array" of its element; std::map<std::string, T> an "object" of T;
// std::optional<T> is T or null; a language family (Languages::PerLanguage) is one key a
// language of the table. Nested records are written in place, so every key's
// schema sits at the document path it describes. Keys are never "required": an absent
// key keeps its default. The text is indented two spaces, keys in declaration order,
// and ends with a newline.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "common/documents/json.h"
#include "common/documents/languages.h"

namespace Terrace::Json {

namespace schema_detail {

inline void Indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

template <class T>
struct IsPerLanguage : std::false_type {};
template <class T>
struct IsPerLanguage<Languages::PerLanguage<T>> : std::true_type {
  using Item = T;
};

template <class T>
void WriteSchema(std::string& out, int depth);

template <class T>
void WriteObjectOfRecord(std::string& out, int depth) {
  out += "{\n";
  Indent(out, depth + 1);
  out += "\"type\": \"object\",\n";
  Indent(out, depth + 1);
  out += "\"properties\": {";
  bool first = true;
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          using Member = std::remove_cvref_t<decltype(std::declval<const T&>().*(f.member))>;
          auto property = [&](std::string_view key, auto write) {
            out += first ? "\n" : ",\n";
            first = false;
            Indent(out, depth + 2);
            detail::AppendQuoted(out, key);
            out += ": ";
            write();
          };
          if constexpr (IsPerLanguage<Member>::value) {
            // A language family: one key a language of the table, the prefix and its code.
            for (const Languages::Language& language : Languages::kLanguages)
              property(std::string(f.key) + std::string(language.code),
                       [&] { WriteSchema<typename IsPerLanguage<Member>::Item>(out, depth + 2); });
          } else {
            property(f.key, [&] { WriteSchema<Member>(out, depth + 2); });
          }
        };
        (one(field), ...);
        (void)one;
      },
      detail::kFieldsOf<T>);
  if (!first) {
    out += "\n";
    Indent(out, depth + 1);
  }
  out += "},\n";
  Indent(out, depth + 1);
  out += "\"additionalProperties\": false\n";
  Indent(out, depth);
  out += "}";
}

template <class T>
void WriteSchema(std::string& out, int depth) {
  auto simple = [&](std::string_view body) {
    out += "{ ";
    out += body;
    out += " }";
  };
  if constexpr (std::is_same_v<T, bool>) {
    simple("\"type\": \"boolean\"");
  } else if constexpr (std::is_integral_v<T>) {
    std::string body = "\"type\": \"integer\", \"minimum\": ";
    if constexpr (std::is_signed_v<T>) {
      detail::AppendInteger(body, static_cast<std::int64_t>(std::numeric_limits<T>::min()));
      body += ", \"maximum\": ";
      detail::AppendInteger(body, static_cast<std::int64_t>(std::numeric_limits<T>::max()));
    } else {
      body += "0, \"maximum\": ";
      detail::AppendUnsigned(body, static_cast<std::uint64_t>(std::numeric_limits<T>::max()));
    }
    simple(body);
  } else if constexpr (std::is_floating_point_v<T>) {
    simple("\"type\": \"number\"");
  } else if constexpr (std::is_same_v<T, std::string>) {
    simple("\"type\": \"string\"");
  } else if constexpr (detail::NamedEnum<T>) {
    // One of the enum's texts; the reader takes any other text as the field's default.
    std::string body = "\"type\": \"string\", \"enum\": [";
    bool first = true;
    for (const auto& [value, name] : TerraceJsonEnumNames(static_cast<const T*>(nullptr))) {
      if (!first) body += ", ";
      first = false;
      detail::AppendQuoted(body, name);
    }
    body += "]";
    simple(body);
  } else if constexpr (detail::IsOptional<T>::value) {
    out += "{ \"anyOf\": [ ";
    WriteSchema<typename T::value_type>(out, depth + 1);
    out += ", { \"type\": \"null\" } ] }";
  } else if constexpr (detail::IsVector<T>::value) {
    out += "{ \"type\": \"array\", \"items\": ";
    WriteSchema<typename T::value_type>(out, depth);
    out += " }";
  } else if constexpr (detail::IsStringMap<T>::value) {
    out += "{ \"type\": \"object\", \"additionalProperties\": ";
    WriteSchema<typename T::mapped_type>(out, depth);
    out += " }";
  } else if constexpr (Record<T>) {
    WriteObjectOfRecord<T>(out, depth);
  } else {
    static_assert(detail::kDependentFalse<T>, "type not supported by the JSON binding");
  }
}

}  // namespace schema_detail

// The whole schema document of record T, with its "$id" and "title".
template <Record T>
std::string SchemaOf(std::string_view id, std::string_view title) {
  std::string body;
  schema_detail::WriteObjectOfRecord<T>(body, 0);
  // Put "$schema", "$id" and "title" first inside the root object.
  std::string out = "{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n  \"$id\": ";
  detail::AppendQuoted(out, id);
  out += ",\n  \"title\": ";
  detail::AppendQuoted(out, title);
  out += ",\n";
  out.append(body, 2, std::string::npos);  // drop the root's "{\n"
  out += "\n";
  return out;
}

}  // namespace Terrace::Json
