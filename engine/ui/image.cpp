/*
 * Turns a sprite, or plain colour, into rectangles or a triangle fan for the draw context. Draw
 * takes the local rectangle from the RectTransform, the texture coordinates from UvOf and the
 * tinted colour, may trim the rectangle to the sprite's aspect, then follows one branch chosen by
 * the image type. Fills cut positions and texture coordinates by the same fraction, so the picture
 * is revealed rather than squeezed. Nothing computed here is kept between calls.
 */
#include "engine/ui/image.h"

#include <algorithm>
#include <array>
#include <span>
#include <cmath>

#include "engine/ui/rect_transform.h"

namespace Terrace {

namespace {

struct SpriteUv {
  Vector2 min{0, 0}, max{1, 1};
  Vector2 texSize{1, 1};
};

// A 64-pixel-wide sprite at x 128 in a 256-pixel texture spans u 0.5 to 0.75. Without a usable
// texture the defaults stay, so texSize is never zero for the divisions in Draw.
SpriteUv UvOf(const Sprite* s) {
  SpriteUv uv;
  if (!s || !s->texture || s->texture->Width() <= 0 || s->texture->Height() <= 0) return uv;
  uv.texSize = {static_cast<float>(s->texture->Width()), static_cast<float>(s->texture->Height())};
  uv.min = Vector2{s->rect.x, s->rect.y} / uv.texSize;
  uv.max = Vector2{s->rect.x + s->rect.width, s->rect.y + s->rect.height} / uv.texSize;
  return uv;
}

// Corner of the unit square met by a ray from its centre at `degrees`.
Vector2 SquareBoundary(float degrees) {
  const float r = degrees * Math::Deg2Rad;
  const Vector2 d{std::cos(r), std::sin(r)};
  // Dividing by the larger component pushes the direction out to the square's edge: at 45 degrees
  // both are 0.707, which gives (1, 1). The larger one is never below about 0.707, so the division
  // holds.
  const float m = std::max(std::abs(d.x), std::abs(d.y));
  return Vector2{0.5f, 0.5f} + 0.5f * d / m;
}

}  // namespace

void Image::SetNativeSize() {
  const Sprite* s = ActiveSprite().get();
  if (!s || s->pixelsPerUnit <= 0) return;
  rectTransform().sizeDelta = Vector2{s->rect.width, s->rect.height} * (100.0f / s->pixelsPerUnit);
}

void Image::Draw(UiDrawContext& context) {
  const Sprite* s = ActiveSprite().get();
  const std::shared_ptr<Texture> texture = s ? s->texture : nullptr;
  const SpriteUv uv = UvOf(s);
  const Vector4 c = FinalColor();
  UiRect r = rectTransform().Rect();
  // Also keeps a zero height out of the aspect division below.
  if (r.width <= 0 || r.height <= 0) return;

  if (preserveAspect && type != ImageType::Sliced && s && s->rect.width > 0 && s->rect.height > 0) {
    const float aspect = s->rect.width / s->rect.height;
    const Vector2 pivot = rectTransform().pivot;
    // The side that is too long is trimmed and the spare space split by the pivot, which stays at
    // the local origin. A square sprite in 200 x 100 with a centred pivot goes from x -100, width
    // 200 to x -50, width 100.
    if (r.width / r.height > aspect) {
      const float w = r.height * aspect;
      r.x += (r.width - w) * pivot.x;
      r.width = w;
    } else {
      const float h = r.width / aspect;
      r.y += (r.height - h) * pivot.y;
      r.height = h;
    }
  }

  if (type == ImageType::Simple || (type == ImageType::Filled && fillAmount >= 1 && fillMethod != FillMethod::Radial360)) {
    context.AddRect(texture, r.Min(), r.Max(), uv.min, uv.max, c);
    return;
  }

  if (type == ImageType::Sliced) {
    Vector4 b = s ? s->border : Vector4{0, 0, 0, 0};
    const float ppu = s && s->pixelsPerUnit > 0 ? s->pixelsPerUnit : 100;
    // A 20-pixel border at 100 pixels per unit and multiplier 2 becomes 10 local units. The floor
    // keeps a zero multiplier from dividing by zero.
    const float toLocal = 100.0f / (ppu * std::max(pixelsPerUnitMultiplier, 0.001f));
    Vector4 lb = b * toLocal;  // left, bottom, right, top in local units
    // Borders wider than the rectangle shrink in proportion.
    if (lb.x + lb.z > r.width && lb.x + lb.z > 0) {
      // Borders of 30 and 30 in a width of 40 become 20 each, leaving no middle column.
      const float k = r.width / (lb.x + lb.z);
      lb.x *= k, lb.z *= k;
    }
    if (lb.y + lb.w > r.height && lb.y + lb.w > 0) {
      const float k = r.height / (lb.y + lb.w);
      lb.y *= k, lb.w *= k;
    }
    const float xs[4] = {r.XMin(), r.XMin() + lb.x, r.XMax() - lb.z, r.XMax()};
    const float ys[4] = {r.YMin(), r.YMin() + lb.y, r.YMax() - lb.w, r.YMax()};
    // Texture cuts use the unscaled pixel border, so a shrunken corner still shows its whole
    // artwork.
    const float us[4] = {uv.min.x, uv.min.x + b.x / uv.texSize.x, uv.max.x - b.z / uv.texSize.x, uv.max.x};
    const float vs[4] = {uv.min.y, uv.min.y + b.y / uv.texSize.y, uv.max.y - b.w / uv.texSize.y, uv.max.y};
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        if (x == 1 && y == 1 && !fillCenter) continue;
        // Without a sprite the borders are zero and only the middle patch has area, so fillCenter
        // off then draws nothing.
        if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
        context.AddRect(texture, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
      }
    return;
  }

  // Filled.
  const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return;
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    Vector2 pmin = r.Min(), pmax = r.Max(), tmin = uv.min, tmax = uv.max;
    // Any origin other than 0 fills from the far end.
    if (fillOrigin == 0) {
      pmax[axis] = pmin[axis] + (pmax[axis] - pmin[axis]) * amount;
      tmax[axis] = tmin[axis] + (tmax[axis] - tmin[axis]) * amount;
    } else {
      pmin[axis] = pmax[axis] - (pmax[axis] - pmin[axis]) * amount;
      tmin[axis] = tmax[axis] - (tmax[axis] - tmin[axis]) * amount;
    }
    context.AddRect(texture, pmin, pmax, tmin, tmax, c);
    return;
  }

  // Radial360: a fan from the centre over the swept part of the unit square.
  static constexpr float originAngle[4] = {-90, 0, 90, 180};
  const float start = originAngle[std::clamp(fillOrigin, 0, 3)];
  const float sign = fillClockwise ? -1.0f : 1.0f;
  const float sweep = amount * 360.0f;
  // At most the start, four corners and the end: fixed arrays, no heap in a frame.
  std::array<Vector2, 6> ring;
  size_t ringCount = 0;
  ring[ringCount++] = SquareBoundary(start);
  // Square corners sit at 45 + 90k degrees; take those inside the sweep, in order.
  std::array<float, 4> cornerSteps;
  size_t stepCount = 0;
  for (int k = 0; k < 4; ++k) {
    const float corner = 45.0f + 90.0f * static_cast<float>(k);
    // Degrees travelled from the start to this corner in the fill direction, brought into 0..360.
    // Clockwise from the bottom (-90), the corner at 225 gives -315, then 45.
    float t = std::fmod(sign * (corner - start), 360.0f);
    if (t <= 0) t += 360.0f;
    // A corner exactly at the end of the sweep is left out, because the end point added below
    // lands on it.
    if (t < sweep) cornerSteps[stepCount++] = t;
  }
  for (size_t i = 1; i < stepCount; ++i)  // at most four: an insertion sort
    for (size_t j = i; j > 0 && cornerSteps[j] < cornerSteps[j - 1]; --j) std::swap(cornerSteps[j], cornerSteps[j - 1]);
  for (size_t k = 0; k < stepCount; ++k) ring[ringCount++] = SquareBoundary(start + sign * cornerSteps[k]);
  ring[ringCount++] = SquareBoundary(start + sign * sweep);

  // One unit-square point gives both position and texture coordinate, which keeps the two in step.
  const auto vertex = [&](Vector2 n) {
    return UiLocalVertex{r.Min() + n * r.Size(), uv.min + n * (uv.max - uv.min), c};
  };
  std::array<UiLocalVertex, 7> vertices;
  size_t vertexCount = 0;
  vertices[vertexCount++] = vertex({0.5f, 0.5f});
  for (size_t k = 0; k < ringCount; ++k) vertices[vertexCount++] = vertex(ring[k]);
  std::array<uint32_t, 15> indices;
  size_t indexCount = 0;
  // Vertex 0 is the centre. A quarter sweep from the bottom has three ring points, so the
  // triangles are 0-1-2 and 0-2-3; a full one has six, which fills the arrays exactly.
  for (uint32_t i = 1; i + 1 < vertexCount; ++i) {
    indices[indexCount++] = 0;
    indices[indexCount++] = i;
    indices[indexCount++] = i + 1;
  }
  context.AddTriangles(texture, std::span<const UiLocalVertex>(vertices.data(), vertexCount),
                       std::span<const uint32_t>(indices.data(), indexCount));
}

}  // namespace Terrace
