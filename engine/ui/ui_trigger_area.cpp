#include "engine/ui/ui_trigger_area.h"

#include <algorithm>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/rect_transform.h"

namespace Terrace {

namespace {

// Separating axis test for two convex quads.
bool Separated(const Vector2 (&a)[4], const Vector2 (&b)[4]) {
  // Projects both quads on the normal of each edge of a; a gap on one normal proves them apart.
  // For squares spanning x 0 to 2 and 3 to 5, the normal (-2, 0) gives -4 to 0 against -10 to -6,
  // a gap.
  for (int i = 0; i < 4; ++i) {
    const Vector2 edge = a[(i + 1) % 4] - a[i];
    const Vector2 axis{-edge.y, edge.x};
    if (axis.x == 0 && axis.y == 0) continue;
    float amin = 1e30f, amax = -1e30f, bmin = 1e30f, bmax = -1e30f;
    for (int k = 0; k < 4; ++k) {
      const float pa = glm::dot(a[k], axis), pb = glm::dot(b[k], axis);
      amin = std::min(amin, pa), amax = std::max(amax, pa);
      bmin = std::min(bmin, pb), bmax = std::max(bmax, pb);
    }
    // The comparison is strict, so quads that just touch count as overlapping.
    if (amax < bmin || bmax < amin) return true;
  }
  return false;
}

}  // namespace

void UiTriggerArea::ScreenQuad(Vector2 (&corners)[4]) const {
  const RectTransform& rect = RectOf(gameObject());
  const UiRect r = rect.Rect();
  // Both components must be positive; a size of (50, 0) falls back to the whole rectangle.
  const Vector2 s = (size.x > 0 && size.y > 0) ? size : r.Size();
  const Vector2 c = r.Center() + offset;
  const Matrix4 m = rect.LocalToScreen();
  corners[0] = TransformPoint2(m, c + Vector2{-s.x, -s.y} * 0.5f);
  corners[1] = TransformPoint2(m, c + Vector2{-s.x, s.y} * 0.5f);
  corners[2] = TransformPoint2(m, c + Vector2{s.x, s.y} * 0.5f);
  corners[3] = TransformPoint2(m, c + Vector2{s.x, -s.y} * 0.5f);
}

bool UiTriggerArea::Overlaps(const UiTriggerArea& other) const {
  Vector2 a[4], b[4];
  ScreenQuad(a);
  other.ScreenQuad(b);
  // Each call tries the normals of its first quad only, so both orders are needed.
  return !Separated(a, b) && !Separated(b, a);
}

void UiTriggerArea::FindHandlers() {
  const GameObject& o = gameObject();
  if (handlersFound_ && handlersVersion_ == o.ComponentsVersion()) return;
  handlers_.clear();
  const auto& components = o.Components();
  for (size_t i = 0; i < components.size(); ++i)
    if (auto* h = dynamic_cast<UiTriggerHandler*>(components[i].get()))
      handlers_.push_back(Handler{i, components[i].get(), h});
  handlersVersion_ = o.ComponentsVersion();
  handlersFound_ = true;
}

void UiTriggerArea::Notify(Phase phase, UiTriggerArea& other) {
  Weak<UiTriggerArea> self(this), them(&other);
  const Event<UiTriggerArea&>& e = phase == Phase::Enter ? TriggerEnter : phase == Phase::Stay ? TriggerStay : TriggerExit;
  e.Raise(other);
  const auto call = [&](Component* c, UiTriggerHandler* h) {
    if (!h || c->Destroyed() || !c->IsActiveAndEnabled()) return;
    if (phase == Phase::Enter) h->OnUiTriggerEnter(other);
    else if (phase == Phase::Stay) h->OnUiTriggerStay(other);
    else h->OnUiTriggerExit(other);
  };
  if (!self || !them) return;
  // The handlers in the order of the object's components, as a walk over them by index
  // meets them. Handlers may destroy either side or add components: once the components
  // change, the rest of the walk goes by the list itself.
  FindHandlers();
  const uint32_t version = handlersVersion_;
  size_t next = 0;
  for (size_t k = 0; k < handlers_.size(); ++k) {
    if (!self || !them) return;
    if (gameObject().ComponentsVersion() != version) break;
    const Handler h = handlers_[k];
    next = h.index + 1;
    call(h.component, h.handler);
  }
  if (gameObject().ComponentsVersion() == version) return;
  for (size_t j = next; self && them && j < gameObject().Components().size(); ++j) {
    Component* c = gameObject().Components()[j].get();
    call(c, dynamic_cast<UiTriggerHandler*>(c));
  }
}

void UiTriggerArea::OnEnable() {
  RectOf(gameObject());
  UiTriggerAreas::Of(player()).Add(*this);
}

void UiTriggerArea::OnDisable() { UiTriggerAreas::Of(player()).Remove(*this); }

UiTriggerAreas::UiTriggerAreas(Player& player)
    : fixedStepHook_(player.AddHook(FramePhase::AfterFixedStep, [this] { Step(); })) {}

UiTriggerAreas& UiTriggerAreas::Of(Player& player) {
  if (auto* areas = player.services().Find<UiTriggerAreas>()) return *areas;
  return player.services().Provide(std::make_shared<UiTriggerAreas>(player));
}

void UiTriggerAreas::Add(UiTriggerArea& a) {
  if (std::find(areas_.begin(), areas_.end(), &a) == areas_.end()) areas_.push_back(&a);
}
void UiTriggerAreas::Remove(UiTriggerArea& a) {
  std::erase(areas_, &a);
  // Contacts end when an area is disabled or destroyed, while both sides still exist.
  std::vector<Contact> ended;
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->a == &a || it->b == &a) {
      ended.push_back(*it);
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& c : ended) {
    UiTriggerArea* x = c.a.Get();
    UiTriggerArea* y = c.b.Get();
    if (!x || !y) continue;
    x->Notify(UiTriggerArea::Phase::Exit, *y);
    if (c.a && c.b) y->Notify(UiTriggerArea::Phase::Exit, *x);
  }
}

void UiTriggerAreas::Step() {
  // The storage of the last step, taken out so that a callback that steps again (or adds
  // and removes areas) cannot upset this one.
  std::vector<Call> calls = std::move(calls_);
  std::vector<Quad> quads = std::move(quads_);
  calls.clear();
  quads.clear();
  for (auto& c : contacts_) c.touching = false;

  // Each area's quad once per step, from its rectangle's kept geometry (which follows
  // every change made before this step).
  for (UiTriggerArea* area : areas_) {
    Quad q;
    area->ScreenQuad(q.corners);
    q.min = q.max = q.corners[0];
    for (const Vector2& p : q.corners) q.min = glm::min(q.min, p), q.max = glm::max(q.max, p);
    quads.push_back(q);
  }
  const auto live = [](UiTriggerArea* a) { return a && a->IsActiveAndEnabled() && !a->Destroyed(); };
  for (size_t i = 0; i < areas_.size(); ++i) {
    for (size_t j = i + 1; j < areas_.size(); ++j) {
      UiTriggerArea* a = areas_[i];
      UiTriggerArea* b = areas_[j];
      if (&a->gameObject() == &b->gameObject()) continue;
      const Quad& qa = quads[i];
      const Quad& qb = quads[j];
      // Bounds apart: the quads are apart too (the separating test would find it).
      if (qa.max.x < qb.min.x || qb.max.x < qa.min.x || qa.max.y < qb.min.y || qb.max.y < qa.min.y) continue;
      if (Separated(qa.corners, qb.corners) || Separated(qb.corners, qa.corners)) continue;
      auto it = std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) {
        return (c.a == a && c.b == b) || (c.a == b && c.b == a);
      });
      if (it == contacts_.end()) {
        contacts_.push_back(Contact{a, b, true});
        calls.push_back({UiTriggerArea::Phase::Enter, a, b});
      } else {
        it->touching = true;
        calls.push_back({UiTriggerArea::Phase::Stay, it->a, it->b});
      }
    }
  }
  // Contacts that ended: apart now, or one side disabled or destroyed.
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->touching && live(it->a.Get()) && live(it->b.Get())) {
      ++it;
      continue;
    }
    calls.push_back({UiTriggerArea::Phase::Exit, it->a, it->b});
    it = contacts_.erase(it);
  }
  // Callbacks run after the scan, so a handler that moves or destroys areas cannot upset it.
  for (auto& call : calls) {
    UiTriggerArea* a = call.a.Get();
    UiTriggerArea* b = call.b.Get();
    if (!a || !b) continue;
    if (call.phase != UiTriggerArea::Phase::Exit && (!live(a) || !live(b))) continue;
    if (!a->Destroyed()) a->Notify(call.phase, *b);
    if (call.b && !b->Destroyed() && call.a) b->Notify(call.phase, *a);
  }
  calls.clear();  // lets go of the handles now
  calls_ = std::move(calls);
  quads_ = std::move(quads);
}

}  // namespace Terrace
