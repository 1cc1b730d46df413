// A screen-space overlay: the root of a UI tree. It sizes its rectangle to the screen
// divided by its scaler's factor, so layouts are written in reference pixels (1080x1920
// portrait by default), and it builds the tree's draw list in hierarchy order (parents
// before children, siblings in order). Root canvases are drawn by sort order; a canvas
// under another canvas is an ordinary rectangle of its parent's tree.
// The renderer receives the lists through BuildUiOverlay (ui_overlay.h).
#pragma once

#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/render/draw_list.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"

namespace Terrace {

class Graphic;
class Player;
class UiOverlay;

// What the pointer hits on a canvas: the topmost raycast target.
struct UiRaycastHit {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  bool interactable = true;  // false under a non-interactable canvas group
};

class Canvas final : public Component, public RectDriver {
 public:
  int sortOrder = 0;  // higher draws on top
  CanvasScaler scaler;

  bool IsRootCanvas() const;
  // Screen pixels per canvas unit.
  float ScaleFactor() const;

  // Rebuilds the draw list of this canvas's tree and returns it.
  const UiDrawList& BuildDrawList();
  // The list from the last build.
  const UiDrawList& DrawList() const { return drawList_; }
  // Appends this canvas's tree to another list (the overlay of all canvases).
  void BuildInto(UiDrawList& list);

  // The topmost raycast target under a screen point (pixels, origin bottom left).
  std::optional<UiRaycastHit> Raycast(Vector2 screenPoint);

  void DriveRect(RectTransform& rect) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  UiDrawList drawList_;
};

// The player's enabled canvases, and the drawing of the root ones: whenever the player has
// a UiOverlay service (engine/render), each root canvas submits its freshly built list
// there from the overlay's beforeRender, with its sort order. Created on first use by
// UiCanvases::Of and kept in the player's services; a canvas adds itself while enabled,
// and UiSystem reaches the same one.
class UiCanvases {
 public:
  explicit UiCanvases(Player& player);
  UiCanvases(const UiCanvases&) = delete;
  UiCanvases& operator=(const UiCanvases&) = delete;

  static UiCanvases& Of(Player& player);

  // The enabled root canvases, lowest sort order first (drawing order); valid until the
  // next call.
  const std::vector<Canvas*>& RootCanvases() const;
  // Every root canvas's draw list in drawing order, into `out` (cleared first).
  void BuildOverlay(UiDrawList& out) const;

  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);

 private:
  void LinkOverlay();
  void SubmitToOverlay();

  Player& player_;
  Subscription frameStartHook_;
  UiOverlay* linkedOverlay_ = nullptr;
  Subscription overlayHook_;
  std::vector<Canvas*> canvases_;
  mutable std::vector<Canvas*> roots_;  // RootCanvases' storage
};

}  // namespace Terrace
