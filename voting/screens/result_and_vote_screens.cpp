/*
 * Turns a voting document into cards for the matches that have begun and spreads them over a ring
 * of twelve cards. Each document, and each user history on top of it, rebuilds MatchCardData in
 * OnTargetDataModelReceived, which ends in LayOut. Up to three matches stand still, four to six
 * repeat around the ring, and from seven on OnMatchCardDataTrigger refills cards as the wheel
 * turns, using two running indexes. Start has to collect the ring's cards before a list can be
 * laid out.
 */
#include "voting/screens/result_and_vote_screens.h"

#include <cctype>
#include <chrono>
#include <cmath>

#include "common/documents/voting/vote_counts.h"
#include "common/documents/voting/voting_document.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/match_cards.h"
#include "voting/screens/language_manager.h"

namespace MotmSubmodule {

using namespace Terrace;

namespace {

// The cast matters because tolower is undefined for negative char values, which bytes above 127
// can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The remainder that takes the sign of x.
int Mod(int x, int n) { return x % n; }

}  // namespace

void AllResultScreen::Awake() { GameScreen::Awake(); }

void AllResultScreen::Start() {
  CarouselCards.clear();
  if (GameObject* w = wheel.Get()) {
    for (Transform* child : w->transform().Children()) {
      MatchCardView* card = child->gameObject().GetComponent<MatchCardView>();
      // A child without a MatchCardView still takes a place, as an empty handle, so slot numbers
      // keep matching the order of the children.
      CarouselCards.emplace_back(card);
      if (!card) continue;
      Keep(card->CardClick.Subscribe([this](const std::string& target) { OnCardClick(target); }));
      Keep(card->MultipleWinnersPopUp.Subscribe([this](const MultipleWinnersModel& m) { OnMultipleWinnersPopUp(m); }));
    }
  }
  if (MatchCardDataTrigger* trigger = loadMatchCardDataTrigger.Get())
    Keep(trigger->LoadDataTrigger.Subscribe([this](MatchCardView& card) { OnMatchCardDataTrigger(card); }));
  Keep(TargetDataModelReceived.Subscribe([this](const TargetsDataModel& model) { OnTargetDataModelReceived(model); }));
  if (DataDispatcher* dispatcher = parts.dispatcher.Get())
    Keep(dispatcher->UserHistoryModelReceived.Subscribe([this](const UserHistoryModel& m) { OnUserHistoryReceived(m); }));
}

// Ties give several winners, hence one pass for the maximum and one to collect. Votes of 40, 40
// and 20 make max 40 and sum 100, so the first two are returned with "40" each; a candidate
// without a name is left out.
std::vector<Winners> AllResultScreen::WinningPlayer(const targets& target) {
  int64_t max = 0;
  for (const responses& r : target.responses)
    if (r.votes > max) max = r.votes;
  const int64_t sum = TotalVotes(target.responses);
  std::vector<Winners> winners;
  for (const responses& r : target.responses) {
    if (r.votes != max) continue;
    Winners w;
    w.Name = r.metaData.playerName;
    w.Number = r.metaData.playerNumber;
    w.VotingPercent = std::to_string(FlooredPercent(r.votes, sum));
    w.Position = r.metaData.playerPosition;
    w.HeadshotUrl = r.metaData.playerImage.value_or("");
    if (!w.Name.empty()) winners.push_back(std::move(w));
  }
  return winners;
}

std::string AllResultScreen::GetOfflineVote(const std::string& userInput, const targets& currentTarget) {
  for (const responses& r : currentTarget.responses)
    if (r.response == userInput) return r.metaData.playerName;
  return "";
}

void AllResultScreen::OnTargetDataModelReceived(const TargetsDataModel& incoming) {
  // One copy a document; `incoming` may be the document held here (a history refill).
  if (!targetDataModel || &incoming != &*targetDataModel) targetDataModel = incoming;
  const TargetsDataModel& model = *targetDataModel;
  MatchCardData.clear();
  totalMatchCardValidToShow = 0;
  const auto* prefs = player().services().Find<PreferenceStore>();
  const auto* settings = player().services().Find<Settings>();
  const std::string logoHost = settings ? settings->contentHost : std::string();
  const double nowSeconds =
      now ? now()
          : static_cast<double>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
  for (const targets& target : model.targets) {
    MatchCardModel card;
    card.TargetName = card.GameNumber = target.targetName;
    // The card's title is the match's own label ("Jornada 9: Racing Albufera – ...") when the
    // document has one; the bare target name ("J09") otherwise.
    card.Title = target.metaData.title.empty() ? target.targetName : target.metaData.title;
    card.awayTeam = target.metaData.awayTeam;
    card.homeTeam = target.metaData.homeTeam;
    card.GameId = target.metaData.gameId;
    // Document times are in milliseconds and the clock in seconds; 1500 becomes 1.5.
    const double start = target.startTime / 1000.0;
    const double end = target.endTime / 1000.0;
    // With start 100 and end 200, a clock of 150 is live, 250 is done, and 50 is future and left
    // out of the list below.
    if (start < nowSeconds && nowSeconds < end) {
      // A stored 0 is what counts as voted here; without a preference store the match shows as not
      // voted.
      card.IsLiveButVoted = prefs && prefs->GetInt(Terrace::PrefKeys::VoteAcceptedKey(target.targetName), Terrace::PrefKeys::kVoteAcceptedFallback) == 0;
      card.isVotingDone = false;
      card.isLiveGame = true;
      LiveGameFound.Raise(target.targetName);
      isAtleastOneGameLive = true;
    } else {
      card.isVotingDone = true;
    }
    card.isFutureGame = nowSeconds < start;
    if (!card.isFutureGame) card.Winners = WinningPlayer(target);
    // The history's answer wins over the one kept on the device, which is stored as a response and
    // needs translating into a player name.
    if (auto it = UserHistory.find(target.targetName); it != UserHistory.end()) {
      card.YourAnswer = it->second;
    } else if (prefs) {
      const std::string offline = prefs->GetString(Terrace::PrefKeys::VoteKey(target.targetName), Terrace::PrefKeys::kVoteFallback);
      if (!offline.empty()) card.YourAnswer = GetOfflineVote(offline, target);
    }
    // A team "ABC" asks for the prefix followed by abc_dark.png; without Settings the host part is
    // empty.
    card.HomeTeamURL = logoHost + std::string(kTeamLogoPrefix) + Lower(card.homeTeam) + "_dark.png";
    card.AwayTeamURL = logoHost + std::string(kTeamLogoPrefix) + Lower(card.awayTeam) + "_dark.png";
    if (!card.isFutureGame) {
      MatchCardData.push_back(std::move(card));
      ++totalMatchCardValidToShow;
    }
  }
  LayOut();
}

void AllResultScreen::LayOut() {
  const int n = totalMatchCardValidToShow;
  auto hand = [this](size_t slot, int index) {
    if (slot >= CarouselCards.size() || index < 0 || index >= static_cast<int>(MatchCardData.size())) return;
    if (MatchCardView* card = CarouselCards[slot].Get()) {
      card->gameObject().SetActive(true);
      card->SetDataModel.Raise(MatchCardData[static_cast<size_t>(index)]);
    }
  };
  AllResultCarousel* carousel = parts.resultsWheel.Get();
  if (n >= 7) {
    // A fixed layout of three or fewer matches hid the cards it left empty and locked the
    // wheel; the turning wheel needs all twelve cards again and must turn (a stored list
    // of two or three shown first, then today's longer one, would otherwise stay locked).
    for (const Weak<MatchCardView>& weak : CarouselCards)
      if (MatchCardView* card = weak.Get()) card->gameObject().SetActive(true);
    if (carousel) carousel->IsFixedRotation = false;
    // The fixed layouts place the matches by their own pattern and angle: the ring starts
    // afresh, square on the grid, so its recycling trigger sits where the ring closes.
    if (lastLayoutFixed_) {
      loadingCardDataFirstTime = true;
      if (carousel) carousel->RotateCarouselToAngle(0);
    }
    lastLayoutFixed_ = false;
    if (loadingCardDataFirstTime) {
      for (size_t j = 0; j < CarouselCards.size(); ++j) {
        const int slot = static_cast<int>(j);
        // The first six slots take matches from the front, the last six from the end. With n = 8,
        // slots 0 to 5 get 0 to 5 and slots 6 to 11 get 2 to 7, so backCurrentIndex becomes 2, the
        // match in slot 6, and currentIndex 5, the one in slot 5.
        const int index = slot <= 5 ? Mod(slot, n) : Mod(slot + n - 12, n);
        if (MatchCardView* card = CarouselCards[j].Get()) card->SetDataModel.Raise(MatchCardData[static_cast<size_t>(index)]);
      }
      backCurrentIndex = n - 6;
      currentIndex = 5;
    } else {
      // The wheel may have turned since the first deal, so cards keep their match and only receive
      // its fresh data, found by name.
      for (const Weak<MatchCardView>& weak : CarouselCards) {
        MatchCardView* card = weak.Get();
        if (!card || !card->CurrentDataModel) continue;
        const std::string name = card->CurrentDataModel->TargetName;
        for (const MatchCardModel& m : MatchCardData)
          if (m.TargetName == name) card->SetDataModel.Raise(m);
      }
    }
    loadingCardDataFirstTime = false;
    return;
  }
  lastLayoutFixed_ = true;
  if (carousel) carousel->IsFixedRotation = true;
  for (const Weak<MatchCardView>& weak : CarouselCards)
    if (MatchCardView* card = weak.Get()) card->gameObject().SetActive(false);
  switch (n) {
    case 0: break;
    case 1: hand(0, 0); break;
    case 2:
      hand(0, 0);
      hand(1, 1);
      if (carousel) carousel->RotateCarouselToAngle(20);
      break;
    case 3:
      hand(0, 0);
      hand(1, 1);
      // Slot 11 neighbours slot 0 on the ring, so the three lie side by side in the order 2, 0, 1.
      hand(11, 2);
      if (carousel) carousel->RotateCarouselToAngle(8);
      break;
    default:  // 4 to 6: the ring repeats the matches and turns
      // With n = 5 the twelve slots get 0 1 2 3 4 0 1 2 3 4 0 1.
      for (size_t k = 0; k < CarouselCards.size(); ++k) hand(k, static_cast<int>(k) % n);
      if (carousel) {
        carousel->IsFixedRotation = false;
        carousel->RotateCarouselToAngle(8);
      }
      break;
  }
}

void AllResultScreen::OnUserHistoryReceived(const UserHistoryModel& userHistoryModel) {
  // Scores name only a response, and the document is needed to find the player behind it.
  if (!targetDataModel) return;
  for (const UserHistory::Scores& score : userHistoryModel.scores) {
    for (const targets& target : targetDataModel->targets) {
      if (target.targetName != score.targetName) continue;
      // try_emplace keeps a name already held for the target, so a history that arrives again does
      // not change it.
      for (const responses& r : target.responses)
        if (r.response == score.input) UserHistory.try_emplace(score.targetName, r.metaData.playerName);
    }
  }
  // Passing the held document itself avoids a copy and rebuilds the list with the answers just
  // learned.
  OnTargetDataModelReceived(*targetDataModel);
}

void AllResultScreen::OnMatchCardDataTrigger(MatchCardView& matchCardView) {
  const int n = totalMatchCardValidToShow;
  if (n <= 0 || static_cast<int>(MatchCardData.size()) < n) return;
  const AllResultCarousel* carousel = parts.resultsWheel.Get();
  int index;
  if (carousel && carousel->SpinningClockwise) {
    // The remainder keeps the sign, so -1 stays -1 and is lifted to n - 1. Both indexes move
    // together, whichever one supplies the match: from 5 and 2 with n = 8, this branch goes to 4
    // and 1 and hands out 1, the other goes to 6 and 3 and hands out 6.
    currentIndex = Mod(currentIndex - 1, n);
    if (currentIndex < 0) currentIndex = n - 1;
    backCurrentIndex = Mod(backCurrentIndex - 1, n);
    if (backCurrentIndex < 0) backCurrentIndex = n - 1;
    index = backCurrentIndex;
  } else {
    currentIndex = Mod(currentIndex + 1, n);
    backCurrentIndex = Mod(backCurrentIndex + 1, n);
    index = currentIndex;
  }
  MatchCardData[static_cast<size_t>(index)].CardIndex = index;
  matchCardView.SetDataModel.Raise(MatchCardData[static_cast<size_t>(index)]);
}

void AllResultScreen::OnCardClick(const std::string& responseID) {
  Terrace::Log::Info("On Card Click: " + responseID);
  CardClick.Raise(responseID);
}

void AllResultScreen::OnMultipleWinnersPopUp(const MultipleWinnersModel& model) {
  if (MultipleWinnerView* view = multipleWinnerView.Get()) view->SetDataModel.Raise(model);
}

}  // namespace MotmSubmodule
