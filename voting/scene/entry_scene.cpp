/*
 * Lays out the form that takes an e-mail, a first name and a last name, and wires it to
 * EmailValidation. One pass over kFields makes each label and input field and stores the field in
 * the screen's inputfields under the row's index. The buttons pass taps to ClickNext and Back, and
 * message is the label for what is missing. The hub leaves kFromHubMarker behind before loading
 * this scene; finding it turns the onward step to the hub, and the marker is then used up.
 */
#include "voting/scene/voting_scene.h"

#include <array>
#include <string>

#include "common/ui_kit/ui_builder.h"
#include "common/ui_kit/ui_slots.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/build_order.h"
#include "voting/scene/scene_look.h"
#include "voting/scene/scene_parts.h"
#include "voting/screens/editor_board.h"
#include "voting/screens/email_validation.h"
#include "voting/scene/club_name.h"

namespace MotmSubmodule {

using namespace Terrace;
using Ui::Placement;
using namespace Parts;

namespace {


// One row of the form. The order of kFields sets both the place on the card and the index in
// inputfields: 0 the e-mail, 1 the first name, 2 the last name. Swapping rows would change what
// EmailValidation finds at an index.
struct FieldLook {
  const char* labelName;  // the label's object; the e-mail's is the screen's EmailText
  const char* label;
  const char* placeholder;
  InputContentType type;
  int limit;
};
constexpr std::array<FieldLook, 3> kFields = {{
    {"EmailText", "CORREO ELECTRÓNICO", "tu@correo.com", InputContentType::EmailAddress, EmailValidation::kEmailLimit},
    {"firstNameText", "NOMBRE", "Tu nombre", InputContentType::Name, EmailValidation::kNameLimit},
    {"lastNameText", "APELLIDOS", "Tus apellidos", InputContentType::Name, EmailValidation::kNameLimit},
}};

// Reference pixels from the form card's centre to the first label, and between rows.
constexpr float kFirstLabelY = 290;
// Labels land at 290, 60 and -170, their fields 85 lower at 205, -25 and -255. A field is 130
// tall, so the last one ends at -320, inside the card's lower edge at -380.
constexpr float kRowStep = 230;
constexpr float kLabelToField = 85;

}  // namespace

void BuildUserEntryScene(Player& player) {
  Canvas& canvas = Ui::MakeCanvas(player, "UserEntryCanvas", 0);
  GameObject& c = canvas.gameObject();
  Ui::MakeGradient(c, "Shade", ClubStyle().primary, ClubStyle().background);
  // The club's name from its document.
  Label(c, "Club", "", 44, {.anchor = {0.5f, 1}, .size = {1000, 70}, .position = {0, -250}}, ClubStyle().muted)
      .gameObject()
      .AddComponent<ClubNameLabel>();
  Label(c, "Title", "TUS DATOS", 96, {.anchor = {0.5f, 1}, .size = {1000, 130}, .position = {0, -340}},
        ClubStyle().secondary);
  Label(c, "Subtitle", "Para votar y optar a los premios", 44,
        {.anchor = {0.5f, 1}, .size = {960, 70}, .position = {0, -440}}, ClubStyle().muted, FontStyle::Normal);

  Image& card = Ui::MakePanel(c, "Form", Card(), ClubStyle().cornerRadius);
  Ui::Place(card.rectTransform(), {.size = {960, 760}, .position = {0, 80}});
  GameObject& form = card.gameObject();

  GameObject& screen = player.CreateObject("UserEntry");
  EmailValidation& entry = screen.AddComponent<EmailValidation>();
  screen.AddComponent<EditorBoard>();
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const FieldLook& look = kFields[i];
    const float labelY = kFirstLabelY - kRowStep * static_cast<float>(i);
    Text& label = Label(form, look.labelName, look.label, 38, {.size = {840, 60}, .position = {0, labelY}},
                        ClubStyle().secondary, FontStyle::Bold, TextAnchor::MiddleLeft);
    // Tied to row 0, so the e-mail must stay first in kFields.
    if (i == 0) entry.EmailText = &label.gameObject();
    InputField& field = Ui::MakeInputField(form, "inputfields" + std::to_string(i), look.placeholder, ClubStyle());
    Ui::Place(*field.GetComponent<RectTransform>(), {.size = {840, 130}, .position = {0, labelY - kLabelToField}});
    field.contentType = look.type;
    field.characterLimit = look.limit;
    entry.inputfields[i] = &field;
  }

  // What Next found missing, between the form and the buttons.
  entry.message = &Label(c, "message", "", 34, {.anchor = {0.5f, 0}, .size = {960, 100}, .position = {0, 580}},
                         ClubStyle().secondary, FontStyle::Normal);
  // From the hub's "TUS DATOS" the fan goes back to the hub once the details are stored;
  // opened by the club app, the form leads on to the next scene of the build.
  if (GameObject* marker = player.Find(kFromHubMarker, IncludeInactive::Yes)) {
    entry.nextBuildIndex = Build::kVotingHub;
    // The marker outlives scene changes, so it is destroyed here; left alone, it would also send a
    // later visit from the club app on to the hub.
    player.Destroy(*marker);
  }

  // The callbacks hold a weak handle: a tap that comes after the screen is gone finds null and
  // does nothing.
  Weak<EmailValidation> handle = &entry;
  KitButton(c, "nextButton", "SIGUIENTE", {.anchor = {0.5f, 0}, .size = {760, 160}, .position = {0, 420}}, true,
            [handle] {
              if (EmailValidation* e = handle.Get()) e->ClickNext();
            });
  KitButton(c, "backButton", "VOLVER", {.anchor = {0.5f, 0}, .size = {420, 130}, .position = {0, 230}}, false,
            [handle] {
              if (EmailValidation* e = handle.Get()) e->Back();
            });
}

}  // namespace MotmSubmodule
