// A trail: records where its object has been over the last `time` seconds (scaled time)
// and draws a ribbon through those points that always faces the camera, narrowing from
// startWidth at the object to endWidth at the tail and fading between the colours.
// A component; it samples in its late step.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/render_component.h"

namespace Terrace {

class TrailRenderer : public RenderComponent {
 public:
  TrailRenderer();

  float time = 0.5f;               // seconds a point lives
  float startWidth = 0.1f;         // metres, at the object
  float endWidth = 0.0f;           // metres, at the oldest point
  Vector4 startColor{1, 1, 1, 1};  // straight RGBA
  Vector4 endColor{1, 1, 1, 0};
  float minVertexDistance = 0.02f;  // metres moved before a new point is kept
  bool emitting = true;

  // Forgets every point (a ball put back on the spot).
  void Clear() { points_.clear(); }
  int PointCount() const { return static_cast<int>(points_.size()); }
  Vector3 PointPosition(int i) const { return points_.at(static_cast<size_t>(i)).position; }

  void CollectDraws(const Camera& camera, std::vector<DrawItem>& out) override;

 protected:
  void LateUpdate() override;
  void OnDisable() override { Clear(); }

 private:
  struct Point {
    Vector3 position;
    double born;
  };
  std::vector<Point> points_;  // oldest first
  std::shared_ptr<Mesh> mesh_ = std::make_shared<Mesh>();
};

}  // namespace Terrace
