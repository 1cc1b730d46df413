/*
 * Paints the penalty share card pixel by pixel on the CPU and builds the hidden quad and camera
 * that turn it into a capturable picture. Paint runs from back to front: Fill overwrites the old
 * card with gradient and frame, then crest, rule and text lines are blended on top, and the
 * texture is marked as changed at the end. BuildShareCardRig binds that texture to the quad once,
 * so later paints show up without rebinding. Coordinates are pixels with row 0 at the top, and the
 * drawing helpers clip at the edges.
 */
#include "penalty/share_card_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_target.h"
#include "engine/render/renderer.h"
#include "engine/render/shapes.h"
#include "engine/ui/font.h"
#include "engine/ui/glyph_atlas.h"
#include "engine/ui/ui_fonts.h"
#include "engine/ui/utf8.h"

namespace Penalty {

using Terrace::Color32;
using Terrace::Vector4;

namespace {

uint8_t Byte(float f) { return static_cast<uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255)); }

// `c` over the pixel at `i` with coverage `a` (0 to 1).
void Blend(std::vector<uint8_t>& px, size_t i, Vector4 c, float a) {
  // Moves each channel from what lies there towards `c` by the share `a`: white over black at 0.25
  // gives 63.75, stored as 64. The alpha in `c` isn't read, so a caller with a translucent colour
  // must multiply it into `a`.
  for (int k = 0; k < 3; ++k) {
    const float under = px[i + static_cast<size_t>(k)] / 255.0f;
    px[i + static_cast<size_t>(k)] = Byte(under + (c[k] - under) * a);
  }
  px[i + 3] = 255;
}

}  // namespace

// The picture's 4.7 MB are taken when the card is first painted (a fan who never shares
// never pays for them); until then the quad's texture has its size and no pixels.
ShareCardArt::ShareCardArt() : picture_(Terrace::Texture::WithoutPixels(kSize, kSize)) {}

void ShareCardArt::Fill() {
  // Allocates on the first paint; later paints reuse the buffer, and the loop below overwrites all
  // of it, so nothing of the last card shows through.
  if (!picture_->HasPixels()) picture_->Reset(kSize, kSize, std::vector<uint8_t>(static_cast<size_t>(kSize) * kSize * 4));
  auto& px = picture_->MutablePixels();
  for (int y = 0; y < kSize; ++y) {
    // Dividing by kSize - 1 lets the last row reach exactly 1, and with it the pure bottom colour.
    const float t = static_cast<float>(y) / (kSize - 1);
    const Vector4 row = colours.top + (colours.bottom - colours.top) * t;
    const Color32 c{Byte(row.r), Byte(row.g), Byte(row.b), 255};
    for (int x = 0; x < kSize; ++x) {
      const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
      px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = 255;
    }
  }
  // A gold frame 18 px inside the edge, 10 px wide, and a rule under the title.
  auto rect = [&](int x0, int y0, int x1, int y1, Vector4 colour) {
    // The end coordinates are exclusive, and both ranges are cut to the picture, so a rectangle
    // partly outside writes no stray memory.
    for (int y = std::max(0, y0); y < std::min(kSize, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(kSize, x1); ++x)
        Blend(px, (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4, colour, 1);
  };
  // Each bar covers pixels 18 to 27 from its edge. The bars overlap in the corners, which doesn't
  // show because they are drawn at full coverage.
  const int in = 18, w = 10;
  rect(in, in, kSize - in, in + w, colours.accent);
  rect(in, kSize - in - w, kSize - in, kSize - in, colours.accent);
  rect(in, in, in + w, kSize - in, colours.accent);
  rect(kSize - in - w, in, kSize - in, kSize - in, colours.accent);
}

void ShareCardArt::DrawCrest(const Terrace::Texture& source, int box, float centreX, int top) {
  // Guards the divisions below against a zero size, and GetPixel against a texture whose pixels
  // aren't in memory.
  if (source.Width() <= 0 || source.Height() <= 0 || source.Pixels().empty()) return;
  // The smaller ratio fits both sides and keeps the proportions: 420 by 300 in a box of 210 gives
  // 0.5 and 0.7, so 0.5 is taken and the crest becomes 210 by 150.
  const float scale = std::min(static_cast<float>(box) / source.Width(), static_cast<float>(box) / source.Height());
  // A very flat or narrow crest could shrink to zero pixels; 2000 by 4 in a box of 210 gives a
  // height of 0.42, which is raised to 1.
  const int w = std::max(1, static_cast<int>(source.Width() * scale));
  const int h = std::max(1, static_cast<int>(source.Height() * scale));
  // Centred horizontally, but hung from `top`: a low, wide crest leaves the rest of its box empty
  // below.
  const int left = static_cast<int>(std::lround(centreX)) - w / 2;
  auto& px = picture_->MutablePixels();
  for (int y = 0; y < h; ++y) {
    const int Y = top + y;
    if (Y < 0 || Y >= kSize) continue;
    for (int x = 0; x < w; ++x) {
      const int X = left + x;
      if (X < 0 || X >= kSize) continue;
      // The source pixel under this one's centre (the crest is drawn smaller than it is).
      const int sx = std::min(source.Width() - 1, static_cast<int>((x + 0.5f) / scale));
      // The half aims at the pixel's centre, and the minimum catches sides raised to 1: with 4
      // source rows and a scale of 0.105, row 0 maps to 4.76, cut to 4 and then held at 3, the
      // last row.
      const int sy = std::min(source.Height() - 1, static_cast<int>((y + 0.5f) / scale));
      const Color32 c = source.GetPixel(sx, sy);
      if (c.a == 0) continue;
      Blend(px, (static_cast<size_t>(Y) * kSize + static_cast<size_t>(X)) * 4, {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1},
            c.a / 255.0f);
    }
  }
}

void ShareCardArt::DrawText(const std::string& text, int pixelSize, float centreX, float baselineY, Vector4 colour,
                            bool bold) {
  if (!font_) return;
  Terrace::GlyphAtlas& atlas = font_->Atlas(bold ? Terrace::FontStyle::Bold : Terrace::FontStyle::Normal, pixelSize);
  const std::u32string chars = Terrace::DecodeUtf8(text);
  // The first pass measures the line, because centring needs the full width before the first glyph
  // is placed. Text stays on one line; what is wider than the picture is clipped on both sides.
  float width = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    width += atlas.Get(chars[i]).advance;
    // Written as i + 1 < size because the size is unsigned and size - 1 would wrap for empty text.
    if (i + 1 < chars.size()) width += atlas.Kerning(chars[i], chars[i + 1]);
  }
  const Terrace::Texture& glyphs = *atlas.texture();  // complete once every glyph is in
  auto& px = picture_->MutablePixels();
  float pen = centreX - width / 2;
  for (size_t i = 0; i < chars.size(); ++i) {
    const Terrace::Glyph& g = atlas.Get(chars[i]);
    // Rounds a copy for this glyph while `pen` keeps its fraction, so rounding errors don't add up
    // along the line.
    const int left = static_cast<int>(std::lround(pen)) + g.bearingX;
    // Rows grow downwards, so the bearing is subtracted: baseline 330 with a bearingY of 40 starts
    // the glyph at row 290.
    const int top = static_cast<int>(std::lround(baselineY)) - g.bearingY;
    for (int y = 0; y < g.height; ++y) {
      for (int x = 0; x < g.width; ++x) {
        const int X = left + x, Y = top + y;
        if (X < 0 || Y < 0 || X >= kSize || Y >= kSize) continue;
        const float a = glyphs.GetPixel(g.atlasX + x, g.atlasY + y).a / 255.0f;
        // The glyph's coverage times the colour's own alpha, which Blend would otherwise ignore.
        if (a > 0) Blend(px, (static_cast<size_t>(Y) * kSize + static_cast<size_t>(X)) * 4, colour, a * colour.a);
      }
    }
    pen += g.advance;
    // Must match the kerning in the measuring pass, or the line drifts off centre.
    if (i + 1 < chars.size()) pen += atlas.Kerning(chars[i], chars[i + 1]);
  }
}

void ShareCardArt::Paint(int score, int bestScore) {
  if (!font_) font_ = Terrace::UiFonts::Of(player()).Default();
  Fill();
  const float mid = kSize / 2.0f;
  // The crest and the club's name head the card; the numbers below them.
  // The crest as drawn elsewhere: its pixels may live only in the renderer by now.
  if (auto readable = Terrace::ReadablePicture(player(), crest)) DrawCrest(*readable, 210, mid, 56);
  if (!club.empty()) DrawText(club, 56, mid, 330, colours.accent, true);
  // Five rows high and 300 pixels wide about the middle. Unlike the frame's rectangles it doesn't
  // clip, so `y` and the four rows after it must lie inside the picture.
  auto rule = [&](int y) {
    auto& px = picture_->MutablePixels();
    for (int row = y; row < y + 5; ++row)
      for (int x = kSize / 2 - 150; x < kSize / 2 + 150; ++x)
        Blend(px, (static_cast<size_t>(row) * kSize + static_cast<size_t>(x)) * 4, colours.accent, 1);
  };
  rule(356);
  DrawText(title, 40, mid, 418, colours.text, true);
  DrawText(goalsCaption, 40, mid, 500, colours.muted, true);
  DrawText(std::to_string(score), 250, mid, 720, colours.text, true);
  DrawText(bestCaption, 40, mid, 808, colours.muted, true);
  DrawText(std::to_string(bestScore), 110, mid, 925, colours.accent, true);
  if (!footer.empty()) DrawText(footer, 38, mid, 1010, colours.muted, true);
  // Stays last, after the final pixel write, so the change it announces covers the whole card.
  picture_->MarkChanged();
}

Terrace::Camera& BuildShareCardRig(Terrace::GameObject& parent, ShareCardArt*& art) {
  using namespace Terrace;
  GameObject& rig = parent.CreateChild("ShareCardRig");
  rig.transform().SetPosition({0, -500, 0});  // far under the pitch, out of every other view
  GameObject& face = rig.CreateChild("ShareCardFace");
  // The layer and the camera's cullingMask below belong together: the mask has just this bit, so a
  // face on another layer would vanish from the card.
  face.layer = kShareCardLayer;
  art = &face.AddComponent<ShareCardArt>();
  auto material = std::make_shared<Material>(Shader::Unlit);
  material->SetTexture("_MainTex", art->Picture());
  material->SetInt("_Fog", 0);
  // Ten units a side matches an orthographicSize of 5, half the view's height. With the square
  // target the face fills the picture with no border.
  face.AddComponent<MeshFilter>().mesh = Shapes::Quad(10, 10);
  face.AddComponent<MeshRenderer>().SetMaterial(material);

  GameObject& eye = rig.CreateChild("ShareCamera");
  // Ten units from the quad, which lies between the clip planes at 1 and 20.
  eye.transform().SetLocalPosition({0, 0, -10});  // the quad faces -z
  Camera& camera = eye.AddComponent<Camera>();
  camera.SetOrthographic(true);
  camera.orthographicSize = 5;
  camera.nearClipPlane = 1;
  camera.farClipPlane = 20;
  camera.cullingMask = 1u << kShareCardLayer;
  // Having a target is what sends CaptureAndShare down its camera branch. Its size equals the
  // painted picture's, so one painted pixel lands on one captured pixel.
  camera.targetTexture = std::make_shared<RenderTarget>(ShareCardArt::kSize, ShareCardArt::kSize);
  // Switched off because CaptureAndShare renders it by hand when a card is shared.
  camera.SetEnabled(false);
  return camera;
}

}  // namespace Penalty
