// The permission service's forms: the desktop's deny list from the settings, and the
// test form whose requests turn asked permissions into the answers set.
#include <gtest/gtest.h>

#include "platform/permissions.h"
#include "platform/settings.h"

using namespace Terrace;

// Drives two permission forms through the same Request and Check calls. The desktop form gets its
// deny list as text or from Settings, and a request never lifts a denial. The test form starts at
// ShouldAsk and changes through Set or through a request that picks up an answer stored by
// AnswerWith.
TEST(Permissions, TheDesktopGrantsAllButTheDeniedOnes) {
  struct Case {
    std::string_view deny;
    PermissionState camera, storage;
  };
  // Entries may be short names or full Android names, and blanks around a comma are ignored.
  const Case cases[] = {
      {"", PermissionState::Granted, PermissionState::Granted},
      {"camera", PermissionState::Denied, PermissionState::Granted},
      {" storage , camera", PermissionState::Denied, PermissionState::Denied},
      {"android.permission.WRITE_EXTERNAL_STORAGE", PermissionState::Granted, PermissionState::Denied},
  };
  for (const Case& c : cases) {
    DesktopPermissions p(c.deny);
    const std::string_view both[] = {kStoragePermission, kCameraPermission};
    p.Request(both);  // a denied one stays denied
    EXPECT_EQ(p.Check(kCameraPermission), c.camera) << c.deny;
    EXPECT_EQ(p.Check(kStoragePermission), c.storage) << c.deny;
  }
  Settings settings;
  settings.values["TERRACE_DENY_PERMISSIONS"] = "camera";
  EXPECT_EQ(DesktopPermissions(settings).Check(kCameraPermission), PermissionState::Denied);
}

TEST(Permissions, TheTestFormAnswersRequestsAsSet) {
  TestPermissions p;
  EXPECT_EQ(p.Check(kCameraPermission), PermissionState::ShouldAsk);
  p.Set(kStoragePermission, PermissionState::Granted);
  p.AnswerWith(kCameraPermission, PermissionState::Denied);
  const std::string_view both[] = {kStoragePermission, kCameraPermission};
  p.Request(both);
  EXPECT_EQ(p.Check(kCameraPermission), PermissionState::Denied);
  EXPECT_EQ(p.Check(kStoragePermission), PermissionState::Granted);
  // One Request call is one record holding both names in the order asked, even though storage was
  // already granted.
  ASSERT_EQ(p.Requests().size(), 1u);
  EXPECT_EQ(p.Requests()[0], (std::vector<std::string>{std::string(kStoragePermission), std::string(kCameraPermission)}));
}
