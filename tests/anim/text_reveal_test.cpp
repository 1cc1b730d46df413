// The text reveal: progression from left to right, scrambled tail, UTF-8 safety.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/text_reveal.h"

using namespace Terrace;

namespace {

// Samples text scramblers at chosen progress values and checks which characters are final and
// which are still random. Text is split into code points before counting, so accented letters and
// emoji count as one character each, and the helper here checks that the tail from a given index
// comes from an allowed set of single-byte characters. Each call to At draws new random
// characters, so the order of calls matters where two scramblers are compared.
bool AllFrom(const std::vector<std::string>& cps, size_t from, std::string_view set) {
  for (size_t i = from; i < cps.size(); ++i)
    if (cps[i].size() != 1 || set.find(cps[i][0]) == std::string_view::npos) return false;
  return true;
}

TEST(TextReveal, RevealsTheTargetFromTheLeftWithTheRestScrambled) {
  TextScrambler s("GOAL!!", TextReveal{ScrambleSet::Numerals}, 7);
  struct Step {
    float progress;
    std::string revealed;
  };
  // The revealed count is progress times length, rounded down: 0.84 * 6 = 5.04 gives five letters,
  // and so does 0.99 * 6 = 5.94.
  const Step steps[] = {{0.0f, ""}, {0.2f, "G"}, {0.5f, "GOA"}, {0.84f, "GOAL!"}, {0.99f, "GOAL!"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.progress);
    const std::string text = s.At(step.progress);
    ASSERT_EQ(text.size(), 6u);  // always as long as the target
    EXPECT_EQ(text.substr(0, step.revealed.size()), step.revealed);
    EXPECT_TRUE(AllFrom(SplitCodePoints(text), step.revealed.size(), "0123456789")) << text;
  }
  EXPECT_EQ(s.At(1.0f), "GOAL!!");
  EXPECT_EQ(s.At(3.0f), "GOAL!!");
}

TEST(TextReveal, ScrambledCharactersChangeFromFrameToFrameAndRepeatWithTheSeed) {
  TextScrambler a("ABCDEFGHIJKLMNOP", TextReveal{}, 42);
  TextScrambler b("ABCDEFGHIJKLMNOP", TextReveal{}, 42);
  TextScrambler c("ABCDEFGHIJKLMNOP", TextReveal{}, 43);
  // Same progress, two calls: the difference shows that each call moves the random sequence on.
  const std::string a1 = a.At(0), a2 = a.At(0);
  EXPECT_NE(a1, a2);
  // The second scrambler must be called in the same order to repeat both texts.
  EXPECT_EQ(a1, b.At(0));
  EXPECT_EQ(a2, b.At(0));
  EXPECT_NE(a1, c.At(0));
}

TEST(TextReveal, KeepsSpacesAndCountsAccentedLettersAsOneCharacter) {
  const std::string target = "¡Gol de Peña!";
  TextScrambler s(target, TextReveal{ScrambleSet::Custom, "#@€"}, 1);
  const size_t n = SplitCodePoints(target).size();
  // Thirteen characters but fifteen bytes, as two of them take two bytes each in UTF-8.
  ASSERT_EQ(n, 13u);
  for (size_t shown = 0; shown <= n; ++shown) {
    // Half a step is added so that rounding can't change the count: three shown gives 3.5 / 13.
    // The last round goes past 1 and shows the whole text.
    const float progress = (static_cast<float>(shown) + 0.5f) / static_cast<float>(n);
    const auto cps = SplitCodePoints(s.At(progress));
    ASSERT_EQ(cps.size(), n);
    const auto want = SplitCodePoints(target);
    for (size_t i = 0; i < n; ++i) {
      if (i < shown || want[i] == " ") {
        EXPECT_EQ(cps[i], want[i]) << "at " << i << " with " << shown << " shown";
      } else {
        EXPECT_TRUE(cps[i] == "#" || cps[i] == "@" || cps[i] == "€") << cps[i];
      }
    }
  }
}

TEST(TextReveal, WithoutScrambleTheTextGrowsFromEmpty) {
  TextScrambler s("Hello", TextReveal{ScrambleSet::None}, 0);
  EXPECT_EQ(s.At(0), "");
  // 0.41 * 5 = 2.05, so two letters.
  EXPECT_EQ(s.At(0.41f), "He");
  EXPECT_EQ(s.At(1), "Hello");
}

TEST(TextReveal, BrokenUtf8SplitsWithoutLoss) {
  // Holds a lead byte without its follower, a cut three-byte sequence, a byte that UTF-8 doesn't
  // use and a whole emoji. The literals are split because b and c are hex digits and would be read
  // as part of the escape before them.
  const std::string bad = std::string("a\xC3") + "b\xE2\x82" + "\xFF" + "c\xF0\x9F\x98\x80";
  const auto cps = SplitCodePoints(bad);
  std::string joined;
  for (auto& cp : cps) joined += cp;
  EXPECT_EQ(joined, bad);
  EXPECT_EQ(cps.back(), "\xF0\x9F\x98\x80");  // a valid emoji stays whole
  TextScrambler s(bad, TextReveal{}, 3);
  EXPECT_EQ(s.At(1), bad);
  // Broken pieces must keep their places in the scrambled text too, so the count doesn't change
  // half way.
  EXPECT_EQ(SplitCodePoints(s.At(0.5f)).size(), cps.size());
}

}  // namespace
