#include "portal/portal_texts.h"

namespace ARPortalSubmodule {

namespace {

constexpr PortalTexts kSpanish{
    .noConnection = "No podemos conectar con el club. Comprueba tu conexión a internet: lo seguimos intentando.",
    .notAvailable = "El tour virtual no está disponible en este momento. Inténtalo de nuevo más tarde.",
    .retry = "REINTENTAR",
    .leave = "SALIR",
    .share = "¡Mira mi foto en el tour virtual del estadio!",
};
constexpr PortalTexts kEnglish{
    .noConnection = "We can't reach the club. Check your internet connection: we'll keep trying.",
    .notAvailable = "The virtual tour isn't available right now. Please try again later.",
    .retry = "TRY AGAIN",
    .leave = "EXIT",
    .share = "Check out my photo from the stadium's virtual tour!",
};
constexpr PortalTexts kCatalan{
    .noConnection = "No podem connectar amb el club. Comprova la connexió a internet: ho continuem intentant.",
    .notAvailable = "El tour virtual no està disponible ara mateix. Torna-ho a provar més tard.",
    .retry = "TORNA-HO A PROVAR",
    .leave = "SURT",
    .share = "Mira la meva foto al tour virtual de l'estadi!",
};
constexpr PortalTexts kBasque{
    .noConnection = "Ezin gara klubarekin konektatu. Egiaztatu interneteko konexioa: saiatzen jarraituko dugu.",
    .notAvailable = "Tour birtuala ez dago erabilgarri une honetan. Saiatu berriro geroago.",
    .retry = "SAIATU BERRIRO",
    .leave = "IRTEN",
    .share = "Begiratu nire argazkia estadioko tour birtualean!",
};

}  // namespace

const PortalTexts& TextsFor(std::string_view locale) {
  const std::string_view code = locale.substr(0, locale.find_first_of("-_"));
  if (code == "en") return kEnglish;
  if (code == "ca") return kCatalan;
  if (code == "eu") return kBasque;
  return kSpanish;
}

}  // namespace ARPortalSubmodule
