// The plain-text checks for outside text: well-formed UTF-8 without control characters,
// and for names also without the marks and separators that turn or break a line.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/plain_text.h"

namespace Terrace {
namespace {

// Each text is put to both checks. Whatever is a fault in a text is also a fault in a name, at the
// same offset; the rows with a name fault alone show what names forbid in addition, such as tab,
// newline and direction marks.
TEST(PlainText, TextAndNamesAtEveryKindOfFault) {
  // Reported for bytes that form no character. It lies above U+10FFFF, so it cannot be mistaken
  // for a real code point.
  constexpr uint32_t kNotUtf8 = 0xFFFFFFFFu;
  struct Case {
    std::string label;
    std::string text;
    // Offsets count bytes and point to where the faulty sequence begins: "ab" followed by a
    // cut-off character gives 2.
    std::optional<size_t> textFault;  // offset, nullopt when the text is plain
    std::optional<size_t> nameFault;
    uint32_t codePoint = 0;
  };
  // The NUL row passes its length of 3, since a string built from the bare literal would end at
  // the NUL.
  const Case cases[] = {
      {"empty", "", std::nullopt, std::nullopt},
      {"letters of several scripts", "N\xc3\xba\xc3\xb1" "ez \xd7\x90 \xe2\x82\xac \xf0\x9f\x98\x80", std::nullopt, std::nullopt},
      {"tab", "a\tb", std::nullopt, 1, '\t'},
      {"newline", "a\nb", std::nullopt, 1, '\n'},
      {"carriage return", "a\rb", 1, 1, '\r'},
      {"NUL", std::string("a\0b", 3), 1, 1, 0},
      {"escape", "\x1b[31m", 0, 0, 0x1B},
      {"DEL", "a\x7f", 1, 1, 0x7F},
      {"C1 next line", "ab\xc2\x85", 2, 2, 0x85},
      {"C1 last", "\xc2\x9f", 0, 0, 0x9F},
      {"no-break space is no control", "\xc2\xa0", std::nullopt, std::nullopt},
      {"lone continuation byte", "a\x80", 1, 1, kNotUtf8},
      {"ff fe", "\xff\xfe", 0, 0, kNotUtf8},
      {"overlong slash", "\xc0\xaf", 0, 0, kNotUtf8},
      {"overlong three bytes", "\xe0\x80\xaf", 0, 0, kNotUtf8},
      {"surrogate", "x\xed\xa0\x80", 1, 1, kNotUtf8},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 0, 0, kNotUtf8},
      {"cut short at the end", "ab\xe2\x82", 2, 2, kNotUtf8},
      {"U+10FFFF itself", "\xf4\x8f\xbf\xbf", std::nullopt, std::nullopt},
      {"noncharacter U+FFFE", "\xef\xbf\xbe", 0, 0, 0xFFFE},
      {"noncharacter U+FFFF", "\xef\xbf\xbf", 0, 0, 0xFFFF},
      {"replacement character", "\xef\xbf\xbd", std::nullopt, std::nullopt},
      {"right-to-left override", "Ana\xe2\x80\xae", std::nullopt, 3, 0x202E},
      {"left-to-right embedding", "\xe2\x80\xaa" "a", std::nullopt, 0, 0x202A},
      {"first strong isolate", "a\xe2\x81\xa8", std::nullopt, 1, 0x2068},
      {"pop directional isolate", "\xe2\x81\xa9", std::nullopt, 0, 0x2069},
      {"right-to-left mark", "\xe2\x80\x8f", std::nullopt, 0, 0x200F},
      {"line separator", "a\xe2\x80\xa8" "b", std::nullopt, 1, 0x2028},
      {"paragraph separator", "\xe2\x80\xa9", std::nullopt, 0, 0x2029},
      {"zero-width joiner stays (emoji sequences)", "\xe2\x80\x8d", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto text = FindPlainTextFault(c.text);
    const auto name = FindPlainNameFault(c.text);
    // These must be assertions that stop the test, because the expected offsets are dereferenced
    // below and may be empty.
    ASSERT_EQ(text.has_value(), c.textFault.has_value());
    ASSERT_EQ(name.has_value(), c.nameFault.has_value());
    if (text) {
      EXPECT_EQ(text->offset, *c.textFault);
    }
    if (name) {
      EXPECT_EQ(name->offset, *c.nameFault);
      EXPECT_EQ(name->codePoint, c.codePoint);
    }
    // The yes-or-no forms must agree with the searches that report a position.
    EXPECT_EQ(IsPlainText(c.text), !c.textFault);
    EXPECT_EQ(IsPlainName(c.text), !c.nameFault);
  }
}

}  // namespace
}  // namespace Terrace
