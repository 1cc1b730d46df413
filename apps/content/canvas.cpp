/*
 * Computes the distance functions, point lists, picture scaling, 8-bit conversion and noise that
 * the painters build on. A distance is negative inside a shape, so shapes combine by min (union),
 * max (intersection) and negation (cut-out), and Canvas::Fill turns the result into soft-edged
 * coverage. Draw resamples one canvas onto another through Blend, and ToTexture is the last step,
 * where float channels become bytes. Angles grow clockwise on screen because y points down.
 */
#include "apps/content/canvas.h"

#include <numbers>

namespace Terrace::Content {

namespace Sdf {

float Circle(Vec p, Vec centre, float radius) { return Length(p - centre) - radius; }

float Ellipse(Vec p, Vec centre, float rx, float ry) {
  // Distance in the stretched space, scaled back by the smaller radius: close enough for
  // a one-pixel edge on the gentle ellipses used here.
  Vec q{(p.x - centre.x) / rx, (p.y - centre.y) / ry};
  // With rx 10 and ry 5, a point 10 below the centre gives (2 - 1) * 5 = 5, which is exact; a
  // point 20 to the right also gives 5 where the true distance is 10. Along the long axis the
  // value is therefore too small, and feathers spread wider there.
  return (Length(q) - 1) * std::min(rx, ry);
}

float RoundedBox(Vec p, Vec centre, float halfWidth, float halfHeight, float radius) {
  // A radius larger than a half side would leave no straight edge to measure from. Half sizes 10
  // and 4 with radius 6 use 4, which gives a pill shape.
  radius = std::min({radius, halfWidth, halfHeight});
  float qx = std::abs(p.x - centre.x) - halfWidth + radius;
  float qy = std::abs(p.y - centre.y) - halfHeight + radius;
  float outside = Length(Vec{std::max(qx, 0.0f), std::max(qy, 0.0f)});
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float RotatedBox(Vec p, Vec centre, float halfWidth, float halfHeight, float angle, float radius) {
  Vec d = p - centre;
  float c = std::cos(angle), s = std::sin(angle);
  // Turns the point back by the angle instead of turning the box, so the upright box test can be
  // reused.
  Vec local{d.x * c + d.y * s, -d.x * s + d.y * c};
  return RoundedBox(local, Vec{0, 0}, halfWidth, halfHeight, radius);
}

float Polygon(Vec p, const std::vector<Vec>& v) {
  size_t n = v.size();
  if (n < 3) return 1e9f;
  float d = Dot(p - v[0], p - v[0]);
  float sign = 1;
  for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
    Vec e = v[j] - v[i];
    Vec w = p - v[i];
    float t = std::clamp(Dot(w, e) / std::max(Dot(e, e), 1e-9f), 0.0f, 1.0f);
    Vec b = w - e * t;
    d = std::min(d, Dot(b, b));
    // Each edge that crosses the horizontal line through p on one side flips the sign, so an odd
    // number of crossings means inside. The half-open comparison (>= at one end, < at the other)
    // counts a shared corner once.
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}

float Shield(Vec p, float centreX, float top, float shoulder, float bottom, float halfWidth, float cornerRadius) {
  float box = RoundedBox(p, Vec{centreX, (top + bottom) / 2}, halfWidth, (bottom - top) / 2, cornerRadius);
  // The lower part: two arcs, each centred on the far side so that it leaves the side
  // vertically at the shoulder and passes through the point at the bottom.
  float h = bottom - shoulder;
  // The circle has to touch the side at the shoulder and pass through the tip, so (radius -
  // halfWidth)² + h² = radius². With halfWidth 3 and h 9 that gives 90 / 6 = 15, and 12² + 9² is
  // indeed 15².
  float radius = (halfWidth * halfWidth + h * h) / (2 * halfWidth);
  float right = Circle(p, Vec{centreX + halfWidth - radius, shoulder}, radius);
  float left = Circle(p, Vec{centreX - halfWidth + radius, shoulder}, radius);
  // Above the shoulder the first term is negative and leaves the decision to the box; below it a
  // point must lie inside both circles.
  float lower = std::min(p.y - shoulder, std::max(left, right));
  return std::max(box, lower);
}

float Segment(Vec p, Vec a, Vec b, float halfThickness) {
  Vec pa = p - a, ba = b - a;
  float t = std::clamp(Dot(pa, ba) / std::max(Dot(ba, ba), 1e-9f), 0.0f, 1.0f);
  return Length(pa - ba * t) - halfThickness;
}

float Arc(Vec p, Vec centre, float radius, float halfThickness, float a0, float a1) {
  Vec d = p - centre;
  float angle = std::atan2(d.y, d.x);
  const float twoPi = 2 * std::numbers::pi_v<float>;
  // Measuring from a0 and wrapping into one turn lets an arc cross the place where atan2 jumps
  // from pi to -pi. It needs a1 >= a0. Beyond the span the nearer end point counts, which rounds
  // the ends.
  float rel = angle - a0;
  while (rel < 0) rel += twoPi;
  while (rel >= twoPi) rel -= twoPi;
  float span = a1 - a0;
  if (rel <= span) return std::abs(Length(d) - radius) - halfThickness;
  Vec e0 = centre + Vec{std::cos(a0), std::sin(a0)} * radius;
  Vec e1 = centre + Vec{std::cos(a1), std::sin(a1)} * radius;
  return std::min(Length(p - e0), Length(p - e1)) - halfThickness;
}

}  // namespace Sdf

std::vector<Vec> StarPoints(Vec centre, float outerRadius, float innerRadius, float rotation) {
  std::vector<Vec> points;
  for (int i = 0; i < 10; ++i) {
    float r = (i % 2 == 0) ? outerRadius : innerRadius;
    float a = rotation - std::numbers::pi_v<float> / 2 + i * std::numbers::pi_v<float> / 5;
    points.push_back(centre + Vec{std::cos(a), std::sin(a)} * r);
  }
  return points;
}

std::vector<Vec> RegularPolygon(Vec centre, float radius, int sides, float rotation) {
  std::vector<Vec> points;
  for (int i = 0; i < sides; ++i) {
    float a = rotation - std::numbers::pi_v<float> / 2 + i * 2 * std::numbers::pi_v<float> / sides;
    points.push_back(centre + Vec{std::cos(a), std::sin(a)} * radius);
  }
  return points;
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, Rgba{0, 0, 0, 0}) {}

void Canvas::Draw(const Canvas& other, float x, float y, float scale, float opacity) {
  if (scale <= 0) return;
  int x0 = std::max(0, static_cast<int>(std::floor(x)));
  int y0 = std::max(0, static_cast<int>(std::floor(y)));
  int x1 = std::min(width_, static_cast<int>(std::ceil(x + other.Width() * scale)));
  int y1 = std::min(height_, static_cast<int>(std::ceil(y + other.Height() * scale)));
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      // Maps the centre of a target pixel to source coordinates whose whole numbers are pixel
      // centres. At scale 2 and x 0, pixel 0 lands on -0.25, between source columns -1 and 0.
      float sx = (px + 0.5f - x) / scale - 0.5f;
      float sy = (py + 0.5f - y) / scale - 0.5f;
      int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
      float fx = sx - ix, fy = sy - iy;
      // Premultiplied bilinear sample, so transparent neighbours do not darken edges.
      float r = 0, g = 0, b = 0, a = 0;
      for (int k = 0; k < 4; ++k) {
        int cx = std::clamp(ix + (k & 1), 0, other.Width() - 1);
        int cy = std::clamp(iy + (k >> 1), 0, other.Height() - 1);
        float w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
        // Neighbours outside the source add neither colour nor alpha, so in that example a opaque
        // source gives alpha 0.75 at the border and the edge fades out softly.
        if (ix + (k & 1) < 0 || iy + (k >> 1) < 0 || ix + (k & 1) >= other.Width() || iy + (k >> 1) >= other.Height())
          continue;
        Rgba c = other.Get(cx, cy);
        r += c.r * c.a * w, g += c.g * c.a * w, b += c.b * c.a * w, a += c.a * w;
      }
      if (a <= 0) continue;
      Blend(px, py, Rgba{r / a, g / a, b / a, a}, opacity);
    }
}

std::shared_ptr<Texture> Canvas::ToTexture() const {
  static const float bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Rgba& c = pixels_[static_cast<size_t>(y) * width_ + x];
      // The thresholds run from 0.03 to 0.97 in steps of 1/16, so a value of 100.5 becomes 101 in
      // 8 of 16 pixels and 100 in the others. Exact 0 and 1 stay 0 and 255.
      float dither = (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
      auto q = [&](float v) { return static_cast<uint8_t>(std::clamp(std::floor(v * 255 + dither), 0.0f, 255.0f)); };
      size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
      rgba[i] = q(c.r), rgba[i + 1] = q(c.g), rgba[i + 2] = q(c.b), rgba[i + 3] = q(c.a);
    }
  return std::make_shared<Texture>(width_, height_, std::move(rgba));
}

float ValueNoise(float x, float y, uint32_t seed) {
  auto hash = [seed](int ix, int iy) {
    uint32_t h = static_cast<uint32_t>(ix) * 374761393u + static_cast<uint32_t>(iy) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
  };
  int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
  float fx = x - ix, fy = y - iy;
  // These weights have zero slope at the lattice points, so neighbouring cells join without a
  // visible crease. The result is a blend of four corner values and stays within 0..1.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

}  // namespace Terrace::Content
