// A floating-point RGBA picture that the content tool paints the sample club's artwork
// on: anti-aliased shapes given as signed distance functions, gradient paints, and
// compositing "over". Not a renderer: it runs at build time only and ends as a
// Texture for the PNG/JPEG encoders. Owned by the painter that fills it.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/texture.h"

namespace Terrace::Content {

// Straight (not premultiplied) colour, each channel 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba Mix(Rgba x, Rgba y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Rgba WithAlpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
inline Rgba Shade(Rgba c, float f) {  // f < 1 darkens, > 1 lightens towards white
  if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
  float t = std::min(f - 1, 1.0f);
  return Mix(c, Rgba{1, 1, 1, c.a}, t);
}

struct Vec {
  float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Signed distances in pixels, negative inside. y grows downwards (image rows).
namespace Sdf {
float Circle(Vec p, Vec centre, float radius);
float Ellipse(Vec p, Vec centre, float rx, float ry);
float RoundedBox(Vec p, Vec centre, float halfWidth, float halfHeight, float radius);
// A box turned by `angle` radians about its centre.
float RotatedBox(Vec p, Vec centre, float halfWidth, float halfHeight, float angle, float radius = 0);
// Any simple polygon (points in order, either winding).
float Polygon(Vec p, const std::vector<Vec>& points);
// A heater shield: flat top at `top`, straight sides of half width `halfWidth` down to
// `shoulder`, then two arcs meeting in a point at `bottom`.
float Shield(Vec p, float centreX, float top, float shoulder, float bottom, float halfWidth, float cornerRadius);
float Segment(Vec p, Vec a, Vec b, float halfThickness);
// A ring arc around `centre` from angle a0 to a1 (radians, clockwise on screen).
float Arc(Vec p, Vec centre, float radius, float halfThickness, float a0, float a1);
}  // namespace Sdf

// Points of a five-pointed star, first point up.
std::vector<Vec> StarPoints(Vec centre, float outerRadius, float innerRadius, float rotation = 0);
std::vector<Vec> RegularPolygon(Vec centre, float radius, int sides, float rotation = 0);

class Canvas {
 public:
  Canvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }

  Rgba Get(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  void Set(int x, int y, Rgba c) { pixels_[static_cast<size_t>(y) * width_ + x] = c; }
  // Composites `c` with its alpha times `coverage` over the pixel.
  void Blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float a = c.a * coverage;
    if (a <= 0) return;
    Rgba& d = pixels_[static_cast<size_t>(y) * width_ + x];
    float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
  }

  // Paints every pixel: paint(x, y) gives the colour at the pixel centre.
  template <class Paint>
  void FillAll(Paint paint) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) Blend(x, y, paint(Vec{x + 0.5f, y + 0.5f}), 1);
  }

  // Fills the shape sdf(p) < 0 inside the bounding box [x0, x1) × [y0, y1), with a one
  // pixel soft edge (plus `feather` pixels more for glows and shadows).
  template <class Distance, class Paint>
  void Fill(float x0, float y0, float x1, float y1, Distance sdf, Paint paint, float feather = 0) {
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 - 2 - feather)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0 - 2 - feather)));
    int ix1 = std::min(width_, static_cast<int>(std::ceil(x1 + 2 + feather)));
    int iy1 = std::min(height_, static_cast<int>(std::ceil(y1 + 2 + feather)));
    float soft = 1 + feather;
    for (int y = iy0; y < iy1; ++y)
      for (int x = ix0; x < ix1; ++x) {
        Vec p{x + 0.5f, y + 0.5f};
        float d = sdf(p);
        float coverage = std::clamp(0.5f - d / soft, 0.0f, 1.0f);
        if (coverage > 0) Blend(x, y, paint(p), coverage);
      }
  }
  template <class Distance, class Paint>
  void FillEverywhere(Distance sdf, Paint paint, float feather = 0) {
    Fill(0, 0, static_cast<float>(width_), static_cast<float>(height_), sdf, paint, feather);
  }

  // Multiplies the alpha of every pixel by mask(p) (0..1): cut-outs and vignettes.
  template <class Mask>
  void MultiplyAlpha(Mask mask) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) pixels_[static_cast<size_t>(y) * width_ + x].a *= mask(Vec{x + 0.5f, y + 0.5f});
  }

  // Draws `other` with its top-left corner at (x, y), scaled by `scale` (bilinear), with
  // extra opacity.
  void Draw(const Canvas& other, float x, float y, float scale = 1, float opacity = 1);

  // RGBA8 with a tiny ordered dither so that long gradients do not band.
  std::shared_ptr<Texture> ToTexture() const;

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

// Paints (colour sources) for Canvas::Fill.
struct Solid {
  Rgba c;
  Rgba operator()(Vec) const { return c; }
};
struct LinearGradient {
  Vec from, to;
  Rgba c0, c1;
  Rgba operator()(Vec p) const {
    Vec d = to - from;
    float len2 = std::max(Dot(d, d), 1e-6f);
    float t = std::clamp(Dot(p - from, d) / len2, 0.0f, 1.0f);
    return Mix(c0, c1, t);
  }
};
struct RadialGradient {
  Vec centre;
  float radius;
  Rgba inner, outer;
  Rgba operator()(Vec p) const {
    float t = std::clamp(Length(p - centre) / std::max(radius, 1e-3f), 0.0f, 1.0f);
    return Mix(inner, outer, t);
  }
};

// Small deterministic random numbers for textures (crowds, grass), seeded per picture.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  float Uniform() { return (Next() & 0xFFFFFF) / 16777216.0f; }  // [0, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

 private:
  uint32_t state_;
};

// Value noise in 0..1 over the plane, smooth at scale 1 (for grass and cloth grain).
float ValueNoise(float x, float y, uint32_t seed);

}  // namespace Terrace::Content
