// A snapshot of environment variables, handed to whatever reads them at start-up
// (settings, the device's locale, the data folder) so that tests never depend on the
// real environment. Not a live view: a later setenv() is not seen.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Terrace {

using Environment = std::map<std::string, std::string, std::less<>>;

// Every variable of this process, read once.
Environment CurrentEnvironment();

// The variable's value, or "" when it is unset.
std::string EnvironmentValue(const Environment& environment, std::string_view name);

}  // namespace Terrace
