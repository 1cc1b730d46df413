// The share card's face: a square picture of the player's score and best score in the
// club's colours, painted on the CPU and shown on a quad that only the share camera sees
// (its own layer, far under the pitch). The share camera draws it into its render target
// when the card is shared, so the picture is the card alone, never the screen with its
// buttons. Built by the scene with the share camera; painted again before every capture.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Terrace {
class Camera;
class Font;
}  // namespace Terrace

namespace Penalty {

// The layer of the card's quad: drawn by the share camera, culled by every other camera.
inline constexpr int kShareCardLayer = 30;

class ShareCardArt final : public Terrace::Component {
 public:
  static constexpr int kSize = 1080;  // pixels of the picture, square

  struct Colours {
    Terrace::Vector4 top{0.02f, 0.33f, 0.36f, 1}, bottom{0.03f, 0.12f, 0.15f, 1};
    Terrace::Vector4 accent{0.93f, 0.73f, 0.20f, 1}, text{1, 1, 1, 1}, muted{0.62f, 0.71f, 0.74f, 1};
  };
  Colours colours;

  ShareCardArt();
  // The words and the club on the card, set before Paint.
  std::string title = "MI TANDA DE PENALTIS";
  std::string goalsCaption = "GOLES", bestCaption = "MEJOR MARCA";
  std::string club;     // the club's name under its crest ("" leaves the line out)
  std::string footer;   // a last line, e.g. the club's hashtag
  std::shared_ptr<Terrace::Texture> crest;  // the club's crest (nullptr: none)

  // The picture on the quad (kSize x kSize; without pixels until the first Paint).
  const std::shared_ptr<Terrace::Texture>& Picture() const { return picture_; }
  // Paints the card with these numbers (the font: the player's default one).
  void Paint(int score, int bestScore);

 private:
  void Fill();
  // The crest scaled to fit a box of `box` pixels centred on x at the top y, its
  // transparency kept.
  void DrawCrest(const Terrace::Texture& picture, int box, float centreX, int top);
  // Draws UTF-8 text centred on x at the baseline y (pixels, rows from the top).
  void DrawText(const std::string& text, int pixelSize, float centreX, float baselineY, Terrace::Vector4 colour,
                bool bold);

  std::shared_ptr<Terrace::Texture> picture_;
  std::shared_ptr<Terrace::Font> font_;
};

// The card's quad, the share camera and its render target under `parent` (placed far
// under the pitch), on kShareCardLayer. Returns the camera (disabled: it draws only when
// a capture asks it to).
Terrace::Camera& BuildShareCardRig(Terrace::GameObject& parent, ShareCardArt*& art);

}  // namespace Penalty
