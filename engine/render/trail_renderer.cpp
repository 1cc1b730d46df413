#include "engine/render/trail_renderer.h"

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"

namespace Terrace {

TrailRenderer::TrailRenderer() {
  auto m = std::make_shared<Material>(Shader::VertexColor);
  m->renderMode = RenderMode::Transparent;
  m->SetInt("_CullMode", 0);  // a ribbon has no back
  m->name = "Trail";
  materials.push_back(std::move(m));
}

void TrailRenderer::LateUpdate() {
  const double now = player().time().time;
  // A few dozen points at most: dropping the old ones from the front of the vector keeps
  // its memory, where a deque would take and give back blocks as the trail moves on.
  size_t expired = 0;
  while (expired < points_.size() && now - points_[expired].born > double(time)) ++expired;
  if (expired > 0) points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(expired));
  if (!emitting) return;
  const Vector3 p = transform().Position();
  if (points_.empty() || glm::length(p - points_.back().position) >= minVertexDistance) {
    points_.push_back({p, now});
  } else {
    // The head follows the object even between kept points.
    points_.back().position = p;
  }
}

void TrailRenderer::CollectDraws(const Camera& camera, std::vector<DrawItem>& out) {
  if (points_.size() < 2 || materials.empty() || !materials[0]) return;
  const double now = player().time().time;
  const Vector3 eye = camera.transform().Position();
  std::vector<Vector3> positions;
  std::vector<Vector4> colors;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;
  const size_t n = points_.size();
  for (size_t i = 0; i < n; ++i) {
    const Vector3 p = points_[i].position;
    const Vector3 along = i + 1 < n ? points_[i + 1].position - p : p - points_[i - 1].position;
    Vector3 side = glm::cross(along, eye - p);
    const float len = glm::length(side);
    side = len > 1e-9f ? side / len : Vector3{0, 0, 0};
    // 0 at the head (the newest point), 1 at the tail.
    const float age = time > 0 ? Math::Clamp01(float((now - points_[i].born) / double(time))) : 1.0f;
    const float width = Math::Lerp(startWidth, endWidth, age);
    const Vector4 color = startColor + (endColor - startColor) * age;
    positions.push_back(p - side * (width * 0.5f));
    positions.push_back(p + side * (width * 0.5f));
    colors.insert(colors.end(), {color, color});
    uvs.push_back({age, 0});
    uvs.push_back({age, 1});
    if (i + 1 < n) {
      const auto a = static_cast<uint32_t>(2 * i);
      indices.insert(indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
    }
  }
  mesh_->SetVertices(std::move(positions));
  mesh_->SetColors(std::move(colors));
  mesh_->SetUvs(std::move(uvs));
  mesh_->SetNormals({});
  mesh_->SetTriangles(std::move(indices));
  out.push_back(DrawItem{mesh_, 0, materials[0], Matrix4(1), mesh_->GetBounds().center});
}

}  // namespace Terrace
