// `EmailValidation`: the user entry screen where the user types an e-mail address and a
// first and last name. It shows the stored details when it starts, stores all three and
// moves on when Next is pressed with every field filled and a well-formed address (else
// it says what is missing, in the fan's language, and stays), and goes one scene back on
// Back or the back key. A scene component; the input fields belong to the scene.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "common/documents/languages.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

class EmailValidation final : public Terrace::Component {
 public:
  // Longest values a field takes, in characters: an e-mail address's limit and the
  // service's limit for a name.
  static constexpr int kEmailLimit = 254;
  static constexpr int kNameLimit = 128;

  Terrace::Weak<Terrace::GameObject> EmailText;  // the scene's e-mail label; the logic leaves it alone
  // E-mail, first name, last name.
  std::array<Terrace::Weak<Terrace::InputField>, 3> inputfields;
  // The line that tells the fan what to mend; empty until Next finds something.
  Terrace::Weak<Terrace::Text> message;
  // Where Next goes once the details are stored; -1: the next build index.
  int nextBuildIndex = -1;

  // Stores the three values under janrain_email, janrain_firstname and janrain_lastname and
  // moves on when none is empty and the e-mail is well formed; else logs "empty fields"
  // (or "invalid email"), shows why and stays.
  void ClickNext();
  // Loads the previous build index.
  void Back();
  // Logs "janrainemail: " and the stored e-mail, or "emailnotfound" when none is stored.
  void CheckForJanrainEmail();
  // An address of the form local@domain.tld: one "@", no spaces or control characters, a
  // local part of at most 64 bytes without a leading, trailing or doubled dot, and a
  // domain of dot-separated labels of letters, digits and inner hyphens (any non-ASCII
  // byte counts as a letter), the last one at least two long; 254 bytes at most.
  static bool IsWellFormedEmail(std::string_view address);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Say(const Terrace::Languages::PerLanguage<const char*>& texts);
};
