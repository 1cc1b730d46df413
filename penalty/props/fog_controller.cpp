/*
 * Copies the authored fields into the scene settings in one pass. Changing a field later has no
 * effect on the picture until SetFog runs again.
 */
#include "penalty/props/fog_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/render_service.h"

void FogController::SetFog() {
  Terrace::RenderSettings* settings = Terrace::SceneRenderSettings(player());
  if (!settings) {
    if (!warned_) Terrace::Log::Warning("FogController on '" + gameObject().name + "': no renderer to set the fog on");
    warned_ = true;
    return;
  }
  settings->fog = isFogActive;
  settings->fogColor = fogColor;
  settings->fogMode = fogMode;
  settings->fogStartDistance = fogStartDistance;
  settings->fogEndDistance = fogEndDistance;
}
