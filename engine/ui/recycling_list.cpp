/*
 * Turns the scroll position of a ScrollRect's content into a range of row indices and keeps a row
 * object active and placed for each index in it. InitData sizes the content; it, Refresh,
 * ScrollToRow, Start and LateUpdate all end in UpdateRows, which parks rows outside the range,
 * reuses parked ones and asks rowFactory for more when none are left. rows_ holds the objects by
 * slot, and shown_ maps an index to its slot. rowFactory has to be set before the first update
 * that needs a row.
 */
#include "engine/ui/recycling_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace Terrace {

ScrollRect* RecyclingList::Scroll() const { return GetComponent<ScrollRect>(); }

void RecyclingList::Start() {
  ScrollRect* scroll = Scroll();
  if (!scroll) {
    Log::Warning("RecyclingList on " + gameObject().name + " has no ScrollRect");
    return;
  }
  // The flag prevents a second subscription and also switches LateUpdate on, so per-frame updates
  // begin once a ScrollRect has been found.
  if (!subscribed_) {
    subscribed_ = true;
    dragEnded_ = scroll->DragEnded.Subscribe([this] { OnDragEnded(); });
  }
  UpdateRows(false);
}

void RecyclingList::InitData(int rowCount) {
  rowCount_ = std::max(0, rowCount);
  ScrollRect* scroll = Scroll();
  if (scroll && scroll->content) {
    RectTransform& content = *scroll->content;
    // Rows hang from the top of the content, which spans the view's width.
    content.anchorMin = {0, 1};
    content.anchorMax = {1, 1};
    content.pivot = {0.5f, 1};
    const float rows = static_cast<float>(rowCount_);
    // Spacing counts between rows, not after the last: 10 rows of 120 with spacing 10 and no
    // padding give 1200 + 90 = 1290. The max keeps an empty list from subtracting a spacing.
    const float height = paddingTop + paddingBottom + rows * rowHeight + std::max(0.0f, rows - 1) * spacing;
    content.sizeDelta = {0, height};
    // A shorter list than before: keep the content within its new length.
    const float maxScroll = std::max(0.0f, height - scroll->ViewBounds().height);
    const Vector2 at = content.AnchoredPosition();
    if (at.y > maxScroll || at.y < 0) content.SetAnchoredPosition({at.x, std::clamp(at.y, 0.0f, maxScroll)});
    scroll->StopMovement();
  }
  UpdateRows(true);
}

void RecyclingList::Refresh() { UpdateRows(true); }

void RecyclingList::ScrollToRow(int index) {
  ScrollRect* scroll = Scroll();
  if (!scroll || !scroll->content) return;
  const float maxScroll = std::max(0.0f, scroll->content->Size().y - scroll->ViewBounds().height);
  // With paddingTop 20, rowHeight 120 and spacing 10, row 3 needs 20 + 3 * 130 = 410. The clamp
  // makes rows near the end stop short of the view's top instead of exposing space past the last
  // row.
  const float y = std::clamp(paddingTop + static_cast<float>(std::max(0, index)) * (rowHeight + spacing), 0.0f, maxScroll);
  scroll->content->SetAnchoredPosition({scroll->content->AnchoredPosition().x, y});
  scroll->StopMovement();
  UpdateRows(false);
}

std::vector<int> RecyclingList::VisibleIndices() const {
  std::vector<int> out;
  for (auto& [index, slot] : shown_) out.push_back(index);
  return out;
}

GameObject* RecyclingList::RowFor(int index) const {
  auto it = shown_.find(index);
  return it == shown_.end() ? nullptr : rows_[it->second].Get();
}

void RecyclingList::PlaceRow(GameObject& row, int index) {
  RectTransform& r = RectOf(row);
  r.anchorMin = {0, 1};
  r.anchorMax = {1, 1};
  r.pivot = {0.5f, 1};
  r.sizeDelta = {0, rowHeight};
  r.SetAnchoredPosition({0, -(paddingTop + static_cast<float>(index) * (rowHeight + spacing))});
}

void RecyclingList::UpdateRows(bool refillAll) {
  ScrollRect* scroll = Scroll();
  if (!scroll || !scroll->content) return;
  RectTransform& content = *scroll->content;
  // How far the content's top sits above the view's top, in view units.
  const UiRect view = scroll->ViewBounds();
  const UiRect bounds = scroll->ContentBounds();
  const float scrolled = bounds.YMax() - view.YMax();
  const float stride = rowHeight + spacing;
  int first = 0, last = -1;
  if (rowCount_ > 0 && stride > 0) {
    // With rows of 120, no spacing or padding, a view 480 high and scrolled at 240, first is 2 and
    // last is ceil(720 / 120) - 1 = 5.
    first = static_cast<int>(std::floor((scrolled - paddingTop) / stride));
    // A row whose top is exactly at the view's bottom edge is not visible.
    last = static_cast<int>(std::ceil((scrolled + view.height - paddingTop) / stride)) - 1;
    first = std::clamp(first, 0, rowCount_ - 1);
    // A last of -1 leaves the range empty when the content is pulled entirely below the view.
    last = std::clamp(last, -1, rowCount_ - 1);
  }

  // Park the rows that left the view.
  std::vector<size_t> free;
  for (auto it = shown_.begin(); it != shown_.end();) {
    // A destroyed row object loses its index here too, so the loop below can dereference whatever
    // remains in shown_. Its slot stays in rows_ because shown_ refers to slots by position.
    if (it->first < first || it->first > last || !rows_[it->second]) {
      if (GameObject* o = rows_[it->second].Get()) o->SetActive(false);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i]) continue;
    const bool used = std::any_of(shown_.begin(), shown_.end(), [&](auto& e) { return e.second == i; });
    if (!used) free.push_back(i);
  }

  std::vector<std::pair<int, GameObject*>> toFill;
  for (int index = first; index <= last; ++index) {
    auto it = shown_.find(index);
    if (it != shown_.end()) {
      GameObject* row = rows_[it->second].Get();
      PlaceRow(*row, index);
      if (refillAll) toFill.emplace_back(index, row);
      continue;
    }
    size_t slot;
    if (!free.empty()) {
      slot = free.back();
      free.pop_back();
    } else {
      if (!rowFactory) {
        Log::Warning("RecyclingList on " + gameObject().name + " has no row factory");
        break;
      }
      GameObject& made = rowFactory(content);
      if (made.transform().Parent() != &content.transform())
        made.transform().SetParent(&content.transform(), WorldPositionStays::No);
      rows_.push_back(Weak<GameObject>(made));
      slot = rows_.size() - 1;
    }
    shown_[index] = slot;
    GameObject* row = rows_[slot].Get();
    row->SetActive(true);
    PlaceRow(*row, index);
    toFill.emplace_back(index, row);
  }
  // Raised after the placement loop, so a handler that calls RowFor or VisibleIndices already sees
  // the new range.
  for (auto& [index, row] : toFill) FillItem.Raise(index, *row);
}

void RecyclingList::LateUpdate() {
  if (!subscribed_) return;
  UpdateRows(false);
}

void RecyclingList::OnDragEnded() {
  ScrollRect* scroll = Scroll();
  if (!scroll) return;
  // DragEnded is raised before any spring-back, so this is the stretch at release. It is the
  // damped distance: in an elastic view 800 high, reaching 150 takes about 336 units of drag past
  // the end.
  const float offset = scroll->BoundsOffset().y;
  if (offset <= -pullThreshold) PullToLoad.Raise(PullDirection::Bottom);
  else if (offset >= pullThreshold) PullToLoad.Raise(PullDirection::Top);
}

}  // namespace Terrace
