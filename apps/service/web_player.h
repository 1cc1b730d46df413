// What the service adds to the browser's player it serves under /play/: the page's
// settings script (where the content host and the game service are, and the app's
// signing keys, which any copy of the club's app carries as well) and the choice of a
// compressed file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace Terrace::Service {

// "window.terraceSettings = {...};" for the page at /play/: both hosts at `publicUrl`, and
// the player's settings (name, value) it reads as environment variables.
std::string WebPlayerSettingsScript(std::string_view publicUrl,
                                    std::span<const std::pair<std::string_view, std::string_view>> environment);

// Whether an Accept-Encoding header takes gzip (and does not refuse it with q=0).
bool AcceptsGzip(std::string_view acceptEncoding);

}  // namespace Terrace::Service
