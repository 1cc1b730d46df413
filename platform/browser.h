// Opening a web page in the device's browser (a contest page, a hotspot's link). An
// interface with a desktop form (the desktop's browser through xdg-open), a host form
// (platform/host_bridge/host_services.h: the club's host app is asked) and a test form
// that records the addresses. The player provides one as a service. Only http and https
// addresses are opened: a document's link must not start a local file or program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "platform/environment.h"

namespace Terrace {

class BrowserService {
 public:
  virtual ~BrowserService() = default;
  // Opens the page; an error says why it was not (not a web address, no desktop, ...).
  virtual Status OpenURL(std::string_view url) = 0;
};

// "http://..." or "https://..." (scheme in any case) with something after it.
bool IsWebAddress(std::string_view url);

// The desktop: xdg-open when a display exists; without one the page cannot be shown.
class DesktopBrowser final : public BrowserService {
 public:
  explicit DesktopBrowser(Environment environment) : environment_(std::move(environment)) {}
  Status OpenURL(std::string_view url) override;

 private:
  Environment environment_;
};

// Tests: keeps every web address it was asked to open.
class RecordingBrowser final : public BrowserService {
 public:
  Status OpenURL(std::string_view url) override;
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
};

}  // namespace Terrace
