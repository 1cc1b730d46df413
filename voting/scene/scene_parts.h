// What the three voting scenes build their screens from: labelled texts, kit buttons,
// the voting cache's picture slots, screen objects under the headline and the device
// identifier the data side signs with. Builders' helpers; they own nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "voting/data/voting_images.h"
#include "voting/scene/scene_look.h"
#include "voting/screens/voting_parts.h"

namespace Terrace {
class Player;
}

namespace MotmSubmodule::Parts {

// Made from the club's style: a faint row on the background, a card a little towards the
// primary colour, and the dark veil behind a card.
inline Terrace::Vector4 Row() { return {Terrace::Vector3(Terrace::ClubStyle().text), 0.08f}; }
inline Terrace::Vector4 Card() {
  const Terrace::UiStyle& style = Terrace::ClubStyle();
  return {glm::mix(Terrace::Vector3(style.background), Terrace::Vector3(style.primary), 0.19f), 0.97f};
}
inline Terrace::Vector4 Dim() { return {Terrace::Vector3(Terrace::ClubStyle().background) * 0.4f, 0.78f}; }

// The area under the headline bar where the screens lie.
inline constexpr float kHeadlineHeight = 400;

Terrace::Text& Label(Terrace::GameObject& parent, const std::string& name, const std::string& text, int size,
                     const Terrace::Ui::Placement& at, Terrace::Vector4 color = Look::kWhite,
                     Terrace::FontStyle style = Terrace::FontStyle::Bold,
                     Terrace::TextAnchor align = Terrace::TextAnchor::MiddleCenter);

Terrace::Button& KitButton(Terrace::GameObject& parent, const std::string& name, const std::string& label,
                           const Terrace::Ui::Placement& at, bool filled, std::function<void()> action);

// A transparent 1x1 picture that the voting slots show until their download is in.
std::shared_ptr<Terrace::Texture> Clear();

// A picture slot of the voting cache on a raw image, clear until its picture arrives;
// stretched over its parent without a placement.
ServerLoadImage& PictureSlot(Terrace::GameObject& parent, const std::string& name, const Terrace::Ui::Placement* at);
ServerLoadImage& PictureSlot(Terrace::GameObject& parent, const std::string& name, const Terrace::Ui::Placement& at);

// The kit's rounded sprite in one colour (for options whose chosen state is its own sprite).
std::shared_ptr<Terrace::Sprite> TintedRounded(Terrace::Player& player, float radius, Terrace::Vector4 colour);

// Keeps a screen's top edge on the headline bar's bottom edge: on a screen at least twice
// as tall as wide the bar moves down to its configured height (leaving room above it),
// and the screen's heading must not pass under it. It looks for the bar among its
// object's siblings ("headlineArea") and does nothing without one.
class UnderHeadline final : public Terrace::Component {
 protected:
  void LateUpdate() override;

 private:
  Terrace::Weak<Terrace::RectTransform> bar_;
  float inset_ = kHeadlineHeight;
  bool looked_ = false;
};

// A screen object: the area under the headline, with its canvas group and screen component.
template <class Screen>
Screen& ScreenObject(Terrace::GameObject& canvas, const std::string& name, bool underHeadline = true) {
  Terrace::RectTransform& rect = Terrace::Ui::MakeRect(canvas, name);
  rect.Stretch(0, 0, 0, underHeadline ? kHeadlineHeight : 0);
  if (underHeadline) rect.gameObject().AddComponent<UnderHeadline>();
  Terrace::Ui::AddGroup(rect.gameObject(), 0).interactable = false;
  rect.gameObject().GetComponent<Terrace::CanvasGroup>()->blocksRaycasts = false;
  return rect.gameObject().AddComponent<Screen>();
}

// The device's identifier in the app's data folder, "" without one.
std::string DeviceIdOf(Terrace::Player& player);

}  // namespace MotmSubmodule::Parts

namespace MotmSubmodule {

// Writes the scene's record into the `parts` member of every voting part the player
// holds (inactive ones too): the controllers, the screens, the cards, the wheels and their
// triggers, the frame, the popups, the consent and the language pickers. The builders call
// it once the scene is laid out, before its first frame.
void HandOutParts(Terrace::Player& player, const VotingParts& parts);

}  // namespace MotmSubmodule
