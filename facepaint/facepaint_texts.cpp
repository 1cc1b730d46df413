/*
 * Holds face paint's built-in texts in a constant table, one row per language, and picks a row for
 * a locale code or for a player. The player's path only works out a code from the preferences and
 * then uses the same lookup as a direct call, so the language fallback is decided in one place.
 * Callers get a reference to a row, not a text of their own.
 */
#include "facepaint/facepaint_texts.h"

#include "common/documents/languages.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"

namespace Facepaint {

namespace {

// Rows fill FacepaintTexts by position: connection, somethingWrong, retry, back, noCamera,
// loading, decline. The fields share one type, so two swapped texts would still compile.
const Terrace::Languages::PerLanguage<FacepaintTexts> kTexts{
    {"es", {"No hemos podido conectar con el club. Comprueba tu conexión y vuelve a intentarlo.",
     "¡Vaya! Algo ha fallado. Vuelve a intentarlo.", "REINTENTAR", "VOLVER",
     "No encontramos ninguna cámara. Conecta una cámara para pintarte la cara.", "CARGANDO...", "AHORA NO"}},
    {"ca", {"No hem pogut connectar amb el club. Comprova la connexió i torna-ho a provar.",
     "Vaja! Alguna cosa ha fallat. Torna-ho a provar.", "REINTENTA", "TORNA",
     "No hem trobat cap càmera. Connecta'n una per pintar-te la cara.", "CARREGANT...", "ARA NO"}},
    {"eu", {"Ezin izan dugu klubarekin konektatu. Egiaztatu konexioa eta saiatu berriro.",
     "Ene! Zerbait gaizki atera da. Saiatu berriro.", "SAIATU BERRIRO", "ITZULI",
     "Ez dugu kamerarik aurkitu. Konektatu kamera bat aurpegia margotzeko.", "KARGATZEN...", "EZ ORAIN"}},
    {"en", {"We could not reach the club. Check your connection and try again.",
     "Oops! Something went wrong. Please try again.", "TRY AGAIN", "BACK",
     "No camera found. Connect a camera to paint your face.", "LOADING...", "NOT NOW"}},
    {"fr", {"Impossible de joindre le club. Vérifie ta connexion et réessaie.",
     "Oups ! Une erreur s’est produite. Réessaie.", "RÉESSAYER", "RETOUR",
     "Aucune caméra trouvée. Branche une caméra pour te maquiller.", "CHARGEMENT...", "PLUS TARD"}},
};

}  // namespace

const FacepaintTexts& FacepaintTextsOf(std::string_view locale) {
  return kTexts.For(locale);
}

const FacepaintTexts& FacepaintTextsFor(Terrace::Player& player) {
  using namespace Terrace;
  if (auto* prefs = player.services().Find<PreferenceStore>()) {
    const std::string facepaint = PrefKeys::facepaint_locale.Read(*prefs);
    // An empty code counts as not set and falls through to the feature locale; without a
    // preference store, that key's default is used.
    if (!facepaint.empty()) return FacepaintTextsOf(facepaint);
    return FacepaintTextsOf(PrefKeys::feature_locale.Read(*prefs));
  }
  return FacepaintTextsOf(PrefKeys::feature_locale.fallback);
}

}  // namespace Facepaint
