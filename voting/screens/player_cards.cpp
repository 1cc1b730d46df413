/*
 * Keeps a fixed frame in step with whichever wheel card lies under it. Trigger callbacks copy the
 * card's response, player name and history mark into the frame, and the question, the raised vote
 * and the badge are worked out from those copies. Confirming raises Voted, which the cards
 * subscribe to in order to reveal their scores. Card models arrive through OnSetDataModel, from
 * the SetDataModel event or from the card's own repeat each second.
 */
#include "voting/screens/player_cards.h"

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/canvas_fade.h"
#include "engine/anim/transform_tweens.h"
#include "engine/anim/tweens.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/wheel_angle.h"

namespace MotmSubmodule {

using namespace Terrace;

namespace {

Text* LabelOf(GameObject* object) { return object ? object->GetComponentInChildren<Text>(IncludeInactive::Yes) : nullptr; }

}  // namespace

// ---- The highlight frame --------------------------------------------------------------

void PlayerHighlightCard::Start() {
  if (LanguageManager* manager = parts.languages.Get()) {
    Keep(manager->LanguageStringsReady.Subscribe([this] {
      const appStrings& strings = parts.languages.Get()->AppStrings;
      if (Text* t = LabelOf(voteButton.Get())) t->text = strings.vote;
      if (Text* t = LabelOf(yourVote.Get())) t->text = strings.yourPrediction;
      if (Text* t = confirmationWindowVote.Get()) t->text = strings.confirmVote;
      if (Text* t = confirmationWindowCancel.Get()) t->text = strings.confirmCancel;
      if (followLanguage_) Question(strings.confirmationWindowMessage);
    }));
  }
}

void PlayerHighlightCard::SetAlreadyVoted(bool value) {
  alreadyVoted = value;
  if (Image* bg = votingBg.Get()) {
    // Sprite and tint change together, as a black tint left over from the voted state would darken
    // yellowVote.
    bg->sprite = value ? whitePixel : yellowVote;
    bg->color = value ? Vector4{0, 0, 0, 1} : Vector4{1, 1, 1, 1};
  }
  if (GameObject* button = voteButton.Get()) {
    // FixedUpdate reads interactable, not the active state, to decide whether the badge may show,
    // so both are set here.
    if (Button* b = button->GetComponent<Button>()) b->interactable = !value;
    button->SetActive(!value);
  }
}

void PlayerHighlightCard::VoteButtonSetActive(bool value) {
  if (alreadyVoted) return;
  GameObject* button = voteButton.Get();
  Image* image = button ? button->GetComponent<Image>() : nullptr;
  if (!image) return;
  const float alpha = value ? 1.0f : 0.0f;
  // Each fill asks again, every frame: a fade already on its way there, or a button
  // already there, is left alone.
  if (voteFade_.IsActive() ? voteFadeTo_ == alpha : image->color.w == alpha) return;
  // An active fade that gets here is heading the other way and would fight over the same alpha.
  // With a fade to 0 running and value true, 0 differs from 1, so that fade ends and one to 1
  // begins.
  voteFade_.Kill();
  voteFade_ = Ui::FadeGraphic(*this, *image, alpha, 0.5f);
  voteFadeTo_ = alpha;
}

void PlayerHighlightCard::SpinningStart() {
  if (Image* bg = votingBg.Get())
    InstallTweens(player()).To<float>(*this, [bg] { return bg->fillAmount; }, [bg](float f) { bg->fillAmount = f; }, 0.0f, 0.2f);
  if (GameObject* button = voteButton.Get()) button->SetActive(false);
}

void PlayerHighlightCard::SpinningStop() {
  if (Image* bg = votingBg.Get())
    InstallTweens(player()).To<float>(*this, [bg] { return bg->fillAmount; }, [bg](float f) { bg->fillAmount = f; }, 1.0f, 0.25f);
  if (GameObject* button = voteButton.Get()) button->SetActive(true);
}

void PlayerHighlightCard::OnClickConfirmVote() {
  if (GameObject* button = voteButton.Get()) {
    if (Image* image = button->GetComponent<Image>()) {
      Weak<GameObject> weak(button);
      Ui::FadeGraphic(*this, *image, 0.0f, 0.5f, [weak] {
        if (GameObject* b = weak.Get())
          if (Button* bb = b->GetComponent<Button>()) bb->interactable = false;
      });
    }
  }
  // Handlers receive a reference, so they get a copy that stays the same even if potentialResponse
  // is rewritten during the event.
  const std::string response = potentialResponse;
  Voted.Raise(response);
  // Follows Voted because the rule reads the stored vote, which a handler may have written just
  // now.
  ApplyBadgeRule();
  SetActiveConfirmationWindow(false);
}

void PlayerHighlightCard::SetActiveConfirmationWindow(bool value) {
  if (CanvasGroup* window = confirmationWindow.Get())
    Ui::FadeGroup(*this, *window, value ? 1.0f : 0.0f, 0.25f, value ? GroupInput::Accept : GroupInput::Ignore);
}

void PlayerHighlightCard::RotateHighlightCard() {
  GameObject* frame = highlightCard.Get();
  // The frame turns twelve times as fast as the wheel: 30 degrees of wheel become 360 here, one
  // whole flip.
  if (frame && wheel.Get()) frame->transform().SetLocalEulerAngles({WheelRotation(wheel.Get()) * 12, 0, 0});
}

bool PlayerHighlightCard::VoteButtonInteractable() const {
  const GameObject* button = voteButton.Get();
  const Button* b = button ? button->GetComponent<Button>() : nullptr;
  return b && b->interactable && true;
}

void PlayerHighlightCard::ApplyBadgeRule() {
  GameObject* badge = yourVote.Get();
  if (!badge) return;
  const auto* prefs = player().services().Find<PreferenceStore>();
  // The key is built from the target's name, so a vote stored for another match is not looked at.
  // With "r7" stored, the card whose response is r7 gets the badge and r8 does not, unless the
  // history marks r8.
  const std::string stored = prefs ? prefs->GetString(Terrace::PrefKeys::VoteKey(CurrentTargetName), Terrace::PrefKeys::kVoteFallback) : std::string();
  // The vote history's record marks the card too (a vote made on another device).
  badge->SetActive(stored == potentialResponse || potentialIsUserVote_);
}

// Nothing is placed between message and name, so any space there has to come from message: "Vote
// for " and "Ana" give "Vote for Ana ?".
void PlayerHighlightCard::Question(std::string_view message) {
  // The question mark stays on the name's line: a no-break space in place of the plain one.
  // Written in place: the question follows the language once a second.
  if (Text* t = confirmationWindowText.Get())
    t->text.assign(message).append(currentPlayerName).append(kNoBreakSpace).append("?");
}

void PlayerHighlightCard::OnUiTriggerEnter(UiTriggerArea& other) {
  PlayerCarouselCardView* card = other.GetComponent<PlayerCarouselCardView>();
  if (!card) return;
  card->OnHighlightCardEnter();
  if (card->CurrentDataModel) {
    potentialResponse = card->CurrentDataModel->ResponseID;
    potentialIsUserVote_ = card->CurrentDataModel->IsUserVote;
    currentPlayerName = card->CurrentDataModel->Name;
    const Config* config = Config::Instance();
    Question(config ? std::string_view(config->Model().motm.strings.For("en").confirmationWindowMessage) : std::string_view());
  }
  if (alreadyVoted) ApplyBadgeRule();
}

void PlayerHighlightCard::OnUiTriggerStay(UiTriggerArea& other) {
  PlayerCarouselCardView* card = other.GetComponent<PlayerCarouselCardView>();
  if (!card) return;
  // Copied again at every stay, because the card's model can be refilled while it rests in the
  // frame. The question text is not touched here; it catches up at the next language refresh.
  if (card->CurrentDataModel) {
    potentialResponse = card->CurrentDataModel->ResponseID;
    potentialIsUserVote_ = card->CurrentDataModel->IsUserVote;
    currentPlayerName = card->CurrentDataModel->Name;
    followLanguage_ = true;
  }
  if (alreadyVoted) ApplyBadgeRule();
}

void PlayerHighlightCard::OnUiTriggerExit(UiTriggerArea& other) {
  if (PlayerCarouselCardView* card = other.GetComponent<PlayerCarouselCardView>()) card->OnHighlightCardExit();
}

void PlayerHighlightCard::FixedUpdate() {
  RotateHighlightCard();
  // While a vote can still be cast the badge is held off on every step, even if the rule switched
  // it on. After a vote the rule runs each step, so a changed stored vote shows without a new
  // trigger.
  if (VoteButtonInteractable()) {
    if (GameObject* badge = yourVote.Get()) badge->SetActive(false);
  } else if (alreadyVoted) {
    ApplyBadgeRule();
  }
}

// ---- A card on the wheel ----------------------------------------------------------------

void PlayerCarouselCardView::Start() {
  Keep(SetDataModel.Subscribe([this](const PlayerCarouselCardModel& model) { OnSetDataModel(model); }));
  if (PlayerHighlightCard* frame = parts.highlight.Get())
    Keep(frame->Voted.Subscribe([this](const std::string& response) { OnVoted(response); }));
  // Shows the model again every second, which is how a headshot that reaches the lookup after the
  // card was filled gets onto it.
  InvokeRepeating(&PlayerCarouselCardView::UpdateView, 1, 1);
}

// The response is ignored: every subscribed card reveals its score, not just the chosen one.
void PlayerCarouselCardView::OnVoted(const std::string&) {
  Text* score = voteScore.Get();
  if (!score) return;
  // Alpha drops before the object is activated, so the score cannot flash at full strength ahead
  // of the fade.
  score->color.w = 0;
  score->gameObject().SetActive(true);
  scoreFade_ = Ui::FadeGraphic(*this, *score, 1.0f, 0.5f);
}

void PlayerCarouselCardView::OnHighlightCardEnter() {
  if (Text* t = name.Get()) t->gameObject().SetActive(false);
  if (Text* t = number.Get()) t->gameObject().SetActive(false);
  if (GameObject* detail = playerHighlightDetail.Get()) detail->SetActive(true);
  ScaleUp();
  Invoke(&PlayerCarouselCardView::FillSeperator, 0.7f);
}

void PlayerCarouselCardView::OnHighlightCardExit() {
  if (GameObject* detail = playerHighlightDetail.Get()) detail->SetActive(false);
  if (Text* t = name.Get()) t->gameObject().SetActive(true);
  if (Text* t = number.Get()) t->gameObject().SetActive(true);
  ScaleDown();
  // A card that leaves within 0.7 seconds of entering must not fill its line afterwards; the reset
  // to 0 readies it for the next entry.
  CancelInvoke(&PlayerCarouselCardView::FillSeperator);
  if (Image* s = seperator.Get()) s->fillAmount = 0;
}

void PlayerCarouselCardView::ScaleUp() {
  if (Image* h = hex.Get()) ScaleTo(h->gameObject().transform(), 1.5f, 0.5f).AddOwner(*this);
}

void PlayerCarouselCardView::ScaleDown() {
  if (Image* h = hex.Get()) ScaleTo(h->gameObject().transform(), 1.0f, 0.5f).AddOwner(*this);
}

void PlayerCarouselCardView::FillSeperator() {
  CancelInvoke(&PlayerCarouselCardView::FillSeperator);
  if (Image* s = seperator.Get())
    InstallTweens(player()).To<float>(*this, [s] { return s->fillAmount; }, [s](float f) { s->fillAmount = f; }, 1.0f, 0.5f);
}

void PlayerCarouselCardView::ShowVoteScore() {
  Text* score = voteScore.Get();
  if (!score) return;
  // Every refresh of a voted model comes through here, so a running fade is left to finish. One
  // that has ended is started again towards 1, which changes nothing on fully opaque text.
  if (score->gameObject().ActiveSelf() && scoreFade_.IsActive()) return;
  score->gameObject().SetActive(true);
  scoreFade_ = Ui::FadeGraphic(*this, *score, 1.0f, 0.5f);
}

void PlayerCarouselCardView::HideVoteScore() {
  Text* score = voteScore.Get();
  if (!score) return;
  // A fade left running would raise the alpha again after it is zeroed.
  scoreFade_.Kill();
  score->color.w = 0;
  score->gameObject().SetActive(false);
}

void PlayerCarouselCardView::UpdateView() {
  if (CurrentDataModel) OnSetDataModel(*CurrentDataModel);
}

// Only the text changes, not the model, so on a card with a model the next refresh, at most about
// a second away, puts the model's VoteScore back.
void PlayerCarouselCardView::OnSetVote(const std::string& score) {
  if (Text* t = voteScore.Get()) t->text = score;
}

void PlayerCarouselCardView::OnSetDataModel(const PlayerCarouselCardModel& given) {
  // The card's own model is written over in place: the screen refills every frame, and the
  // same player written again reuses the strings' storage. `given` may be that model.
  if (!CurrentDataModel) CurrentDataModel.emplace();
  PlayerCarouselCardModel& model = *CurrentDataModel;
  if (&given != &model) {
    if (given.HeadShotURL || !model.HeadShotURL) {
      model = given;
    } else {
      std::string kept = std::move(*model.HeadShotURL);  // the storage for the address below
      model = given;
      model.HeadShotURL = std::move(kept);
      model.HeadShotURL->clear();
      // A candidate without any picture address points at the content host's loading
      // picture; an empty address stays empty and shows the placeholder.
      const auto* settings = player().services().Find<Settings>();
      if (settings) model.HeadShotURL->assign(settings->contentHost);
      model.HeadShotURL->append(kLoadingHeadshotPath);
    }
  }
  // Reached when neither the new nor the old model had an address. From here on the optional holds
  // a string, which the headshot lookup below dereferences.
  if (!model.HeadShotURL) {
    const auto* settings = player().services().Find<Settings>();
    model.HeadShotURL.emplace(settings ? settings->contentHost : std::string());
    model.HeadShotURL->append(kLoadingHeadshotPath);
  }
  if (model.alreadyVoted) ShowVoteScore();
  else HideVoteScore();
  cardIndex = model.CardIndex;
  for (const Weak<Text>* label : {&name, &highlightName})
    if (Text* t = label->Get()) t->text = model.Name;
  for (const Weak<Text>* label : {&number, &highlightNumber})
    if (Text* t = label->Get()) t->text = model.Number;
  if (RawImage* image = headshot.Get()) {
    // The placeholder goes in first so a refilled card does not keep the last player's picture; an
    // entry with a null texture counts as not found.
    image->texture = placeholderHeadshotTexture;
    const auto& lookup = DataDispatcher::UltimateHeadshotLookup();
    if (auto it = lookup.find(*model.HeadShotURL); it != lookup.end() && it->second) image->texture = it->second;
  }
  if (Text* t = playerPosition.Get()) t->text = model.Position;
  if (Text* t = voteScore.Get()) t->text = model.VoteScore;
}

}  // namespace MotmSubmodule
