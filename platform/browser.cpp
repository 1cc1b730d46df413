/*
 * Checks an address before acting on it: both OpenURL forms refuse what IsWebAddress rejects, then
 * one launches it on the desktop and the other stores it.
 */
#include "platform/browser.h"

#include "platform/desktop_launch.h"

namespace Terrace {

namespace {

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
  // The unsigned cast keeps bytes above 127 from counting as negative, and so as controls.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= ' ') return false;  // no spaces or controls inside
  for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    if (StartsWithNoCase(url, scheme) && url.size() > scheme.size()) return true;
  return false;
}

Status DesktopBrowser::OpenURL(std::string_view url) {
  if (!IsWebAddress(url)) return Error{"not a web address: \"" + std::string(url) + "\""};
  if (!HasDesktopDisplay(environment_)) return Error{"no desktop display to open " + std::string(url)};
  return OpenOnDesktop(std::string(url));
}

Status RecordingBrowser::OpenURL(std::string_view url) {
  if (!IsWebAddress(url)) return Error{"not a web address: \"" + std::string(url) + "\""};
  opened_.emplace_back(url);
  return {};
}

}  // namespace Terrace
