// What the service adds to the browser's player it serves under /play/: the page's
// settings script (where the content host and the game service are, and the app's
// signing keys, which any copy of the club's app carries as well) and the choice of a
// compressed file.
#pragma once

#include <string>
#include <string_view>

namespace Terrace::Service {

struct ServiceSecrets;

// "window.terraceSettings = {...};" for the page at /play/.
std::string WebPlayerSettingsScript(std::string_view publicUrl, const ServiceSecrets& secrets);

// Whether an Accept-Encoding header takes gzip (and does not refuse it with q=0).
bool AcceptsGzip(std::string_view acceptEncoding);

}  // namespace Terrace::Service
