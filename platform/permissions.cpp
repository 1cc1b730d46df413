/*
 * Answers permission checks from memory, without prompting anyone. The desktop form parses its
 * deny list once, at construction, and its answers stay fixed from then on. The test form keeps a
 * state per permission, which Request() moves on using the prepared answers.
 */
#include "platform/permissions.h"

#include <algorithm>

#include "platform/settings.h"

namespace Terrace {

std::string PermissionFullName(std::string_view name) {
  if (name == "camera") return std::string(kCameraPermission);
  if (name == "storage") return std::string(kStoragePermission);
  return std::string(name);
}

DesktopPermissions::DesktopPermissions(const Settings& settings)
    : DesktopPermissions(settings.Get("TERRACE_DENY_PERMISSIONS")) {}

DesktopPermissions::DesktopPermissions(std::string_view denyList) {
  while (!denyList.empty()) {
    const size_t comma = denyList.find(',');
    std::string_view piece = denyList.substr(0, comma);
    denyList = comma == std::string_view::npos ? std::string_view{} : denyList.substr(comma + 1);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    // Blank pieces are skipped, so "camera, ,storage" denies two permissions. Names are stored in
    // full because Check() compares the text exactly and must be asked with the full name.
    if (!piece.empty()) denied_.push_back(PermissionFullName(piece));
  }
}

PermissionState DesktopPermissions::Check(std::string_view permission) const {
  return std::find(denied_.begin(), denied_.end(), permission) != denied_.end() ? PermissionState::Denied
                                                                                 : PermissionState::Granted;
}

// There is nothing to wait for, as a request cannot change what Check() returns.
void DesktopPermissions::Request(std::span<const std::string_view>) {}

PermissionState TestPermissions::Check(std::string_view permission) const {
  auto it = states_.find(permission);
  return it == states_.end() ? PermissionState::ShouldAsk : it->second;
}

void TestPermissions::Request(std::span<const std::string_view> permissions) {
  std::vector<std::string> asked;
  for (std::string_view p : permissions) {
    asked.emplace_back(p);
    // A granted permission is still recorded as asked but keeps its state, whatever answer was
    // prepared. A denied one is asked again.
    if (Check(p) == PermissionState::Granted) continue;
    auto answer = answers_.find(p);
    states_[std::string(p)] = answer == answers_.end() ? PermissionState::Granted : answer->second;
  }
  requests_.push_back(std::move(asked));
}

}  // namespace Terrace
