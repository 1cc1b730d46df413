// Text: UTF-8 decoding, glyphs for Latin accents, line breaks, wrapping, alignment,
// truncation, best fit, and labels drawn crisp from an atlas at the screen's scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/ui/font.h"
#include "engine/ui/text.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_fonts.h"
#include "engine/ui/utf8.h"
#include "tests/ui/ui_fixture.h"

using namespace Terrace;
using Terrace::Testing::UiFixture;

namespace {

// Tests run at two levels. The layout tests call LayoutText directly with a DejaVu atlas at 40 px
// and scale 1, then check line, caret and glyph records against widths and metrics taken from the
// same atlas. The component tests put a Text on the fixture's canvas and read the draw list or the
// size it settled on, so they also cover the choice of atlas for the screen size. Expectations
// come from the font itself rather than fixed pixel numbers, with small tolerances. y grows
// upwards throughout, so later lines have lower baselines.
std::shared_ptr<Font> LoadDejaVu() {
  const std::string dir = UiFonts::FontDirectory();
  auto f = Font::Load(dir + "/DejaVuSans.ttf", dir + "/DejaVuSans-Bold.ttf");
  EXPECT_TRUE(f.Ok()) << f.ErrorText();
  return f.Ok() ? f.Value() : nullptr;
}

TEST(Utf8Test, DecodesAccentsAndReplacesMalformedBytes) {
  EXPECT_EQ(DecodeUtf8("¡ñçàéü·l·"), U"¡ñçàéü·l·");
  EXPECT_EQ(DecodeUtf8("\xC3\xB1").size(), 1u);
  // Malformed input gives one U+FFFD per offending byte, not one per bad sequence: the two-byte
  // overlong slash gives two and the three-byte surrogate half gives three. The last row is a
  // valid four-byte sequence and must come out as a single code point.
  struct Case {
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"a\x80z", U"a\uFFFDz"},        // stray continuation byte
      {"\xC3", U"\uFFFD"},            // truncated sequence
      {"\xC0\xAF", U"\uFFFD\uFFFD"},  // overlong slash
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate half
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected);
  const std::u32string round = U"Català: l·l, ¿qué? ñandú";
  EXPECT_EQ(DecodeUtf8(EncodeUtf8(round)), round);
}

class TextLayoutTest : public ::testing::Test {
 protected:
  std::shared_ptr<Font> font = LoadDejaVu();
  // A reference into the object that font owns, so font has to be declared first: members are
  // initialised in declaration order. The 40 matches the font size in settings, and Lay passes
  // scale 1.
  GlyphAtlas& atlas = font->Atlas(FontStyle::Normal, 40);
  TextSettings settings{40, 1, TextAnchor::UpperLeft, HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate};
  UiRect wide{0, 0, 2000, 1000};

  // Reads settings at the time of the call, so a test can change a field between two calls and
  // compare the results.
  TextLayout Lay(std::u32string_view text, UiRect rect) { return LayoutText(atlas, text, settings, rect, 1); }
  // Width of the text on one unwrapped line. It works on a copy of settings, so turning wrapping
  // off here does not leak into later calls of Lay.
  float Width(std::u32string_view text) {
    TextSettings s = settings;
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    return LayoutText(atlas, text, s, wide, 1).size.x;
  }
};

TEST_F(TextLayoutTest, LatinAccentsHaveGlyphsOfTheirOwn) {
  const std::u32string text = U"¡ñçàéü·l·";
  const TextLayout layout = Lay(text, wide);
  EXPECT_EQ(layout.missingGlyphs, 0);
  EXPECT_EQ(layout.glyphs.size(), text.size());  // every character has ink
  for (char32_t c : text) EXPECT_TRUE(atlas.Has(c)) << static_cast<uint32_t>(c);
  // Accented letters are drawn differently from their bases: distinct atlas cells.
  std::set<std::pair<int, int>> cells;
  for (const auto& g : layout.glyphs) cells.insert({g.atlasX, g.atlasY});
  // The text has nine characters and nine glyphs, but both middle dots share one cell, which
  // leaves eight. An accented letter falling back to its base 'l' or to a shared box would lower
  // the count.
  EXPECT_EQ(cells.size(), 8u);  // '·' appears twice
  EXPECT_EQ(Lay(U"a\u4E2Db", wide).missingGlyphs, 1);  // no CJK in DejaVu Sans
}

// Kerning tightens the gap between a pair, so it moves the second character and
// nothing after it: "LT" kerns in DejaVu Sans, "TI" does not.
TEST_F(TextLayoutTest, KerningMovesTheSecondCharacterOfItsPair) {
  const float kLT = atlas.Kerning(U'L', U'T');
  ASSERT_LT(kLT, 0) << "the font kerns L and T";
  ASSERT_EQ(atlas.Kerning(U'T', U'I'), 0);
  TextSettings s = settings;
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  const TextLayout lti = LayoutText(atlas, U"LTI", s, wide, 1);
  // The letters laid out alone give their unkerned advances, which the caret steps inside "LTI"
  // are compared with.
  const TextLayout l = LayoutText(atlas, U"L", s, wide, 1);
  const TextLayout t = LayoutText(atlas, U"T", s, wide, 1);
  ASSERT_GE(lti.caret.size(), 3u);
  // caret[i] is the position before character i, so this step is the advance of L plus the
  // negative kerning. The next step must be the plain advance of T: kerning applied a second time,
  // or to the wrong character, would show there.
  EXPECT_NEAR(lti.caret[1].x - lti.caret[0].x, l.size.x + kLT, 0.51f);
  EXPECT_NEAR(lti.caret[2].x - lti.caret[1].x, t.size.x, 0.51f);
}

TEST_F(TextLayoutTest, LineBreaksStackLinesOneLineHeightApart) {
  const TextLayout layout = Lay(U"ab\ncd\n\nef", wide);
  // The double line break makes an empty third line, which still counts and takes up a line height
  // but has no characters or glyphs.
  ASSERT_EQ(layout.lines.size(), 4u);
  for (size_t i = 1; i < layout.lines.size(); ++i)
    EXPECT_NEAR(layout.lines[i - 1].baseline - layout.lines[i].baseline, atlas.LineHeight(), 1.0f);
  EXPECT_EQ(layout.glyphs.size(), 6u);
  EXPECT_EQ(layout.lines[2].endChar - layout.lines[2].firstChar, 0);
  // Each line starts at the left edge: the caret before 'c' is at x 0 like the one before 'a'.
  EXPECT_FLOAT_EQ(layout.caret[3].x, layout.caret[0].x);
  settings.lineSpacing = 2;
  const TextLayout spaced = Lay(U"ab\ncd", wide);
  EXPECT_NEAR(spaced.lines[0].baseline - spaced.lines[1].baseline, 2 * atlas.LineHeight(), 1.0f);
}

TEST_F(TextLayoutTest, WrapsAtSpacesWithinTheWidthAndBreaksLongWords) {
  const float twoWords = Width(U"one two");
  // The extra 2 pixels keep rounding from pushing "two" to the next line. The height of 1000 is
  // generous because settings truncate lines that do not fit.
  const TextLayout wrapped = Lay(U"one two three", UiRect{0, 0, twoWords + 2, 1000});
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_EQ(wrapped.lines[0].firstChar, 0);
  // "one two " takes indices 0 to 7, so the second line starts at 8: the space at the break does
  // not lead the new line.
  EXPECT_EQ(wrapped.lines[1].firstChar, 8);  // "three"
  EXPECT_NEAR(wrapped.lines[0].width, twoWords, 1.0f);  // the trailing space does not count
  for (const auto& line : wrapped.lines) EXPECT_LE(line.width, twoWords + 2);

  const float few = Width(U"abc");
  // Without a space to break at, the word is split between letters. Ten letters in the width of
  // about three need at least three lines, and the ten glyphs checked below show that none is lost
  // at a break.
  const TextLayout broken = Lay(U"abcdefghij", UiRect{0, 0, few + 1, 1000});
  EXPECT_GE(broken.lines.size(), 3u);
  for (const auto& line : broken.lines) EXPECT_LE(line.width, few + 1.5f);
  EXPECT_EQ(broken.glyphs.size(), 10u);

  settings.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(Lay(U"one two three", UiRect{0, 0, twoWords + 2, 1000}).lines.size(), 1u);
}

TEST_F(TextLayoutTest, NineAlignmentsPlaceTheBlockInTheRectangle) {
  const UiRect rect{-500, -300, 1000, 600};
  const float w = Width(U"Hola");
  // The anchor values run row by row from the upper left: a % 3 picks left, centre or right, and a
  // / 3 picks top, middle or bottom. For example, 5 gives 5 % 3 = 2 and 5 / 3 = 1, the right edge
  // at middle height.
  for (int a = 0; a < 9; ++a) {
    settings.alignment = static_cast<TextAnchor>(a);
    const TextLayout layout = Lay(U"Hola", rect);
    ASSERT_EQ(layout.lines.size(), 1u);
    const float left = layout.caret[0].x;
    const float expectedLeft = a % 3 == 0 ? rect.XMin() : a % 3 == 1 ? rect.Center().x - w / 2 : rect.XMax() - w;
    EXPECT_NEAR(left, expectedLeft, 1.0f) << "alignment " << a;
    // Vertical placement is measured from ascender to descender, not from the ink of the letters.
    // Descender is negative, so adding it goes below the baseline.
    const float top = layout.lines[0].baseline + atlas.Ascender();
    const float bottom = layout.lines[0].baseline + atlas.Descender();
    const float expected = a / 3 == 0 ? rect.YMax() : a / 3 == 1 ? rect.Center().y : rect.YMin();
    const float actual = a / 3 == 0 ? top : a / 3 == 1 ? (top + bottom) / 2 : bottom;
    EXPECT_NEAR(actual, expected, 1.0f) << "alignment " << a;
  }
}

TEST_F(TextLayoutTest, TruncationDropsLinesThatDoNotFit) {
  const float oneLine = atlas.Ascender() - atlas.Descender();
  // The first line needs ascender to descender and each further line adds one line height, so this
  // rectangle holds exactly two lines, with 1 pixel to spare for rounding.
  const TextLayout layout = Lay(U"first\nsecond\nthird", UiRect{0, 0, 2000, oneLine + atlas.LineHeight() + 1});
  // A line that does not fit stays in the list with visible set to false; only its glyphs are left
  // out.
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_TRUE(layout.lines[0].visible);
  EXPECT_TRUE(layout.lines[1].visible);
  EXPECT_FALSE(layout.lines[2].visible);
  EXPECT_EQ(layout.glyphs.size(), 11u);  // "first" + "second"
  // Indices count the line breaks: "second" covers 6 to 11, so an index of 12 or more would belong
  // to the dropped part.
  for (const auto& g : layout.glyphs) EXPECT_LT(g.charIndex, 12);
  settings.verticalOverflow = VerticalWrapMode::Overflow;
  EXPECT_EQ(Lay(U"first\nsecond\nthird", UiRect{0, 0, 2000, oneLine}).glyphs.size(), 16u);
}

using TextComponentTest = UiFixture;

TEST_F(TextComponentTest, LabelDrawsOneAlphaQuadPerGlyphAtTheScreenScale) {
  GameObject& o = Add("Label", {0, 0}, {1, 1}, {0, 0});
  RectOf(o).Stretch(0, 0, 0, 0);
  Text& text = o.AddComponent<Text>();
  text.text = "Vota al millor jugador: ¡Sí, ñ!";
  text.fontSize = 48;
  text.color = {1, 0.5f, 0, 1};
  const UiDrawList& list = canvas->BuildDrawList();
  ASSERT_EQ(list.Commands().size(), 1u);
  EXPECT_TRUE(list.Commands()[0].alphaOnlyTexture);
  ASSERT_TRUE(list.Commands()[0].texture);
  const size_t inked = DecodeUtf8(text.text).size() - 5;  // five spaces
  // Spaces produce no quad. Each of the other 26 characters takes two triangles, six indices,
  // which makes 156.
  EXPECT_EQ(list.Indices().size(), inked * 6);
  EXPECT_EQ(list.Vertices()[0].color, (Vector4{1, 0.5f, 0, 1}));
  EXPECT_EQ(text.LaidOutFontSize(), 48);
  // The atlas holds the glyphs at 48 px here; at half the screen size at 24 px.
  auto font = UiFonts::Of(player).Default();
  ASSERT_TRUE(font);
  // Vertices 0 and 2 are opposite corners of the first glyph's quad. The height is taken before
  // the second build, because list is a reference and may be refilled by it.
  const float glyphHeight48 = list.Vertices()[2].position.y - list.Vertices()[0].position.y;
  const std::shared_ptr<Texture> atlas48 = list.Commands()[0].texture;
  EXPECT_EQ(font->Atlas(FontStyle::Normal, 48).texture(), atlas48);
  SetScreen(540, 960);
  const UiDrawList& small = canvas->BuildDrawList();
  const float glyphHeight24 = small.Vertices()[2].position.y - small.Vertices()[0].position.y;
  EXPECT_NEAR(glyphHeight24, glyphHeight48 / 2, 1.0f);
  EXPECT_NE(small.Commands()[0].texture, atlas48);
  EXPECT_EQ(font->Atlas(FontStyle::Normal, 24).texture(), small.Commands()[0].texture);
}

TEST_F(TextComponentTest, BoldUsesItsOwnFaceAndBestFitShrinksToFit) {
  GameObject& o = Add("Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {300, 60});
  Text& text = o.AddComponent<Text>();
  text.text = "Resultats";
  text.fontSize = 40;
  // Each size is read right after a plain field is changed, so the measurement has to follow the
  // current fields without an explicit refresh.
  const float regular = text.PreferredSize().x;
  text.fontStyle = FontStyle::Bold;
  const float bold = text.PreferredSize().x;
  EXPECT_GT(bold, regular);

  text.text = "Partit de la setmana";
  text.resizeTextForBestFit = true;
  text.resizeTextMinSize = 10;
  text.resizeTextMaxSize = 60;
  // With wrapping off the text stays on one line, so the 300 pixel width is what forces the size
  // down.
  text.horizontalOverflow = HorizontalWrapMode::Overflow;
  const TextLayout& layout = text.Layout();
  // The upper limit of 60 lies above fontSize, so a result under 40 shows that the fit decided the
  // size.
  EXPECT_LT(text.LaidOutFontSize(), 40);
  EXPECT_GE(text.LaidOutFontSize(), 10);
  EXPECT_LE(layout.size.x, 300.5f);
  EXPECT_LE(layout.size.y, 60.5f);
}

TEST(FontTest, BadFontDataIsAnErrorNotACrash) {
  auto missing = Font::Load("/nonexistent/font.ttf");
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.ErrorText().find("/nonexistent/font.ttf"), std::string::npos);
  // A hundred bytes of the same value form no font, so parsing has to fail through the result, as
  // opening a missing file does.
  auto garbage = Font::FromMemory(std::vector<unsigned char>(100, 7));
  EXPECT_FALSE(garbage.Ok());
}

}  // namespace
