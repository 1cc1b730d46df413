/*
 * Hiding records just the renderers that were on, so showing again leaves those that were already
 * off as they were.
 */
#include "penalty/props/hidden_behind_panel.h"

#include "engine/render/render_component.h"

namespace Penalty {

void HiddenBehindPanel::Show(bool visible) {
  if (!visible) {
    hidden_.clear();
    for (auto& weak : renderers)
      if (Terrace::RenderComponent* r = weak.Get(); r && r->Enabled()) {
        r->SetEnabled(false);
        hidden_.push_back(r);
      }
    return;
  }
  // A renderer destroyed in the meantime resolves to null and is skipped.
  for (auto& weak : hidden_)
    if (Terrace::RenderComponent* r = weak.Get()) r->SetEnabled(true);
  hidden_.clear();
}

}  // namespace Penalty
