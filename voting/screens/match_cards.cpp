/*
 * Draws match cards and the list of winners from models raised on their SetDataModel events. A
 * card copies the model and raises it again on itself once a second, so logos and head shots that
 * reach the dispatcher's lookup later appear without a new model. Drawing the card only records
 * which answer and which word apply; OnLanguageRefresh turns those into text when the language
 * manager signals. The winners popup builds its rows when a model comes and destroys them on
 * hiding.
 */
#include "voting/screens/match_cards.h"

#include "common/ui_kit/canvas_fade.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/rewards.h"

namespace MotmSubmodule {

using namespace Terrace;

namespace {

constexpr Vector4 kBlack{0, 0, 0, 1};

std::shared_ptr<Texture> Lookup(const std::string& url) {
  const auto& table = DataDispatcher::UltimateHeadshotLookup();
  auto it = table.find(url);
  return it == table.end() ? nullptr : it->second;
}

Button* ButtonOf(GameObject* object) { return object ? object->GetComponent<Button>() : nullptr; }

// Off without the pressed or greyed look.
void Quiet(Button* button) {
  if (!button) return;
  button->transition = SelectableTransition::None;
  button->interactable = false;
}

void SetInteractable(Button* button, bool value) {
  if (button) button->interactable = value;
}

}  // namespace

// ---- MatchCardView ----------------------------------------------------------------------

void MatchCardView::Start() {
  Keep(SetDataModel.Subscribe([this](const MatchCardModel& model) { OnSetDataModel(model); }));
  if (LanguageManager* manager = parts.languages.Get())
    Keep(manager->LanguageStringsReady.Subscribe([this] { OnLanguageRefresh(); }));
  InvokeRepeating(&MatchCardView::UpdateView, 1, 1);
  Invoke(&MatchCardView::DelayedStart, 1);
}

const std::string& MatchCardView::MultipleWinnersIconUrl() const {
  // An address set on the card wins; otherwise the default is joined from the content host and the
  // fixed path on first use and kept, so a host changed afterwards is not picked up.
  if (!multipleWinnersIcon.empty()) return multipleWinnersIcon;
  if (defaultIconUrl_.empty()) {
    const auto* settings = player().services().Find<Settings>();
    defaultIconUrl_ = (settings ? settings->contentHost : std::string()) + kMultipleWinnersIconPath;
  }
  return defaultIconUrl_;
}

void MatchCardView::OnLanguageRefresh() {
  const LanguageManager* manager = parts.languages.Get();
  if (!manager) return;
  const appStrings& strings = manager->AppStrings;
  if (GameObject* v = VoteNow.Get())
    if (Text* label = v->GetComponentInChildren<Text>(IncludeInactive::Yes)) label->text = strings.vote;
  // word_ and answer_ were recorded by OnSetDataModel; while one is Unset, its text stays as it
  // is.
  if (Text* t = atOrVs.Get()) {
    if (word_ == Word::Vs) t->text = strings.vs;
    if (word_ == Word::At) t->text = strings.at;
  }
  if (Text* t = yourAnswer.Get()) {
    // Written in place: the texts follow the language once a second.
    if (answer_ == Answer::Prediction && CurrentDataModel)
      t->text.assign(strings.yourPrediction).append(CurrentDataModel->YourAnswer);
    if (answer_ == Answer::DidNotPredict) t->text = strings.didNotPredict;
  }
}

void MatchCardView::OnSetDataModel(const MatchCardModel& incoming) {
  // The card's own model is written over in place (its strings' storage reused); the event
  // may carry that model itself.
  if (!CurrentDataModel || &incoming != &*CurrentDataModel) CurrentDataModel = incoming;
  const MatchCardModel& model = *CurrentDataModel;
  Image* own = gameObject().GetComponent<Image>();
  Button* ownButton = gameObject().GetComponent<Button>();
  if (own) own->sprite = nonWinnerBg;
  if (Text* t = yourAnswer.Get()) {
    t->gameObject().SetActive(false);
    t->fontStyle = FontStyle::Normal;
  }

  const std::shared_ptr<Texture> home = Lookup(model.HomeTeamURL);
  const std::shared_ptr<Texture> away = Lookup(model.AwayTeamURL);
  // Waits for at least one logo. With homeTeam "DMV" the home logo goes left and the word is vs;
  // with another code the away logo goes left and the word is at, so the club stays on the left
  // when it is the visitor. A logo still missing leaves its side empty until a later pass.
  if (home || away) {
    const bool ours = model.homeTeam == kHomeClubCode;
    if (RawImage* left = homeTeam.Get()) left->texture = ours ? home : away;
    if (RawImage* right = awayTeam.Get()) right->texture = ours ? away : home;
    word_ = ours ? Word::Vs : Word::At;
  }
  if (Text* t = gameNumber.Get()) {
    t->text = model.Title;
    t->gameObject().SetActive(true);
  }

  RawImage* winnerImage = winner.Get();
  Button* winnerButton = winnerImage ? winnerImage->gameObject().GetComponent<Button>() : nullptr;
  GameObject* voteNow = VoteNow.Get();
  Button* voteButton = ButtonOf(voteNow);
  auto showAnswer = [&](bool predictionOnly) {
    if (Text* t = yourAnswer.Get()) t->gameObject().SetActive(true);
    // predictionOnly takes the prediction form even for an empty YourAnswer; otherwise an empty
    // one means the user did not predict.
    answer_ = predictionOnly || !model.YourAnswer.empty() ? Answer::Prediction : Answer::DidNotPredict;
  };
  // Three states, tested in this order: voting over, voting open to this user, and still live but
  // already voted. A finished vote wins over IsLiveButVoted.
  if (model.isVotingDone) {
    Quiet(winnerButton);
    if (winnerImage) winnerImage->gameObject().SetActive(true);
    showAnswer(false);
  } else if (!model.IsLiveButVoted) {
    if (winnerImage) winnerImage->gameObject().SetActive(false);
    if (voteNow) {
      voteNow->SetActive(true);
      if (!voteNow->transform().Children().empty()) voteNow->transform().GetChild(0).gameObject().SetActive(true);
    }
    SetInteractable(ownButton, true);
    SetInteractable(winnerButton, true);
    SetInteractable(voteButton, true);
    // No answer belongs to an open vote, and Unset keeps OnLanguageRefresh from writing one.
    answer_ = Answer::Unset;
  } else {
    if (winnerImage) winnerImage->gameObject().SetActive(false);
    SetInteractable(ownButton, false);
    Quiet(winnerButton);
    if (voteNow) voteNow->SetActive(true);
    Quiet(voteButton);
    showAnswer(true);
  }
  // Every shown card answers a tap; the steps above only took away the pressed look.
  SetInteractable(winnerButton, !model.isFutureGame);
  SetInteractable(voteButton, !model.isFutureGame);
  // A match still to come keeps the winner text, badge and picture as they were.
  if (model.isFutureGame) return;

  std::shared_ptr<Texture> picture;
  // Exactly one winner shows a head shot; any other count, none included, takes the shared picture
  // and the badge.
  if (model.Winners.size() == 1) {
    picture = Lookup(model.Winners.front().HeadshotUrl);
    if (Text* t = winnerText.Get()) {
      const LanguageManager* manager = parts.languages.Get();
      if (manager) t->text = manager->AppStrings.winner;
      else t->text.clear();
      t->color = kBlack;
    }
    if (GameObject* badge = MultipleWinner.Get()) badge->SetActive(false);
    if (model.isVotingDone && own) own->sprite = nonWinnerBg;
  } else {
    if (Text* t = winnerText.Get()) {
      t->text.clear();
      t->color = kBlack;
    }
    picture = Lookup(MultipleWinnersIconUrl());
    if (GameObject* badge = MultipleWinner.Get()) {
      badge->SetActive(true);
      SetInteractable(ButtonOf(badge), false);
    }
  }
  // A picture not yet in the lookup leaves the former texture in place; the next pass tries again.
  if (picture && winnerImage) winnerImage->texture = picture;
}

void MatchCardView::UpdateView() {
  // Hands over the card's own model, the case OnSetDataModel's address check is for; other
  // subscribers of the event hear it as well.
  if (CurrentDataModel) SetDataModel.Raise(*CurrentDataModel);
}

void MatchCardView::OnClickVoteNow() {
  if (!CurrentDataModel) return;
  Log::Info("Card Click: " + CurrentDataModel->TargetName);
  CardClick.Raise(CurrentDataModel->TargetName);
}

void MatchCardView::OnClickMultipleWinners() {
  MultipleWinnersModel model;
  if (CurrentDataModel) model.Winners = CurrentDataModel->Winners;
  const size_t count = model.Winners.size();
  MultipleWinnersPopUp.Raise(model);
  Log::Info("Multiple Winner Button: " + std::to_string(count));
}

void MatchCardView::RepeatedUserPrizeCall() {
  if (DataFetcher* fetcher = parts.fetcher.Get(); fetcher && CurrentDataModel)
    fetcher->GetUserPrizes.Raise(CurrentDataModel->TargetName);
}

void MatchCardView::DelayedStart() {
  // The method is public, and a second run would subscribe a second handler to the popup.
  if (delayedStarted_) return;
  delayedStarted_ = true;
  if (PrizePopupView* popup = parts.prizePopup.Get())
    Keep(popup->PrizePopupHideComplete.Subscribe([this] { CancelInvoke(&MatchCardView::RepeatedUserPrizeCall); }));
}

// ---- MultipleWinnerView -----------------------------------------------------------------

void MultipleWinnerView::Start() {
  Keep(SetDataModel.Subscribe([this](const MultipleWinnersModel& model) { OnSetDataModel(model); }));
}

namespace {

// Used when makeRow is not set. The picture and labels are children of the row object, and the
// WinnerRow on it points to them, so OnSetDataModel fills either kind of row alike.
WinnerRow& PlainRow(GameObject& parent) {
  RectTransform& rect = Ui::MakeRect(parent, "winnerRow");
  GameObject& row = rect.gameObject();
  WinnerRow& r = row.AddComponent<WinnerRow>();
  RectTransform& shot = Ui::MakeRect(row, "playerHeadshot");
  r.playerHeadshot = &shot.gameObject().AddComponent<RawImage>();
  r.playerNumberAndName = &Ui::MakeLabel(row, "playerNumberAndName", "", 36, {1, 1, 1, 1});
  r.playerPosition = &Ui::MakeLabel(row, "playerPosition", "", 28, {1, 1, 1, 1});
  r.votingPercent = &Ui::MakeLabel(row, "votingPercent", "", 36, {1, 1, 1, 1});
  return r;
}

}  // namespace

// Rows are added to whatever the popup holds, so HideMultipleWinner has to run between two lists.
void MultipleWinnerView::OnSetDataModel(const MultipleWinnersModel& model) {
  GameObject* parent = popUp.Get();
  int added = 0;
  for (const Winners& w : model.Winners) {
    // Counts rows built, not entries read: for the names "", "A", "B", "C", "D" the unnamed one is
    // passed over and A, B and C are shown.
    if (added >= kMostRows) break;
    if (w.Name.empty() || !parent) continue;
    WinnerRow& row = makeRow ? makeRow(*parent) : PlainRow(*parent);
    if (RawImage* shot = row.playerHeadshot.Get()) {
      // Placeholder first, so a picture missing from the lookup leaves it showing; these rows are
      // not refreshed later.
      shot->texture = placeHolderTexture;
      if (std::shared_ptr<Texture> picture = Lookup(w.HeadshotUrl)) shot->texture = picture;
    }
    if (Text* t = row.playerNumberAndName.Get()) t->text = w.Number + " " + w.Name;
    if (Text* t = row.playerPosition.Get()) t->text = w.Position;
    if (Text* t = row.votingPercent.Get()) t->text = w.VotingPercent + " %";
    ++added;
  }
  ShowMultipleWinner();
}

void MultipleWinnerView::ShowMultipleWinner() {
  if (CanvasGroup* group = cg.Get()) Ui::FadeGroup(*this, *group, 1.0f, 0.25f, GroupInput::Accept);
}

void MultipleWinnerView::HideMultipleWinner() {
  // Walks a copy of the child list, because destroying a child may change the list itself.
  if (GameObject* parent = popUp.Get())
    for (Transform* child : std::vector<Transform*>(parent->transform().Children())) player().Destroy(child->gameObject());
  if (CanvasGroup* group = cg.Get()) Ui::FadeGroup(*this, *group, 0.0f, 0.25f, GroupInput::Ignore);
}

}  // namespace MotmSubmodule
