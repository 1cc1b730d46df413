/*
 * Runs the season vote from an arriving document to an accepted post. Each non-empty document is
 * copied in, its season target chosen, the stored vote read from preferences, a recount started
 * and the card models refilled, after which the cards get either a fresh layout or an update in
 * place. Turning the wheel then draws on the same models through one running index. A vote from
 * the highlight card writes the local marker first, and only then is it signed and posted. Start
 * must have gathered the cards before a document can reach them, and Update has to run for a
 * recounted total to take effect.
 */
#include "voting/screens/voting_screen_pots.h"

#include <cmath>

#include "common/ui_kit/canvas_fade.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "host/preference_keys.h"
#include "platform/browser.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/player_cards.h"
#include "voting/screens/voting_screen.h"

namespace MotmSubmodule {

using namespace Terrace;
namespace Keys = Terrace::PrefKeys;

namespace {

// The season's first layout: slot j shows model j mod n, except that with exactly eleven
// players the last slot shows model 4.
int SeasonFirstLayoutModel(int slot, int n) {
  if (n <= 0) return -1;
  // Plain modulo would put model 0 here, since 11 % 11 is 0. With five players no such case
  // applies, and slot 7 shows model 7 % 5 = 2.
  if (slot == 11 && n == 11) return 4;
  return slot % n;
}

// An empty result means no vote is stored, and a missing preference store reads the same way.
std::string StoredSeasonVote(Player& player) {
  const auto* prefs = player.services().Find<PreferenceStore>();
  return prefs ? Keys::pots.Read(*prefs) : std::string();
}

}  // namespace

void VotingScreenPots::Start() {
  Keep(VotingRequestComplete.Subscribe([this](bool success) { OnVotingRequestComplete(success); }));
  // Cards are kept in child order, so a card's position in this list is the slot number the first
  // layout uses.
  CarouselCards.clear();
  if (GameObject* w = wheel.Get())
    for (Transform* child : w->transform().Children())
      CarouselCards.emplace_back(child->gameObject().GetComponent<PlayerCarouselCardView>());
  if (PlayerHighlightCard* frame = parts.highlight.Get()) {
    Keep(frame->Voted.Subscribe([this](const std::string& response) { OnVoted(response); }));
    frame->SetUserVoteForPlayerOfSeason(StoredSeasonVote(player()));
  }
  if (LoadPlayerCarouselCardDataTrigger* trigger = loadPlayerCarouselCardDataTrigger.Get())
    Keep(trigger->LoadDataTrigger.Subscribe([this](PlayerCarouselCardView& card) { OnLoadPlayerCarouselCardDataTrigger(card); }));
  Keep(TargetDataModelReceived.Subscribe([this](const TargetsDataModel& model) { OnTargetDataModelReceived(model); }));
}

// With no document held, or none of its targets matching, targetName keeps its old value. The next
// document sets gameID back to the season's id.
void VotingScreenPots::SetTargetName(const std::string& target) {
  gameID = target;
  if (const targets* found = CurrentTarget()) targetName = found->targetName;
}

// The pointer leads into the held document, so it must not be kept once another document replaces
// that one.
const targets* VotingScreenPots::CurrentTarget() const {
  if (!targetDataModel) return nullptr;
  for (const targets& target : targetDataModel->targets)
    if (target.metaData.gameId == gameID) return &target;
  return nullptr;
}

void VotingScreenPots::OnShowScreen() {
  GameScreen::OnShowScreen();
  // Makes the next document lay out every card again instead of only refreshing the cards in
  // place.
  loadingCardDataFirstTime = true;
  currentIndex = kFirstCurrentIndex;
  if (Carousel* wheelComponent = parts.wheel.Get()) {
    wheelComponent->Reset();
    wheelComponent->AutoRotate();
  }
}

void VotingScreenPots::OnTargetDataModelReceived(const TargetsDataModel& incoming) {
  // A feed without targets has nothing to show (and no target 0 to fall back on).
  if (incoming.targets.empty()) return;
  // One copy a document (`incoming` may be the document held here).
  if (!targetDataModel || &incoming != &*targetDataModel) targetDataModel = incoming;
  const TargetsDataModel& model = *targetDataModel;
  gameID = kPlayerOfTheSeason;
  bool found = false;
  for (size_t i = 0; i < model.targets.size(); ++i) {
    if (model.targets[i].metaData.gameId == gameID) {
      currentTargetIndex = static_cast<int>(i);
      found = true;
      break;
    }
  }
  // The error and the fallback to 0 apply only while no target was ever chosen. Later, a document
  // without the season target keeps the earlier index, subject to the bounds check below.
  if (!found && currentTargetIndex == -1) {
    Log::Error("Current Game does not exists in the data feed!. Make sure current_game shared pref. is set currectly.");
    currentTargetIndex = 0;
  }
  // An earlier document's index past this document's end falls back on the first target.
  if (currentTargetIndex >= static_cast<int>(model.targets.size())) currentTargetIndex = 0;
  const targets& target = model.targets[static_cast<size_t>(currentTargetIndex)];
  targetName = target.targetName;

  // The season vote is marked by "pots" alone: no voting window, and never taken back.
  if (!StoredSeasonVote(player()).empty()) alreadyVoted = true;
  Log::Info(alreadyVoted ? "True" : "False");
  if (PlayerHighlightCard* frame = parts.highlight.Get()) {
    frame->SetAlreadyVoted(alreadyVoted);
    frame->VoteButtonSetActive(!alreadyVoted);
  }
  // A different target means different candidates, so matching the old cards by name would not do
  // and a fresh layout is forced.
  if (currentTargetIndex != previousTargetIndex) loadingCardDataFirstTime = true;
  // This only records a pending sum, so the fill below still works with the total of an earlier
  // recount, or with 0 before the first one is ready.
  CacluateTotalVotes(model);

  // The card models are written over in place: each feed (every two seconds) refills the
  // same players without allocating.
  badFields = 0;
  size_t filled = 0;
  for (const responses& r : target.responses) {
    if (r.metaData.playerName.empty()) {
      ++badFields;
      continue;
    }
    if (filled == PlayerCardData.size()) PlayerCardData.emplace_back();
    FillCard(PlayerCardData[filled++], r, totalVotesReady ? totalVotes : 0, alreadyVoted);
  }
  // Drops models left over from a longer earlier document. From here the size equals n: 15
  // responses with 2 unnamed give 13 models.
  PlayerCardData.resize(filled);
  const int n = static_cast<int>(target.responses.size()) - badFields;
  if (badFields >= n) Log::Info("Too many bad fields!");

  if (loadingCardDataFirstTime) {
    // A fan who has voted finds the wheel on their pick: the ring turns by its index.
    int shift = 0;
    // With 15 players and the pick at model 4, shift is 4: slot 0 shows model 4, slot 11 shows (11
    // + 4) % 15 = 0, and currentIndex starts at (6 + 4) % 15 = 10. A pick that is not among the
    // models leaves shift at 0.
    const std::string pick = StoredSeasonVote(player());
    for (size_t i = 0; !pick.empty() && i < PlayerCardData.size(); ++i)
      if (PlayerCardData[i].ResponseID == pick) shift = static_cast<int>(i);
    if (n > 0) currentIndex = (kFirstCurrentIndex + shift) % n;
    for (size_t j = 0; j < CarouselCards.size(); ++j) {
      PlayerCarouselCardView* card = CarouselCards[j].Get();
      const int first = SeasonFirstLayoutModel(static_cast<int>(j), n);
      // With no valid players the slot's model is -1, and skipping here also avoids the modulo by
      // zero below.
      if (!card || first < 0) continue;
      const int index = (first + shift) % n;
      PlayerCardData[static_cast<size_t>(index)].CardIndex = index;
      card->SetDataModel.Raise(PlayerCardData[static_cast<size_t>(index)]);
    }
  } else {
    // Cards are matched by player name, not by slot, because turning the wheel may have moved
    // other players onto them. A card whose player is no longer in the document keeps the model it
    // has.
    for (const Weak<PlayerCarouselCardView>& weak : CarouselCards) {
      PlayerCarouselCardView* card = weak.Get();
      if (!card || !card->CurrentDataModel) continue;
      for (const PlayerCarouselCardModel& m : PlayerCardData)
        if (m.Name == card->CurrentDataModel->Name) card->SetDataModel.Raise(m);
    }
  }
  loadingCardDataFirstTime = false;
  previousTargetIndex = currentTargetIndex;
}

// Gives a recycled card the next model in the direction of turn. The modulo also brings an index
// left from a longer document back into range.
void VotingScreenPots::OnLoadPlayerCarouselCardDataTrigger(PlayerCarouselCardView& card) {
  const int n = static_cast<int>(PlayerCardData.size());
  if (n <= 0) return;
  const Carousel* wheelComponent = parts.wheel.Get();
  if (wheelComponent && wheelComponent->SpinningClockwise) {
    currentIndex = (currentIndex - 1) % n;
    // In C++ the remainder keeps the sign, so from index 0 a clockwise step gives -1 % n = -1,
    // which has to wrap to n - 1.
    if (currentIndex < 0) currentIndex = n - 1;
  } else {
    currentIndex = (currentIndex + 1) % n;
  }
  PlayerCarouselCardModel& model = PlayerCardData[static_cast<size_t>(currentIndex)];
  model.CardIndex = currentIndex;
  card.SetDataModel.Raise(model);
}

void VotingScreenPots::CacluateTotalVotes(const TargetsDataModel& model) {
  // The sum is taken now and becomes the total a frame later, in the frame step.
  int64_t sum = 0;
  if (currentTargetIndex >= 0 && currentTargetIndex < static_cast<int>(model.targets.size()))
    sum = TotalVotes(model.targets[static_cast<size_t>(currentTargetIndex)].responses);
  // A second document in the same frame replaces the sum. One in a later frame, arriving before
  // Update has published, also restarts the wait.
  pendingVotes_ = sum;
  recountFrame_ = player().time().frameCount;
}

void VotingScreenPots::Update() {
  // Passes only when a recount is pending and the frame counter has moved on, so a recount begun
  // in frame 100 is published in frame 101 at the earliest.
  if (recountFrame_ < 0 || player().time().frameCount <= recountFrame_) return;
  recountFrame_ = -1;
  totalVotes = pendingVotes_;
  totalVotesReady = true;
}

std::string VotingScreenPots::GetSHA512_Managed(const std::string& text_to_encrypt) {
  return DataFetcher::GetSHA512_Managed(text_to_encrypt);
}

// The snackbar is shown without waiting for the outcome, even when the vote is only kept locally.
void VotingScreenPots::OnVoted(const std::string& responseID) {
  PostDataToServer(responseID, targetName, VotingRequestComplete);
  ShowSnackBarMessage();
}

void VotingScreenPots::PostDataToServer(const std::string& votedResponse, const std::string& target,
                                        Event<bool>& onFinished) {
  const DataDispatcher* dispatcher = parts.dispatcher.Get();
  const std::string userName = dispatcher ? dispatcher->Username : std::string();
  const std::string email = dispatcher ? dispatcher->Email : std::string();
  const std::string id = dispatcher ? dispatcher->VaskID : std::string();
  auto* prefs = player().services().Find<PreferenceStore>();
  const int shareData = prefs ? prefs->GetInt(Terrace::PrefKeys::share_data.name, 0) : 0;
  // The marker first: the vote counts as made on this device whatever the service says.
  if (prefs) {
    Keys::pots.Write(*prefs, votedResponse);
    prefs->Save();
  }
  // Reads the vote back from the store, so the card shows what was really kept; without a store it
  // gets an empty vote.
  if (PlayerHighlightCard* frame = parts.highlight.Get())
    frame->SetUserVoteForPlayerOfSeason(StoredSeasonVote(player()));
  const bool valid = shareData == 1;
  // On this path onFinished is never raised, so a caller cannot count on hearing back after every
  // vote.
  if (userName.empty() || email.empty()) return;  // no identity: kept locally, not sent

  const auto* settings = player().services().Find<Settings>();
  // Taken once, because the signed text and the URL's ts parameter must carry the same value for
  // the signature to match.
  const std::string ts = DataFetcher::Timestamp();
  const SignedVote vote = BuildSignedVote(userName, email, id, votedResponse, target, valid,
                                          settings ? settings->secretSeasonVote : std::string(), ts);
  const std::string url = (settings ? settings->gameService : std::string()) + std::string(kSeasonVotePath) +
                          "?ts=" + ts + "&sign=" + GetSHA512_Managed(vote.signedText);
  // onFinished is normally this component's own event, and alive_ is destroyed with the component,
  // so a late completion finds it gone and raises nothing.
  PostSignedVote(player(), url, vote.body, onFinished, alive_);
}

// A failed post changes nothing here: the stored marker stays and no retry is started. The key is
// built from gameID as it stands on completion, not as it was when the vote was sent.
void VotingScreenPots::OnVotingRequestComplete(bool success) {
  if (!success) return;
  if (auto* prefs = player().services().Find<PreferenceStore>()) {
    prefs->SetInt(Terrace::PrefKeys::VoteAcceptedKey(gameID), 0);
    prefs->Save();
  }
  Log::Info("Request Complete");
}

// Fades the group to full opacity over a quarter of a second and has it accept input; hiding
// reverses both.
void VotingScreenPots::ShowSnackBarMessage() {
  if (CanvasGroup* cg = snackbarCG.Get()) Ui::FadeGroup(*this, *cg, 1.0f, kSnackbarFadeSeconds, GroupInput::Accept);
}

void VotingScreenPots::HideSnackBarMessage() {
  if (CanvasGroup* cg = snackbarCG.Get()) Ui::FadeGroup(*this, *cg, 0.0f, kSnackbarFadeSeconds, GroupInput::Ignore);
}

// Without a browser service the click does nothing, and a failed opening is only logged, so the
// caller learns of neither.
void VotingScreenPots::OnClickSponsor(const std::string& url) {
  auto* browser = player().services().Find<BrowserService>();
  if (!browser) return;
  if (Status opened = browser->OpenURL(url); !opened) Log::Warning("Open URL: " + opened.ErrorText());
}

}  // namespace MotmSubmodule
