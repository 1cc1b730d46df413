// `EmailValidation`: the user entry screen where the user types an e-mail address and a
// first and last name. It shows the stored details when it starts, stores all three and
// moves one scene on when Next is pressed with every field filled, and goes one scene
// back on Back. A scene component; the input fields belong to the scene.
#pragma once

#include <array>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/ui/input_field.h"

class EmailValidation final : public Terrace::Component {
 public:
  // Longest values a field takes, in characters: an e-mail address's limit and the
  // service's limit for a name.
  static constexpr int kEmailLimit = 254;
  static constexpr int kNameLimit = 128;

  Terrace::Weak<Terrace::GameObject> EmailText;  // the scene's e-mail label; the logic leaves it alone
  // E-mail, first name, last name.
  std::array<Terrace::Weak<Terrace::InputField>, 3> inputfields;

  // Stores the three values under janrain_email, janrain_firstname and janrain_lastname and
  // loads the next build index when none is empty; else logs "empty fields" and stays.
  void ClickNext();
  // Loads the previous build index.
  void Back();
  // Logs "janrainemail: " and the stored e-mail, or "emailnotfound" when none is stored.
  void CheckForJanrainEmail();

 protected:
  void Start() override;
};
