// The screens the controllers open for a targets document: the results screen (every
// match that has opened on a wheel of match cards, finished ones with their winners,
// fixed layouts for one to six; raises CardClick for a live match and says whether one
// was open) and the voting screen (one match, named by SetTargetName). Each receives every
// model through its events; their cards and wheels are built on top of these. The season
// voting screen is voting_screen_pots.h.
// Scene components and screens.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/documents/voting/voting_data_model.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "voting/screens/game_screen.h"
#include "voting/screens/voting_screen.h"
#include "voting/screens/voting_parts.h"

namespace MotmSubmodule {

class MatchCardDataTrigger;
class MatchCardView;
class MultipleWinnerView;

class AllResultScreen : public GameScreen {
 public:
  VotingParts parts;  // the scene's record, handed over by its builder
  Terrace::Weak<Terrace::GameObject> wheel;  // its twelve children are the cards
  Terrace::Weak<MatchCardDataTrigger> loadMatchCardDataTrigger;
  Terrace::Weak<MultipleWinnerView> multipleWinnerView;
  std::vector<MatchCardModel> MatchCardData;  // the shown matches, in document order
  std::vector<Terrace::Weak<MatchCardView>> CarouselCards;
  Terrace::Event<const std::string&> CardClick;  // a card asks to vote on this match
  Terrace::Event<const std::string&> LiveGameFound;  // a match open for voting now, by target name
  Terrace::Event<const TargetsDataModel&> TargetDataModelReceived;
  bool loadingCardDataFirstTime = true;
  int currentIndex = 0;
  int backCurrentIndex = 0;
  std::optional<TargetsDataModel> targetDataModel;
  int totalMatchCardValidToShow = 0;
  bool isAtleastOneGameLive = false;  // some match was open at a fill; never cleared
  std::map<std::string, std::string> UserHistory;  // match -> player voted for; only added to

  void OnTargetDataModelReceived(const TargetsDataModel& model);
  void OnUserHistoryReceived(const UserHistoryModel& userHistoryModel);
  static std::vector<Winners> WinningPlayer(const targets& target);
  static std::string GetOfflineVote(const std::string& userInput, const targets& currentTarget);
  void OnMatchCardDataTrigger(MatchCardView& matchCardView);
  void OnCardClick(const std::string& responseID);
  void OnMultipleWinnersPopUp(const MultipleWinnersModel& model);
  // The seconds since 1970 UTC the fill compares with; the clock unless a test sets it.
  std::function<double()> now;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void LayOut();
  bool lastLayoutFixed_ = false;  // the last fill had six matches or fewer
};

}  // namespace MotmSubmodule
