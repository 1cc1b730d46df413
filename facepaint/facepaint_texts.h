// Face paint's own texts for the moments the club's language document cannot help: the
// service could not be reached (so the document may never have arrived), no camera, and
// the retry and back controls. In the fan's language: the host's face paint locale, else
// the feature locale (Spanish when absent, as the popup's texts), through the language
// table; a language without texts here reads its fallback's.
#pragma once

#include <string>
#include <string_view>

namespace Terrace {
class Player;
}

namespace Facepaint {

struct FacepaintTexts {
  std::string_view connection;     // the club could not be reached
  std::string_view somethingWrong; // anything else went wrong
  std::string_view retry;
  std::string_view back;
  std::string_view noCamera;
  std::string_view loading;
  std::string_view decline;        // the start-up popup's decline control
};

// The texts of a language code ("es", "en_GB", "ca-ES"); Spanish for any other.
const FacepaintTexts& FacepaintTextsOf(std::string_view locale);
// The fan's texts.
const FacepaintTexts& FacepaintTextsFor(Terrace::Player& player);

}  // namespace Facepaint
