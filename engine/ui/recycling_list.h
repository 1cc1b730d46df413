// A vertical list of many rows over a ScrollRect that keeps only the visible rows alive:
// it sizes the content for the row count, makes row objects through a factory as they are
// first needed, and reuses them as rows scroll out of view, raising FillItem(index, row)
// whenever a row object is given an index. Dragging the content past its last row (or
// above its first) by pullThreshold and letting go raises PullToLoad. A component next to
// the ScrollRect; the rows are children of the scroll view's content.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"

namespace Terrace {

class GameObject;
class RectTransform;
class ScrollRect;

enum class PullDirection { Top, Bottom };

class RecyclingList : public Component {
 public:
  // Makes one row object under `content` (its rectangle is placed by the list).
  std::function<GameObject&(RectTransform& content)> rowFactory;
  float rowHeight = 120;      // local units
  float spacing = 0;
  float paddingTop = 0, paddingBottom = 0;
  float pullThreshold = 150;  // how far past an end a drag must go, viewport units

  Event<int, GameObject&> FillItem;
  Event<PullDirection> PullToLoad;

  // Sets the number of rows, sizes the content and fills the visible rows again.
  void InitData(int rowCount);
  int RowCount() const { return rowCount_; }
  // Fills every visible row again (the data behind them changed).
  void Refresh();
  // Scrolls so that a row is at the top of the view.
  void ScrollToRow(int index);

  // Indices shown now, ascending.
  std::vector<int> VisibleIndices() const;
  // The row object showing `index`, or nullptr when it is not visible.
  GameObject* RowFor(int index) const;
  // Every row object made so far (visible or parked).
  int RowObjectCount() const { return static_cast<int>(rows_.size()); }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  ScrollRect* Scroll() const;
  void UpdateRows(bool refillAll);
  void PlaceRow(GameObject& row, int index);
  void OnDragEnded();

  int rowCount_ = 0;
  std::vector<Weak<GameObject>> rows_;
  std::map<int, size_t> shown_;  // index -> rows_ slot
  Subscription dragEnded_;
  Subscription valueChanged_;
  bool subscribed_ = false;
};

}  // namespace Terrace
