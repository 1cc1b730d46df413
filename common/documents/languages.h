// The languages the club's texts come in, in one table: each language's code, its name
// and the language read in its place when a text is missing. Every feature, the host
// and terrace-service choose a language through this table, and a record of texts per
// language (`PerLanguage<T>`) has one slot per row. A new language is one row here plus
// its texts in the built-in tables and the documents; a language without a row reads
// the default language.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "common/documents/json.h"

namespace Terrace::Languages {

struct Language {
  std::string_view code;      // "ca": the first part of a locale, lower case
  std::string_view name;      // the language's own name for itself
  std::string_view fallback;  // read when a text is missing in this language ("" for the default)
};

// The default language comes first.
inline constexpr std::array kLanguages{
    Language{"es", "Español", ""},
    Language{"ca", "Català", "es"},
    Language{"eu", "Euskara", "es"},
    Language{"en", "English", "es"},
    Language{"fr", "Français", "es"},
};
inline constexpr std::size_t kCount = kLanguages.size();
inline constexpr std::size_t kDefault = 0;

// The lower-case code of a locale or an Accept-Language value: "ca-ES", "ca_ES", "CA",
// "ca-ES,ca;q=0.9" and " ca" all give "ca"; "" gives "".
std::string CodeOf(std::string_view locale);
// The row of a code or a locale; kCount when the table has no such language.
std::size_t IndexOf(std::string_view locale);
// The row a locale is read in: its own, or the default for a language without a row.
std::size_t Resolve(std::string_view locale);
inline const Language& LanguageOf(std::string_view locale) { return kLanguages[Resolve(locale)]; }

// Texts of one kind in every language of the table. In a record it is bound to a key
// prefix: a field `splash_` reads "splash_es", "splash_ca", ... and the prefix "" reads
// the bare codes ("es", "ca", ...). Keys of languages the table lacks are ignored.
// Reading a locale's texts walks the language's fallbacks to a language that was given
// (in the document, or set here), and ends at the default language.
template <class T>
class PerLanguage {
 public:
  PerLanguage() = default;
  // Built-in texts: {{"es", spanish}, {"ca", catalan}, ...}; codes the table lacks are dropped.
  PerLanguage(std::initializer_list<std::pair<std::string_view, T>> texts) {
    for (const auto& [code, text] : texts)
      if (const std::size_t i = IndexOf(code); i < kCount) items_[i] = text, given_[i] = true;
  }

  // The texts a locale reads.
  const T& For(std::string_view locale) const { return items_[Chosen(Resolve(locale))]; }
  // The row the texts of a locale come from (the language itself, or a fallback).
  std::size_t ChosenFor(std::string_view locale) const { return Chosen(Resolve(locale)); }
  // The texts of a language of the table, to fill in (the language counts as given).
  T& operator[](std::string_view code) {
    const std::size_t i = Resolve(code);
    given_[i] = true;
    return items_[i];
  }
  // The texts of a language of the table as given, without fallbacks (empty when not given).
  const T& operator[](std::string_view code) const { return items_[Resolve(code)]; }
  bool Has(std::string_view code) const {
    const std::size_t i = IndexOf(code);
    return i < kCount && given_[i];
  }
  // The texts given for the language a locale is read in, without fallbacks; nullptr when none.
  const T* Given(std::string_view locale) const {
    const std::size_t i = Resolve(locale);
    return given_[i] ? &items_[i] : nullptr;
  }
  bool operator==(const PerLanguage&) const = default;

  // The JSON binding's key family (see json.h).
  bool ReadSlot(std::string_view code, Json::Value value) {
    const std::size_t i = IndexOf(code);
    if (i >= kCount || code != kLanguages[i].code) return false;
    if (Json::detail::ReadValue(value, items_[i])) given_[i] = true;
    return true;
  }
  template <class F>
  void ForEachSlot(F&& each) const {
    for (std::size_t i = 0; i < kCount; ++i)
      if (given_[i]) each(kLanguages[i].code, items_[i]);
  }

 private:
  std::size_t Chosen(std::size_t i) const {
    for (std::size_t hops = 0; hops <= kCount && i < kCount; ++hops) {
      if (given_[i]) return i;
      i = IndexOf(kLanguages[i].fallback);
    }
    return kDefault;
  }

  std::array<T, kCount> items_{};
  std::array<bool, kCount> given_{};
};

}  // namespace Terrace::Languages
