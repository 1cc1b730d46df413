// A small builder for scenes written in code: canvases, panels, labels, buttons, input
// fields and images with the club's look, each one call that returns the new object's
// main component. The caller owns nothing extra: objects belong to the scene as usual.
// Layout is in reference pixels of the canvas (1080x1920 portrait).
#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/ui/font.h"
#include "engine/ui/text_layout.h"

namespace Terrace {

class Button;
class Canvas;
class CanvasGroup;
class GameObject;
class Image;
class InputField;
class Player;
class RecyclingList;
class RectTransform;
struct Sprite;
class Text;

// A look: colours as straight RGBA 0..1. The defaults are the neutral look, the one a club
// without colours of its own gets; a club's comes from its document (club_look.h).
struct UiStyle {
  Vector4 primary{0.20f, 0.21f, 0.23f, 1};      // graphite
  Vector4 secondary{0.86f, 0.87f, 0.89f, 1};    // silver
  Vector4 background{0.08f, 0.085f, 0.09f, 1};  // near black
  Vector4 surface{1, 1, 1, 1};
  Vector4 text{1, 1, 1, 1};
  Vector4 textOnSurface{0.10f, 0.105f, 0.11f, 1};
  Vector4 muted{0.64f, 0.65f, 0.67f, 1};
  float cornerRadius = 36;  // reference pixels
};

namespace Ui {

// A root canvas filling the screen, and the scene's event system on the same object.
Canvas& MakeCanvas(Player& player, const std::string& name, int sortOrder = 0);

// A rectangle under `parent` placed by anchors (fractions of the parent) and insets.
RectTransform& MakeRect(GameObject& parent, const std::string& name);
// Places a rectangle: anchors min/max, then size and position relative to them.
void Place(RectTransform& rect, Vector2 anchorMin, Vector2 anchorMax, Vector2 size = {0, 0},
           Vector2 position = {0, 0});

// A plain or rounded panel (nine-sliced), stretched over its parent unless placed again.
Image& MakePanel(GameObject& parent, const std::string& name, Vector4 color, float cornerRadius = 0);
// A vertical gradient filling the parent (top colour, bottom colour).
Image& MakeGradient(GameObject& parent, const std::string& name, Vector4 top, Vector4 bottom);
Text& MakeLabel(GameObject& parent, const std::string& name, const std::string& text, int fontSize,
                Vector4 color, TextAnchor alignment = TextAnchor::MiddleCenter, FontStyle style = FontStyle::Normal);
// A rounded button with a centred label (the label object is the child "Text").
Button& MakeButton(GameObject& parent, const std::string& name, const std::string& label, const UiStyle& style,
                   bool filled = true);
InputField& MakeInputField(GameObject& parent, const std::string& name, const std::string& placeholder,
                           const UiStyle& style);
CanvasGroup& AddGroup(GameObject& object, float alpha = 1);
// Makes `view` a masked, scrolling list that recycles its rows: the scroll content is the
// child "Content" across the view's top; rows are rowHeight reference pixels tall.
RecyclingList& MakeRecyclingList(GameObject& view, float rowHeight);

// Procedural sprites (white, tinted by the image colour); rounded ones are shared per
// player and radius.
std::shared_ptr<Sprite> RoundedSprite(Player& player, float radius);
std::shared_ptr<Sprite> CircleSprite(Player& player);
std::shared_ptr<Sprite> GradientSprite(Vector4 top, Vector4 bottom);

}  // namespace Ui
}  // namespace Terrace
