#include "common/ui_kit/blur_cover.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Terrace::Ui {

BlurCover MakeBlurCover(GameObject& parent, const std::string& name, const UiStyle& style,
                        const std::string& message, float alpha) {
  BlurCover cover;
  // The veil takes the screen's background tone, nearly opaque, so rows beneath blur
  // into shapes; the sheen brightens its top like frosted glass.
  Vector4 veil = style.background;
  veil.w = 0.9f;
  Image& base = MakePanel(parent, name, veil);
  base.raycastTarget = true;  // rows beneath do not take touches through the cover
  cover.group = &AddGroup(base.gameObject(), alpha);
  Vector4 top = style.surface;
  top.w = 0.10f;
  Vector4 bottom = style.surface;
  bottom.w = 0.02f;
  Image& sheen = MakeGradient(base.gameObject(), "Sheen", top, bottom);
  sheen.raycastTarget = false;
  if (!message.empty()) {
    Text& text = MakeLabel(base.gameObject(), "Message", message, 46, style.text, TextAnchor::MiddleCenter);
    Place(text.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {860, 260}, {0, 0});
    cover.message = &text;
  }
  return cover;
}

}  // namespace Terrace::Ui
