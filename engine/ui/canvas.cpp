/*
 * Turns canvas object trees into draw lists and finds the topmost graphic under a screen point.
 * Both jobs walk the tree parent first, handing the matrix, clip and group state down, so drawing
 * order and hit order agree. Enabled canvases register with the player's UiCanvases, which sorts
 * the root ones and builds each into its own overlay list when beforeRender is raised. A canvas
 * below another enabled canvas is not built separately; it is drawn as part of the root's tree.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/ui_overlay.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"

namespace Terrace {

namespace {

// Screen-aligned bounds of a rectangle, as a scissor, intersected with the outer one.
ScissorRect ClipTo(const RectTransform& rect, const ScissorRect& outer) {
  // All four corners are needed because a rotated rectangle can have any of them outermost.
  // Rounding outwards keeps partly covered pixels: x from 10.4 to 20.2 becomes 10 to 21, and an
  // outer clip starting at 15 leaves 15 to 21, width 6.
  Vector2 c[4];
  rect.ScreenCorners(c);
  float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
  for (const Vector2& p : c) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  int ix0 = static_cast<int>(std::floor(x0)), iy0 = static_cast<int>(std::floor(y0));
  int ix1 = static_cast<int>(std::ceil(x1)), iy1 = static_cast<int>(std::ceil(y1));
  if (outer.enabled) {
    ix0 = std::max(ix0, outer.x), iy0 = std::max(iy0, outer.y);
    ix1 = std::min(ix1, outer.x + outer.width), iy1 = std::min(iy1, outer.y + outer.height);
  }
  // Rectangles that do not overlap give a zero size here, not a negative one. The clip stays
  // enabled, since a disabled one would mean no clipping at all.
  return ScissorRect{ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0), true};
}

bool InsideScissor(const ScissorRect& s, Vector2 p) {
  return !s.enabled || (p.x >= s.x && p.x <= s.x + s.width && p.y >= s.y && p.y <= s.y + s.height);
}

// Lets plain objects sit between UI rectangles: without a RectTransform the ordinary transform is
// used, scaling first, then rotating, then moving.
Matrix4 LocalMatrixOf(const GameObject& o, const RectTransform* rect) {
  if (rect) return rect->LocalMatrix();
  const Transform& t = o.transform();
  return glm::translate(Matrix4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
         glm::scale(Matrix4(1.0f), t.LocalScale());
}

// Expects toScreen to include this object's own local matrix already. Alpha and clip are passed by
// value, so a group or mask here affects this object and its subtree but not its siblings. Nested
// group alphas multiply: 0.5 inside 0.5 draws at 0.25.
void DrawNode(GameObject& o, const Matrix4& toScreen, float alpha, const ScissorRect& clip, UiDrawList& list) {
  o.ForEachComponent<CanvasGroup>([&](CanvasGroup& g) {
    if (g.Enabled()) alpha *= g.alpha;
  });
  if (alpha <= 0) return;  // nothing below can show
  ScissorRect inner = clip;
  auto* rect = o.GetComponent<RectTransform>();
  if (rect)
    if (auto* mask = o.GetComponent<RectMask>(); mask && mask->Enabled()) inner = ClipTo(*rect, clip);
  if (inner.enabled && (inner.width <= 0 || inner.height <= 0)) return;
  // The index and the size read afresh on each pass keep this loop usable if drawing adds a
  // component.
  for (size_t i = 0; i < o.Components().size(); ++i) {
    auto* g = GameObject::As<Graphic>(*o.Components()[i]);
    if (!g || !g->IsActiveAndEnabled() || g->Destroyed()) continue;
    UiDrawContext context(list, toScreen, alpha, inner);
    g->Draw(context);
  }
  // Children follow the object's own graphics, so they appear over it, and later siblings appear
  // over earlier ones.
  const auto& children = o.transform().Children();
  for (size_t i = 0; i < children.size(); ++i) {
    GameObject& co = children[i]->gameObject();
    if (!co.ActiveSelf() || co.Destroyed()) continue;
    auto* childRect = co.GetComponent<RectTransform>();
    DrawNode(co, toScreen * LocalMatrixOf(co, childRect), alpha, inner, list);
  }
}

struct RaycastState {
  Vector2 point;
  std::optional<UiRaycastHit> hit;
};

// Mirrors DrawNode's walk, but carries group flags where that carries alpha. A group that is not
// interactable does not hide its graphics from the pointer: the hit is still recorded, with
// interactable false, and still covers what lies beneath.
void RaycastNode(GameObject& o, const Matrix4& toScreen, bool blocks, bool interactable, const ScissorRect& clip,
                 RaycastState& state) {
  o.ForEachComponent<CanvasGroup>([&](CanvasGroup& g) {
    if (!g.Enabled()) return;
    blocks = blocks && g.blocksRaycasts;
    interactable = interactable && g.interactable;
  });
  if (!blocks) return;  // the whole subtree lets the pointer through
  ScissorRect inner = clip;
  auto* rect = o.GetComponent<RectTransform>();
  if (rect)
    if (auto* mask = o.GetComponent<RectMask>(); mask && mask->Enabled()) inner = ClipTo(*rect, clip);
  // A mask cuts off the pointer as it cuts off drawing, for the children as well.
  if (!InsideScissor(inner, state.point)) return;
  for (auto& c : o.Components()) {
    auto* g = GameObject::As<Graphic>(*c);
    if (!g || !g->raycastTarget || !g->IsActiveAndEnabled() || g->Destroyed()) continue;
    // Inverts the 2D part of the matrix to bring the point into the graphic's own space. With
    // scale 2 and offset (100, 50), the point (120, 70) gives q = (20, 20), det = 4 and local =
    // (10, 10).
    const float a = toScreen[0][0], b = toScreen[1][0], cc = toScreen[0][1], d = toScreen[1][1];
    const float det = a * d - b * cc;
    // A graphic squashed to no area has no inverse, so it cannot be hit.
    if (std::abs(det) < 1e-12f) continue;
    const Vector2 q = state.point - Vector2{toScreen[3][0], toScreen[3][1]};
    const Vector2 local{(d * q.x - b * q.y) / det, (-cc * q.x + a * q.y) / det};
    // Later in hierarchy order is drawn later, so it is on top: the last hit wins.
    if (g->HitTest(local)) state.hit = UiRaycastHit{&o, g, interactable};
  }
  for (Transform* child : o.transform().Children()) {
    GameObject& co = child->gameObject();
    if (!co.ActiveSelf() || co.Destroyed()) continue;
    RaycastNode(co, toScreen * LocalMatrixOf(co, co.GetComponent<RectTransform>()), blocks, interactable, inner,
                state);
  }
}

}  // namespace

void Canvas::Awake() { RectOf(gameObject()); }

void Canvas::OnEnable() {
  RectOf(gameObject()).SetDriver(this);
  UiCanvases::Of(player()).Add(*this);
}

void Canvas::OnDisable() {
  // Another driver may have taken over the rectangle since; that one is left in place.
  if (auto* r = GetComponent<RectTransform>(); r && r->Driver() == this) r->SetDriver(nullptr);
  UiCanvases::Of(player()).Remove(*this);
}

// Disabled canvases above do not count, so disabling an outer canvas can make an inner one a root.
bool Canvas::IsRootCanvas() const {
  for (const Transform* t = transform().Parent(); t; t = t->Parent()) {
    bool enabledCanvas = false;
    t->gameObject().ForEachComponent<Canvas>([&](Canvas& c) { enabledCanvas = enabledCanvas || c.Enabled(); });
    if (enabledCanvas) return false;
  }
  return true;
}

// A nested canvas takes the factor of a root canvas above it, so its own scaler is not consulted
// while one is found.
float Canvas::ScaleFactor() const {
  if (!IsRootCanvas()) {
    for (const Transform* t = transform().Parent(); t; t = t->Parent())
      if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->IsRootCanvas()) return c->ScaleFactor();
  }
  const Screen& s = player().screen();
  return scaler.ScaleFactor({static_cast<float>(s.width), static_cast<float>(s.height)});
}

void Canvas::DriveRect(RectTransform& rect) {
  // A nested canvas keeps the rectangle its own layout gives it.
  if (!IsRootCanvas()) return;
  const Screen& s = player().screen();
  const float k = ScaleFactor();
  // The root spans the screen: its centre at the screen's centre, one unit = k pixels.
  // (Runs before every use of the rectangle: the transform's setters leave equal values be,
  // so a screen that stays keeps the UI's cached geometry.)
  rect.anchorMin = rect.anchorMax = rect.pivot = {0.5f, 0.5f};
  // On a 1080x1920 screen with k = 2 the root measures 540x960 units, sits at (540, 960) and is
  // scaled by 2, which covers the screen exactly.
  rect.sizeDelta = {static_cast<float>(s.width) / k, static_cast<float>(s.height) / k};
  Transform& t = transform();
  t.SetLocalPosition({static_cast<float>(s.width) / 2, static_cast<float>(s.height) / 2, 0});
  t.SetLocalRotation(Quaternion{1, 0, 0, 0});
  t.SetLocalScale({k, k, 1});
}

// Appends to the list without clearing it, which lets BuildOverlay gather several canvases in one
// list. The active check belongs here because DrawNode tests only the children it descends into.
void Canvas::BuildInto(UiDrawList& list) {
  if (!gameObject().ActiveInHierarchy()) return;
  RectTransform& rect = RectOf(gameObject());
  DrawNode(gameObject(), rect.LocalToScreen(), 1, ScissorRect{}, list);
}

// The returned list belongs to the canvas and is rewritten by the next call.
const UiDrawList& Canvas::BuildDrawList() {
  drawList_.Clear();
  BuildInto(drawList_);
  return drawList_;
}

std::optional<UiRaycastHit> Canvas::Raycast(Vector2 screenPoint) {
  if (!IsActiveAndEnabled()) return std::nullopt;
  RaycastState state{screenPoint, std::nullopt};
  RectTransform& rect = RectOf(gameObject());
  const Matrix4 m = rect.LocalToScreen();
  // Groups above the canvas object count too.
  bool blocks = true, interactable = true;
  for (const Transform* t = transform().Parent(); t; t = t->Parent())
    t->gameObject().ForEachComponent<CanvasGroup>([&](CanvasGroup& g) {
      if (g.Enabled()) blocks = blocks && g.blocksRaycasts, interactable = interactable && g.interactable;
    });
  RaycastNode(gameObject(), m, blocks, interactable, ScissorRect{}, state);
  return state.hit;
}

UiCanvases::UiCanvases(Player& player) : player_(player) {
  // The overlay may be provided or replaced after this object exists, so the link is checked again
  // at each frame start as well as now.
  frameStartHook_ = player_.AddHook(FramePhase::FrameStart, [this] { LinkOverlay(); });
  LinkOverlay();
}

UiCanvases& UiCanvases::Of(Player& player) {
  if (auto* canvases = player.services().Find<UiCanvases>()) return *canvases;
  return player.services().Provide(std::make_shared<UiCanvases>(player));
}

void UiCanvases::LinkOverlay() {
  UiOverlay* overlay = player_.services().Find<UiOverlay>();
  // Keeps the existing subscription when nothing changed, so canvases are not submitted twice.
  if (overlay == linkedOverlay_) return;
  linkedOverlay_ = overlay;
  overlayHook_ = overlay ? overlay->beforeRender.Subscribe([this] { SubmitToOverlay(); }) : Subscription{};
}

void UiCanvases::SubmitToOverlay() {
  if (!linkedOverlay_) return;
  const std::vector<Canvas*>& roots = RootCanvases();
  // By index: a graphic's drawing must not add a canvas, but if it did, nothing breaks.
  for (size_t i = 0; i < roots.size(); ++i) {
    Canvas* canvas = roots[i];
    canvas->BuildInto(linkedOverlay_->Open(canvas->sortOrder));
  }
}

// Puts all root canvases in one list, back to front, where SubmitToOverlay opens a list per canvas
// to let other overlay lists sort between them.
void UiCanvases::BuildOverlay(UiDrawList& out) const {
  out.Clear();
  const std::vector<Canvas*>& roots = RootCanvases();
  for (size_t i = 0; i < roots.size(); ++i) roots[i]->BuildInto(out);
}

// Canvases enabled as A (5), B (0), C (5) come out as B, A, C. The result is a shared buffer,
// refilled by the next call.
const std::vector<Canvas*>& UiCanvases::RootCanvases() const {
  roots_.clear();
  for (Canvas* c : canvases_)
    if (c->IsRootCanvas()) roots_.push_back(c);
  // Insertion sort keeps equal sort orders in the order the canvases were enabled, without
  // the buffer a stable sort takes each frame.
  for (size_t i = 1; i < roots_.size(); ++i)
    for (size_t j = i; j > 0 && roots_[j]->sortOrder < roots_[j - 1]->sortOrder; --j) std::swap(roots_[j], roots_[j - 1]);
  return roots_;
}

// Adding twice keeps the first position, and removing an unregistered canvas does nothing.
void UiCanvases::Add(Canvas& c) {
  if (std::find(canvases_.begin(), canvases_.end(), &c) == canvases_.end()) canvases_.push_back(&c);
}
void UiCanvases::Remove(Canvas& c) { std::erase(canvases_, &c); }

}  // namespace Terrace
