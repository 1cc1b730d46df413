// The voting texts in the host app's language: `LanguageManager` picks the document's
// text block (and the face paint popup's) for the language of `feature_locale` once the
// document is ready and tells every text to refresh, then again once a second so texts
// made later follow; `LanguagePicker` binds one text element to one text key. Scene
// components; the manager is the record's `languages` (voting_parts.h). No texts of their own.
#pragma once

#include <string>
#include <string_view>

#include "common/documents/voting/voting_config_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/ui/text.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

// The text keys a LanguagePicker can show.
enum class Lang {
  at = 0,
  vs = 1,
  didNotPredict = 2,
  yourPrediction = 3,
  prizeTitleText = 4,
  thankyouForVoting = 5,
  votingInProgress = 6,
  votingIsOver = 7,
  predictionQuestion = 8,
  confirmationWindowMessage = 9,
  pastGames = 10,
  prizes = 11,
  predict = 12,
};

// The lower-case language code of a locale ("ca" of "ca-ES"), as the language table reads it.
std::string LanguageCode(std::string_view locale);

class LanguageManager final : public Terrace::Component, public Terrace::SingleInstance<LanguageManager> {
 public:
  MotmSubmodule::appStrings AppStrings;  // empty until the document is ready
  MotmSubmodule::PopUpStrings PopUpStrings;  // likewise
  Terrace::Event<> LanguageStringsReady;

  // The blocks of a document for a language code, through the language table: the
  // language's own block, else its fallback's (Spanish for a language the table lacks).
  static const appStrings& AppStringsFor(const ConfigModel& document, std::string_view code);
  static const MotmSubmodule::PopUpStrings& PopUpStringsFor(const ConfigModel& document, std::string_view code);

  void RefreshLanguage() { LanguageStringsReady.Raise(); }
  const std::string& Code() const { return code_; }

 protected:
  void Start() override;

 private:
  void OnConfigReady();
  std::string code_;
};

class LanguagePicker final : public Terrace::Component {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  Lang currentField = Lang::at;

  // The block's text for a key; nullptr for keys the picker leaves as authored.
  static const std::string* TextFor(const appStrings& strings, Lang key);

 protected:
  void Start() override;

 private:
  Terrace::Weak<Terrace::Text> text_;
};

}  // namespace MotmSubmodule
