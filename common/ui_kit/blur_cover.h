// A frosted cover over part of a screen: a canvas group that lays a deep tinted veil,
// a soft vertical sheen and an optional centred message over whatever lies beneath, so
// the content reads as present but out of reach (the user standings before consent).
// It catches the touches on it while shown. Built in code; the scene owns its objects.
#pragma once

#include <string>

#include "common/ui_kit/ui_builder.h"

namespace Terrace {

class CanvasGroup;
class GameObject;
class Text;

namespace Ui {

struct BlurCover {
  CanvasGroup* group = nullptr;  // fade this to show or hide the cover
  Text* message = nullptr;       // the centred message ("" when built without one)
};

// Stretched over `parent`, drawn over the parent's earlier children; starts at `alpha`.
BlurCover MakeBlurCover(GameObject& parent, const std::string& name, const UiStyle& style,
                        const std::string& message = "", float alpha = 1);

}  // namespace Ui
}  // namespace Terrace
