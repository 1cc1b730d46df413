// The few texts the portal writes itself (the rest comes in its pictures), in the fan's
// language: feature_locale's language through the language table (common/documents/languages.h).
#pragma once

#include <string>
#include <string_view>

namespace ARPortalSubmodule {

struct PortalTexts {
  std::string_view noConnection;  // the content host does not answer
  std::string_view notAvailable;  // it answers, but without a usable tour
  std::string_view retry;
  std::string_view leave;
  std::string_view share;         // the share text when the document gives none
  std::string_view loading;       // while the tour loads
  std::string_view slowInternet;  // the load takes long
};

const PortalTexts& TextsFor(std::string_view locale);

}  // namespace ARPortalSubmodule
