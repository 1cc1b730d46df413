// A headless player with one canvas at a chosen screen size, and shorthands for adding UI
// objects under it. Shared by the UI tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_player.h"

namespace Terrace::Testing {

class UiFixture : public ::testing::Test {
 protected:
  TestPlayer tp{1.0 / 60};
  Player& player = tp.player();
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;

  void SetUp() override { MakeCanvas(1080, 1920); }

  void SetScreen(int width, int height) {
    player.screen().width = width;
    player.screen().height = height;
  }
  void MakeCanvas(int width, int height) {
    SetScreen(width, height);
    canvasObject = &player.CreateObject("Canvas");
    canvas = &canvasObject->AddComponent<Canvas>();
  }
  // A child with a rectangle: anchors, pivot, size and anchored position.
  GameObject& Add(GameObject& parent, const std::string& name, Vector2 anchorMin = {0.5f, 0.5f},
                  Vector2 anchorMax = {0.5f, 0.5f}, Vector2 size = {100, 100}, Vector2 position = {0, 0},
                  Vector2 pivot = {0.5f, 0.5f}) {
    GameObject& o = parent.CreateChild(name);
    RectTransform& r = RectOf(o);
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.sizeDelta = size;
    r.SetAnchoredPosition(position);
    return o;
  }
  GameObject& Add(const std::string& name, Vector2 anchorMin = {0.5f, 0.5f}, Vector2 anchorMax = {0.5f, 0.5f},
                  Vector2 size = {100, 100}, Vector2 position = {0, 0}, Vector2 pivot = {0.5f, 0.5f}) {
    return Add(*canvasObject, name, anchorMin, anchorMax, size, position, pivot);
  }
  // Screen-pixel bounds of an object's rectangle: lower left and upper right.
  static std::pair<Vector2, Vector2> ScreenBounds(GameObject& o) {
    Vector2 c[4];
    RectOf(o).ScreenCorners(c);
    Vector2 lo = c[0], hi = c[0];
    for (auto& p : c) lo = glm::min(lo, p), hi = glm::max(hi, p);
    return {lo, hi};
  }
};

}  // namespace Terrace::Testing
