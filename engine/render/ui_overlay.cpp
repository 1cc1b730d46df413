#include "engine/render/ui_overlay.h"

namespace Terrace {

UiDrawList& UiOverlay::Open(int sortingOrder) {
  if (count_ == entries_.size()) entries_.emplace_back();
  Entry& e = entries_[count_];
  e.sortingOrder = sortingOrder;
  e.sequence = count_++;
  e.list.Clear();
  return e.list;
}

void UiOverlay::Submit(UiDrawList list, int sortingOrder) { Open(sortingOrder) = std::move(list); }

const std::vector<const UiDrawList*>& UiOverlay::Lists() const {
  order_.clear();
  for (size_t i = 0; i < count_; ++i) order_.push_back(&entries_[i]);
  // Insertion sort by sorting order keeps submission order among equals without the
  // buffer a stable sort takes; a frame has a few lists.
  for (size_t i = 1; i < order_.size(); ++i)
    for (size_t j = i; j > 0 && order_[j]->sortingOrder < order_[j - 1]->sortingOrder; --j)
      std::swap(order_[j], order_[j - 1]);
  lists_.clear();
  for (const Entry* e : order_) lists_.push_back(&e->list);
  return lists_;
}

void UiOverlay::Clear() {
  // The lists let go of their textures now; their storage stays for the next frame.
  for (size_t i = 0; i < count_; ++i) entries_[i].list.Clear();
  count_ = 0;
}

}  // namespace Terrace
