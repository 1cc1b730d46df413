// The penalty game's own words in the fan's language: the loading and error messages
// with their retry and way back, the game-over card's reason and best score, the
// leaderboard's label for a signed-out player, the tutorial's skip control and the text
// that goes with a shared card. Spanish, Catalan, Basque and English are built in; the
// document's `texts` block may reword any of them per language (an empty text keeps the
// built-in one), and its `club` block names the club on the share card. The language is
// the host's feature_locale ("ca-ES" -> Catalan) through the language table
// (common/documents/languages.h); a language without texts here reads its fallback's.
#pragma once

#include <string>
#include <string_view>

#include "common/documents/json.h"
#include "common/documents/languages.h"

namespace Penalty {

// One language's texts. In `shareText`, {goals} stands for the goals with their word
// ("1 gol", "3 goles"), {score} for the number alone, {best} for the best score and
// {club} for the club's name.
struct PenaltyTexts {
  std::string loading;          // while the game loads
  std::string connectionError;  // the service did not answer
  std::string loadError;        // the document or its pictures could not be used
  std::string retry, leave;     // the error's two buttons
  std::string noLives;          // game over: the reason
  std::string saved, post, blocked, wide;  // game over: how the last shot ended
  std::string bestScore, newRecord;        // game over: the fan's best
  std::string guestPlayer;      // leaderboard: a player who was not signed in
  std::string leaderboardError; // leaderboard: the list did not come
  std::string skipTutorial;
  std::string goals, shareTitle;  // the share card's captions
  std::string shareText;
  std::string goal, goalsWord;  // the word after 1 and after any other number
  std::string club;             // {club} when the document names no club
};
TERRACE_JSON_RECORD(PenaltyTexts, loading, connectionError, loadError, retry, leave, noLives, saved, post, blocked,
                    wide, bestScore, newRecord, guestPlayer, leaderboardError, skipTutorial, goals, shareTitle, shareText, goal, goalsWord, club)

// The document's rewordings, by language code ("es", "ca", ...).
struct PenaltyLanguages {
  Terrace::Languages::PerLanguage<PenaltyTexts> byLanguage;
};
constexpr auto TerraceJsonFields(const PenaltyLanguages*) {
  return Terrace::Json::Fields(Terrace::Json::Field("", &PenaltyLanguages::byLanguage));
}

// The club as the share card names it.
struct Club {
  std::string name;     // as the club calls itself, e.g. "Racing Albufera"
  std::string hashtag;  // added to the shared text, e.g. "#SomosAlbufera"
};
TERRACE_JSON_RECORD(Club, name, hashtag)

// The built-in texts of a locale ("es-ES", "ca_ES", "EU", ...).
const PenaltyTexts& BuiltInTexts(std::string_view locale);
// The built-in texts with every non-empty text of the document's block for the language.
PenaltyTexts TextsFor(std::string_view locale, const PenaltyLanguages* document);
// `pattern` with {goals}, {score}, {best} and {club} filled in (the goal words of `texts`).
std::string FillShareText(std::string_view pattern, int score, int best, std::string_view club,
                          const PenaltyTexts& texts);

}  // namespace Penalty
