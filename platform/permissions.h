// Runtime permissions (camera, storage): check a permission, request a list and wait for
// the user's answers. An interface with a desktop form (the settings decide: every
// permission granted unless TERRACE_DENY_PERMISSIONS names it) and a test form set by
// the test. The player provides one as a service; features never decide alone.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Terrace {

struct Settings;

enum class PermissionState { Denied, Granted, ShouldAsk };

inline constexpr std::string_view kCameraPermission = "android.permission.CAMERA";
inline constexpr std::string_view kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

class PermissionService {
 public:
  virtual ~PermissionService() = default;
  virtual PermissionState Check(std::string_view permission) const = 0;
  // Asks the user for each permission not yet granted; returns once every one is answered.
  virtual void Request(std::span<const std::string_view> permissions) = 0;
};

// The short names the settings and the host stand-in use ("camera", "storage") for a
// permission's full name; the full name itself for any other.
std::string PermissionFullName(std::string_view shortOrFullName);

// The desktop: TERRACE_DENY_PERMISSIONS is a comma-separated list of permissions the
// user refuses ("camera", "storage" or full names); every other one is granted. A
// denied one stays denied when requested, as a user who says no each time.
class DesktopPermissions final : public PermissionService {
 public:
  explicit DesktopPermissions(const Settings& settings);
  explicit DesktopPermissions(std::string_view denyList);
  PermissionState Check(std::string_view permission) const override;
  void Request(std::span<const std::string_view> permissions) override;

 private:
  std::vector<std::string> denied_;
};

// Tests: each permission starts as ShouldAsk unless set; a request turns every asked
// one into the answer the test set for it (Granted unless told otherwise) and is recorded.
class TestPermissions final : public PermissionService {
 public:
  void Set(std::string_view permission, PermissionState state) { states_[std::string(permission)] = state; }
  // What the user answers when asked for this permission.
  void AnswerWith(std::string_view permission, PermissionState answer) { answers_[std::string(permission)] = answer; }
  PermissionState Check(std::string_view permission) const override;
  void Request(std::span<const std::string_view> permissions) override;
  const std::vector<std::vector<std::string>>& Requests() const { return requests_; }

 private:
  std::map<std::string, PermissionState, std::less<>> states_;
  std::map<std::string, PermissionState, std::less<>> answers_;
  std::vector<std::vector<std::string>> requests_;
};

}  // namespace Terrace
