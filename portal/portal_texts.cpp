/*
 * Holds the portal's own wording as one constant record per language and picks the record for a
 * locale through a shared language table. The records are views of string literals, so copying
 * them into the table copies no text and leaves nothing to free.
 */
#include "portal/portal_texts.h"

#include "common/documents/languages.h"

namespace ARPortalSubmodule {

namespace {

// The fields must stay in the order PortalTexts declares them, and one left out would compile as
// an empty text.
constexpr PortalTexts kSpanish{
    .noConnection = "No podemos conectar con el club. Comprueba tu conexión a internet: lo seguimos intentando.",
    .notAvailable = "El tour virtual no está disponible en este momento. Inténtalo de nuevo más tarde.",
    .retry = "REINTENTAR",
    .leave = "SALIR",
    .share = "¡Mira mi foto en el tour virtual del estadio!",
    .loading = "Cargando...",
    .slowInternet = "Internet lento o sin conexión. Por favor, comprueba tus ajustes de internet",
};
constexpr PortalTexts kEnglish{
    .noConnection = "We can't reach the club. Check your internet connection: we'll keep trying.",
    .notAvailable = "The virtual tour isn't available right now. Please try again later.",
    .retry = "TRY AGAIN",
    .leave = "EXIT",
    .share = "Check out my photo from the stadium's virtual tour!",
    .loading = "Loading...",
    .slowInternet = "Slow or no internet connection. Please check your internet settings",
};
// Button labels shrink to fit their width, so a long one such as this retry text, 17 characters
// against 10 in Spanish, is drawn smaller.
constexpr PortalTexts kCatalan{
    .noConnection = "No podem connectar amb el club. Comprova la connexió a internet: ho continuem intentant.",
    .notAvailable = "El tour virtual no està disponible ara mateix. Torna-ho a provar més tard.",
    .retry = "TORNA-HO A PROVAR",
    .leave = "SURT",
    .share = "Mira la meva foto al tour virtual de l'estadi!",
    .loading = "Carregant...",
    .slowInternet = "Internet lent o sense connexió. Si us plau, comprova la configuració d'internet",
};
constexpr PortalTexts kBasque{
    .noConnection = "Ezin gara klubarekin konektatu. Egiaztatu interneteko konexioa: saiatzen jarraituko dugu.",
    .notAvailable = "Tour birtuala ez dago erabilgarri une honetan. Saiatu berriro geroago.",
    .retry = "SAIATU BERRIRO",
    .leave = "IRTEN",
    .share = "Begiratu nire argazkia estadioko tour birtualean!",
    .loading = "Kargatzen...",
    .slowInternet = "Internet motela edo konexiorik gabe. Mesedez, egiaztatu interneteko ezarpenak",
};

}  // namespace

// The table is built on the first call and lives until the program ends. A new language needs its
// own record above and a row here; "eu", for example, leads to kBasque.
const PortalTexts& TextsFor(std::string_view locale) {
  static const Terrace::Languages::PerLanguage<PortalTexts> kTexts{
      {"es", kSpanish}, {"en", kEnglish}, {"ca", kCatalan}, {"eu", kBasque}};
  return kTexts.For(locale);
}

}  // namespace ARPortalSubmodule
