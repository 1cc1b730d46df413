/*
 * Builds interface objects by layering small steps: MakeRect creates a child stretched over its
 * parent, MakePanel and MakeLabel put a graphic on it, and buttons and input fields are composed
 * of those. Where a fixed size is wanted, Place overwrites the stretched layout afterwards.
 * Rounded shapes and gradients are drawn pixel by pixel into textures. Rounded ones are looked up
 * in a cache among the player's services, while each gradient call makes a new texture.
 */
#include "common/ui_kit/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"

namespace Terrace::Ui {

namespace {

uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A white rounded rectangle with an anti-aliased edge, nine-sliced at its radius.
std::shared_ptr<Sprite> MakeRounded(int radius) {
  // The 4 extra pixels leave a clear rim one pixel wide on each side and a short straight run
  // between corners. Radius 36 gives a size of 76 and a half of 38, with the shape reaching 37
  // from the centre.
  const int size = std::max(4, radius * 2 + 4);
  auto texture = std::make_shared<Texture>(size, size);
  const float r = static_cast<float>(radius);
  const float half = static_cast<float>(size) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Signed distance to a rounded square of half-size `half - 1`.
      const float px = std::abs(static_cast<float>(x) + 0.5f - half) - (half - 1 - r);
      const float py = std::abs(static_cast<float>(y) + 0.5f - half) - (half - 1 - r);
      // Beyond both corner centres hypot measures the round part; elsewhere the min term gives a
      // negative depth inside. Subtracting r puts zero on the edge, with positive values outside.
      const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) - r;
      // Alpha falls from full to none across one pixel centred on the edge: a distance of -0.5
      // gives 255, 0 gives 128 and 0.5 gives 0.
      texture->SetPixel(x, y, {255, 255, 255, Byte(0.5f - outside)});
    }
  }
  texture->MarkChanged();
  auto sprite = Sprite::Create(texture);
  // The border covers the clear rim, the whole curve and one straight pixel, so no part of a
  // corner lies in a stretched slice. For radius 36 it is 38, half the texture.
  const float border = r + 2;
  sprite->border = {border, border, border, border};
  return sprite;
}

}  // namespace

// The player's rounded sprites, one texture per radius, shared by every panel.
struct RoundedSprites {
  // Nothing here removes entries, so a texture stays for as long as this cache does, even when no
  // panel uses it.
  std::map<int, std::shared_ptr<Sprite>> byRadius;
};

std::shared_ptr<Sprite> RoundedSprite(Player& player, float radius) {
  auto* cache = player.services().Find<RoundedSprites>();
  if (!cache) cache = &player.services().Provide(std::make_shared<RoundedSprites>());
  // Whole radii keep the cache small: 35.6 and 36.4 both share key 36, and a negative radius
  // becomes 0.
  const int r = std::max(0, static_cast<int>(std::lround(radius)));
  // A radius not seen before gets an empty pointer here; since slot is a reference, filling it
  // stores the sprite in the cache.
  auto& slot = cache->byRadius[r];
  if (!slot) slot = MakeRounded(r);
  return slot;
}

// At radius 64 the shape is 130 pixels wide, so just 2 straight pixels remain on each side, close
// enough to a circle.
std::shared_ptr<Sprite> CircleSprite(Player& player) { return RoundedSprite(player, 64); }

std::shared_ptr<Sprite> GradientSprite(Vector4 top, Vector4 bottom) {
  constexpr int kHeight = 256;
  auto texture = std::make_shared<Texture>(4, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    // Dividing by 255 rather than 256 makes the last row reach t = 1, exactly the bottom colour.
    const float t = static_cast<float>(y) / (kHeight - 1);  // 0 at the top row
    const Vector4 c = top + (bottom - top) * t;
    for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, {Byte(c.x), Byte(c.y), Byte(c.z), Byte(c.w)});
  }
  texture->MarkChanged();
  return Sprite::Create(texture);
}

Canvas& MakeCanvas(Player& player, const std::string& name, int sortOrder) {
  GameObject& object = player.CreateObject(name);
  Canvas& canvas = object.AddComponent<Canvas>();
  canvas.sortOrder = sortOrder;
  // Both lookups must come back empty, so a further canvas does not bring a second event system.
  if (!EventSystem::Current(player) && !player.FindObjectOfType<EventSystem>()) object.AddComponent<EventSystem>();
  return canvas;
}

RectTransform& MakeRect(GameObject& parent, const std::string& name) {
  GameObject& child = parent.CreateChild(name);
  auto& rect = child.AddComponent<RectTransform>();
  rect.Stretch();
  return rect;
}

void Place(RectTransform& rect, Vector2 anchorMin, Vector2 anchorMax, Vector2 size, Vector2 position) {
  rect.SetAnchors(anchorMin, anchorMax);
  rect.sizeDelta = size;
  rect.SetAnchoredPosition(position);
}

Image& MakePanel(GameObject& parent, const std::string& name, Vector4 color, float cornerRadius) {
  RectTransform& rect = MakeRect(parent, name);
  Image& image = rect.gameObject().AddComponent<Image>();
  image.color = color;
  if (cornerRadius > 0) {
    // Slicing goes with the rounded sprite: it keeps the corners at their radius while the middle
    // stretches to the panel's size. With radius 0 the image gets no sprite at all.
    image.sprite = RoundedSprite(parent.player(), cornerRadius);
    image.type = ImageType::Sliced;
  }
  return image;
}

Image& MakeGradient(GameObject& parent, const std::string& name, Vector4 top, Vector4 bottom) {
  // White leaves the gradient's own colours unchanged, as the image colour multiplies the sprite.
  Image& image = MakePanel(parent, name, {1, 1, 1, 1});
  image.sprite = GradientSprite(top, bottom);
  image.raycastTarget = false;
  return image;
}

Text& MakeLabel(GameObject& parent, const std::string& name, const std::string& text, int fontSize, Vector4 color,
                TextAnchor alignment, FontStyle style) {
  RectTransform& rect = MakeRect(parent, name);
  Text& label = rect.gameObject().AddComponent<Text>();
  label.text = text;
  label.fontSize = fontSize;
  label.color = color;
  label.alignment = alignment;
  label.fontStyle = style;
  // Labels stay out of touch tests, so a press on a button's text lands on the background beneath
  // it.
  label.raycastTarget = false;
  return label;
}

Button& MakeButton(GameObject& parent, const std::string& name, const std::string& label, const UiStyle& style,
                   bool filled) {
  // One flag picks the fill and the label colour together, so that the text keeps its contrast:
  // dark on the secondary colour, light on the faint white veil.
  Image& background = MakePanel(parent, name, filled ? style.secondary : Vector4{1, 1, 1, 0.12f}, style.cornerRadius);
  Place(background.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {720, 150});
  GameObject& object = background.gameObject();
  Button& button = object.AddComponent<Button>();
  button.targetGraphic = &background;
  Text& text = MakeLabel(object, "Text", label, 54, filled ? style.textOnSurface : style.text, TextAnchor::MiddleCenter,
                         FontStyle::Bold);
  text.rectTransform().Stretch(24, 0, 24, 0);
  return button;
}

InputField& MakeInputField(GameObject& parent, const std::string& name, const std::string& placeholder,
                           const UiStyle& style) {
  Image& background = MakePanel(parent, name, style.surface, style.cornerRadius * 0.5f);
  Place(background.rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {840, 130});
  GameObject& object = background.gameObject();
  Text& hint = MakeLabel(object, "Placeholder", placeholder, 46, style.muted, TextAnchor::MiddleLeft,
                         FontStyle::Normal);
  hint.rectTransform().Stretch(40, 0, 40, 0);
  Text& value = MakeLabel(object, "Text", "", 46, style.textOnSurface, TextAnchor::MiddleLeft);
  // The same insets as the hint make typed text start where the placeholder stood.
  value.rectTransform().Stretch(40, 0, 40, 0);
  InputField& field = object.AddComponent<InputField>();
  field.textComponent = &value;
  field.placeholder = &hint;
  field.targetGraphic = &background;
  field.caretColor = style.primary;
  return field;
}

CanvasGroup& AddGroup(GameObject& object, float alpha) {
  CanvasGroup& group = object.AddComponent<CanvasGroup>();
  group.alpha = alpha;
  return group;
}

RecyclingList& MakeRecyclingList(GameObject& view, float rowHeight) {
  view.AddComponent<RectMask>();
  ScrollRect& scroll = view.AddComponent<ScrollRect>();
  RectTransform& content = MakeRect(view, "Content");
  // Anchored along the view's top edge with its pivot there too, the content takes the view's
  // width and grows downwards, so the first row stays at the top. Its height starts at 0.
  content.SetAnchors({0, 1}, {1, 1});
  content.pivot = {0.5f, 1};
  content.sizeDelta = {0, 0};
  scroll.content = &content;
  RecyclingList& list = view.AddComponent<RecyclingList>();
  list.rowHeight = rowHeight;
  return list;
}

}  // namespace Terrace::Ui
