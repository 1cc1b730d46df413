/*
 * Builds the stuck-start panel under the loading canvas and stores its group, message and button
 * labels in LoadingScreen, which can then fill and show them.
 */
#include "voting/scene/loading_error.h"

#include "common/ui_kit/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "voting/scene/scene_look.h"
#include "voting/scene/scene_parts.h"
#include "voting/screens/intro_screens.h"

namespace MotmSubmodule {

using namespace Terrace;
using namespace Parts;
using Look::kWhite;

void BuildLoadingError(GameObject& loadingCanvas, LoadingScreen& loading, const std::string& title, int titleSize,
                       std::function<void()> leave) {
  RectTransform& rect = Ui::MakeRect(loadingCanvas, "loadingError");
  rect.Stretch();
  CanvasGroup& group = Ui::AddGroup(rect.gameObject(), 0);
  // Alpha 0 hides the panel but would not stop it taking taps; with both flags off, touches pass
  // through until it is shown.
  group.interactable = group.blocksRaycasts = false;
  GameObject& panel = rect.gameObject();
  Ui::MakeGradient(panel, "ErrorShade", ClubStyle().primary, {0, 0, 0, 1});
  Label(panel, "ErrorTitle", title, titleSize, {.size = {1000, 130}, .position = {0, 360}}, ClubStyle().secondary);
  loading.errorMessage =
      &Label(panel, "errorMessage", "", 44, {.size = {900, 300}, .position = {0, 130}}, kWhite, FontStyle::Normal);
  LoadingScreen* ls = &loading;
  Button& retry = KitButton(panel, "retryButton", "", {.size = {640, 150}, .position = {0, -140}}, true,
                            [ls] { ls->OnClickRetry(); });
  // KitButton gets an empty caption and returns the button, so the label is fetched from its
  // children for LoadingScreen to fill.
  loading.retryLabel = retry.gameObject().GetComponentInChildren<Text>();
  Button& exit = KitButton(panel, "exitButton", "", {.size = {640, 130}, .position = {0, -320}}, false, std::move(leave));
  loading.exitLabel = exit.gameObject().GetComponentInChildren<Text>();
  loading.errorPanel = &group;
}

}  // namespace MotmSubmodule
