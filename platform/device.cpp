/*
 * Derives the device's locale from the first non-empty locale variable and normalises its
 * spelling.
 */
#include "platform/device.h"

#include <cctype>

namespace Terrace {

// Cuts the codeset and modifier, then splits at the first separator: "ES_es.UTF-8" becomes
// "ES_es", then "es" and "ES".
std::string LocaleFromPosixName(std::string_view name) {
  // language[_territory][.codeset][@modifier]
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "en_US";
  size_t separator = name.find_first_of("_-");
  std::string language(name.substr(0, separator));
  std::string country = separator == std::string_view::npos ? std::string() : std::string(name.substr(separator + 1));
  // The cast matters: tolower is undefined for negative char values.
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Reached by names such as "_US", which have a country but no language.
  if (language.empty()) return "en_US";
  return country.empty() ? language : language + "_" + country;
}

DesktopDevice::DesktopDevice(const Environment& environment) {
  std::string name;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    name = EnvironmentValue(environment, variable);
    if (!name.empty()) break;
  }
  locale_ = LocaleFromPosixName(name);
}

DesktopDevice::DesktopDevice() : DesktopDevice(CurrentEnvironment()) {}

}  // namespace Terrace
