#include "common/documents/languages.h"

#include <gtest/gtest.h>

#include <string>

#include "common/documents/json.h"

namespace {

using namespace Terrace;
using Languages::PerLanguage;

TEST(LanguageTable, LocalesAndAcceptLanguageValuesFindTheirRow) {
  struct Case {
    const char* locale;
    const char* code;  // CodeOf
    const char* read;  // the language it is read in
  };
  const Case cases[] = {{"ca-ES", "ca", "ca"},   {"eu_ES", "eu", "eu"},           {"EN-gb", "en", "en"},
                        {"en", "en", "en"},      {"ca-ES,ca;q=0.9", "ca", "ca"}, {" eu, es", "eu", "eu"},
                        {"fr-FR", "fr", "fr"},   {"de-DE", "de", "es"},          {"", "", "es"},
                        {"es", "es", "es"},      {"x", "x", "es"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(Languages::CodeOf(c.locale), c.code);
    EXPECT_EQ(Languages::LanguageOf(c.locale).code, c.read);
  }
  EXPECT_EQ(Languages::IndexOf("de"), Languages::kCount);
  // Every fallback chain ends at the default language without a loop.
  for (const Languages::Language& l : Languages::kLanguages) {
    std::string_view code = l.code;
    int hops = 0;
    while (!code.empty() && code != Languages::kLanguages[Languages::kDefault].code && hops++ <= int(Languages::kCount))
      code = Languages::kLanguages[Languages::Resolve(code)].fallback;
    EXPECT_LE(hops, int(Languages::kCount)) << l.code;
  }
}

TEST(LanguageTable, TextsOfALanguageFallBackToALanguageThatWasGiven) {
  const PerLanguage<std::string> builtIn{{"es", "hola"}, {"en", "hello"}, {"xx", "dropped"}};
  EXPECT_EQ(builtIn.For("en-GB"), "hello");
  EXPECT_EQ(builtIn.For("ca"), "hola");      // Catalan not given: its fallback
  EXPECT_EQ(builtIn.For("de"), "hola");      // not in the table: the default
  EXPECT_EQ(builtIn.Given("ca"), nullptr);   // no fallback when asked for the given texts only
  EXPECT_EQ(*builtIn.Given("EN"), "hello");
  EXPECT_EQ(builtIn["ca"], "");              // as given: empty
  const PerLanguage<std::string> none;
  EXPECT_EQ(none.For("en"), "");
}

struct Titles {
  std::string name;
  PerLanguage<std::string> title;   // "title_es", "title_ca", ...
  PerLanguage<std::string> bare;    // "es", "ca", ...
};
constexpr auto TerraceJsonFields(const Titles*) {
  return Json::Fields(Json::Field("name", &Titles::name), Json::Field("title_", &Titles::title),
                      Json::Field("", &Titles::bare));
}

TEST(LanguageTable, ADocumentKeysItsTextsByCodeUnderAPrefix) {
  auto titles = Json::Parse<Titles>(
      R"({"name": "n", "title_ca": "Títol", "title_de": "Titel", "title_en": 3, "title": "x", "es": "Hola",
          "ES": "no", "title_": "no", "en": "Hi", "eu": null})");
  ASSERT_TRUE(titles);
  EXPECT_EQ(titles->name, "n");
  EXPECT_EQ(titles->title.For("ca"), "Títol");
  EXPECT_FALSE(titles->title.Has("en"));  // a mistyped text counts as absent
  EXPECT_FALSE(titles->title.Has("es"));
  EXPECT_EQ(titles->bare.For("es"), "Hola");
  EXPECT_EQ(titles->bare.For("en"), "Hi");
  EXPECT_FALSE(titles->bare.Has("eu"));
  EXPECT_EQ(titles->bare.For("eu"), "Hola");
  // Written back, only the given texts, each under its key; read again, the same record.
  const std::string text = Json::Write(*titles);
  EXPECT_EQ(text, R"({"name":"n","title_ca":"Títol","es":"Hola","en":"Hi"})");
  auto again = Json::Parse<Titles>(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->title, titles->title);
  EXPECT_EQ(again->bare, titles->bare);
}

}  // namespace
