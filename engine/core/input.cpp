/*
 * Turns the events queued since the last frame into the state that queries read until the next
 * BeginFrame. BeginFrame clears the one-frame facts and ages the touches, then replays the events
 * in order, so several events for one finger or key within a frame combine. Claims sit beside the
 * touches: the touch queries filter by them, while the touch records themselves keep updating.
 */
#include "engine/core/input.h"

#include <algorithm>
#include <stdexcept>

namespace Terrace {

namespace {
bool Has(const std::vector<KeyCode>& v, KeyCode k) { return std::find(v.begin(), v.end(), k) != v.end(); }
}  // namespace

void Input::BeginFrame() {
  frameEvents_.swap(queued_);
  queued_.clear();
  down_ = up_ = false;
  keysDown_.clear();
  keysUp_.clear();
  text_.clear();
  const Vector2 before = position_;
  // A press the UI took ends with the frame its pointer lifted in.
  std::erase_if(claimed_, [&](int id) {
    // Needs last frame's phases, so it must run before the loop below overwrites them with
    // Stationary.
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == id; });
    return it == touches_.end() || it->phase == TouchPhase::Ended;
  });
  // A finger that ended last frame is gone; the others are stationary until they move.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }

  for (const auto& e : frameEvents_) {
    using K = InputEvent::Kind;
    switch (e.kind) {
      case K::PointerDown:
      case K::PointerMove:
      case K::PointerUp: {
        auto it = std::find_if(touches_.begin(), touches_.end(),
                               [&](const Touch& t) { return t.fingerId == e.pointerId; });
        if (e.kind == K::PointerDown) {
          if (it == touches_.end()) {
            touches_.push_back(Touch{e.pointerId, e.position, {0, 0}, TouchPhase::Began});
          } else {
            it->position = e.position;
            it->phase = TouchPhase::Began;
          }
        } else if (it != touches_.end()) {
          // Moves within one frame add up: x going 10, 14, 20 gives 4 + 6 = 10.
          it->deltaPosition += e.position - it->position;
          it->position = e.position;
          // A press that also moves in its first frame stays Began; one that also lifts ends the
          // frame as Ended.
          if (e.kind == K::PointerUp) {
            it->phase = TouchPhase::Ended;
          } else if (it->phase != TouchPhase::Began) {
            it->phase = TouchPhase::Moved;
          }
        }
        // Kept apart from touches_, so the position also follows moves made with nothing pressed.
        if (e.pointerId == 0) {
          position_ = e.position;
          if (e.kind == K::PointerDown) {
            down_ = true;
            held_ = true;
          } else if (e.kind == K::PointerUp) {
            up_ = true;
            held_ = false;
          }
        }
        break;
      }
      case K::KeyDown:
        keysDown_.push_back(e.key);
        // A repeated KeyDown is reported again but held once.
        if (!Has(keysHeld_, e.key)) keysHeld_.push_back(e.key);
        break;
      case K::KeyUp:
        keysUp_.push_back(e.key);
        std::erase(keysHeld_, e.key);
        break;
      case K::Text:
        text_ += e.text;
        break;
    }
  }
  delta_ = position_ - before;
}

void Input::ClaimPointer(int pointerId, bool claimed) {
  std::erase(claimed_, pointerId);
  if (claimed) claimed_.push_back(pointerId);
}

bool Input::IsPointerClaimed(int pointerId) const {
  return std::find(claimed_.begin(), claimed_.end(), pointerId) != claimed_.end();
}

int Input::TouchCount() const {
  return static_cast<int>(std::count_if(touches_.begin(), touches_.end(),
                                        [&](const Touch& t) { return !IsPointerClaimed(t.fingerId); }));
}

Touch Input::GetTouch(int index) const {
  // The index counts unclaimed touches: with fingers 4, 5, 6 and 5 claimed, index 1 gives finger
  // 6.
  for (const Touch& t : touches_)
    if (!IsPointerClaimed(t.fingerId) && index-- == 0) return t;
  throw std::out_of_range("Input::GetTouch: no touch at that index");
}

bool Input::GetKeyDown(KeyCode key) const { return Has(keysDown_, key); }
// Checking keysDown_ too lets a key pressed and released within one frame read as held for that
// frame.
bool Input::GetKey(KeyCode key) const { return Has(keysHeld_, key) || Has(keysDown_, key); }
bool Input::GetKeyUp(KeyCode key) const { return Has(keysUp_, key); }

}  // namespace Terrace
