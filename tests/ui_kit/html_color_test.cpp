// HTML colours as documents write them.
#include <gtest/gtest.h>

#include <optional>

#include "common/ui_kit/html_color.h"

// Checks ParseHtmlColor against a table of accepted and refused strings, comparing all four
// channels as fractions of 255.
TEST(HtmlColor, HexFormsAndNamesReadAndAnythingElseIsRefused) {
  struct Case {
    const char* text;
    std::optional<Terrace::Vector4> expected;
  };
  // Short forms double each digit, so the 8 in "#F008" reads as 88 hexadecimal, 136. Colours
  // without an alpha are opaque, and names match in any letter case.
  const Case cases[] = {
      {"#0B4F57", Terrace::Vector4{11 / 255.0f, 79 / 255.0f, 87 / 255.0f, 1}},
      {"#0b4f5780", Terrace::Vector4{11 / 255.0f, 79 / 255.0f, 87 / 255.0f, 128 / 255.0f}},
      {"#F00", Terrace::Vector4{1, 0, 0, 1}},
      {"#F008", Terrace::Vector4{1, 0, 0, 136 / 255.0f}},
      {"Teal", Terrace::Vector4{0, 128 / 255.0f, 128 / 255.0f, 1}},
      {"#12345", std::nullopt},
      {"#GG0000", std::nullopt},
      {"0B4F57", std::nullopt},
      {"", std::nullopt},
      {"club-green", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = Terrace::ParseHtmlColor(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      for (int i = 0; i < 4; ++i) EXPECT_NEAR((*got)[i], (*c.expected)[i], 1e-6f);
    }
  }
}
