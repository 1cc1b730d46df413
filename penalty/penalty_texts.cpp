/*
 * Holds the built-in wording in four languages and builds from it what one player reads. TextsFor
 * copies a language's built-in set and lays the document's non-empty texts over the copy;
 * FillShareText puts the scores and the club into a share pattern. The language table decides
 * which set a locale reads, and the built-in sets themselves stay unchanged.
 */
#include "penalty/penalty_texts.h"


namespace Penalty {

namespace {

// Fields follow the order in which PenaltyTexts declares them, as designated initialisers require;
// one left out would be empty, with no other language filling it in. The tokens in shareText must
// match those in FillShareText exactly, or they appear as typed.
const PenaltyTexts kSpanish{
    .loading = "Cargando...",
    .connectionError = "No hay conexión con el club.\nComprueba tu conexión a internet e inténtalo de nuevo.",
    .loadError = "No hemos podido cargar el juego.\nInténtalo de nuevo en unos minutos.",
    .retry = "REINTENTAR",
    .leave = "SALIR",
    .noLives = "SIN VIDAS",
    .saved = "El portero la ha parado",
    .post = "Al palo",
    .blocked = "La barrera la ha bloqueado",
    .wide = "Se ha ido fuera",
    .bestScore = "MEJOR MARCA",
    .newRecord = "¡NUEVO RÉCORD!",
    .guestPlayer = "Invitado",
    .leaderboardError = "No hemos podido cargar la clasificación.\nToca una pestaña para reintentar.",
    .skipTutorial = "SALTAR",
    .goals = "GOLES",
    .shareTitle = "MI TANDA DE PENALTIS",
    .shareText = "¡He marcado {goals} en los penaltis del {club}! Mi mejor marca: {best}. ¿Me superas?",
    .goal = "gol",
    .goalsWord = "goles",
    .club = "club",
};

const PenaltyTexts kCatalan{
    .loading = "Carregant...",
    .connectionError = "No hi ha connexió amb el club.\nComprova la connexió a internet i torna-ho a provar.",
    .loadError = "No hem pogut carregar el joc.\nTorna-ho a provar d'aquí a uns minuts.",
    .retry = "REINTENTA",
    .leave = "SORTIR",
    .noLives = "SENSE VIDES",
    .saved = "L'ha aturada el porter",
    .post = "Al pal",
    .blocked = "L'ha bloquejada la barrera",
    .wide = "Ha sortit fora",
    .bestScore = "MILLOR MARCA",
    .newRecord = "NOU RÈCORD!",
    .guestPlayer = "Convidat",
    .leaderboardError = "No hem pogut carregar la classificació.\nToca una pestanya per tornar-ho a provar.",
    .skipTutorial = "SALTA",
    .goals = "GOLS",
    .shareTitle = "LA MEVA TANDA DE PENALS",
    .shareText = "He marcat {goals} als penals del {club}! La meva millor marca: {best}. Em superes?",
    .goal = "gol",
    .goalsWord = "gols",
    .club = "club",
};

// The default club word carries the possessive ending its place in shareText needs. goal and
// goalsWord are equal because the noun does not change after a number: "1 gol", "3 gol".
const PenaltyTexts kBasque{
    .loading = "Kargatzen...",
    .connectionError = "Ezin dugu klubarekin konektatu.\nEgiaztatu interneteko konexioa eta saiatu berriro.",
    .loadError = "Ezin izan dugu jokoa kargatu.\nSaiatu berriro minutu batzuk barru.",
    .retry = "SAIATU BERRIRO",
    .leave = "IRTEN",
    .noLives = "BIZITZARIK GABE",
    .saved = "Atezainak gelditu du",
    .post = "Zutoinera",
    .blocked = "Hesiak blokeatu du",
    .wide = "Kanpora joan da",
    .bestScore = "MARKA ONENA",
    .newRecord = "ERREKOR BERRIA!",
    .guestPlayer = "Gonbidatua",
    .leaderboardError = "Ezin izan dugu sailkapena kargatu.\nSakatu fitxa bat berriro saiatzeko.",
    .skipTutorial = "SALTATU",
    .goals = "GOLAK",
    .shareTitle = "NIRE PENALTI SAIOA",
    .shareText = "{club} penaltietan {goals} sartu ditut! Nire marka onena: {best}. Gaindituko nauzu?",
    .goal = "gol",
    .goalsWord = "gol",
    .club = "Klubaren",
};

const PenaltyTexts kEnglish{
    .loading = "Loading...",
    .connectionError = "We can't reach the club right now.\nCheck your internet connection and try again.",
    .loadError = "We couldn't load the game.\nPlease try again in a few minutes.",
    .retry = "TRY AGAIN",
    .leave = "EXIT",
    .noLives = "NO LIVES LEFT",
    .saved = "Saved by the keeper",
    .post = "Off the post",
    .blocked = "Blocked by the wall",
    .wide = "Wide of the goal",
    .bestScore = "BEST SCORE",
    .newRecord = "NEW RECORD!",
    .guestPlayer = "Guest",
    .leaderboardError = "We couldn't load the leaderboard.\nTap a tab to try again.",
    .skipTutorial = "SKIP",
    .goals = "GOALS",
    .shareTitle = "MY PENALTY SHOOT-OUT",
    .shareText = "I scored {goals} in the {club} penalty shoot-out! My best: {best}. Can you beat me?",
    .goal = "goal",
    .goalsWord = "goals",
    .club = "club",
};

// An empty text counts as not given, so a document cannot blank a built-in text.
void Reword(std::string& text, const std::string& document) {
  if (!document.empty()) text = document;
}

// The search resumes behind the inserted value, so a value that contains the token is not expanded
// again and the loop ends. With "{best}" at 4 and the value "12", the next search starts at 6. The
// token must not be empty.
void ReplaceAll(std::string& text, std::string_view token, std::string_view value) {
  for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
    text.replace(at, token.size(), value);
}

}  // namespace

const PenaltyTexts& BuiltInTexts(std::string_view locale) {
  // Built at the first call by copying the four constants above, so that call must not come from
  // another file's static initialisation, which may run before they are filled. The returned
  // reference stays valid until the program shuts down.
  static const Terrace::Languages::PerLanguage<PenaltyTexts> kTexts{
      {"es", kSpanish}, {"ca", kCatalan}, {"eu", kBasque}, {"en", kEnglish}};
  return kTexts.For(locale);
}

PenaltyTexts TextsFor(std::string_view locale, const PenaltyLanguages* document) {
  PenaltyTexts texts = BuiltInTexts(locale);
  // Without a document, or without a block for this language, the built-in set is returned as it
  // is.
  const PenaltyTexts* given = document ? document->byLanguage.Given(locale) : nullptr;
  if (!given) return texts;
  const PenaltyTexts& d = *given;
  // A field added to PenaltyTexts needs a line here too, or its rewording is ignored. The first
  // entry alone spells out std::pair, which fixes the type of the rest.
  for (auto [text, reworded] : {std::pair{&texts.loading, &d.loading},
                                {&texts.connectionError, &d.connectionError},
                                {&texts.loadError, &d.loadError},
                                {&texts.retry, &d.retry},
                                {&texts.leave, &d.leave},
                                {&texts.noLives, &d.noLives},
                                {&texts.saved, &d.saved},
                                {&texts.post, &d.post},
                                {&texts.blocked, &d.blocked},
                                {&texts.wide, &d.wide},
                                {&texts.bestScore, &d.bestScore},
                                {&texts.newRecord, &d.newRecord},
                                {&texts.guestPlayer, &d.guestPlayer},
                                {&texts.leaderboardError, &d.leaderboardError},
                                {&texts.skipTutorial, &d.skipTutorial},
                                {&texts.goals, &d.goals},
                                {&texts.shareTitle, &d.shareTitle},
                                {&texts.shareText, &d.shareText},
                                {&texts.goal, &d.goal},
                                {&texts.goalsWord, &d.goalsWord},
                                {&texts.club, &d.club}})
    Reword(*text, *reworded);
  return texts;
}

// Tokens are filled one after another, so a later pass also sees what an earlier one inserted;
// {club} comes last, which leaves braces in a club's name as typed. An empty club leaves a gap, as
// texts.club is not consulted here.
std::string FillShareText(std::string_view pattern, int score, int best, std::string_view club,
                          const PenaltyTexts& texts) {
  std::string text(pattern);
  // Just 1 takes the singular: in English, 0 gives "0 goals" and 1 gives "1 goal".
  ReplaceAll(text, "{goals}", std::to_string(score) + " " + (score == 1 ? texts.goal : texts.goalsWord));
  ReplaceAll(text, "{score}", std::to_string(score));
  ReplaceAll(text, "{best}", std::to_string(best));
  ReplaceAll(text, "{club}", club);
  return text;
}

}  // namespace Penalty
