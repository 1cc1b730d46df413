/*
 * Paints one picture of the list: PaintPicture finds the entry's kind in the Kinds table, gathers
 * the palette into a Club, makes a canvas of the entry's size and hands both to that kind's
 * painter. Shapes are signed distance functions in pixels, negative inside: max intersects, min
 * unites, a negated term cuts away, an added amount shrinks, and abs(d) minus a half width leaves
 * an outline. Painters work from back to front, so the order of the calls is the stacking order.
 * Most measures are fractions of the canvas, with y growing downwards, so one layout serves
 * several sizes.
 */
#include "apps/content/painters.h"

#include <array>
#include <functional>
#include <numbers>

namespace Terrace::Content {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The club's colours, from the palette names of pictures.txt, overridable per picture.
struct Club {
  Rgba primary, dark, secondary, light, cream, ink;
  // Borrowed from PaintPicture's caller and not freed here; it has to outlive the paint call.
  const Canvas* crest = nullptr;  // the club's own crest picture, or null to paint one
};

// Looks for each colour in the picture's own options first where there is one, then in the list's
// palette, then falls back to a built-in value. The order of the lines matters, since dark and
// light are derived from the primary and secondary found before them.
Club ClubOf(const Options& o) {
  Club c;
  c.primary = o.Colour("primary", o.Named("primary", Rgba{0.04f, 0.31f, 0.34f, 1}));
  c.dark = o.Colour("dark", o.Named("primary_dark", Shade(c.primary, 0.45f)));
  c.secondary = o.Colour("secondary", o.Named("secondary", Rgba{0.89f, 0.70f, 0.24f, 1}));
  c.light = o.Named("secondary_light", Shade(c.secondary, 1.45f));
  c.cream = o.Colour("cream", o.Named("cream", Rgba{0.97f, 0.95f, 0.91f, 1}));
  c.ink = o.Named("ink", Rgba{0.04f, 0.10f, 0.11f, 1});
  // A palette's dark and light shades belong to the palette's own primary and secondary. When the
  // picture replaces one of these, the shade is derived again, so a red primary does not keep a
  // teal dark. A dark given by the picture itself is left alone.
  if (o.Has("primary") && !o.Has("dark")) c.dark = Shade(c.primary, 0.45f);
  if (o.Has("secondary")) c.light = Shade(c.secondary, 1.45f);
  return c;
}

// Sizes as floats keep the layout arithmetic from truncating: an integer 5 / 2 would lose half a
// pixel.
float W(const Canvas& c) { return static_cast<float>(c.Width()); }
float H(const Canvas& c) { return static_cast<float>(c.Height()); }

// ---- Shared motifs ---------------------------------------------------------------

void Star(Canvas& canvas, Vec centre, float r, Rgba colour) {
  // The inner corners sit at 0.45 of the outer radius. No point lies farther out than r, so a box
  // of r around the centre holds the whole star.
  auto pts = StarPoints(centre, r, r * 0.45f);
  canvas.Fill(centre.x - r, centre.y - r, centre.x + r, centre.y + r,
              [&](Vec p) { return Sdf::Polygon(p, pts); }, Solid{colour});
}

// Three wave lines, the salt-marsh motif of the club (clipped by `clip`).
template <class Clip>
void Waves(Canvas& canvas, float x0, float x1, float y, float spacing, float amplitude, float thickness,
           Rgba colour, Clip clip, int count = 3) {
  // The wavelength is the width divided by 2.2, so 2.2 waves fit between x0 and x1: a span of 220
  // pixels gives waves 100 pixels long. Each line lies `spacing` below the one before.
  for (int i = 0; i < count; ++i) {
    float yc = y + i * spacing;
    float k = 2 * kPi / ((x1 - x0) / 2.2f);
    auto sdf = [&](Vec p) {
      // This is the vertical distance to the curve, not the shortest one, which is close enough
      // for the shallow waves drawn here. Taking the max with clip keeps the lines inside the
      // caller's shape.
      float wave = std::abs(p.y - (yc + amplitude * std::sin((p.x - x0) * k))) - thickness / 2;
      return std::max(wave, clip(p));
    };
    // The line reaches amplitude + thickness / 2 from its middle; the box allows a full thickness
    // and leaves room for the edge pixels.
    canvas.Fill(x0, yc - amplitude - thickness, x1, yc + amplitude + thickness, sdf, Solid{colour});
  }
}

// The club crest: a heater shield with a gold rim, a cream chief with the founding year,
// the initials, the marsh waves and a star above. `size` is the crest's height.
void Crest(Canvas& canvas, TextPainter& text, Vec centre, float size, const Club& club, const std::string& initials,
           const std::string& year, int stars) {
  // With a crest picture the function ends early, so initials, year and stars have no effect.
  if (club.crest && club.crest->Width() > 0 && club.crest->Height() > 0) {
    // The club's own crest, fitted into the same square, centred.
    const float scale = size / static_cast<float>(std::max(club.crest->Width(), club.crest->Height()));
    // The longer side is scaled to `size` and the other follows. A 400 x 200 crest at size 100
    // gets scale 0.25, becomes 100 x 50, and starts 50 left of and 25 above the centre.
    canvas.Draw(*club.crest, centre.x - club.crest->Width() * scale / 2, centre.y - club.crest->Height() * scale / 2, scale);
    return;
  }
  // With size 100 and the box starting at y 0, the shield runs from 20 to 98.5, narrows from 60
  // down and is 74 wide. The free top fifth is the room for the stars.
  float s = size, cx = centre.x, y0 = centre.y - s / 2;
  float top = y0 + 0.2f * s, shoulder = y0 + 0.6f * s, bottom = y0 + 0.985f * s, hw = 0.37f * s;
  // Makes a shield whose edge lies `inset` pixels further in, since adding to the distance moves
  // the zero line inwards. The inner lambda copies its values, so the result can be combined with
  // other shapes or passed to Waves as a clip.
  auto shield = [&](float inset) {
    return [=](Vec p) { return Sdf::Shield(p, cx, top, shoulder, bottom, hw, 0.03f * s) + inset; };
  };
  // Four spare pixels on each side keep the box from cutting the soft edge of the shield.
  float bx0 = cx - hw - 4, bx1 = cx + hw + 4;
  // Soft shadow, rim, dark keyline, field.
  auto shadow = [&](Vec p) { return Sdf::Shield(p - Vec{0, 0.018f * s}, cx, top, shoulder, bottom, hw, 0.03f * s); };
  canvas.Fill(bx0, top, bx1, bottom + 0.03f * s, shadow, Solid{Rgba{0, 0, 0, 0.35f}}, 0.02f * s);
  canvas.Fill(bx0, top, bx1, bottom, shield(0),
              LinearGradient{{cx - hw, top}, {cx + hw, bottom}, club.light, Shade(club.secondary, 0.75f)});
  // Each smaller shield covers the middle of the one before and leaves a ring. At size 100 that is
  // 3.5 pixels of gold rim, then 1.5 pixels of dark keyline, then the field from 5 pixels inwards.
  canvas.Fill(bx0, top, bx1, bottom, shield(0.035f * s), Solid{club.dark});
  float fieldInset = 0.05f * s;
  canvas.Fill(bx0, top, bx1, bottom, shield(fieldInset),
              LinearGradient{{cx, top}, {cx, bottom}, Shade(club.primary, 1.15f), Shade(club.primary, 0.7f)});
  // Chief: a cream band across the top of the field with the year.
  float chiefBottom = top + 0.15f * s;
  // Intersecting with the inset field gives the band the field's own outline; at size 100 it ends
  // at y 35.
  auto chief = [&](Vec p) { return std::max(shield(fieldInset)(p), p.y - chiefBottom); };
  canvas.Fill(bx0, top, bx1, chiefBottom, chief, Solid{club.cream});
  // The line hangs just under the band: at size 100 it covers y 35 to 36.2.
  auto chiefLine = [&](Vec p) {
    return std::max(shield(fieldInset)(p), std::abs(p.y - chiefBottom - 0.006f * s) - 0.006f * s);
  };
  canvas.Fill(bx0, chiefBottom - 0.02f * s, bx1, chiefBottom + 0.02f * s, chiefLine, Solid{club.secondary});
  if (!year.empty()) {
    TextStyle ys{Typeface::Serif, FontStyle::Bold, 0.085f * s, club.primary};
    ys.tracking = 0.02f * s;
    // Centred in the part of the band that can be seen, which starts below the rim: at size 100
    // that is 25 to 35, so the middle is 30, plus a nudge of 0.4. The width limit keeps long years
    // off the rim.
    text.DrawCentred(canvas, year, ys, Vec{cx, (top + fieldInset + chiefBottom) / 2 + 0.004f * s}, hw * 1.3f);
  }
  // Initials in gold with a dark keyline.
  TextStyle is{Typeface::Serif, FontStyle::Bold, 0.23f * s, club.light};
  is.colourBottom = Shade(club.secondary, 0.85f);
  // The outline never gets thinner than 1.5 pixels, so it survives on small crests. It starts to
  // grow with the crest from a size of 125.
  is.outline = std::max(1.5f, 0.012f * s);
  is.outlineColour = club.dark;
  is.shadow = Vec{0, 0.012f * s};
  is.tracking = 0.01f * s;
  text.DrawCentred(canvas, initials, is, Vec{cx, y0 + 0.49f * s}, hw * 1.55f);
  // Marsh waves in the lower field.
  Waves(canvas, cx - hw, cx + hw, y0 + 0.655f * s, 0.075f * s, 0.018f * s, 0.026f * s, club.cream, shield(fieldInset));
  // Gloss over the upper left of the field.
  auto gloss = [&](Vec p) {
    // The circle's centre lies outside the shield to the upper left, so only a curved patch of the
    // field is lightened.
    return std::max(shield(fieldInset)(p), Sdf::Circle(p, Vec{cx - 0.5f * s, y0 - 0.1f * s}, 0.72f * s));
  };
  canvas.Fill(bx0, top, bx1, bottom, gloss, Solid{Rgba{1, 1, 1, 0.09f}});
  // Stars above the shield.
  if (stars <= 1) {
    // Zero or a negative count also draws this single larger star.
    Star(canvas, Vec{cx, y0 + 0.095f * s}, 0.08f * s, club.secondary);
  } else {
    for (int i = 0; i < stars; ++i) {
      // Spreads the stars evenly around the middle: three at size 100 sit at -13, 0 and 13. The
      // outer ones are lowered by a quarter of their offset, here 3.25 pixels, which makes a
      // shallow arch.
      float off = (i - (stars - 1) / 2.0f) * 0.13f * s;
      Star(canvas, Vec{cx + off, y0 + 0.1f * s + std::abs(off) * 0.25f}, 0.06f * s, club.secondary);
    }
  }
}

// A football seen from the front, panels from a truncated icosahedron.
Rgba BallSurface(float x, float y, float z) {
  // Directions of the 32 panel centres, worked out once on first use. The first 12 are icosahedron
  // corners, the pentagons' centres, and the next 20 are the hexagons' centres. The code below
  // tells them apart by index < 12, so this order must stay.
  static const std::vector<std::array<float, 3>> points = [] {
    const float phi = (1 + std::sqrt(5.0f)) / 2;
    std::vector<std::array<float, 3>> v;
    for (int a : {-1, 1})
      for (int b : {-1, 1}) {
        v.push_back({0, float(a), b * phi});
        v.push_back({float(a), b * phi, 0});
        v.push_back({a * phi, 0, float(b)});
      }
    for (int a : {-1, 1})  // dodecahedron vertices: the hexagons' centres
      for (int b : {-1, 1}) {
        for (int c : {-1, 1}) v.push_back({float(a), float(b), float(c)});
        v.push_back({0, a / phi, b * phi});
        v.push_back({a / phi, b * phi, 0});
        v.push_back({a * phi, 0, b / phi});
      }
    // All the centres are brought to length 1; otherwise the dot products below would favour the
    // longer vectors rather than the nearer ones.
    for (auto& p : v) {
      float l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      p = {p[0] / l, p[1] / l, p[2] / l};
    }
    return v;
  }();
  // Below any possible score, as a dot product of unit vectors minus the 0.012 weight is at least
  // -1.012. The caller must pass a unit vector for this to hold.
  float best = -2, second = -2;
  size_t bestIndex = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    // Pentagons are slightly smaller than hexagons on a real ball: weight their pull.
    float d = x * points[i][0] + y * points[i][1] + z * points[i][2] - (i < 12 ? 0.012f : 0.0f);
    // The highest dot product marks the nearest panel centre. The runner-up is kept too, because
    // the gap between the two tells how close the point is to a seam.
    if (d > best) {
      second = best, best = d, bestIndex = i;
    } else if (d > second) {
      second = d;
    }
  }
  Rgba panel = bestIndex < 12 ? Rgba{0.07f, 0.08f, 0.09f, 1} : Rgba{0.97f, 0.97f, 0.96f, 1};
  // On a seam both scores are equal and the result is pure grey. A gap of 0.006 gives half grey,
  // half panel, and from 0.012 on the panel colour is full.
  float seam = std::clamp((best - second) / 0.012f, 0.0f, 1.0f);
  return Mix(Rgba{0.45f, 0.47f, 0.48f, 1}, panel, seam);
}

void Football(Canvas& canvas, Vec centre, float r, float opacity = 1, float spin = 0.4f) {
  auto sdf = [&](Vec p) { return Sdf::Circle(p, centre, r); };
  // The flattened shadow under the ball is painted first so that the ball covers its upper part.
  canvas.Fill(centre.x - r, centre.y + r * 0.85f, centre.x + r, centre.y + r * 1.1f,
              [&](Vec p) { return Sdf::Ellipse(p, centre + Vec{0, r * 0.98f}, r * 0.8f, r * 0.12f); },
              Solid{Rgba{0, 0, 0, 0.25f * opacity}}, r * 0.08f);
  canvas.Fill(centre.x - r, centre.y - r, centre.x + r, centre.y + r, sdf, [&](Vec p) {
    // Treats the pixel as a point on a unit sphere facing the viewer, with nz as its height. Edge
    // pixels can lie just outside the circle, where the root would be of a negative number, hence
    // the max with 0.
    float nx = (p.x - centre.x) / r, ny = (p.y - centre.y) / r;
    float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
    float c = std::cos(spin), s = std::sin(spin);
    // Only the panel lookup is turned around the vertical axis. The light below uses the unturned
    // point, so it stays at the upper left whatever the spin.
    Rgba base = BallSurface(nx * c + nz * s, ny, -nx * s + nz * c);
    // The centre of the ball, with nz = 1, gets 0.35 + 0.75 * 0.7 = 0.875. The point facing the
    // light reaches about 1.1, and the far lower right would fall to about 0.18 at (0.6, 0.6) but
    // is held at 0.25, so the panels stay visible there.
    float light = std::clamp(0.35f + 0.75f * (-0.45f * nx - 0.55f * ny + 0.7f * nz), 0.25f, 1.1f);
    Rgba lit = Shade(base, light);
    return WithAlpha(lit, opacity);
  });
}

// Symbols for round buttons, drawn in `colour` inside a square of side `s`.
void Symbol(Canvas& canvas, TextPainter& text, const std::string& name, Vec c, float s, Rgba colour) {
  // Runs any distance function over the square reaching s to each side of c, twice the nominal
  // side, so parts that stick out are not cut. A name that matches no branch below paints nothing;
  // PaintPicture turns unknown icons away beforehand, except for cards.
  auto fill = [&](auto sdf) { canvas.Fill(c.x - s, c.y - s, c.x + s, c.y + s, sdf, Solid{colour}); };
  if (name == "pause") {
    fill([&](Vec p) {
      return std::min(Sdf::RoundedBox(p, c + Vec{-0.16f * s, 0}, 0.085f * s, 0.26f * s, 0.03f * s),
                      Sdf::RoundedBox(p, c + Vec{0.16f * s, 0}, 0.085f * s, 0.26f * s, 0.03f * s));
    });
  } else if (name == "play") {
    // The corners average out at -0.013 of the side, so the triangle looks centred although its
    // tip reaches much farther out than its back. Taking 0.02 off the distance grows the shape and
    // rounds its corners.
    std::vector<Vec> t = {c + Vec{-0.17f * s, -0.28f * s}, c + Vec{0.3f * s, 0}, c + Vec{-0.17f * s, 0.28f * s}};
    fill([&](Vec p) { return Sdf::Polygon(p, t) - 0.02f * s; });
  } else if (name == "back") {
    std::vector<Vec> head = {c + Vec{-0.33f * s, 0}, c + Vec{-0.03f * s, -0.28f * s}, c + Vec{-0.03f * s, 0.28f * s}};
    fill([&](Vec p) {
      return std::min(Sdf::Polygon(p, head) - 0.02f * s,
                      Sdf::RoundedBox(p, c + Vec{0.1f * s, 0}, 0.2f * s, 0.085f * s, 0.03f * s));
    });
  } else if (name == "close") {
    fill([&](Vec p) {
      return std::min(Sdf::RotatedBox(p, c, 0.3f * s, 0.07f * s, kPi / 4, 0.04f * s),
                      Sdf::RotatedBox(p, c, 0.3f * s, 0.07f * s, -kPi / 4, 0.04f * s));
    });
  } else if (name == "gear") {
    fill([&](Vec p) {
      Vec d = p - c;
      float a = std::atan2(d.y, d.x);
      // cos(8a) peaks eight times per turn, one tooth each. Multiplying by 2.2 and clamping
      // flattens the peaks and valleys; the result, moved to 0..1, swings the rim between 0.24 and
      // 0.32 of the side.
      float tooth = std::clamp(std::cos(8 * a) * 2.2f, -1.0f, 1.0f) * 0.5f + 0.5f;
      float outer = Length(d) - (0.24f * s + tooth * 0.08f * s);
      return std::max(outer, -(Length(d) - 0.1f * s));
    });
  } else if (name == "podium") {
    fill([&](Vec p) {
      // The three blocks stand on one base line. Boxes take half heights, so each centre lies that
      // half height above the base, giving steps of 0.4, 0.26 and 0.16 of the side.
      float base = c.y + 0.28f * s;
      float centre = Sdf::RoundedBox(p, Vec{c.x, base - 0.2f * s}, 0.1f * s, 0.2f * s, 0.02f * s);
      float left = Sdf::RoundedBox(p, Vec{c.x - 0.22f * s, base - 0.13f * s}, 0.1f * s, 0.13f * s, 0.02f * s);
      float right = Sdf::RoundedBox(p, Vec{c.x + 0.22f * s, base - 0.08f * s}, 0.1f * s, 0.08f * s, 0.02f * s);
      return std::min({centre, left, right});
    });
    Star(canvas, c + Vec{0, -0.27f * s}, 0.1f * s, colour);
  } else if (name == "trophy") {
    std::vector<Vec> bowl = {c + Vec{-0.24f * s, -0.3f * s}, c + Vec{0.24f * s, -0.3f * s},
                             c + Vec{0.16f * s, 0.0f * s}, c + Vec{0.05f * s, 0.08f * s},
                             c + Vec{-0.05f * s, 0.08f * s}, c + Vec{-0.16f * s, 0.0f * s}};
    fill([&](Vec p) {
      float cup = Sdf::Polygon(p, bowl) - 0.02f * s;
      // The angles pick the outer half of each circle: from a quarter to three quarters of a turn
      // the cosine is negative, which is the left side, and the other handle takes the right.
      float handleL = Sdf::Arc(p, c + Vec{-0.24f * s, -0.17f * s}, 0.1f * s, 0.028f * s, kPi / 2, 3 * kPi / 2);
      float handleR = Sdf::Arc(p, c + Vec{0.24f * s, -0.17f * s}, 0.1f * s, 0.028f * s, -kPi / 2, kPi / 2);
      float stem = Sdf::RoundedBox(p, c + Vec{0, 0.15f * s}, 0.04f * s, 0.08f * s, 0.01f * s);
      float base = Sdf::RoundedBox(p, c + Vec{0, 0.27f * s}, 0.17f * s, 0.05f * s, 0.02f * s);
      return std::min({cup, handleL, handleR, stem, base});
    });
  } else if (name == "restart") {
    // The sweep starts about 50 degrees above the right-hand direction and leaves 1.3 radians,
    // about 74 degrees, open for the arrow head. With y pointing down, growing angles run
    // clockwise on screen.
    float a0 = -kPi / 2 + 0.7f, a1 = a0 + 2 * kPi - 1.3f;
    fill([&](Vec p) { return Sdf::Arc(p, c, 0.22f * s, 0.05f * s, a0, a1); });
    // Arrow head at the end of the sweep, pointing on round the circle.
    Vec n{std::cos(a1), std::sin(a1)};
    Vec tangent{-std::sin(a1), std::cos(a1)};
    Vec at = c + n * (0.22f * s);
    // The tip lies ahead along the tangent, while the two base corners are set slightly back so
    // that the head overlaps the arc without a gap.
    std::vector<Vec> head = {at + tangent * (0.2f * s), at + n * (0.14f * s) - tangent * (0.02f * s),
                             at - n * (0.14f * s) - tangent * (0.02f * s)};
    fill([&](Vec p) { return Sdf::Polygon(p, head); });
  } else if (name == "camera") {
    fill([&](Vec p) {
      float body = Sdf::RoundedBox(p, c + Vec{0, 0.05f * s}, 0.33f * s, 0.21f * s, 0.06f * s);
      float bump = Sdf::RoundedBox(p, c + Vec{0, -0.17f * s}, 0.13f * s, 0.07f * s, 0.03f * s);
      float shape = std::min(body, bump);
      float ring = Sdf::Circle(p, c + Vec{0, 0.05f * s}, 0.145f * s);
      float lens = Sdf::Circle(p, c + Vec{0, 0.05f * s}, 0.09f * s);
      // The ring is cut out before the lens is added back. In the other order the cut would remove
      // the lens as well, because it lies wholly inside the ring.
      return std::min(std::max(shape, -ring), lens);
    });
  } else if (name == "star") {
    Star(canvas, c, 0.34f * s, colour);
  } else if (name == "stars") {
    Star(canvas, c + Vec{0, -0.1f * s}, 0.22f * s, colour);
    Star(canvas, c + Vec{-0.24f * s, 0.16f * s}, 0.15f * s, colour);
    Star(canvas, c + Vec{0.24f * s, 0.16f * s}, 0.15f * s, colour);
  } else if (name == "check") {
    fill([&](Vec p) {
      return std::min(Sdf::Segment(p, c + Vec{-0.24f * s, 0.02f * s}, c + Vec{-0.07f * s, 0.19f * s}, 0.06f * s),
                      Sdf::Segment(p, c + Vec{-0.07f * s, 0.19f * s}, c + Vec{0.26f * s, -0.17f * s}, 0.06f * s));
    });
  } else if (name == "ball") {
    // The ball keeps its natural panel colours, so `colour` has no effect here.
    Football(canvas, c, 0.34f * s);
  } else if (name == "question" || name == "info") {
    TextStyle q{Typeface::Sans, FontStyle::Bold, 0.7f * s, colour};
    text.DrawCentred(canvas, name == "question" ? "?" : "i", q, c, s);
  }
}

// The names PaintPicture accepts as an icon. They must match the branches of Symbol: a name listed
// only here would paint nothing, and one handled only there would be rejected. The card's own
// shirt, ticket and crest are left out, since PaintCard draws them itself.
const std::set<std::string>& SymbolNames() {
  static const std::set<std::string> names = {"pause", "play",   "back",   "close", "gear",  "podium", "trophy",
                                              "restart", "camera", "star", "stars", "check", "ball", "question",
                                              "info"};
  return names;
}

// Diagonal pinstripes of `colour` over the whole canvas.
void Pinstripes(Canvas& canvas, float spacing, float width, Rgba colour) {
  // x + y is constant along a diagonal, so its remainder gives the place across the stripe
  // pattern. The spacing is therefore counted along an axis, not square to the stripes.
  canvas.FillAll([&](Vec p) {
    float t = std::fmod(p.x + p.y, spacing);
    // Coverage fades over one pixel at each edge. With width 2 it is full up to 0.5 from the
    // stripe's middle, half at 1 and nothing from 1.5 on.
    float cover = std::clamp(width / 2 + 0.5f - std::abs(t - spacing / 2), 0.0f, 1.0f);
    return WithAlpha(colour, colour.a * cover);
  });
}

// A sponsor's mark inside a circle of radius r.
void BrandMark(Canvas& canvas, const std::string& mark, Vec c, float r, Rgba fg, Rgba bg) {
  auto disc = [&](Vec p) { return Sdf::Circle(p, c, r); };
  canvas.Fill(c.x - r, c.y - r, c.x + r, c.y + r, disc, Solid{bg});
  // Smaller than the disc, so that the wave mark ends before the rim. The other marks are sized to
  // stay inside and do not use it.
  auto clip = [&](Vec p) { return Sdf::Circle(p, c, r * 0.78f); };
  if (mark == "sun") {
    canvas.Fill(c.x - r, c.y - r, c.x + r, c.y + r, [&](Vec p) { return Sdf::Circle(p, c, r * 0.34f); }, Solid{fg});
    for (int i = 0; i < 12; ++i) {
      // Twelve rays, one for each 30 degrees; they start at 0.46 r, clear of the sun's disc at
      // 0.34 r.
      float a = i * kPi / 6;
      Vec d{std::cos(a), std::sin(a)};
      canvas.Fill(c.x - r, c.y - r, c.x + r, c.y + r,
                  [&](Vec p) { return Sdf::Segment(p, c + d * (r * 0.46f), c + d * (r * 0.7f), r * 0.05f); },
                  Solid{fg});
    }
  } else if (mark == "leaf") {
    for (int i = -1; i <= 1; ++i) {
      // Three leaves fan out around straight up, which is -90 degrees with y pointing down; the
      // outer two lean about 31.5 degrees to each side.
      float a = -kPi / 2 + i * 0.55f;
      Vec d{std::cos(a), std::sin(a)};
      Vec centre = c + d * (r * 0.28f) + Vec{0, r * 0.15f};
      canvas.Fill(c.x - r, c.y - r, c.x + r, c.y + r,
                  [&](Vec p) { return Sdf::RotatedBox(p, centre, r * 0.3f, r * 0.11f, a, r * 0.11f); }, Solid{fg});
    }
    canvas.Fill(c.x - r, c.y - r, c.x + r, c.y + r,
                [&](Vec p) { return Sdf::Segment(p, c + Vec{0, r * 0.1f}, c + Vec{0, r * 0.62f}, r * 0.045f); },
                Solid{fg});
  } else if (mark == "bolt") {
    std::vector<Vec> bolt = {c + Vec{0.12f * r, -0.68f * r}, c + Vec{-0.36f * r, 0.1f * r}, c + Vec{-0.02f * r, 0.1f * r},
                             c + Vec{-0.14f * r, 0.68f * r}, c + Vec{0.38f * r, -0.14f * r}, c + Vec{0.04f * r, -0.14f * r}};
    canvas.Fill(c.x - r, c.y - r, c.x + r, c.y + r, [&](Vec p) { return Sdf::Polygon(p, bolt); }, Solid{fg});
  } else if (mark == "drop") {
    canvas.Fill(c.x - r, c.y - r, c.x + r, c.y + r, [&](Vec p) {
      float round = Sdf::Circle(p, c + Vec{0, r * 0.16f}, r * 0.38f);
      std::vector<Vec> tip = {c + Vec{0, -0.66f * r}, c + Vec{0.33f * r, 0.0f}, c + Vec{-0.33f * r, 0.0f}};
      return std::min(round, Sdf::Polygon(p, tip));
    }, Solid{fg});
  } else {  // wave
    // Reached for each name not handled above, so an unknown mark becomes waves and not an error.
    Waves(canvas, c.x - r, c.x + r, c.y - r * 0.3f, r * 0.3f, r * 0.09f, r * 0.12f, fg, clip);
  }
}

// ---- Kinds -------------------------------------------------------------------------

using Painter = std::function<void(Canvas&, const Options&, const Club&, TextPainter&)>;

void PaintCrest(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  // The remaining 4 percent leaves a small margin around the crest.
  float size = std::min(W(canvas), H(canvas)) * 0.96f;
  Crest(canvas, text, Vec{W(canvas) / 2, H(canvas) / 2}, size, club, o.Text("initials", "CFM"),
        o.Text("year", "1921"), static_cast<int>(o.Number("stars", 1)));
}

void PaintLogo(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float s = std::min(W(canvas), H(canvas));
  Vec c{W(canvas) / 2, H(canvas) / 2};
  std::string shape = o.Text("shape", "circle");
  std::string initials = o.Text("initials", "FC");
  std::string name = o.Text("name");
  // A std::function, because the shape is chosen at run time and each branch makes a lambda of a
  // different type. Everything below uses only `outer`, so a new shape needs just one more branch;
  // unknown names give the circle.
  std::function<float(Vec)> outer;
  if (shape == "shield") {
    outer = [=](Vec p) { return Sdf::Shield(p, c.x, c.y - 0.44f * s, c.y + 0.08f * s, c.y + 0.47f * s, 0.38f * s, 0.04f * s); };
  } else if (shape == "hex") {
    auto hex = RegularPolygon(c, 0.47f * s, 6, kPi / 6);
    // The lambda must copy the corner list, because hex ends with this branch while outer is
    // called until the end of the painter.
    outer = [=](Vec p) { return Sdf::Polygon(p, hex) + 0.0f; };
  } else if (shape == "diamond") {
    outer = [=](Vec p) { return Sdf::RotatedBox(p, c, 0.33f * s, 0.33f * s, kPi / 4, 0.05f * s); };
  } else {
    outer = [=](Vec p) { return Sdf::Circle(p, c, 0.47f * s); };
  }
  canvas.FillEverywhere([&](Vec p) { return outer(p - Vec{0, 0.012f * s}); }, Solid{Rgba{0, 0, 0, 0.3f}}, 0.02f * s);
  canvas.FillEverywhere(outer, LinearGradient{{0, c.y - s / 2}, {0, c.y + s / 2}, Shade(club.secondary, 1.1f),
                                              Shade(club.secondary, 0.8f)});
  // The same outline moved 5 percent inwards; what stays uncovered between the two is the logo's
  // border, whatever the shape.
  auto inner = [&](Vec p) { return outer(p) + 0.05f * s; };
  canvas.FillEverywhere(inner, LinearGradient{{0, c.y - s / 2}, {0, c.y + s / 2}, Shade(club.primary, 1.15f),
                                              Shade(club.primary, 0.75f)});
  // Two broad stripes of the second colour behind the initials.
  std::string pattern = o.Text("pattern", "stripes");
  if (pattern == "stripes") {
    canvas.FillEverywhere([&](Vec p) {
      // Using the distance from the middle mirrors the pattern. With s = 100 the bands lie 3 to 15
      // pixels to each side; the next pair would start at 39, near or past the edge. The max below
      // keeps them inside the border.
      float band = std::abs(std::fmod(std::abs(p.x - c.x) + 0.09f * s, 0.36f * s) - 0.18f * s) - 0.06f * s;
      return std::max(inner(p) + 0.01f * s, band);
    }, Solid{WithAlpha(club.secondary, 0.35f)});
  } else if (pattern == "sash") {
    canvas.FillEverywhere([&](Vec p) {
      return std::max(inner(p) + 0.01f * s, Sdf::RotatedBox(p, c, 0.8f * s, 0.09f * s, -kPi / 4));
    }, Solid{WithAlpha(club.secondary, 0.5f)});
  } else if (pattern == "halves") {
    // c.x - p.x is negative to the right of the middle, so the right half gets the tint.
    canvas.FillEverywhere([&](Vec p) { return std::max(inner(p) + 0.01f * s, c.x - p.x); },
                          Solid{WithAlpha(club.secondary, 0.3f)});
  }
  // A thin ring along the inner edge: 0.012 s wide and centred 0.025 s inside it.
  canvas.FillEverywhere([&](Vec p) { return std::abs(inner(p) + 0.025f * s) - 0.006f * s; }, Solid{club.secondary});
  Star(canvas, c + Vec{0, -0.3f * s}, 0.055f * s, club.secondary);
  TextStyle is{Typeface::Serif, FontStyle::Bold, 0.3f * s, club.cream};
  is.outline = std::max(1.5f, 0.012f * s);
  is.outlineColour = Shade(club.primary, 0.4f);
  is.shadow = Vec{0, 0.01f * s};
  text.DrawCentred(canvas, initials, is, c + Vec{0, -0.02f * s}, 0.6f * s);
  if (!name.empty()) {
    float by = c.y + 0.25f * s;
    canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, Vec{c.x, by}, 0.42f * s, 0.065f * s, 0.02f * s); },
                          Solid{club.secondary});
    // The text may take up to 0.78 s of a plate that is 0.84 s wide, which keeps a margin at both
    // ends.
    TextStyle ns{Typeface::Condensed, FontStyle::Bold, 0.08f * s, Shade(club.primary, 0.5f)};
    ns.tracking = 0.004f * s;
    text.DrawCentred(canvas, name, ns, Vec{c.x, by}, 0.78f * s);
  }
}

void PaintSponsor(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  Rgba bg = o.Colour("background", club.cream);
  Rgba fg = o.Colour("ink", club.primary);
  Rgba markColour = o.Colour("accent", club.secondary);
  std::string style = o.Text("style", "board");
  // Only the board style paints a plate. With another style the canvas stays unpainted around the
  // mark and the text, and the mark's disc is cream instead of the background colour.
  if (style == "board") {
    canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, Vec{w / 2, h / 2}, w / 2 - 2, h / 2 - 2, h * 0.16f); },
                          LinearGradient{{0, 0}, {0, h}, Shade(bg, 1.08f), Shade(bg, 0.9f)});
    canvas.FillEverywhere([&](Vec p) {
      return std::abs(Sdf::RoundedBox(p, Vec{w / 2, h / 2}, w / 2 - 2, h / 2 - 2, h * 0.16f) + h * 0.05f) - h * 0.008f;
    }, Solid{WithAlpha(markColour, 0.8f)});
  }
  std::string brand = o.Text("brand", "SPONSOR");
  std::string tagline = o.Text("tagline");
  float r = h * 0.3f;
  TextStyle bs{Typeface::Sans, FontStyle::Bold, h * (tagline.empty() ? 0.4f : 0.34f), fg};
  bs.tracking = h * 0.02f;
  // The 2.6 r set aside are the mark's width of 2 r and the gap of 0.6 r. With w = 400 and h =
  // 100, r is 30 and the text may take 344 - 78 = 266.
  float available = w * 0.86f - 2.6f * r;
  bs.size = text.FitSize(brand, bs, available);
  float brandWidth = text.Measure(brand, bs);
  TextStyle ts{Typeface::Condensed, FontStyle::Normal, h * 0.15f, Shade(fg, 1.2f)};
  ts.tracking = h * 0.012f;
  ts.size = text.FitSize(tagline, ts, available);
  // Mark, gap and the wider of the two texts form one block, which is then centred. In the example
  // above a text of the full 266 gives a block of 344 starting at x 28. The sizes must be fitted
  // before this, or the measured widths would not match what is drawn.
  float blockWidth = 2 * r + r * 0.6f + std::max(brandWidth, tagline.empty() ? 0.0f : text.Measure(tagline, ts));
  float left = (w - blockWidth) / 2;
  BrandMark(canvas, o.Text("mark", "wave"), Vec{left + r, h / 2}, r, style == "board" ? bg : club.cream, markColour);
  float textX = left + 2 * r + r * 0.6f;
  // A lone brand is centred by the height of its capitals, so its baseline lies half that height
  // below the middle. With a tagline the brand moves up to a fixed 0.55 h and the tagline sits
  // 0.24 h lower.
  float baseline = tagline.empty() ? h / 2 + TextPainter::CapHeight(bs) / 2 : h * 0.55f;
  text.Draw(canvas, brand, bs, textX, baseline, Align::Left);
  if (!tagline.empty()) text.Draw(canvas, tagline, ts, textX + h * 0.01f, baseline + h * 0.24f, Align::Left);
}

// The LED advertising board around the penalty pitch: one segment per brand.
void PaintBoard(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  std::vector<std::string> brands = o.List("brands");
  // One empty name still gives a full-width coloured board without text, where an empty list would
  // leave no segment to paint.
  if (brands.empty()) brands = {""};  // the list names the brands (the club first among them)
  std::vector<std::string> backs = o.List("backgrounds"), inks = o.List("inks");
  float seg = w / brands.size();
  for (size_t i = 0; i < brands.size(); ++i) {
    Rgba bg = club.dark, fg = club.secondary;
    Rgba parsed;
    // An entry may be a hex colour or a palette name, with the default for a name that is not
    // found. When the list is shorter than the brands, the later segments keep the defaults.
    if (i < backs.size()) bg = ParseHexColour(backs[i], parsed) ? parsed : o.Named(backs[i], bg);
    if (i < inks.size()) fg = ParseHexColour(inks[i], parsed) ? parsed : o.Named(inks[i], fg);
    float x0 = i * seg;
    canvas.Fill(x0, 0, x0 + seg, h, [&](Vec p) { return std::max(x0 - p.x, p.x - x0 - seg); },
                LinearGradient{{0, 0}, {0, h}, Shade(bg, 1.15f), Shade(bg, 0.8f)});
    TextStyle bs{Typeface::Sans, FontStyle::Bold, h * 0.5f, fg};
    bs.tracking = h * 0.04f;
    text.DrawCentred(canvas, brands[i], bs, Vec{x0 + seg / 2, h / 2}, seg * 0.84f);
  }
  // LED grain: fine dark scan lines.
  canvas.FillAll([&](Vec p) {
    // Every fourth row and every fourth column is darkened. Where they cross, the stronger of the
    // two counts rather than their sum, so the crossings do not stand out as dots.
    float line = std::fmod(p.y, 4.0f) < 1.0f ? 0.18f : 0.0f;
    float col = std::fmod(p.x, 4.0f) < 1.0f ? 0.12f : 0.0f;
    return Rgba{0, 0, 0, std::max(line, col)};
  });
}

// Paints the button without its label and passes the layout back through the reference parameters.
// PaintButton leaves its variables uninitialised and relies on all of them being set here in every
// style.
void ButtonBody(Canvas& canvas, const Options& o, const Club& club, float radiusFactor, bool& tapped, Vec& centre,
                float& hw, float& hh, Rgba& labelColour) {
  float w = W(canvas), h = H(canvas);
  tapped = o.Text("state", "normal") == "tap";
  std::string style = o.Text("style", "gold");
  // A pressed button sinks and its shadow shrinks. With h = 100 the centre moves from 46 to 49.5,
  // while the shadow's offset drops from 6 to 1.5, as if the gap to the surface had closed.
  float lift = tapped ? 0.015f * h : 0.06f * h;
  hw = w / 2 - 0.06f * h;
  hh = h / 2 - 0.1f * h;
  centre = Vec{w / 2, h / 2 - 0.04f * h + (tapped ? 0.035f * h : 0)};
  float radius = hh * radiusFactor;
  Vec c = centre;
  float bw = hw, bh = hh;
  canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p - Vec{0, lift}, c, bw, bh, radius); },
                        Solid{Rgba{0, 0, 0, tapped ? 0.3f : 0.4f}}, 0.05f * h);
  Rgba top, bottom, border;
  if (style == "teal") {
    top = Shade(club.primary, 1.25f), bottom = Shade(club.primary, 0.75f), border = club.secondary;
    labelColour = club.cream;
  } else if (style == "light") {
    top = Rgba{1, 1, 1, 1}, bottom = Shade(club.cream, 0.88f), border = club.primary;
    labelColour = club.primary;
  } else {
    top = club.light, bottom = Shade(club.secondary, 0.82f), border = Shade(club.secondary, 0.55f);
    labelColour = club.dark;
  }
  if (tapped) top = Shade(top, 0.82f), bottom = Shade(bottom, 0.82f);
  float t = std::max(2.0f, 0.035f * h);
  canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, c, bw, bh, radius); }, Solid{border});
  // The radius is reduced by the border's width along with the sides, so that the inner and outer
  // corners share a centre and the border stays equally thick around the bend.
  canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, c, bw - t, bh - t, radius - t); },
                        LinearGradient{{0, c.y - bh}, {0, c.y + bh}, top, bottom});
  // Gloss on the upper half.
  canvas.FillEverywhere([&](Vec p) {
    return std::max(Sdf::RoundedBox(p, c, bw - t * 1.8f, bh - t * 1.8f, radius - t * 1.8f), p.y - c.y + bh * 0.05f);
  }, Solid{Rgba{1, 1, 1, tapped ? 0.08f : 0.18f}});
}

void PaintButton(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  bool tapped;
  Vec c;
  float hw, hh;
  Rgba labelColour;
  ButtonBody(canvas, o, club, o.Number("round", 0.9f), tapped, c, hw, hh, labelColour);
  std::string label = o.Text("label");
  std::string icon = o.Text("icon");
  float h = H(canvas);
  TextStyle ls{Typeface::Condensed, FontStyle::Bold, hh * 0.95f, labelColour};
  ls.tracking = hh * 0.05f;
  float iconSize = icon.empty() ? 0 : hh * 1.3f;
  float gap = icon.empty() ? 0 : hh * 0.3f;
  // Leaves 0.7 hh at each end for the rounded corners. With a canvas of 300 x 100, hw is 144 and
  // hh 40: of 288, 56 go to the ends, 52 to the icon and 12 to the gap, so the label may be 168
  // wide.
  ls.size = text.FitSize(label, ls, 2 * hw - 2 * hh * 0.7f - iconSize - gap);
  // Icon, gap and label are centred together as one group, so this needs the size fitted just
  // before.
  float width = text.Measure(label, ls) + iconSize + gap;
  float left = c.x - width / 2;
  if (!icon.empty()) Symbol(canvas, text, icon, Vec{left + iconSize / 2, c.y}, iconSize, labelColour);
  TextStyle shadowed = ls;
  shadowed.shadow = Vec{0, std::max(1.0f, 0.02f * h)};
  // Bright labels get a dark shadow and dark ones a faint light edge; red plus green above 1
  // counts as bright.
  shadowed.shadowColour = labelColour.r + labelColour.g > 1 ? Rgba{0, 0, 0, 0.35f} : Rgba{1, 1, 1, 0.3f};
  text.Draw(canvas, label, shadowed, left + iconSize + gap, c.y + TextPainter::CapHeight(ls) / 2, Align::Left);
}

void PaintIcon(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float s = std::min(W(canvas), H(canvas));
  bool tapped = o.Text("state", "normal") == "tap";
  std::string style = o.Text("style", "gold");
  // The pressed state works as for the buttons: the disc moves down by 0.025 s and its shadow's
  // offset shrinks from 0.04 s to 0.01 s.
  Vec c{W(canvas) / 2, H(canvas) / 2 - 0.02f * s + (tapped ? 0.025f * s : 0)};
  float r = 0.43f * s;
  canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p - Vec{0, tapped ? 0.01f * s : 0.04f * s}, c, r); },
                        Solid{Rgba{0, 0, 0, 0.38f}}, 0.04f * s);
  Rgba top, bottom, ring, symbol;
  if (style == "teal") {
    top = Shade(club.primary, 1.3f), bottom = Shade(club.primary, 0.7f), ring = club.secondary, symbol = club.light;
  } else if (style == "light") {
    top = Rgba{1, 1, 1, 1}, bottom = Shade(club.cream, 0.85f), ring = club.primary, symbol = club.primary;
  } else {
    top = club.light, bottom = Shade(club.secondary, 0.8f), ring = Shade(club.secondary, 0.5f), symbol = club.dark;
  }
  if (tapped) top = Shade(top, 0.8f), bottom = Shade(bottom, 0.8f);
  canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, c, r); }, Solid{ring});
  canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, c, r * 0.9f); },
                        LinearGradient{{0, c.y - r}, {0, c.y + r}, top, bottom});
  canvas.FillEverywhere([&](Vec p) { return std::max(Sdf::Circle(p, c, r * 0.84f), p.y - c.y + r * 0.05f); },
                        Solid{Rgba{1, 1, 1, tapped ? 0.07f : 0.16f}});
  // The symbol's square is 1.5 r, or 0.645 s, which keeps the drawing inside the inner disc of
  // radius 0.9 r.
  Symbol(canvas, text, o.Text("icon", "play"), c, r * 1.5f, symbol);
}

// A stadium at night seen from the pitch: floodlight masts high in the corners with
// their glow and beams, the roof edge, two tiers of stands full of the club's colours,
// the LED boards and the lit grass with mowing stripes.
void StadiumBackdrop(Canvas& canvas, const Club& club, uint32_t seed, float horizon, TextPainter& text,
                     const std::vector<std::string>& brands) {
  float w = W(canvas), h = H(canvas);
  // Details scale with this unit instead of the width, so they do not grow out of proportion on
  // wide canvases. At 1080 x 2400 it is the width, 1080; at 2048 x 1536 the height limits it to
  // about 952.
  float u = std::min(w, h * 0.62f);
  // With h = 1000 and the horizon at 800, the stands fill 690 to 784 and the boards 784 to 800.
  float standTop = horizon - 0.11f * h, boardTop = horizon - 0.016f * h;
  canvas.FillAll(LinearGradient{{0, 0}, {0, standTop}, Shade(club.dark, 0.55f), Shade(club.primary, 0.9f)});
  // Haze lit by the floodlights over the stands.
  Vec haze{w / 2, standTop};
  canvas.FillEverywhere([&](Vec p) { return Sdf::Ellipse(p, haze, w * 0.9f, h * 0.35f); },
                        RadialGradient{haze, w * 0.9f, Rgba{0.55f, 0.8f, 0.78f, 0.35f}, Rgba{0.55f, 0.8f, 0.78f, 0}});
  // Floodlight masts in the top corners: a lamp panel, its glow and a beam to the pitch.
  for (float side : {-1.0f, 1.0f}) {
    Vec lamp{w / 2 + side * w * 0.4f, standTop - 0.2f * h};
    // Each beam widens towards the bottom edge and passes the middle: the left one ends between
    // 0.05 w and 0.6 w, the right one between 0.4 w and 0.95 w, so they overlap in the centre.
    std::vector<Vec> beam = {lamp + Vec{-u * 0.05f, 0}, lamp + Vec{u * 0.05f, 0},
                             Vec{w / 2 - side * w * 0.1f, h}, Vec{w / 2 + side * w * 0.45f, h}};
    canvas.FillEverywhere([&](Vec p) { return Sdf::Polygon(p, beam); }, Solid{Rgba{0.9f, 1, 0.95f, 0.045f}}, u * 0.08f);
    canvas.FillEverywhere([&](Vec p) { return Sdf::Segment(p, lamp, Vec{lamp.x + side * u * 0.03f, standTop}, u * 0.006f); },
                          Solid{Rgba{0.02f, 0.05f, 0.06f, 0.9f}});
    canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, lamp, u * 0.45f); },
                          RadialGradient{lamp, u * 0.45f, Rgba{1, 1, 0.93f, 0.45f}, Rgba{1, 1, 0.93f, 0}});
    canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, lamp, u * 0.075f, u * 0.04f, u * 0.008f); },
                          Solid{Rgba{0.05f, 0.07f, 0.08f, 1}});
    for (int gy = 0; gy < 3; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        Vec bulb = lamp + Vec{(gx - 2) * u * 0.028f, (gy - 1) * u * 0.024f};
        canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, bulb, u * 0.009f); }, Solid{Rgba{1, 1, 0.96f, 1}},
                              u * 0.004f);
      }
  }
  // Roof edge with a row of small lights.
  float roof = standTop - 0.012f * h;
  canvas.Fill(0, roof, w, standTop, [&](Vec p) { return std::max(roof - p.y, p.y - standTop); },
              Solid{Rgba{0.03f, 0.05f, 0.06f, 1}});
  for (float x = u * 0.02f; x < w; x += u * 0.05f)
    canvas.Fill(x - 3, roof, x + 3, standTop, [&](Vec p) { return Sdf::Circle(p, Vec{x, (roof + standTop) / 2}, u * 0.003f); },
                Solid{Rgba{1, 0.97f, 0.85f, 0.9f}}, u * 0.002f);
  // Two tiers of stands: a dark concrete band speckled with shirts and scarves.
  float tierGap = standTop + (boardTop - standTop) * 0.45f;
  canvas.Fill(0, standTop, w, boardTop, [&](Vec p) { return std::max(standTop - p.y, p.y - boardTop); },
              LinearGradient{{0, standTop}, {0, boardTop}, Shade(club.dark, 0.5f), Shade(club.dark, 0.85f)});
  // A fixed seed gives the same crowd on each build. The draws form one sequence, so adding,
  // removing or reordering one changes all the spectators after it.
  Random rnd(seed);
  // The count follows the band's area measured in layout units, which keeps the density alike at
  // all sizes. With w and u at 1000 and a band 94 high it is about 783.
  int dots = static_cast<int>(w * (boardTop - standTop) / (u * u * 0.00012f));
  for (int i = 0; i < dots; ++i) {
    Vec p{rnd.Range(0, w), rnd.Range(standTop, boardTop)};
    // Keeps the strip between the tiers free of spectators; the gold rail is painted there
    // afterwards.
    if (std::abs(p.y - tierGap) < 0.006f * h) continue;
    // 0 at the top and 1 at the bottom of the stands. Lower spectators are nearer, so they are
    // drawn larger and more opaque.
    float depth = (p.y - standTop) / (boardTop - standTop);
    float pick = rnd.Uniform();
    // The limits make about 42 percent primary, 30 percent secondary, 13 percent cream and 15
    // percent mixed reddish shirts.
    Rgba col = pick < 0.42f ? Shade(club.primary, 1.7f) : pick < 0.72f ? club.secondary : pick < 0.85f ? club.cream
               : Rgba{rnd.Range(0.4f, 0.9f), rnd.Range(0.2f, 0.5f), rnd.Range(0.2f, 0.5f), 1};
    float r = u * 0.0028f * (0.7f + 0.6f * depth) * rnd.Range(0.8f, 1.2f);
    canvas.Fill(p.x - r, p.y - r, p.x + r, p.y + r, [&](Vec q) { return Sdf::Circle(q, p, r); },
                Solid{WithAlpha(col, 0.45f + 0.4f * depth)});
  }
  canvas.Fill(0, tierGap - 0.006f * h, w, tierGap + 0.006f * h, [&](Vec p) { return std::abs(p.y - tierGap) - 0.004f * h; },
              LinearGradient{{0, tierGap - 0.004f * h}, {0, tierGap + 0.004f * h}, club.light, Shade(club.secondary, 0.7f)});
  // LED boards with the club's name and sponsors.
  canvas.Fill(0, boardTop, w, horizon, [&](Vec p) { return std::max(boardTop - p.y, p.y - horizon); },
              LinearGradient{{0, boardTop}, {0, horizon}, Shade(club.primary, 1.2f), club.dark});
  TextStyle bs{Typeface::Sans, FontStyle::Bold, (horizon - boardTop) * 0.62f, club.secondary};
  bs.tracking = bs.size * 0.15f;
  // The boards' names: the picture's own brands, else the list's default boards.
  float x = u * 0.02f;
  // Repeats the names until the width is full. The test for an empty list guards the remainder by
  // zero inside the loop, and the fixed gap added after each name makes x advance even when a name
  // is empty.
  for (std::size_t i = 0; x < w && !brands.empty(); ++i) {
    const std::string& name = brands[i % brands.size()];
    text.Draw(canvas, name, bs, x, horizon - (horizon - boardTop - TextPainter::CapHeight(bs)) / 2, Align::Left);
    x += text.Measure(name, bs) + u * 0.08f;
  }
  // Grass lit by the floodlights, with mowing stripes in perspective and the touchline.
  Rgba grassA{0.22f, 0.56f, 0.27f, 1}, grassB{0.17f, 0.47f, 0.22f, 1};
  canvas.Fill(0, horizon, w, h, [&](Vec p) { return horizon - p.y; }, [&](Vec p) {
    float depth = (p.y - horizon) / (h - horizon);  // 0 far, 1 near
    // Distance is the inverse of the height below the horizon, which bunches the stripes towards
    // it. The floor of 0.015 keeps the first row from dividing by zero and limits z to about 67.
    float z = 1 / std::max(depth, 0.015f);
    float across = (p.x - w / 2) * z / w;
    // Adds a stripe number along the pitch to one across it, which gives a chequered mowing
    // pattern. In the middle column the nearest row has 0 + 100, even, and the row at depth 0.5
    // has z = 2 and so 1 + 100, odd.
    int stripe = static_cast<int>(std::floor(z * 0.9f)) + static_cast<int>(std::floor(across * 1.5f + 100));
    Rgba g = (stripe % 2 == 0) ? grassA : grassB;
    float n = ValueNoise(p.x / 3, p.y / 3, seed);
    return Shade(g, (0.6f + 0.4f * std::sqrt(depth)) * (0.95f + 0.1f * n));
  });
  float line = horizon + (h - horizon) * 0.06f;
  canvas.Fill(0, line - 3, w, line + 3, [&](Vec p) { return std::abs(p.y - line) - std::max(1.0f, u * 0.002f); },
              Solid{Rgba{0.95f, 0.97f, 0.95f, 0.8f}});
  // Vignette to bring the eye to the centre.
  canvas.FillAll([&](Vec p) {
    // The clear spot lies slightly above the middle, at 0.45 h. Darkening begins only when the
    // squared distance passes about 0.036; a lower corner would reach 0.72 and is held at 0.55.
    float dx = (p.x - w / 2) / w, dy = (p.y - h * 0.45f) / h;
    float v = std::clamp((dx * dx + dy * dy) * 1.4f - 0.05f, 0.0f, 0.55f);
    return Rgba{0, 0, 0, v};
  });
}

void PatternBackdrop(Canvas& canvas, const Club& club) {
  float w = W(canvas), h = H(canvas);
  canvas.FillAll(LinearGradient{{0, 0}, {w * 0.3f, h}, Shade(club.primary, 1.1f), Shade(club.dark, 0.8f)});
  // The lower limits keep the pattern from turning into a haze on small canvases: a width of 400
  // would give stripes of 1.6 pixels every 20, and gets 2 every 24.
  Pinstripes(canvas, std::max(24.0f, w * 0.05f), std::max(2.0f, w * 0.004f), WithAlpha(club.secondary, 0.08f));
  canvas.FillAll([&](Vec p) {
    float dx = (p.x - w / 2) / w, dy = (p.y - h * 0.4f) / h;
    return Rgba{0, 0, 0, std::clamp((dx * dx + dy * dy) * 1.4f, 0.0f, 0.55f)};
  });
}

void PaintBackground(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  std::string scene = o.Text("scene", "stadium");
  uint32_t seed = static_cast<uint32_t>(o.Number("seed", 7));
  std::vector<std::string> steps = o.List("steps");
  std::string title = o.Text("title"), subtitle = o.Text("subtitle"), footer = o.Text("footer");
  bool crest = o.Text("crest", "no") == "yes";
  if (scene == "stadium") {
    // The LED boards: the picture's own names, else the list's default "boards" (the club
    // and its sponsors).
    std::vector<std::string> brands = o.List("brands");
    if (brands.empty()) brands = o.List("boards");
    // With steps the horizon moves down, which leaves more dark background behind the cards.
    StadiumBackdrop(canvas, club, seed, h * (steps.empty() ? 0.8f : 0.86f), text, brands);
  } else {
    PatternBackdrop(canvas, club);
  }
  float u = std::min(w, h * 0.62f);  // layout unit that works for tall phones and tablets
  // y is a cursor down the page: each part that is present is drawn at y and then moves it on, so
  // missing parts leave no hole. At 1080 x 2400 with a crest and no steps it starts at 480 and
  // stands at about 1214 after the crest of 670 and its gap of 65.
  float y = h * (steps.empty() ? 0.2f : 0.08f);
  if (crest) {
    float size = steps.empty() ? u * 0.62f : u * 0.3f;
    // A halo behind the crest.
    Vec c{w / 2, y + size / 2};
    canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, c, size * 0.75f); },
                          RadialGradient{c, size * 0.75f, WithAlpha(club.secondary, 0.28f), WithAlpha(club.secondary, 0)});
    Crest(canvas, text, c, size, club, o.Text("initials", "CFM"), o.Text("year", "1921"), 1);
    y += size + u * 0.06f;
  }
  if (!title.empty()) {
    TextStyle ts{Typeface::Serif, FontStyle::Bold, u * 0.1f, club.cream};
    ts.shadow = Vec{0, u * 0.006f};
    ts.shadowColour = Rgba{0, 0, 0, 0.5f};
    // The size is fitted before it is used to place the baseline and move the cursor; in the other
    // order a shortened title would leave too much space.
    ts.size = text.FitSize(title, ts, w * 0.88f);
    text.Draw(canvas, title, ts, w / 2, y + TextPainter::CapHeight(ts), Align::Centre);
    y += ts.size * 1.3f;
  }
  if (!subtitle.empty()) {
    TextStyle ss{Typeface::Condensed, FontStyle::Bold, u * 0.065f, club.light};
    ss.colourBottom = club.secondary;
    ss.tracking = u * 0.006f;
    ss.shadow = Vec{0, u * 0.005f};
    ss.size = text.FitSize(subtitle, ss, w * 0.86f);
    // Gold rules on both sides of a centred subtitle.
    float tw = text.Measure(subtitle, ss);
    float ry = y + TextPainter::CapHeight(ss) / 2;
    for (float side : {-1.0f, 1.0f}) {
      // The rules start 0.04 u beyond the measured text and are 0.12 u long, so they follow the
      // subtitle's real width.
      float x0 = w / 2 + side * (tw / 2 + u * 0.04f), x1 = w / 2 + side * (tw / 2 + u * 0.16f);
      canvas.FillEverywhere([&](Vec p) { return Sdf::Segment(p, Vec{x0, ry}, Vec{x1, ry}, u * 0.004f); },
                            Solid{club.secondary});
    }
    text.Draw(canvas, subtitle, ss, w / 2, y + TextPainter::CapHeight(ss), Align::Centre);
    y += ss.size * 1.6f;
  }
  if (!steps.empty()) {
    // Numbered steps on translucent cards.
    float cardW = std::min(w * 0.86f, u * 1.3f);
    float cardX = w / 2;
    float gapY = u * 0.04f;
    y += u * 0.02f;
    TextStyle body{Typeface::Sans, FontStyle::Bold, u * 0.045f, club.cream};
    for (size_t i = 0; i < steps.size(); ++i) {
      float cardH = u * 0.2f;
      Vec cc{cardX, y + cardH / 2};
      canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, cc, cardW / 2, cardH / 2, u * 0.03f); },
                            Solid{Rgba{0, 0, 0, 0.35f}});
      canvas.FillEverywhere([&](Vec p) {
        return std::abs(Sdf::RoundedBox(p, cc, cardW / 2, cardH / 2, u * 0.03f)) - u * 0.002f;
      }, Solid{WithAlpha(club.secondary, 0.6f)});
      Vec nc{cc.x - cardW / 2 + cardH * 0.5f, cc.y};
      canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, nc, cardH * 0.3f); },
                            LinearGradient{{0, nc.y - cardH * 0.3f}, {0, nc.y + cardH * 0.3f}, club.light, club.secondary});
      TextStyle ns{Typeface::Sans, FontStyle::Bold, cardH * 0.36f, club.dark};
      text.DrawCentred(canvas, std::to_string(i + 1), ns, nc, cardH * 0.5f);
      float textLeft = nc.x + cardH * 0.5f;
      // The text runs from the number's disc to 0.04 u before the card's right edge. With w and u
      // at 1000 the card is 860 wide, the disc's centre is at 170, the text starts at 270 and may
      // be 620 wide.
      float textWidth = cc.x + cardW / 2 - u * 0.04f - textLeft;
      TextStyle bs = body;
      // Shrink until the step fits in two lines.
      while (bs.size > 8 && text.Measure(steps[i], bs) > textWidth * 1.9f) bs.size -= 1;
      // The estimate of one or two lines serves only to centre the block vertically in the card.
      float lines = text.Measure(steps[i], bs) > textWidth ? 2 : 1;
      float top = cc.y - (lines * bs.size * 1.25f) / 2 + bs.size * 0.1f;
      // The x passed is the middle of the text column, even though the lines themselves are
      // aligned left.
      text.DrawWrapped(canvas, steps[i], bs, textLeft + textWidth / 2, top, textWidth, 1.25f, Align::Left);
      y += cardH + gapY;
    }
  }
  if (!footer.empty()) {
    TextStyle fs{Typeface::Condensed, FontStyle::Bold, u * 0.04f, WithAlpha(club.cream, 0.9f)};
    fs.tracking = u * 0.004f;
    fs.size = text.FitSize(footer, fs, w * 0.9f);
    // The footer hangs from the bottom edge and ignores the cursor, so it stays in place whatever
    // is above it.
    text.Draw(canvas, footer, fs, w / 2, h - u * 0.08f, Align::Centre);
  }
}

void PaintPanel(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  float r = std::min(w, h) * 0.06f;
  Vec c{w / 2, h / 2};
  // Both margins are taken from the width, so the border is equally wide on all four sides of a
  // tall panel.
  float hw = w / 2 - 0.03f * w, hh = h / 2 - 0.03f * w;
  auto body = [&](Vec p) { return Sdf::RoundedBox(p, c, hw, hh, r); };
  canvas.FillEverywhere([&](Vec p) { return body(p - Vec{0, 0.012f * w}); }, Solid{Rgba{0, 0, 0, 0.45f}}, 0.02f * w);
  canvas.FillEverywhere(body, LinearGradient{{0, 0}, {0, h}, Shade(club.primary, 1.05f), club.dark});
  // Fine diagonal stripes clipped to the panel.
  float spacing = std::max(16.0f, w * 0.04f);
  canvas.FillEverywhere([&](Vec p) {
    float t = std::fmod(p.x + p.y, spacing);
    // The stripes are written as a distance so that they can be intersected with the panel's body;
    // Pinstripes would cover the whole canvas, including the clear margin and the shadow.
    return std::max(body(p) + 0.02f * w, std::abs(t - spacing / 2) - spacing * 0.08f);
  }, Solid{WithAlpha(club.secondary, 0.06f)});
  canvas.FillEverywhere([&](Vec p) { return std::abs(body(p) + 0.012f * w) - std::max(1.5f, 0.005f * w); },
                        Solid{club.secondary});
  std::string title = o.Text("title");
  if (!title.empty()) {
    // The smaller limit wins, so the ribbon suits both tall and wide panels. At 600 x 1000 it is
    // 96 high, and with the panel's top edge at 18 its middle lies at about 104.
    float bandH = std::min(h * 0.13f, w * 0.16f);
    float bandY = c.y - hh + bandH * 0.9f;
    std::vector<Vec> ribbon = {Vec{c.x - hw * 0.78f, bandY - bandH / 2}, Vec{c.x + hw * 0.78f, bandY - bandH / 2},
                               Vec{c.x + hw * 0.86f, bandY}, Vec{c.x + hw * 0.78f, bandY + bandH / 2},
                               Vec{c.x - hw * 0.78f, bandY + bandH / 2}, Vec{c.x - hw * 0.86f, bandY}};
    canvas.FillEverywhere([&](Vec p) { return Sdf::Polygon(p - Vec{0, bandH * 0.08f}, ribbon); },
                          Solid{Rgba{0, 0, 0, 0.35f}}, bandH * 0.1f);
    canvas.FillEverywhere([&](Vec p) { return Sdf::Polygon(p, ribbon); },
                          LinearGradient{{0, bandY - bandH / 2}, {0, bandY + bandH / 2}, club.light, Shade(club.secondary, 0.85f)});
    TextStyle ts{Typeface::Condensed, FontStyle::Bold, bandH * 0.55f, club.dark};
    ts.tracking = bandH * 0.03f;
    text.DrawCentred(canvas, title, ts, Vec{c.x, bandY}, hw * 1.4f);
  }
  std::string subtitle = o.Text("subtitle");
  if (!subtitle.empty()) {
    TextStyle ss{Typeface::Sans, FontStyle::Bold, std::min(h, w) * 0.05f, WithAlpha(club.cream, 0.85f)};
    // Two ribbon heights below the panel's top, while the ribbon ends at 1.4, so the two never
    // touch. The place is the same without a title.
    text.DrawCentred(canvas, subtitle, ss, Vec{c.x, c.y - hh + std::min(h * 0.13f, w * 0.16f) * 2.0f}, hw * 1.6f);
  }
  if (o.Text("crest", "no") == "yes") {
    float size = std::min(w, h) * 0.22f;
    // The empty year makes Crest leave out the year, which would be too small to read at this
    // size.
    Crest(canvas, text, Vec{c.x, c.y + hh - size * 0.7f}, size, club, o.Text("initials", "CFM"), "", 1);
  }
}

void PaintBar(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  canvas.FillAll(LinearGradient{{0, 0}, {0, h}, WithAlpha(Shade(club.primary, 1.1f), 0.96f), WithAlpha(club.dark, 0.96f)});
  Pinstripes(canvas, h * 0.35f, h * 0.06f, WithAlpha(club.secondary, 0.07f));
  float t = std::max(2.0f, h * 0.05f);
  // Paints the gold edge lines at the top and bottom; the colour with alpha 0 leaves the rows
  // between them as they are.
  canvas.FillAll([&](Vec p) { return (p.y < t || p.y > h - t) ? club.secondary : Rgba{0, 0, 0, 0}; });
  // Slanted gold accents at both ends.
  for (float side : {0.0f, 1.0f}) {
    float x = side == 0 ? 0 : w;
    float dir = side == 0 ? 1 : -1;
    for (int i = 0; i < 3; ++i) {
      // dir mirrors the accents at the right end. With h = 100 they begin 25, 53 and 81 pixels
      // from the edge at the top and lean 30 pixels outwards at the bottom, fading from 0.8 to
      // 0.55 and 0.3 opacity.
      float x0 = x + dir * (h * 0.25f + i * h * 0.28f);
      std::vector<Vec> para = {Vec{x0, t}, Vec{x0 + dir * h * 0.14f, t}, Vec{x0 + dir * h * 0.14f - dir * h * 0.3f, h - t},
                               Vec{x0 - dir * h * 0.3f, h - t}};
      canvas.FillEverywhere([&](Vec p) { return Sdf::Polygon(p, para); }, Solid{WithAlpha(club.secondary, 0.8f - i * 0.25f)});
    }
  }
  std::string label = o.Text("text");
  if (!label.empty()) {
    TextStyle ls{Typeface::Condensed, FontStyle::Bold, h * 0.32f, club.cream};
    ls.tracking = h * 0.03f;
    text.DrawCentred(canvas, label, ls, Vec{w / 2, h / 2}, w * 0.6f);
  }
}

void PaintLives(Canvas& canvas, const Options& o, const Club&, TextPainter&) {
  float w = W(canvas), h = H(canvas);
  int total = static_cast<int>(o.Number("total", 3));
  int count = static_cast<int>(o.Number("count", 3));
  // The max keeps a total of 0 from dividing by zero; nothing is drawn then. For 300 x 100 and
  // three lives each slot is 100 wide and each ball has a radius of 40.
  float slot = w / std::max(total, 1);
  float r = std::min(slot, h) * 0.4f;
  for (int i = 0; i < total; ++i) {
    Vec c{slot * (i + 0.5f), h / 2};
    if (i < count) {
      // Adding the index to the spin turns each ball a little differently, so that they do not
      // look like copies.
      Football(canvas, c, r, 1, 0.4f + i);
    } else {
      // A spent life: the ball dimmed inside a dark socket with a thin rim.
      canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, c, r * 0.98f); }, Solid{Rgba{0.02f, 0.08f, 0.09f, 0.7f}});
      Football(canvas, c, r * 0.86f, 0.3f, 0.4f + i);
      canvas.FillEverywhere([&](Vec p) { return std::abs(Sdf::Circle(p, c, r * 0.95f)) - r * 0.035f; },
                            Solid{Rgba{1, 1, 1, 0.55f}});
    }
  }
}

void PaintArrow(Canvas& canvas, const Options& o, const Club& club, TextPainter&) {
  float w = W(canvas), h = H(canvas);
  bool curve = o.Text("shape", "straight") == "curve";
  // The path from the ball up to the head, as points.
  std::vector<Vec> path;
  // End points and control point of a quadratic curve. In the straight form all three share x =
  // 0.5 w, so the same sampling below yields a straight line; the curved form pulls the control
  // point to the left and ends to the right of the middle.
  Vec a{w * 0.5f, h * 0.9f}, ctrl{curve ? w * 0.05f : w * 0.5f, h * 0.45f}, b{curve ? w * 0.62f : w * 0.5f, h * 0.2f};
  for (int i = 0; i <= 32; ++i) {
    float t = i / 32.0f;
    // At t = 0 this is the ball's point a and at t = 1 the end b; halfway it is a quarter of each
    // plus half the control point.
    path.push_back(a * ((1 - t) * (1 - t)) + ctrl * (2 * (1 - t) * t) + b * (t * t));
  }
  // The direction of the last short piece, so the head follows the curve where it ends. The floor
  // on the length below avoids a division by zero.
  Vec dir = b - path[path.size() - 2];
  dir = dir * (1 / std::max(Length(dir), 1e-3f));
  Vec normal{-dir.y, dir.x};
  float thick = w * 0.07f;
  auto shaft = [&](Vec p) {
    float d = 1e9f;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      float t = static_cast<float>(i) / path.size();
      // The shaft is the union of the pieces, each a bit thicker than the one before: from 0.45 of
      // `thick` at the ball to about 0.97 at the head.
      d = std::min(d, Sdf::Segment(p, path[i], path[i + 1], thick * (0.45f + 0.55f * t)));
    }
    return d;
  };
  Vec headBase = b - dir * (w * 0.05f);
  std::vector<Vec> head = {b + dir * (w * 0.16f), headBase + normal * (w * 0.17f), headBase - normal * (w * 0.17f)};
  auto arrow = [&](Vec p) { return std::min(shaft(p), Sdf::Polygon(p, head) - w * 0.01f); };
  canvas.FillEverywhere([&](Vec p) { return arrow(p - Vec{w * 0.015f, w * 0.02f}); }, Solid{Rgba{0, 0, 0, 0.35f}}, w * 0.02f);
  // The gold shape is the arrow grown by 0.018 w and is painted before the white one, so it
  // remains visible as a rim around it.
  canvas.FillEverywhere([&](Vec p) { return arrow(p) - w * 0.018f; }, Solid{club.secondary});
  canvas.FillEverywhere(arrow, LinearGradient{{0, h}, {0, 0}, Rgba{1, 1, 1, 0.75f}, Rgba{1, 1, 1, 1}});
  // The finger's start: a ring.
  canvas.FillEverywhere([&](Vec p) { return std::abs(Sdf::Circle(p, a, w * 0.09f)) - w * 0.018f; },
                        Solid{WithAlpha(club.cream, 0.9f)});
}

// Skin tones and hair colours for the stylised headshots.
Rgba SkinTone(int index) {
  static const Rgba tones[] = {{0.96f, 0.8f, 0.69f, 1}, {0.88f, 0.67f, 0.52f, 1}, {0.76f, 0.55f, 0.4f, 1},
                               {0.58f, 0.4f, 0.28f, 1}, {0.42f, 0.28f, 0.2f, 1}};
  // Out-of-range numbers take the nearest end: -1 gives the first tone and 9 the last.
  return tones[std::clamp(index, 0, 4)];
}

void PaintHeadshot(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  float s = std::min(w, h);
  Vec c{w / 2, h / 2};
  canvas.FillAll(RadialGradient{Vec{c.x, h * 0.4f}, s * 0.75f, Shade(club.primary, 1.35f), club.dark});
  Pinstripes(canvas, s * 0.08f, s * 0.012f, WithAlpha(club.secondary, 0.1f));
  Rgba skin = SkinTone(static_cast<int>(o.Number("skin", 1)));
  Rgba hair = o.Colour("hair", Rgba{0.12f, 0.08f, 0.06f, 1});
  std::string hairStyle = o.Text("style", "short");
  bool keeper = o.Text("keeper", "no") == "yes";
  // Keepers get their own kit colour and dark trim, so the `kit` option has no effect on an
  // outfield player.
  Rgba shirt = keeper ? o.Colour("kit", Rgba{0.78f, 0.93f, 0.2f, 1}) : club.primary;
  Rgba trim = keeper ? club.dark : club.secondary;
  // Shoulders and shirt.
  auto torso = [&](Vec p) { return Sdf::Ellipse(p, Vec{c.x, h * 1.04f}, s * 0.46f, s * 0.33f); };
  canvas.FillEverywhere(torso, LinearGradient{{c.x - s * 0.4f, h * 0.75f}, {c.x + s * 0.4f, h}, Shade(shirt, 1.2f),
                                              Shade(shirt, 0.75f)});
  if (!keeper) {
    // Gold pinstripes on the shirt.
    canvas.FillEverywhere([&](Vec p) {
      // Lines at an odd multiple of 0.05 s from the middle, mirrored to both sides: with s = 1000
      // at 50, 150, 250 and so on, each 12 wide. The max keeps them just inside the shirt's edge.
      float band = std::abs(std::fmod(std::abs(p.x - c.x), s * 0.1f) - s * 0.05f) - s * 0.006f;
      return std::max(torso(p) + s * 0.01f, band);
    }, Solid{WithAlpha(trim, 0.55f)});
  }
  // Neck with a shadow under the jaw.
  canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, Vec{c.x, h * 0.67f}, s * 0.075f, s * 0.1f, s * 0.03f); },
                        Solid{Shade(skin, 0.85f)});
  // V collar.
  std::vector<Vec> collar = {Vec{c.x - s * 0.12f, h * 0.72f}, Vec{c.x + s * 0.12f, h * 0.72f}, Vec{c.x, h * 0.82f}};
  // First the triangle's outline in the trim colour, then its inside in skin colour. Both are
  // painted after the neck, whose lower end they cover.
  canvas.FillEverywhere([&](Vec p) { return std::abs(Sdf::Polygon(p, collar)) - s * 0.012f; }, Solid{trim});
  canvas.FillEverywhere([&](Vec p) { return Sdf::Polygon(p, collar) + s * 0.012f; }, Solid{Shade(skin, 0.8f)});
  // Ears, head, hair.
  for (float side : {-1.0f, 1.0f})
    canvas.FillEverywhere([&](Vec p) { return Sdf::Ellipse(p, Vec{c.x + side * s * 0.15f, h * 0.47f}, s * 0.03f, s * 0.05f); },
                          Solid{Shade(skin, 0.9f)});
  Vec headC{c.x, h * 0.45f};
  auto head = [&](Vec p) { return Sdf::Ellipse(p, headC, s * 0.15f, s * 0.19f); };
  canvas.FillEverywhere(head, LinearGradient{{c.x - s * 0.15f, h * 0.3f}, {c.x + s * 0.18f, h * 0.62f}, Shade(skin, 1.08f),
                                             Shade(skin, 0.82f)});
  if (hairStyle != "bald") {
    float depth = hairStyle == "buzz" ? 0.06f : 0.1f;
    auto cap = [&](Vec p) {
      float top = Sdf::Ellipse(p, headC + Vec{0, -s * 0.02f}, s * 0.158f, s * 0.2f);
      // Cuts the hair off straight above the face: 0.08 s above the middle of the head for a buzz
      // cut and 0.04 s for the other styles. The ellipse is slightly larger than the head, so the
      // hair stands out around the skull.
      return std::max(top, p.y - (headC.y - s * 0.19f + s * depth + s * 0.05f));
    };
    canvas.FillEverywhere(cap, Solid{hairStyle == "buzz" ? WithAlpha(hair, 0.75f) : hair});
    if (hairStyle == "curly") {
      // Tight curls along the hairline and the crown, in one colour with a little sheen.
      Random rnd(static_cast<uint32_t>(o.Number("number", 7)) * 31u + 5u);
      for (int i = 0; i < 70; ++i) {
        // Angles from 1.02 to 1.98 half turns have a negative sine, which is the upper half of the
        // head with y pointing down, so no curl falls on the face.
        float a = kPi * 1.02f + rnd.Uniform() * kPi * 0.96f;
        float rr = rnd.Range(0.82f, 1.04f);
        Vec p0 = headC + Vec{std::cos(a) * s * 0.16f * rr, std::sin(a) * s * 0.2f * rr - s * 0.02f};
        float r = s * rnd.Range(0.022f, 0.032f);
        canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, p0, r); }, Solid{Shade(hair, rnd.Range(0.95f, 1.15f))});
      }
    }
  }
  if (o.Text("beard", "no") == "yes") {
    // The beard is the part of the head lower than 0.06 s below its middle, so it follows the line
    // of the jaw.
    canvas.FillEverywhere([&](Vec p) { return std::max(head(p), headC.y + s * 0.06f - p.y); }, Solid{WithAlpha(hair, 0.7f)});
  }
  // Face shading: a soft shadow along the right cheek.
  canvas.FillEverywhere([&](Vec p) { return std::max(head(p), Sdf::Circle(p, headC + Vec{s * 0.2f, s * 0.02f}, s * 0.13f)); },
                        Solid{Rgba{0, 0, 0, 0.07f}}, s * 0.03f);
  // Shirt number.
  std::string number = o.Text("number");
  if (!number.empty()) {
    TextStyle ns{Typeface::Sans, FontStyle::Bold, s * 0.13f, keeper ? club.dark : club.secondary};
    ns.outline = std::max(1.0f, s * 0.006f);
    ns.outlineColour = keeper ? Shade(shirt, 1.3f) : club.dark;
    text.DrawCentred(canvas, number, ns, Vec{c.x + s * 0.24f, h * 0.9f}, s * 0.2f);
  }
}

void PaintCrowd(Canvas& canvas, const Options& o, const Club& club, TextPainter&) {
  float w = W(canvas), h = H(canvas);
  Random rnd(static_cast<uint32_t>(o.Number("seed", 3)));
  canvas.FillAll(LinearGradient{{0, 0}, {0, h}, Shade(club.dark, 0.5f), Shade(club.dark, 0.8f)});
  int rows = static_cast<int>(o.Number("rows", 8));
  float rowH = h / rows;
  // Rows are painted from top to bottom, so nearer spectators cover those behind them. As in the
  // stadium's stands, all random values come from one sequence, and even an empty seat uses one of
  // them.
  for (int r = 0; r < rows; ++r) {
    float y = (r + 1) * rowH;
    // Seat row: a step edge.
    canvas.Fill(0, y - rowH * 0.18f, w, y, [&](Vec p) { return std::max(y - rowH * 0.18f - p.y, p.y - y); },
                Solid{Shade(club.primary, 0.55f)});
    float spacing = rowH * 0.62f;
    int n = static_cast<int>(w / spacing);
    for (int i = 0; i < n; ++i) {
      if (rnd.Uniform() < 0.06f) continue;  // an empty seat now and then
      // Seats are spread over the exact width instead of by the spacing. With w = 1000 and rows of
      // 100 the spacing is 62, 16 seats fit, and they stand 62.5 apart, so no gap is left at the
      // right edge. A random shift of up to 0.12 spacings breaks the grid.
      float x = (i + 0.5f) * (w / n) + rnd.Range(-0.12f, 0.12f) * spacing;
      float pick = rnd.Uniform();
      Rgba shirt = pick < 0.38f ? club.primary : pick < 0.62f ? club.secondary : pick < 0.75f ? club.cream
                   : Rgba{rnd.Range(0.1f, 0.8f), rnd.Range(0.1f, 0.6f), rnd.Range(0.1f, 0.6f), 1};
      // Scaling to 0..5 and truncating gives each of the five skin tones an equal share; SkinTone
      // clamps the upper end.
      Rgba skin = SkinTone(static_cast<int>(rnd.Uniform() * 5));
      float bodyW = spacing * rnd.Range(0.34f, 0.42f), bodyH = rowH * 0.36f;
      float headR = spacing * rnd.Range(0.17f, 0.2f);
      float standing = rnd.Uniform() < 0.3f ? rowH * 0.08f : 0;
      float by = y - rowH * 0.18f - bodyH * 0.6f - standing;
      bool armsUp = rnd.Uniform() < 0.22f;
      // A scarf needs raised arms, and the second draw is only made for those, so the number of
      // draws per person varies.
      bool scarf = armsUp && rnd.Uniform() < 0.6f;
      for (float wrap : {-w, 0.0f, w}) {  // tile seamlessly left to right
        // Copies one width to the left and right make a person cut by one edge continue at the
        // other. With w = 1000 and a spacing of 62, someone at x = 5 is painted there and at 1005,
        // while the copy at -995 is too far out and skipped.
        float xx = x + wrap;
        if (xx < -spacing * 2 || xx > w + spacing * 2) continue;
        if (armsUp)
          for (float side : {-1.0f, 1.0f})
            canvas.FillEverywhere([&](Vec p) {
              return Sdf::Segment(p, Vec{xx + side * bodyW * 0.8f, by - bodyH * 0.3f},
                                  Vec{xx + side * bodyW * 1.2f, by - bodyH * 1.9f}, spacing * 0.06f);
            }, Solid{shirt});
        canvas.Fill(xx - bodyW * 1.3f, by - bodyH * 2.5f - headR * 3, xx + bodyW * 1.3f, y,
                    [&](Vec p) { return Sdf::RoundedBox(p, Vec{xx, by + bodyH * 0.3f}, bodyW, bodyH, bodyW * 0.6f); },
                    LinearGradient{{0, by - bodyH}, {0, by + bodyH}, Shade(shirt, 1.1f), Shade(shirt, 0.6f)});
        Vec hc{xx, by - bodyH * 0.75f - headR * 0.6f};
        canvas.Fill(hc.x - headR, hc.y - headR, hc.x + headR, hc.y + headR, [&](Vec p) { return Sdf::Circle(p, hc, headR); },
                    Solid{Shade(skin, 0.9f)});
        if (scarf) {
          // The same height as the ends of the raised arms, so the scarf hangs between the hands.
          float sy = by - bodyH * 1.9f;
          canvas.Fill(xx - bodyW * 2, sy - rowH * 0.08f, xx + bodyW * 2, sy + rowH * 0.08f, [&](Vec p) {
            return Sdf::RotatedBox(p, Vec{xx, sy}, bodyW * 1.25f, rowH * 0.05f, 0, rowH * 0.01f);
          }, [&](Vec p) { return std::fmod(std::abs(p.x - xx), bodyW * 0.6f) < bodyW * 0.3f ? club.secondary : club.primary; });
        }
      }
    }
  }
}

void PaintPitch(Canvas& canvas, const Options& o, const Club&, TextPainter&) {
  float w = W(canvas);
  int stripes = static_cast<int>(o.Number("stripes", 8));
  uint32_t seed = static_cast<uint32_t>(o.Number("seed", 11));
  canvas.FillAll([&](Vec p) {
    // Each stripe is w / stripes wide: with 800 pixels and 8 stripes, x = 250 falls in band 2,
    // which is even and takes the darker green.
    int band = static_cast<int>(p.x / (w / stripes));
    Rgba base = band % 2 ? Rgba{0.16f, 0.47f, 0.21f, 1} : Rgba{0.13f, 0.41f, 0.18f, 1};
    // Coarse patches weighted 0.6 and fine grain weighted 0.4; the second seed differs so that the
    // two patterns do not line up.
    float n = ValueNoise(p.x / 6, p.y / 6, seed) * 0.6f + ValueNoise(p.x / 1.5f, p.y / 1.5f, seed + 1) * 0.4f;
    return Shade(base, 0.85f + 0.3f * n);
  });
}

void PaintBall(Canvas& canvas, const Options&, const Club&, TextPainter&) {
  float w = W(canvas), h = H(canvas);
  canvas.FillAll([&](Vec p) {
    // Maps the picture's width to a full turn and its height to the half turn from pole to pole.
    // The left and right edges mean the same direction, so the texture closes around the ball. The
    // sines and cosines below form the unit vector that BallSurface needs.
    float lon = (p.x / w) * 2 * kPi, lat = (0.5f - p.y / h) * kPi;
    return BallSurface(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
  });
}

void PaintKit(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  std::string part = o.Text("part", "shirt");
  uint32_t seed = static_cast<uint32_t>(o.Number("seed", 5));
  // Covers the whole canvas with opaque fabric, so each part calls it before its trims. The trims
  // return alpha 0 where the fabric should show through.
  auto cloth = [&](Rgba base) {
    canvas.FillAll([&](Vec p) {
      // Jersey mesh: a fine weave over a soft mottle.
      float n = ValueNoise(p.x / 2, p.y / 2, seed) * 0.6f + ValueNoise(p.x / 9, p.y / 9, seed + 3) * 0.4f;
      // A chequerboard of single pixels, 4 percent darker and lighter in turn, stands for the
      // threads.
      float weave = (static_cast<int>(p.x) + static_cast<int>(p.y)) % 2 ? 0.96f : 1.04f;
      return Shade(base, (0.88f + 0.18f * n) * weave);
    });
  };
  if (part == "shirt") {
    cloth(club.primary);
    canvas.FillAll([&](Vec p) {
      // Twelve stripes, each in the middle of its twelfth: with w = 1200 the period is 100 and the
      // stripe covers about 43 to 57 of it.
      float t = std::fmod(p.x, w / 12);
      return std::abs(t - w / 24) < w * 0.006f ? WithAlpha(club.secondary, 0.8f) : Rgba{0, 0, 0, 0};
    });
    canvas.FillAll([&](Vec p) { return p.y < h * 0.06f ? club.secondary : Rgba{0, 0, 0, 0}; });
    std::string sponsor = o.Text("sponsor");
    if (!sponsor.empty()) {
      TextStyle ss{Typeface::Sans, FontStyle::Bold, h * 0.1f, club.cream};
      ss.tracking = h * 0.01f;
      text.DrawCentred(canvas, sponsor, ss, Vec{w / 2, h * 0.5f}, w * 0.7f);
    }
  } else if (part == "shorts") {
    cloth(club.cream);
    canvas.FillAll([&](Vec p) {
      // The distance to the nearer side puts the same trim on both edges: with w = 1000, 50 pixels
      // of primary and then 15 of secondary.
      float dx = std::min(p.x, w - p.x);
      return dx < w * 0.05f ? club.primary : dx < w * 0.065f ? club.secondary : Rgba{0, 0, 0, 0};
    });
    canvas.FillAll([&](Vec p) { return p.y < h * 0.07f ? club.primary : Rgba{0, 0, 0, 0}; });
  } else if (part == "socks") {
    cloth(club.primary);
    canvas.FillAll([&](Vec p) {
      float y = p.y / h;
      bool hoop = (y > 0.1f && y < 0.16f) || (y > 0.22f && y < 0.26f);
      return hoop ? club.secondary : Rgba{0, 0, 0, 0};
    });
  } else if (part == "shoes") {
    cloth(club.ink);
    canvas.FillEverywhere([&](Vec p) { return Sdf::RotatedBox(p, Vec{w / 2, h / 2}, w * 0.6f, h * 0.06f, -0.35f); },
                          Solid{club.secondary});
    canvas.FillAll([&](Vec p) { return p.y > h * 0.85f ? Rgba{0.92f, 0.92f, 0.9f, 1} : Rgba{0, 0, 0, 0}; });
  } else {  // keeper
    Rgba kit = o.Colour("kit", Rgba{0.78f, 0.93f, 0.2f, 1});
    cloth(kit);
    canvas.FillAll([&](Vec p) {
      // The remainder minus half a period, taken as absolute, is a triangle wave with eight teeth
      // across the width. It shifts the bands in the next line up and down into zigzags. At 800 x
      // 800 the shift goes from 0 to 60, and the bands are 24 thick and 160 apart.
      float zig = std::abs(std::fmod(p.x + 2 * w, w / 8) - w / 16) * 1.2f;
      float band = std::fmod(p.y + zig + 4 * h, h / 5);
      return band < h * 0.03f ? WithAlpha(club.dark, 0.85f) : Rgba{0, 0, 0, 0};
    });
    TextStyle ns{Typeface::Sans, FontStyle::Bold, h * 0.3f, club.dark};
    ns.outline = h * 0.01f;
    ns.outlineColour = club.cream;
    text.DrawCentred(canvas, o.Text("number", "1"), ns, Vec{w / 2, h / 2}, w * 0.4f);
  }
}

void PaintFrame(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  float b = w * 0.035f, footer = h * 0.12f;
  auto frame = [&](Vec p) {
    // The frame is the canvas rectangle with the window cut out, so the window's pixels stay
    // unpainted and what lies behind the frame can be seen.
    float outer = std::max({-p.x, p.x - w, -p.y, p.y - h});
    // The window keeps the border b at the top and sides and ends where the footer starts. At 1000
    // x 1500, b is 35 and the footer 180, so it runs from y 35 to 1320.
    float inner = Sdf::RoundedBox(p, Vec{w / 2, (b + h - footer) / 2}, w / 2 - b, (h - footer - b) / 2, w * 0.03f);
    return std::max(outer, -inner);
  };
  canvas.FillEverywhere(frame, LinearGradient{{0, 0}, {0, h}, Shade(club.primary, 1.1f), club.dark});
  canvas.FillEverywhere([&](Vec p) {
    float inner = Sdf::RoundedBox(p, Vec{w / 2, (b + h - footer) / 2}, w / 2 - b, (h - footer - b) / 2, w * 0.03f);
    return std::abs(inner) - w * 0.004f;
  }, Solid{club.secondary});
  // Gold corner chevrons.
  for (float sx : {0.0f, 1.0f}) {
    float x = sx * w, dir = sx == 0 ? 1 : -1;
    std::vector<Vec> tri = {Vec{x, 0}, Vec{x + dir * w * 0.16f, 0}, Vec{x, w * 0.16f}};
    canvas.FillEverywhere([&](Vec p) { return Sdf::Polygon(p, tri); }, Solid{club.secondary});
  }
  float crestSize = footer * 1.5f;
  Crest(canvas, text, Vec{w * 0.12f, h - footer * 0.62f}, crestSize, club, o.Text("initials", "CFM"), "", 1);
  TextStyle hs{Typeface::Condensed, FontStyle::Bold, footer * 0.42f, club.light};
  hs.colourBottom = club.secondary;
  hs.tracking = footer * 0.02f;
  const std::string hashtag = o.Text("hashtag", "");  // the picture list names the club's own
  // Without a hashtag the painter is finished. Anything added below this line would be missing
  // from such frames.
  if (hashtag.empty()) return;
  hs.size = text.FitSize(hashtag, hs, w * 0.66f);
  text.Draw(canvas, hashtag, hs, w * 0.58f, h - footer / 2 + TextPainter::CapHeight(hs) / 2, Align::Centre);
}

// A 360° stadium as an equirectangular picture, seen from the centre spot: night sky,
// roof with floodlights, two tiers of stands full of the club's colours, LED boards and
// the pitch with its markings.
void PaintSkydome(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  std::vector<std::string> brands = o.List("brands");
  const float eye = 1.7f;  // metres
  canvas.FillAll([&](Vec p) {
    // Each pixel is turned into a direction: longitude 0 in the middle column, and latitude from a
    // quarter turn up at the top to a quarter turn down at the bottom, with the horizon halfway.
    float lon = (p.x / w - 0.5f) * 2 * kPi;
    float lat = (0.5f - p.y / h) * kPi;
    float cl = std::cos(lon), sl = std::sin(lon);
    // Distance to the stand edge around a 105 m × 68 m pitch with a 6 m margin.
    float edge = std::min(58.5f / std::max(std::abs(cl), 1e-3f), 40.0f / std::max(std::abs(sl), 1e-3f));
    float elev = lat;
    float boardTop = 0.055f;
    // The top of the stand is seen lower where it is farther away. Towards the goals the edge is
    // 58.5 m off and the angle about 0.34 radians; towards the touchlines it is 40 m and about
    // 0.41. The roofline therefore rises and falls around the picture.
    float standTop = std::atan((26.0f - eye) / (edge + 32.0f)) + 0.08f;
    float roofTop = standTop + 0.1f;
    if (elev < 0) {
      // The point where the line of sight meets the ground: looking down by 0.1 radians from 1.7 m
      // it is about 17 m away. elev is below 0 in this branch, so the tangent is not zero.
      float dist = eye / std::tan(-elev);
      // The viewer stands inside the centre circle, off the halfway line and the spot.
      float x = dist * cl - 5.0f, z = dist * sl + 1.5f;
      // Roughly how many metres of grass one pixel covers along the line of sight. It grows
      // quickly with distance: for a height of 2048 it is about 0.26 m at a distance of 17 m. The
      // line drawing below uses it for smoothing.
      float footprint = dist * (kPi / h) / std::max(std::sin(-elev), 0.05f);
      Rgba grass = (static_cast<int>(std::floor((x + 52.5f) / 5.25f)) % 2) ? Rgba{0.15f, 0.45f, 0.2f, 1}
                                                                             : Rgba{0.12f, 0.39f, 0.17f, 1};
      if (std::abs(x) > 52.5f + 0.06f || std::abs(z) > 34.0f + 0.06f) grass = Rgba{0.1f, 0.3f, 0.14f, 1};
      float n = ValueNoise(x * 3, z * 3, 9);
      grass = Shade(grass, 0.92f + 0.12f * n);
      // Markings: touch and goal lines, halfway line, centre circle, boxes, spots.
      float d = 1e9f;
      // Lowers d to the distance from a rectangle's outline, if that is nearer than the markings
      // so far. Because d collects the nearest of all the markings, they are all drawn by the
      // single blend at the end.
      auto rectLines = [&](float x0, float x1, float z0, float z1) {
        float inside = std::max({x0 - x, x - x1, z0 - z, z - z1});
        d = std::min(d, std::abs(inside));
      };
      rectLines(-52.5f, 52.5f, -34, 34);
      // The halfway line is taken as endless here, since z plays no part; the cut beyond the pitch
      // further down ends it.
      d = std::min(d, std::abs(x));
      d = std::min(d, std::abs(std::sqrt(x * x + z * z) - 9.15f));
      rectLines(-52.5f, -36.0f, -20.16f, 20.16f);
      rectLines(36.0f, 52.5f, -20.16f, 20.16f);
      rectLines(-52.5f, -47.0f, -9.16f, 9.16f);
      rectLines(47.0f, 52.5f, -9.16f, 9.16f);
      // The centre spot is a filled disc, so its radius is subtracted where the lines use the bare
      // distance. The next line uses the absolute x to serve both penalty spots, 11 m in from the
      // goal lines.
      d = std::min(d, std::sqrt(x * x + z * z) - 0.15f);
      d = std::min(d, std::sqrt((std::abs(x) - 41.5f) * (std::abs(x) - 41.5f) + z * z) - 0.15f);
      // Lines are 0.12 m wide and their edge is spread over one pixel's footprint. Near the viewer
      // this gives crisp lines; with a footprint of 0.26 m even the middle of a line only reaches
      // about 0.73, so far lines fade instead of breaking up.
      float line = std::clamp((0.06f + footprint / 2 - d) / std::max(footprint, 0.01f), 0.0f, 1.0f);
      if (std::abs(x) > 53 || std::abs(z) > 35) line = 0;
      return Mix(grass, Rgba{0.95f, 0.97f, 0.95f, 1}, line * 0.9f);
    }
    if (elev < boardTop) {
      // LED boards: the club colours with a bright edge; names are drawn afterwards.
      float t = elev / boardTop;
      return Mix(Shade(club.dark, 1.2f), club.primary, t);
    }
    if (elev < standTop) {
      float t = (elev - boardTop) / (standTop - boardTop);
      // Crowd cells: a seat grid in angle space, denser far away.
      float cellX = lon * 260 / kPi, cellY = t * 70;
      int ix = static_cast<int>(std::floor(cellX)), iy = static_cast<int>(std::floor(cellY));
      // Hashes the seat's column and row, so that all the pixels of one seat agree on its colour
      // without any stored state. The multiplications are unsigned and may wrap, which the hash
      // relies on.
      uint32_t hsh = static_cast<uint32_t>(ix) * 73856093u ^ static_cast<uint32_t>(iy) * 19349663u;
      hsh = (hsh ^ (hsh >> 13)) * 1274126177u;
      float pick = ((hsh >> 8) & 0xFF) / 255.0f;
      Rgba seat = pick < 0.42f ? club.primary : pick < 0.66f ? club.secondary : pick < 0.8f ? club.cream
                  : Rgba{0.5f + 0.3f * ((hsh >> 16) & 1), 0.3f, 0.25f, 1};
      float fx = cellX - ix, fy = cellY - iy;
      // Draws a round dot in each cell: full within about 0.23 of a cell from its centre and gone
      // at about 0.62, with the dark stand showing between the dots.
      float dot = std::clamp(1.6f - 2.6f * std::sqrt((fx - 0.5f) * (fx - 0.5f) + (fy - 0.45f) * (fy - 0.45f)), 0.0f, 1.0f);
      Rgba stand = Shade(club.dark, 0.55f + 0.3f * t);
      bool tierGap = t > 0.52f && t < 0.57f;
      if (tierGap) return Mix(club.secondary, Shade(club.secondary, 0.6f), (t - 0.52f) / 0.05f);
      return Mix(stand, Shade(seat, 0.75f + 0.35f * (1 - t)), dot * 0.85f);
    }
    if (elev < roofTop) {
      float t = (elev - standTop) / (roofTop - standTop);
      // Eighty lights around the roof, each taking a quarter of its cell and the lowest quarter of
      // the roof's height. Adding 100 keeps the value positive; fmod of a negative number is
      // negative and would pass the test everywhere on that side.
      float lights = std::fmod(lon * 40 / kPi + 100, 1.0f) < 0.25f && t < 0.25f ? 1.0f : 0.0f;
      return Mix(Rgba{0.08f, 0.09f, 0.1f, 1}, Rgba{1, 0.98f, 0.9f, 1}, lights);
    }
    // Night sky with a glow over the roof.
    float t = std::clamp((elev - roofTop) / 0.9f, 0.0f, 1.0f);
    Rgba sky = Mix(Rgba{0.16f, 0.3f, 0.38f, 1}, Rgba{0.02f, 0.05f, 0.1f, 1}, std::sqrt(t));
    // Hashes the pixel's position, so the stars stay in the same places on each build.
    uint32_t sh = static_cast<uint32_t>(static_cast<int>(p.x) * 2654435761u) ^ static_cast<uint32_t>(static_cast<int>(p.y) * 40503u);
    sh = (sh ^ (sh >> 15)) * 2246822519u;
    // The top 12 bits give 0 to 4095, of which five values are multiples of 900, so about one
    // pixel in 820 becomes a star. The lower sky stays free of them because of the glow there.
    if (t > 0.2f && (sh >> 20) % 900 == 0) sky = Mix(sky, Rgba{1, 1, 1, 1}, 0.8f);
    return sky;
  });
  // Floodlight glows at the four corners.
  for (float lonDeg : {-145.0f, -35.0f, 35.0f, 145.0f}) {
    // Turns the angle into a column with the same mapping as above: -145 degrees falls at about
    // 0.1 w and 35 degrees at about 0.6 w.
    Vec c{(lonDeg / 360.0f + 0.5f) * w, h * 0.5f - h * 0.16f};
    canvas.FillEverywhere([&](Vec p) { return Sdf::Ellipse(p, c, w * 0.03f, h * 0.03f); },
                          RadialGradient{c, w * 0.03f, Rgba{1, 1, 0.95f, 0.95f}, Rgba{1, 1, 0.9f, 0}});
    canvas.FillEverywhere([&](Vec p) { return Sdf::RoundedBox(p, c, w * 0.008f, h * 0.006f, 2); }, Solid{Rgba{1, 1, 1, 1}});
  }
  // Sponsor names along the boards, just above the horizon.
  if (!brands.empty()) {
    // The height in pixels of the LED boards. The 0.055 must stay equal to boardTop above, or the
    // names would slip off the boards; with h = 2048 it gives about 36 pixels.
    float boardPx = 0.055f / kPi * h;
    TextStyle bs{Typeface::Sans, FontStyle::Bold, boardPx * 0.75f, club.secondary};
    bs.tracking = boardPx * 0.1f;
    // Each brand comes up four times around the stadium, so that one is in view in whatever
    // direction the viewer looks.
    int repeats = static_cast<int>(brands.size()) * 4;
    for (int i = 0; i < repeats; ++i) {
      float x = (i + 0.5f) * w / repeats;
      text.DrawCentred(canvas, brands[i % brands.size()], bs, Vec{x, h / 2 - boardPx / 2}, w / repeats * 0.85f);
    }
  }
}

void PaintDoor(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  Vec archC{w / 2, h * 0.36f};
  float archR = w * 0.42f;
  // A half circle above the arch's centre and a box of the same half width below it, so the sides
  // meet without a step.
  auto opening = [&](Vec p) {
    float top = Sdf::Circle(p, archC, archR);
    float body = Sdf::RoundedBox(p, Vec{w / 2, (archC.y + h * 0.97f) / 2}, archR, (h * 0.97f - archC.y) / 2, 0);
    return p.y < archC.y ? top : body;
  };
  // Stone surround: gold-cream blocks.
  canvas.FillAll(LinearGradient{{0, 0}, {0, h}, club.light, Shade(club.secondary, 0.7f)});
  canvas.FillAll([&](Vec p) {
    float by = std::fmod(p.y, h / 16);
    // Each second row is moved by half a block, w / 6 of w / 3, as in a bonded wall. The joints
    // are 3 pixels wide at every size.
    float offset = (static_cast<int>(p.y / (h / 16)) % 2) * (w / 6);
    float bx = std::fmod(p.x + offset, w / 3);
    bool joint = by < 3 || bx < 3;
    return joint ? Rgba{0.3f, 0.22f, 0.08f, 0.35f} : Rgba{0, 0, 0, 0};
  });
  // Painted before the opening and 0.035 w larger, so it is left as a dark edge around the arch.
  canvas.FillEverywhere([&](Vec p) { return opening(p) - w * 0.035f; }, Solid{club.dark});
  canvas.FillEverywhere(opening, RadialGradient{Vec{w / 2, h * 0.6f}, h * 0.55f, Shade(club.primary, 1.6f), club.dark});
  Pinstripes(canvas, w * 0.08f, w * 0.01f, WithAlpha(club.secondary, 0.05f));
  float crest = w * 0.5f;
  Crest(canvas, text, Vec{w / 2, h * 0.5f}, crest, club, o.Text("initials", "CFM"), o.Text("year", "1921"), 1);
  TextStyle ts{Typeface::Serif, FontStyle::Bold, w * 0.09f, club.dark};
  ts.tracking = w * 0.01f;
  text.DrawCentred(canvas, o.Text("title"), ts, Vec{w / 2, h * 0.045f + w * 0.03f}, w * 0.9f);
}

void PaintText(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  TextStyle ts{Typeface::Condensed, FontStyle::Bold, o.Number("size", h * 0.35f), o.Colour("colour", club.cream)};
  ts.outline = o.Number("outline", h * 0.025f);
  ts.outlineColour = o.Colour("outline_colour", club.dark);
  ts.shadow = Vec{0, h * 0.03f};
  ts.tracking = ts.size * 0.03f;
  std::string value = o.Text("text");
  // Estimates the number of lines, from one to three, only to centre the block vertically. With w
  // = 1000 a line holds 920, so a text measuring 2000 is more than two lines hold and counts as
  // three.
  float lines = 1;
  while (text.Measure(value, ts) > w * 0.92f * lines && lines < 3) lines += 1;
  float top = (h - lines * ts.size * 1.2f) / 2;
  text.DrawWrapped(canvas, value, ts, w / 2, top, w * 0.92f, 1.2f);
}

void PaintCard(Canvas& canvas, const Options& o, const Club& club, TextPainter& text) {
  float w = W(canvas), h = H(canvas);
  float r = std::min(w, h) * 0.05f;
  Vec c{w / 2, h / 2};
  auto card = [&](Vec p) { return Sdf::RoundedBox(p, c, w / 2 - 6, h / 2 - 6, r); };
  canvas.FillEverywhere(card, Solid{club.cream});
  float artBottom = h * 0.58f;
  // Cuts the card's shape off at artBottom, so the picture area has the card's rounded corners at
  // the top and a straight lower edge.
  auto art = [&](Vec p) { return std::max(card(p) + 0.0f, p.y - artBottom); };
  canvas.FillEverywhere(art, LinearGradient{{0, 0}, {w, artBottom}, Shade(club.primary, 1.3f), club.dark});
  Pinstripes(canvas, w * 0.05f, w * 0.006f, Rgba{0, 0, 0, 0});  // keeps the grain pattern consistent
  // Only the part of this large circle that falls inside the picture area is tinted, which gives a
  // wide curved sheen at the upper right.
  canvas.FillEverywhere([&](Vec p) { return std::max(art(p), Sdf::Circle(p, Vec{w * 0.8f, -h * 0.1f}, h * 0.6f)); },
                        Solid{WithAlpha(club.secondary, 0.12f)});
  std::string icon = o.Text("icon", "trophy");
  float s = artBottom * 0.72f;
  Vec ic{w / 2, artBottom * 0.52f};
  canvas.FillEverywhere([&](Vec p) { return Sdf::Circle(p, ic, s * 0.55f); },
                        RadialGradient{ic, s * 0.55f, WithAlpha(club.secondary, 0.4f), WithAlpha(club.secondary, 0)});
  if (icon == "shirt") {
    std::vector<Vec> shirt = {ic + Vec{-0.18f * s, -0.3f * s}, ic + Vec{-0.06f * s, -0.3f * s}, ic + Vec{0, -0.24f * s},
                              ic + Vec{0.06f * s, -0.3f * s}, ic + Vec{0.18f * s, -0.3f * s}, ic + Vec{0.36f * s, -0.14f * s},
                              ic + Vec{0.27f * s, -0.04f * s}, ic + Vec{0.2f * s, -0.1f * s}, ic + Vec{0.2f * s, 0.32f * s},
                              ic + Vec{-0.2f * s, 0.32f * s}, ic + Vec{-0.2f * s, -0.1f * s}, ic + Vec{-0.27f * s, -0.04f * s},
                              ic + Vec{-0.36f * s, -0.14f * s}};
    canvas.FillEverywhere([&](Vec p) { return Sdf::Polygon(p, shirt); },
                          LinearGradient{{0, ic.y - 0.3f * s}, {0, ic.y + 0.3f * s}, Shade(club.primary, 1.5f), club.primary});
    canvas.FillEverywhere([&](Vec p) { return std::abs(Sdf::Polygon(p, shirt)) - s * 0.008f; }, Solid{club.secondary});
    TextStyle ns{Typeface::Sans, FontStyle::Bold, s * 0.22f, club.secondary};
    text.DrawCentred(canvas, o.Text("number", "10"), ns, ic + Vec{0, 0.06f * s}, s * 0.3f);
  } else if (icon == "ticket") {
    auto ticket = [&](Vec p) {
      float body = Sdf::RotatedBox(p, ic, 0.38f * s, 0.2f * s, -0.18f, 0.03f * s);
      Vec local = p - ic;
      float cs = std::cos(-0.18f), sn = std::sin(-0.18f);
      // Turns the point back by the ticket's tilt of about 10 degrees. In these straightened
      // coordinates the notches sit at the two ends on the middle line and stay in place if the
      // tilt changes in both spots.
      Vec q{local.x * cs + local.y * sn, -local.x * sn + local.y * cs};
      float notch = std::min(Sdf::Circle(q, Vec{-0.38f * s, 0}, 0.06f * s), Sdf::Circle(q, Vec{0.38f * s, 0}, 0.06f * s));
      return std::max(body, -notch);
    };
    canvas.FillEverywhere(ticket, LinearGradient{{0, ic.y - 0.2f * s}, {0, ic.y + 0.2f * s}, club.light, club.secondary});
    TextStyle ts{Typeface::Condensed, FontStyle::Bold, s * 0.12f, club.dark};
    text.DrawCentred(canvas, o.Text("ticket", "ENTRADA"), ts, ic, s * 0.5f);
  } else if (icon == "ball") {
    Football(canvas, ic, s * 0.3f);
  } else if (icon == "crest") {
    Crest(canvas, text, ic, s * 0.8f, club, o.Text("initials", "CFM"), o.Text("year", "1921"), 1);
  } else {
    // Card icons are exempt from the check in PaintPicture, so an unknown name gets this far and
    // Symbol paints nothing for it.
    Symbol(canvas, text, icon, ic, s * 0.9f, club.secondary);
  }
  std::string title = o.Text("title"), body = o.Text("body");
  TextStyle ts{Typeface::Serif, FontStyle::Bold, h * 0.075f, club.dark};
  ts.size = text.FitSize(title, ts, w * 0.86f);
  float y = artBottom + h * 0.05f;
  text.Draw(canvas, title, ts, w / 2, y + TextPainter::CapHeight(ts), Align::Centre);
  // The step follows the fitted title size, so the gold rule and the body text move up when a long
  // title is made smaller.
  y += ts.size * 1.35f;
  canvas.FillEverywhere([&](Vec p) { return Sdf::Segment(p, Vec{w * 0.4f, y}, Vec{w * 0.6f, y}, h * 0.004f); },
                        Solid{club.secondary});
  TextStyle bs{Typeface::Sans, FontStyle::Normal, h * 0.043f, Shade(club.dark, 1.3f)};
  text.DrawWrapped(canvas, body, bs, w / 2, y + h * 0.03f, w * 0.84f, 1.35f);
}

// One row of the table: the option names the list may use for a kind, and the function that paints
// it.
struct KindEntry {
  std::set<std::string> options;
  Painter paint;
};

// Adding a kind takes one row here. The option names reach the list parser through PictureKinds,
// and the painter is called from PaintPicture. The table is built on the first call and only read
// after that.
const std::map<std::string, KindEntry>& Kinds() {
  static const std::map<std::string, KindEntry> kinds = {
      {"crest", {{"initials", "year", "stars", "primary", "secondary"}, PaintCrest}},
      {"logo", {{"initials", "name", "shape", "pattern", "primary", "secondary", "cream"}, PaintLogo}},
      {"sponsor", {{"brand", "tagline", "mark", "style", "background", "ink", "accent"}, PaintSponsor}},
      {"board", {{"brands", "backgrounds", "inks"}, PaintBoard}},
      {"button", {{"label", "icon", "state", "style", "round", "primary", "secondary"}, PaintButton}},
      {"icon", {{"icon", "state", "style", "primary", "secondary"}, PaintIcon}},
      {"background", {{"scene", "title", "subtitle", "crest", "steps", "footer", "initials", "year", "brands"}, PaintBackground}},
      {"panel", {{"title", "subtitle", "crest", "initials"}, PaintPanel}},
      {"bar", {{"text"}, PaintBar}},
      {"lives", {{"count", "total"}, PaintLives}},
      {"arrow", {{"shape"}, PaintArrow}},
      {"headshot", {{"number", "skin", "hair", "style", "beard", "keeper", "kit", "name", "position"}, PaintHeadshot}},
      {"crowd", {{"rows"}, PaintCrowd}},
      {"pitch", {{"stripes"}, PaintPitch}},
      {"ball", {{}, PaintBall}},
      {"kit", {{"part", "sponsor", "kit", "number"}, PaintKit}},
      {"frame", {{"hashtag", "initials"}, PaintFrame}},
      {"skydome", {{"brands"}, PaintSkydome}},
      {"door", {{"title", "initials", "year"}, PaintDoor}},
      {"text", {{"text", "size", "colour", "outline", "outline_colour"}, PaintText}},
      {"card", {{"title", "body", "icon", "number", "ticket", "initials", "year"}, PaintCard}},
  };
  return kinds;
}

}  // namespace

// Gives the list parser the kinds and their option names without the painters, so it can check the
// list before anything is painted.
const KindTable& PictureKinds() {
  static const KindTable table = [] {
    KindTable t;
    for (const auto& [name, entry] : Kinds()) t[name] = entry.options;
    return t;
  }();
  return table;
}

// Paints one entry on a new canvas of the entry's size and returns it, or an error that names the
// line of the list. The optional crest is only borrowed for the call; null makes Crest paint its
// own.
Result<Canvas> PaintPicture(const PictureEntry& entry, const std::map<std::string, Rgba>& colours, TextPainter& text,
                            const Canvas* crest) {
  auto kind = Kinds().find(entry.kind);
  if (kind == Kinds().end()) return Error{"line " + std::to_string(entry.line) + ": unknown kind '" + entry.kind + "'"};
  Options options(entry, colours);
  // An empty icon is fine, as a button need not have one. Cards are left out because they know
  // names of their own, such as shirt and ticket, that are not in SymbolNames.
  for (const char* key : {"icon"}) {
    std::string value = options.Text(key);
    if (!value.empty() && SymbolNames().count(value) == 0 && entry.kind != "card")
      return Error{"line " + std::to_string(entry.line) + ": unknown icon '" + value + "'"};
  }
  Club club = ClubOf(options);
  club.crest = crest;
  Canvas canvas(entry.width, entry.height);
  kind->second.paint(canvas, options, club, text);
  // Looked at only after painting, because the painters read their options as they go. The canvas
  // is dropped when there was a problem.
  if (!options.Problem().empty()) return Error{options.Problem()};
  return canvas;
}

}  // namespace Terrace::Content
