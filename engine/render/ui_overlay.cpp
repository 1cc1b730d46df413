/*
 * Stores draw lists as submitted and sorts pointers to them on request, so no list is copied.
 */
#include "engine/render/ui_overlay.h"

#include <algorithm>

namespace Terrace {

void UiOverlay::Submit(UiDrawList list, int sortingOrder) { lists_.emplace_back(sortingOrder, std::move(list)); }

// The pointers hold only until the next Submit or Clear.
std::vector<const UiDrawList*> UiOverlay::Lists() const {
  std::vector<const std::pair<int, UiDrawList>*> order;
  for (const auto& entry : lists_) order.push_back(&entry);
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::vector<const UiDrawList*> out;
  for (auto* e : order) out.push_back(&e->second);
  return out;
}

}  // namespace Terrace
