/*
 * Carries the source label's text, and no other property, to the copies that still exist.
 */
#include "penalty/props/text_outline.h"

#include "engine/ui/text.h"

namespace Penalty {

void TextOutline::LateUpdate() {
  const Terrace::Text* label = source.Get();
  if (!label) return;
  for (auto& weak : copies)
    if (Terrace::Text* copy = weak.Get(); copy && copy->text != label->text) copy->text = label->text;
}

}  // namespace Penalty
