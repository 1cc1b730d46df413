// `PermissionControl`: starts the AR session once the camera may be used. Each frame,
// when the AR camera reports that camera permission is granted (the camera's permission
// as the player's AR session holds it) and the AR session object is inactive, it
// activates that object. A scene component; both objects belong to the scene.
#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

class PermissionControl final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> arSession;     // the AR session object, started here
  Terrace::Weak<Terrace::GameObject> arCamManager;  // the AR camera, which reports the permission

 protected:
  void Update() override;
};
