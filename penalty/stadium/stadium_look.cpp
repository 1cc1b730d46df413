/*
 * Paints small pictures on the CPU and turns them into textures. A picture function fills a
 * Canvas, lays shapes over each other in order, later ones covering earlier ones, and ends with
 * Build, which makes the bytes. Shapes go through Blend, which clips and mixes by coverage, while
 * per-pixel patterns write straight through At. Random pictures seed their own generator on every
 * call, so the functions share no changing state. WithFallbacks runs the painters for the slots
 * that hold no texture.
 */
#include "penalty/stadium/stadium_look.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace Penalty {

using namespace Terrace;

namespace {

// A float picture drawn with y up (row 0 at the bottom), turned into a texture at the end.
struct Canvas {
  int width, height;
  std::vector<Vector4> px;
  Canvas(int w, int h, Vector4 fill = {0, 0, 0, 0}) : width(w), height(h), px(static_cast<size_t>(w * h), fill) {}

  // No bounds check: x and y must already lie inside the canvas, unlike in Blend, which drops
  // pixels outside it.
  Vector4& At(int x, int y) { return px[static_cast<size_t>(y * width + x)]; }
  void Blend(int x, int y, const Vector4& c, float coverage = 1) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    Vector4& d = At(x, y);
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    // Source-over with straight alpha: dividing by outA keeps the colour undimmed. White at half
    // coverage on an empty pixel gives pure white with alpha 0.5, not grey.
    const Vector3 rgb = (Vector3(c) * a + Vector3(d) * d.a * (1 - a)) / outA;
    d = Vector4(rgb, outA);
  }
  // Wraps around (for tiles).
  void BlendWrapped(int x, int y, const Vector4& c, float coverage = 1) {
    // C++ % keeps the sign, so the width is added before a second %: x = -3 on a 256 canvas
    // becomes 253.
    Blend(((x % width) + width) % width, ((y % height) + height) % height, c, coverage);
  }
  // Bounds are in pixels and may be fractional. From x0 = 2.5 to x1 = 4, pixel 2 gets half
  // coverage and pixel 3 full. An empty or reversed range draws nothing.
  void Rect(float x0, float y0, float x1, float y1, const Vector4& c, bool wrap = false) {
    for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y)
      for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
        // Partial coverage at the edges keeps small shapes smooth.
        const float cx = std::clamp(std::min(x + 1.0f, x1) - std::max(float(x), x0), 0.0f, 1.0f);
        const float cy = std::clamp(std::min(y + 1.0f, y1) - std::max(float(y), y0), 0.0f, 1.0f);
        if (wrap)
          BlendWrapped(x, y, c, cx * cy);
        else
          Blend(x, y, c, cx * cy);
      }
  }
  void Disc(float cx, float cy, float r, const Vector4& c, bool wrap = false, float soft = 1) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
      for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        // Coverage falls from 1 to 0 over `soft` pixels centred on the rim, so a pixel centre
        // exactly at r gets 0.5. `soft` must not be zero.
        const float cover = std::clamp((r - d) / soft + 0.5f, 0.0f, 1.0f);
        if (cover <= 0) continue;
        if (wrap)
          BlendWrapped(x, y, c, cover);
        else
          Blend(x, y, c, cover);
      }
  }
  std::shared_ptr<Texture> Build(WrapMode wrap, FilterMode filter = FilterMode::Bilinear) const {
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Shade can push channels above 1. Without the clamp, 0.92 * 1.15 would become 270 and
        // wrap to 14 in a byte.
        const Vector4 c = glm::clamp(px[static_cast<size_t>(y * width + x)], Vector4(0), Vector4(1));
        // Flips the rows: canvas row 0, the bottom, goes last in the byte array, which therefore
        // starts with the top row.
        uint8_t* p = &rgba[static_cast<size_t>(((height - 1 - y) * width + x) * 4)];
        for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(std::lround(c[k] * 255));
      }
    auto t = std::make_shared<Texture>(width, height, std::move(rgba));
    t->wrapMode = wrap;
    t->filterMode = filter;
    return t;
  }
};

// Scales the colour only and leaves alpha alone. Results above 1 are kept until Build clamps them.
Vector4 Shade(const Vector4& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
Vector4 Mix(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }

// 5 x 7 capitals for the board's word, top row first.
const std::array<const char*, 7>* Glyph(char ch) {
  // Static, so the pointer Glyph returns stays valid after the call.
  static const std::array<const char*, 7> T{"11111", "00100", "00100", "00100", "00100", "00100", "00100"};
  static const std::array<const char*, 7> E{"11111", "10000", "10000", "11110", "10000", "10000", "11111"};
  static const std::array<const char*, 7> R{"11110", "10001", "10001", "11110", "10100", "10010", "10001"};
  static const std::array<const char*, 7> A{"01110", "10001", "10001", "11111", "10001", "10001", "10001"};
  static const std::array<const char*, 7> C{"01110", "10001", "10000", "10000", "10000", "10001", "01110"};
  switch (ch) {
    case 'T': return &T;
    case 'E': return &E;
    case 'R': return &R;
    case 'A': return &A;
    case 'C': return &C;
    // Word leaves a blank space for a character without a glyph, so a new word may need new
    // letters here.
    default: return nullptr;
  }
}

// x and y are the bottom left of the first letter. A letter takes 6 cells, five for the glyph and
// one for the gap, and the loop header advances x even when a letter is skipped.
void Word(Canvas& c, const char* text, float x, float y, float cell, const Vector4& color) {
  for (const char* p = text; *p; ++p, x += 6 * cell) {
    const auto* g = Glyph(*p);
    if (!g) continue;
    // Glyph rows run downwards but the canvas runs upwards, so row 0 is drawn 6 cells above y.
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if ((*g)[static_cast<size_t>(row)][col] == '1')
          c.Rect(x + float(col) * cell, y + float(6 - row) * cell, x + float(col + 1) * cell, y + float(7 - row) * cell,
                 color);
  }
}

}  // namespace

namespace StadiumTextures {

std::shared_ptr<Texture> Grass() {
  Canvas c(128, 128);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> n(-1, 1);
  const Vector4 base{0.17f, 0.40f, 0.13f, 1};
  for (auto& p : c.px) {
    // One random value drives all three channels, so pixels differ in brightness, with green
    // varying slightly more, rather than in random hues.
    const float v = n(rng);
    p = Vector4(base.r * (1 + 0.10f * v), base.g * (1 + 0.12f * v), base.b * (1 + 0.10f * v), 1);
  }
  // Blades: short lighter and darker streaks along the mowing direction.
  for (int i = 0; i < 900; ++i) {
    const int x = static_cast<int>((n(rng) * 0.5f + 0.5f) * 128), y = static_cast<int>((n(rng) * 0.5f + 0.5f) * 128);
    const float f = n(rng) > 0 ? 1.18f : 0.84f;
    for (int k = 0; k < 3; ++k) {
      // A streak that starts on row 127 goes on in rows 0 and 1, so the tile shows no seam.
      Vector4& p = c.At(x, (y + k) % 128);
      p = Shade(p, f);
      p.a = 1;
    }
  }
  return c.Build(WrapMode::Repeat, FilterMode::Trilinear);
}

std::shared_ptr<Texture> Crowd(const Vector4& primary, const Vector4& secondary) {
  // Four rows of eight seats; 64 pixels a row (0.8 m of terrace), 32 a seat (0.5 m).
  Canvas c(256, 256, Shade(primary, 0.35f));
  // The figures depend on the order of the draws from this generator: adding, removing or moving
  // one u(rng) call changes every spectator after it.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 1);
  const Vector4 white{0.92f, 0.92f, 0.90f, 1}, dark{0.10f, 0.10f, 0.12f, 1}, red{0.70f, 0.12f, 0.12f, 1};
  const Vector4 skins[] = {{0.93f, 0.76f, 0.62f, 1}, {0.80f, 0.60f, 0.45f, 1}, {0.55f, 0.38f, 0.26f, 1},
                           {0.36f, 0.24f, 0.17f, 1}};
  const Vector4 hairs[] = {{0.08f, 0.06f, 0.05f, 1}, {0.30f, 0.20f, 0.10f, 1}, {0.62f, 0.50f, 0.30f, 1}};
  for (int row = 0; row < 4; ++row) {
    // Rows are painted from the bottom up, so the step and seat backs of rows 1 to 3 cover
    // whatever rises past 64 pixels from the row below, such as a standing fan's hair at y0 + 70.
    const float y0 = float(row * 64);
    // The step's edge and the seat backs in front of this row.
    c.Rect(0, y0, 256, y0 + 6, Shade(primary, 0.22f), true);
    c.Rect(0, y0 + 6, 256, y0 + 16, Shade(primary, 0.6f), true);
    for (int seat = 0; seat < 8; ++seat) {
      const float jitter = (u(rng) - 0.5f) * 8;
      // Odd rows shift by half a seat. Their last seat is centred near x = 256, across the tile's
      // edge, so the figures must be drawn with wrapping.
      const float x = float(seat * 32) + 16 + jitter + (row % 2) * 16;
      if (u(rng) < 0.07f) continue;  // an empty seat
      const float pick = u(rng);
      // The thresholds are cumulative: 45% primary, 25% secondary, 15% white, 9% dark and 6% red.
      // A pick of 0.8 fails the first two tests and gives white.
      const Vector4 shirt = pick < 0.45f ? primary : pick < 0.7f ? secondary : pick < 0.85f ? white
                            : pick < 0.94f ? dark : red;
      const Vector4 shirtLit = Shade(shirt, 0.85f + 0.3f * u(rng));
      const float stand = u(rng) < 0.25f ? 8.0f : 0.0f;  // some are on their feet
      const float top = y0 + 44 + stand;
      // Body, shoulders, head and hair.
      c.Rect(x - 10, y0 + 12, x + 10, top, shirtLit, true);
      c.Disc(x - 7, top - 3, 4, shirtLit, true);
      c.Disc(x + 7, top - 3, 4, shirtLit, true);
      // The factor 3.99 keeps the index between 0 and 3. It must change with the number of skins,
      // as 2.99 must with the hairs.
      const Vector4 skin = skins[static_cast<int>(u(rng) * 3.99f)];
      c.Rect(x - 2.5f, top - 1, x + 2.5f, top + 4, Shade(skin, 0.8f), true);
      c.Disc(x, top + 9, 6.5f, skin, true);
      c.Disc(x, top + 12, 6, hairs[static_cast<int>(u(rng) * 2.99f)], true);
      // Half the figures get a second skin disc over the hair, which leaves only a cap of hair
      // above about top + 11.5. The others keep hair down to top + 6.
      if (u(rng) < 0.5f) c.Disc(x, top + 6, 5.5f, skin, true);
      // Scarves held up and raised arms.
      if (u(rng) < 0.18f) {
        c.Rect(x - 16, top + 14, x + 16, top + 20, u(rng) < 0.5f ? secondary : primary, true);
        c.Rect(x - 16, top + 14, x - 11, top + 17, white, true);
      } else if (u(rng) < 0.2f) {
        // Reached only when the scarf draw failed, so about 16% of the seated or standing figures
        // (0.82 * 0.2) raise an arm.
        c.Rect(x - 13, top - 4, x - 8, top + 18, shirtLit, true);
        c.Disc(x - 10.5f, top + 19, 3, skin, true);
      }
    }
  }
  return c.Build(WrapMode::Repeat, FilterMode::Trilinear);
}

std::shared_ptr<Texture> Board(const Vector4& primary, const Vector4& secondary) {
  Canvas c(512, 80, primary);
  const Vector4 white{0.97f, 0.97f, 0.95f, 1};
  // Replaces every pixel, so it must come before the shapes. Brightness rises from 0.85 at the
  // bottom to about 1.2 at the top.
  for (int y = 0; y < 80; ++y)  // a light sweep across the board
    for (int x = 0; x < 512; ++x) c.At(x, y) = Shade(primary, 0.85f + 0.35f * float(y) / 80);
  c.Rect(0, 0, 512, 6, secondary);
  c.Rect(0, 74, 512, 80, secondary);
  c.Rect(18, 14, 86, 66, secondary);
  c.Disc(52, 40, 20, primary);
  c.Disc(52, 40, 12, white);
  // Seven letters of 42 pixels from x = 112 end at 399, clear of the bars at 420. The height of 49
  // fits between the bands, from y = 15 to 64.
  Word(c, "TERRACE", 112, 15, 7, white);
  c.Rect(420, 22, 494, 30, secondary);
  c.Rect(420, 36, 494, 44, white);
  c.Rect(420, 50, 494, 58, secondary);
  return c.Build(WrapMode::Clamp, FilterMode::Trilinear);
}

std::shared_ptr<Texture> Ball() {
  // White with the twelve dark patches of a classic ball (the icosahedron's corners).
  Canvas c(256, 128, {0.96f, 0.96f, 0.95f, 1});
  const float g = (1 + std::sqrt(5.0f)) / 2;
  std::vector<Vector3> corners;
  // Two signs of a, two of b and three axis orders give the 12 corners. They are normalised so
  // that a dot product with a unit direction is the cosine of the angle between them.
  for (float a : {-1.0f, 1.0f})
    for (float b : {-g, g}) {
      corners.push_back(glm::normalize(Vector3{0, a, b}));
      corners.push_back(glm::normalize(Vector3{a, b, 0}));
      corners.push_back(glm::normalize(Vector3{b, 0, a}));
    }
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      // Samples at pixel centres: longitude runs once round across the width and latitude from the
      // south pole on row 0 to the north. The left edge looks along +z, a quarter of the width
      // along +x.
      const float lon = (float(x) + 0.5f) / 256 * 2 * Math::Pi, lat = ((float(y) + 0.5f) / 128 - 0.5f) * Math::Pi;
      const Vector3 d{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
      float best = 0;
      for (const Vector3& k : corners) best = std::max(best, glm::dot(d, k));
      // The largest cosine belongs to the nearest corner. The min is needed because rounding can
      // lift it just over 1, where acos returns NaN.
      const float angle = std::acos(std::min(best, 1.0f));
      // Radians: a dark patch of about 17 degrees, then a thin grey rim to 19 that softens its
      // edge. Neighbouring corners are about 63 degrees apart, so the patches never touch.
      if (angle < 0.30f) c.At(x, y) = {0.08f, 0.09f, 0.12f, 1};
      else if (angle < 0.33f) c.At(x, y) = {0.55f, 0.55f, 0.56f, 1};
    }
  return c.Build(WrapMode::Repeat, FilterMode::Trilinear);
}

std::shared_ptr<Texture> KeeperKit(const Vector4& color) {
  Canvas c(64, 64, color);
  // Diagonal bands: x + y from 0 to 7 is darkened, 8 to 15 stays plain. The 16-pixel period
  // divides 64, so the bands meet when the texture repeats.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (((x + y) / 8) % 2 == 0) c.At(x, y) = Shade(color, 0.86f);
  return c.Build(WrapMode::Repeat, FilterMode::Trilinear);
}

std::shared_ptr<Texture> Shirt(const Vector4& primary, const Vector4& secondary) {
  Canvas c(64, 64, primary);
  // Four stripes, each 4 pixels wide, one per 16 pixels. As 16 divides 64, the spacing holds
  // across the repeat.
  for (int x = 0; x < 64; x += 16) c.Rect(float(x) + 6, 0, float(x) + 10, 64, Mix(primary, secondary, 0.8f));
  return c.Build(WrapMode::Repeat, FilterMode::Trilinear);
}

std::shared_ptr<Texture> Crest(const Vector4& primary, const Vector4& secondary) {
  // Starts transparent, so everything outside the shield keeps alpha 0.
  Canvas c(64, 64);
  // A shield: a rounded block over a point, in gold with the club colour inside.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float fx = (float(x) + 0.5f) / 64 * 2 - 1, fy = (float(y) + 0.5f) / 64 * 2 - 1;
      // Full width down to fy = -0.1, then a straight taper: 0.78 at -0.1, so there is no step at
      // the join, and 0 at -0.95, the point.
      const float half = fy > -0.1f ? 0.78f : 0.78f * (fy + 0.95f) / 0.85f;
      const bool inside = std::fabs(fx) < half && fy < 0.85f && fy > -0.95f;
      // Inset by 0.16 at the sides and the top, which leaves the border in the secondary colour.
      const bool core = std::fabs(fx) < half - 0.16f && fy < 0.69f && fy > -0.72f;
      if (core) c.At(x, y) = primary;
      else if (inside) c.At(x, y) = secondary;
    }
  c.Disc(32, 36, 9, secondary);
  return c.Build(WrapMode::Clamp, FilterMode::Bilinear);
}

std::shared_ptr<Texture> Plain(const Vector4& color) {
  Canvas c(4, 4, color);
  return c.Build(WrapMode::Repeat);
}

std::shared_ptr<Texture> Socks(const Vector4& primary, const Vector4& secondary) {
  Canvas c(16, 64, primary);
  // y counts from the bottom, so the band lies in the upper part of the picture.
  c.Rect(0, 44, 16, 52, secondary);
  return c.Build(WrapMode::Repeat);
}

std::shared_ptr<Texture> Shoes() {
  Canvas c(32, 32, {0.07f, 0.07f, 0.08f, 1});
  c.Rect(0, 12, 32, 16, {0.9f, 0.9f, 0.9f, 1});
  return c.Build(WrapMode::Repeat);
}

std::shared_ptr<Texture> Net() {
  Canvas c(32, 32);
  const Vector4 cord{1, 1, 1, 1};
  // Cords run along two edges only, since the repeated neighbour supplies the other two. Drawing
  // all four would double them to 6 pixels.
  c.Rect(0, 0, 32, 3, cord);
  c.Rect(0, 0, 3, 32, cord);
  return c.Build(WrapMode::Repeat, FilterMode::Trilinear);
}

std::shared_ptr<Texture> Blob() {
  Canvas c(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float d = std::hypot((float(x) + 0.5f) / 32 - 1, (float(y) + 0.5f) / 32 - 1);
      const float a = std::clamp(1 - d, 0.0f, 1.0f);
      // Smoothstep of the distance to the rim: alpha is 1 at the centre, 0.5 halfway and levels
      // off at both ends, so no ring shows. The border pixels round to 0, so clamping smears
      // nothing outwards.
      c.At(x, y) = {0, 0, 0, a * a * (3 - 2 * a)};
    }
  return c.Build(WrapMode::Clamp);
}

}  // namespace StadiumTextures

StadiumLook StadiumLook::WithFallbacks() const {
  // Works on a copy, so this look keeps its empty slots and a second call paints new textures.
  // Keep the result rather than calling again.
  StadiumLook l = *this;
  if (!l.pitch) l.pitch = StadiumTextures::Grass();
  if (!l.crowd) l.crowd = StadiumTextures::Crowd(primary, secondary);
  if (!l.board) l.board = StadiumTextures::Board(primary, secondary);
  if (!l.ball) l.ball = StadiumTextures::Ball();
  if (!l.keeperKit) l.keeperKit = StadiumTextures::KeeperKit(keeperColor);
  if (!l.defenderShirt) l.defenderShirt = StadiumTextures::Shirt(primary, secondary);
  if (!l.defenderCrest) l.defenderCrest = StadiumTextures::Crest(primary, secondary);
  // Near-white whatever the club's colours are, unlike the shirt, crest and socks.
  if (!l.defenderShorts) l.defenderShorts = StadiumTextures::Plain({0.95f, 0.95f, 0.95f, 1});
  if (!l.defenderShoes) l.defenderShoes = StadiumTextures::Shoes();
  if (!l.defenderSocks) l.defenderSocks = StadiumTextures::Socks(primary, secondary);
  return l;
}

}  // namespace Penalty
