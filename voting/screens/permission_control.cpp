/*
 * Checks on every frame while the session object is inactive; once that object is active, the
 * permission is no longer looked up.
 */
#include "voting/screens/permission_control.h"

#include "engine/core/player.h"
#include "platform/ar_session.h"

using namespace Terrace;

void PermissionControl::Update() {
  GameObject* session = arSession.Get();
  if (!session || session->ActiveSelf() || !arCamManager.Get()) return;
  const ArSession* ar = player().services().Find<ArSession>();
  if (ar && ar->Permission() == CameraPermission::Granted) session->SetActive(true);
}
