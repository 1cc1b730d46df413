// The penalty game's pure pieces: the document records (defaults, wrong types, the
// sample), the score body's exact bytes and its signature, the leaderboard
// URL and row names, the game's texts in the fan's language.
#include <gtest/gtest.h>

#include "penalty/game_logic.h"
#include "penalty/leaderboard.h"
#include "penalty/mediater.h"
#include "penalty/penalty_config.h"
#include "penalty/score_system.h"
#include "platform/digests.h"
#include "tests/penalty/penalty_fixture.h"

using namespace Penalty;

TEST(PenaltyDocument, TheSampleDocumentParsesWithEveryBlock) {
  auto model = ParseConfigModel(Terrace::Testing::SourceFile("content/documents/kzq/shared/penaltygame/config_QMB.json"));
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->global.useCache);
  EXPECT_FALSE(model->global.crc.empty());
  EXPECT_EQ(model->penalty.club.name, "CF Marisma");
  EXPECT_FALSE(model->penalty.texts.byLanguage.For("es").shareText.empty());
  EXPECT_EQ(model->penalty.totalNumberOfImages, 41);
  // The placeholder comes through parsing untouched; filling in the service's address is not the
  // parser's work.
  EXPECT_EQ(model->penalty.scoreURL, "{{SERVICE_URL}}/penalty/score");
  EXPECT_EQ(model->penalty.leaderboard.endpoint, "{{SERVICE_URL}}/penalty/leaderboard");
  EXPECT_FALSE(model->penalty.menu.playButton.tap.empty());
  EXPECT_FALSE(model->penalty.wall.teamLogo.empty());
  EXPECT_FALSE(model->penalty.tutorial.arrow_curve.empty());
  EXPECT_FALSE(model->penalty.game.lifeImages_3.empty());
}

TEST(PenaltyDocument, AbsentAndMistypedKeysKeepTheirDefaults) {
  // A value of the wrong type is dropped on its own and does not fail the document: the string
  // "41" leaves the count at 0, the number 1 is not taken as true, and the text given for gameOver
  // leaves that block at its defaults. Unknown keys are ignored.
  auto model = ParseConfigModel(R"({"global": {"useCache": "yes"},
    "penalty": {"totalNumberOfImages": "41", "isTutorialOn": true, "isTournamentOn": 1, "color": 12,
                "menu": {"playButton": {"normal": "n.png"}}, "gameOver": "none", "unknown": {"a": 1}}})");
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->global.useCache);
  EXPECT_EQ(model->penalty.totalNumberOfImages, 0);
  EXPECT_TRUE(model->penalty.isTutorialOn);
  EXPECT_FALSE(model->penalty.isTournamentOn);
  EXPECT_EQ(model->penalty.color, "");
  EXPECT_EQ(model->penalty.menu.playButton.normal, "n.png");
  // A block that is only partly given keeps defaults for the rest: normal is set and tap stays
  // empty.
  EXPECT_EQ(model->penalty.menu.playButton.tap, "");
  EXPECT_EQ(model->penalty.gameOver.gameOverBg, "");
  EXPECT_EQ(model->penalty.leaderboard.endpoint, "");
}

TEST(PenaltyDocument, TextThatIsNoObjectGivesNoModel) {
  // Two kinds of bad text: JSON that is valid but has no object at the top, such as [] or null,
  // and text that does not parse, such as the cut-off object or an HTML error page.
  for (const char* text : {"", "[]", "{\"penalty\": ", "null", "\"config\"", "<html>404</html>"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseConfigModel(text));
  }
}

TEST(PenaltyScore, TheBodyHasTheServicesExactSpacingAndTheSignatureItsFieldOrder) {
  // The quote, the accent and the spaces around the e-mail are there on purpose, as body and
  // signature treat them differently.
  const auto s = BuildScoreSubmission("Ana", "Garc\"ía", " ana@example.com ", "0f8a3c1e-5b2d-4e7f-9a6b-1c2d3e4f5a6b",
                                      1, "marisma_2024", "SECRET", "http://h/penalty/score", 1700000000);
  EXPECT_EQ(s.userName, "A Garc\"ía");
  // Compared byte for byte: the quote is escaped, the e-mail trimmed, the score sent as a string,
  // and valid as a number with a space after its colon. Building this with a general JSON writer
  // could change the spacing.
  EXPECT_EQ(s.body,
            "{\"user\": {\"userName\":\"A Garc\\\"ía\",\"userEmail\":\"ana@example.com\","
            "\"sessionId\":\"0f8a3c1e-5b2d-4e7f-9a6b-1c2d3e4f5a6b\",\"score\":{\"score\":\"1\","
            "\"targetName\":\"marisma_2024\",\"valid\": 1}}}");
  EXPECT_EQ(s.ts, "1700000000");
  // The e-mail as stored (untrimmed); the accented letter signed as "?".
  EXPECT_EQ(s.sign, Terrace::Sha512Hex("A Garc\"?a ana@example.com 0f8a3c1e-5b2d-4e7f-9a6b-1c2d3e4f5a6b1"
                                       "marisma_2024SECRET1700000000"));
  // SHA-512 gives 64 bytes, so 128 hex digits.
  EXPECT_EQ(s.sign.size(), 128u);
  EXPECT_EQ(s.url, "http://h/penalty/score?ts=1700000000&sign=" + s.sign);
}

TEST(PenaltyScore, TheUserNameTakesTheFirstWholeCharacter) {
  // "Á" takes two bytes in UTF-8, so cutting after one byte would send a broken character. An
  // empty first name still leaves the joining space, as in " Solo".
  EXPECT_EQ(SubmittedUserName("Álvaro", "Núñez"), "Á Núñez");
  EXPECT_EQ(SubmittedUserName("###", "###"), "# ###");
  EXPECT_EQ(SubmittedUserName("", "Solo"), " Solo");
  // One "?" for the whole letter, not one for each of its two bytes.
  EXPECT_EQ(GetSHA512_Managed("Á"), Terrace::Sha512Hex("?"));
}

TEST(PenaltyLeaderboard, TheMonthlyUrlAppendsToTheWholeUrl) {
  EXPECT_EQ(LeaderboardUrl("http://h/penalty/leaderboard", false), "http://h/penalty/leaderboard");
  EXPECT_EQ(LeaderboardUrl("http://h/penalty/leaderboard", true), "http://h/penalty/leaderboard_monthly");
  EXPECT_EQ(LeaderboardUrl("http://h/board.json", true), "http://h/board.json_monthly");
  // The suffix goes at the very end, even after a file extension or a query; the URL is not taken
  // apart.
  EXPECT_EQ(LeaderboardUrl("http://h/board?club=7", true), "http://h/board?club=7_monthly");
}

// A signed-out player's goals go out as "# ###" (the profile's defaults): the row names a
// guest instead. A '#' inside a real name stays.
TEST(PenaltyLeaderboard, RowNamesKeepAtMostTwoWordsAndNameSignedOutPlayersAsGuests) {
  struct Case {
    int index;
    const char* userName;
    const char* row;
  };
  // The index counts from 0 and the row from 1. A name made up of nothing but '#' and blanks, or
  // an empty one, becomes the guest, while "A #10" keeps its second word.
  const Case cases[] = {{0, "A B C", "1. A B"},     {0, "Zidane", "1. Zidane"},      {9, "L Ortega", "10. L Ortega"},
                        {2, "# ###", "3. Invitado"}, {4, "###", "5. Invitado"},       {1, "", "2. Invitado"},
                        {3, "  # ", "4. Invitado"},  {0, "A #10", "1. A #10"}};
  for (const auto& c : cases) EXPECT_EQ(LeaderboardRowName(c.index, c.userName, "Invitado"), c.row) << c.userName;
}

// The fan's language from feature_locale, the document's rewordings over the built-in
// texts (an empty one keeps the built-in), and the share text's placeholders.
TEST(PenaltyTexts, TheFansLanguageTheDocumentsRewordingsAndTheShareText) {
  struct Case {
    const char* locale;
    const char* language;  // the built-in texts it reads
  };
  const Case cases[] = {{"es-ES", "es"}, {"ca-ES", "ca"}, {"eu_ES", "eu"},
                        {"EN-gb", "en"}, {"en", "en"},     {"fr-FR", "es"},
                        {"", "es"}};
  // Compares addresses, so the locale has to lead to the very same set of texts. Case and the
  // separator (- or _) make no difference, and an unknown or empty locale falls back to Spanish.
  for (const auto& c : cases) EXPECT_EQ(&BuiltInTexts(c.locale), &BuiltInTexts(c.language)) << c.locale;

  auto document = Terrace::Json::Parse<ConfigModel>(
      R"({"penalty": {"texts": {"ca": {"retry": "TORNA-HI", "leave": ""}, "es": {"retry": "OTRA VEZ"}}}})");
  ASSERT_TRUE(document);
  const PenaltyTexts catalan = TextsFor("ca", &document->penalty.texts);
  EXPECT_EQ(catalan.retry, "TORNA-HI");
  EXPECT_EQ(catalan.leave, BuiltInTexts("ca").leave);
  EXPECT_EQ(catalan.loadError, BuiltInTexts("ca").loadError);
  // The document rewords retry for ca and es but not for en, so English keeps its built-in text
  // and borrows none from another language.
  EXPECT_EQ(TextsFor("en", &document->penalty.texts).retry, BuiltInTexts("en").retry);
  for (const char* l : {"es", "ca", "eu", "en"}) {
    const PenaltyTexts& t = BuiltInTexts(l);
    for (const std::string* text : {&t.loading, &t.connectionError, &t.loadError, &t.retry, &t.leave, &t.noLives,
                                    &t.guestPlayer, &t.skipTutorial, &t.shareText, &t.bestScore})
      EXPECT_FALSE(text->empty());
  }

  const PenaltyTexts& es = BuiltInTexts("es");
  // {goals} brings the number with its noun, singular for 1 and plural for 3, while {score} is the
  // bare number.
  EXPECT_EQ(FillShareText("{goals} ({score}) de {best} en el {club}", 1, 4, "CF Marisma", es),
            "1 gol (1) de 4 en el CF Marisma");
  EXPECT_EQ(FillShareText("{goals}, {goals}", 3, 3, "", es), "3 goles, 3 goles");
  // Text that has been filled in is not searched again: a club named "{club}" appears as it is.
  // Rescanning the result would replace the same placeholder for ever.
  EXPECT_EQ(FillShareText("{club}{club}", 0, 0, "{club}", es), "{club}{club}");
}
