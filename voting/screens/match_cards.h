// The results wheel's cards and the winners popup: `MatchCardView` shows one match (the
// two logos, the title, the user's prediction, the winner or the multiple-winners
// picture, the vote-now control while voting is open), `MultipleWinnerView` lists up to
// three tied winners with `WinnerRow` rows. They show the models the results screen
// hands them and pictures already in the dispatcher's lookup; they download nothing.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

// The club's own team code: its home matches read "vs", every other one "at".
inline constexpr const char* kHomeClubCode = "DMV";
// The multiple-winners picture on the content host.
inline constexpr const char* kMultipleWinnersIconPath = "/kzq/shared/Unity/Motm/multiple_winners.png";

class MatchCardView final : public Terrace::Component {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  Terrace::Event<const MatchCardModel&> SetDataModel;
  Terrace::Event<const std::string&> CardClick;
  Terrace::Event<const MultipleWinnersModel&> MultipleWinnersPopUp;
  Terrace::Weak<Terrace::RawImage> homeTeam;
  Terrace::Weak<Terrace::Text> atOrVs;
  Terrace::Weak<Terrace::RawImage> awayTeam;
  Terrace::Weak<Terrace::Text> gameNumber;
  Terrace::Weak<Terrace::Text> yourAnswer;
  Terrace::Weak<Terrace::RawImage> winner;  // with a Button on the same object
  Terrace::Weak<Terrace::Text> winnerText;
  Terrace::Weak<Terrace::GameObject> VoteNow;         // a Button and a Text below it; first child is its look
  Terrace::Weak<Terrace::GameObject> MultipleWinner;  // a Button
  std::shared_ptr<Terrace::Texture> tempTex;
  Terrace::Weak<Terrace::Image> matchCardBg;
  std::shared_ptr<Terrace::Sprite> nonWinnerBg;
  std::shared_ptr<Terrace::Sprite> winnerBg;
  std::optional<MatchCardModel> CurrentDataModel;
  int cardIndex = 0;
  std::string multipleWinnersIcon;  // "" means the content host's default picture

  void OnSetDataModel(const MatchCardModel& model);
  void UpdateView();
  void OnClickVoteNow();
  void OnClickMultipleWinners();
  void RepeatedUserPrizeCall();
  void DelayedStart();
  // The multiple-winners picture's address as the card looks it up (the default one is
  // made once a card).
  const std::string& MultipleWinnersIconUrl() const;

 protected:
  void Start() override;

 private:
  enum class Answer { Unset, Prediction, DidNotPredict };
  enum class Word { Unset, Vs, At };
  void OnLanguageRefresh();
  Answer answer_ = Answer::Unset;
  Word word_ = Word::Unset;
  bool delayedStarted_ = false;
  mutable std::string defaultIconUrl_;
};

class WinnerRow final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::RawImage> playerHeadshot;
  Terrace::Weak<Terrace::Text> playerNumberAndName, playerPosition, votingPercent;
};

class MultipleWinnerView final : public Terrace::Component {
 public:
  static constexpr int kMostRows = 3;
  Terrace::Event<const MultipleWinnersModel&> SetDataModel;
  Terrace::Weak<Terrace::GameObject> winnerRow;  // the template, carrying a WinnerRow
  Terrace::Weak<Terrace::GameObject> popUp;      // the rows' parent
  Terrace::Weak<Terrace::CanvasGroup> cg;
  std::shared_ptr<Terrace::Texture> placeHolderTexture;
  // Builds one row under the popup in the template's look; the scene sets it (a plain
  // row of a picture and three labels otherwise).
  std::function<WinnerRow&(Terrace::GameObject& parent)> makeRow;

  void OnSetDataModel(const MultipleWinnersModel& model);
  void ShowMultipleWinner();
  void HideMultipleWinner();

 protected:
  void Start() override;
};

}  // namespace MotmSubmodule
