// The style a club's palette gives: its colours over the neutral look, a colour left out
// the neutral one, and a colour that does not read the whole neutral look, named in the
// player's log line.
#include <gtest/gtest.h>

#include "common/ui_kit/club_look.h"
#include "tests/support/test_player.h"

using namespace Terrace;

namespace {

TEST(ClubLook, APaletteGivesItsColoursOverTheNeutralLook) {
  const UiStyle neutral;
  ClubPalette palette;
  palette.primary = "#7A1F2B";
  palette.textOnSurface = "white";
  std::string why;
  const auto style = StyleFromPalette(palette, &why);
  ASSERT_TRUE(style) << why;
  EXPECT_NEAR(style->primary.r, 0x7A / 255.f, 1e-4);
  EXPECT_NEAR(style->primary.b, 0x2B / 255.f, 1e-4);
  EXPECT_EQ(style->textOnSurface, (Vector4{1, 1, 1, 1}));
  EXPECT_EQ(style->secondary, neutral.secondary);  // left out: the neutral look's
  EXPECT_EQ(style->background, neutral.background);

  EXPECT_EQ(StyleFromPalette(ClubPalette{})->primary, neutral.primary);  // no palette at all
}

TEST(ClubLook, AColourThatDoesNotReadGivesThePlayerTheNeutralLook) {
  struct Case {
    const char* secondary;
    const char* named;
  };
  for (const Case& c : {Case{"#EDBA3", "secondary \"#EDBA3\""}, Case{"goldish", "secondary \"goldish\""},
                        Case{"#EDBA33 ", "secondary \"#EDBA33 \""}}) {
    SCOPED_TRACE(c.secondary);
    ClubPalette palette;
    palette.primary = "#7A1F2B";
    palette.secondary = c.secondary;
    std::string why;
    EXPECT_FALSE(StyleFromPalette(palette, &why));
    EXPECT_EQ(why, c.named);

    Testing::TestPlayer t;
    ClubDocument club;
    club.name = "Racing Albufera";
    club.palette = palette;
    UseClubDocument(t.player(), club);
    EXPECT_EQ(ClubLook::Of(t.player()).style.primary, UiStyle{}.primary) << "half a club's colours";
    EXPECT_EQ(ClubStyle().primary, UiStyle{}.primary);
    EXPECT_EQ(ClubLook::Of(t.player()).document.name, "Racing Albufera");  // the name stays the club's
    EXPECT_TRUE(t.log().Contains(std::string("Club palette unreadable, the neutral look instead: ") + c.named));
  }
}

}  // namespace
