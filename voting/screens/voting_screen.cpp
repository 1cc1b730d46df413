#include "voting/screens/voting_screen.h"

#include <chrono>
#include <cmath>

#include "common/documents/voting/voting_routes.h"
#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/canvas_fade.h"
#include "engine/core/json_string.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "host/preference_keys.h"
#include "platform/http/background_request.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/settings.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/screens/card_wheels.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/player_cards.h"

namespace MotmSubmodule {

using namespace Terrace;

namespace {

// The remainder that is never negative.
int Wrap(int x, int n) { return ((x % n) + n) % n; }

// Maps the field name kept in pendingMessage_ to the text in the given strings; an unknown name
// gives nullptr and no message is shown.
const std::string* AppString(const appStrings& strings, const std::string& field) {
  if (field == "votingInProgress") return &strings.votingInProgress;
  if (field == "thankyouForVoting") return &strings.thankyouForVoting;
  if (field == "votingIsOver") return &strings.votingIsOver;
  return nullptr;
}

}  // namespace

SignedVote BuildSignedVote(const std::string& userName, const std::string& email, const std::string& sessionId,
                           const std::string& votedResponse, const std::string& targetName, bool valid,
                           const std::string& secret, const std::string& ts) {
  SignedVote vote;
  vote.body = WriteVoteBody({.user = {.userName = userName,
                                      .userEmail = email,
                                      .sessionId = sessionId,
                                      .score = {.input = votedResponse, .targetName = targetName, .valid = valid}}});
  vote.signedText = userName + email + sessionId + votedResponse + targetName + secret + ts;
  return vote;
}

int FirstLayoutModel(int slot, int n) {
  // -1 means there is no model for the slot; the caller skips it.
  if (n <= 0) return -1;
  // For other counts, take 8 players: slot 6 gives Wrap(-6, 8) = 2 and slot 11 gives 7. With 4
  // players slot 7 gives Wrap(-5, 4) = 3.
  if (slot == 11 && n == 11) return 4;
  // Slots 0-5 run forward from model 0, slots 6-11 back from the last model, so the ring
  // closes behind the wheel; with fewer than six players the same ring repeats its models.
  return slot <= 5 ? slot % n : Wrap(slot - 12, n);
}

void VotingScreen::Awake() {
  GameScreen::Awake();
}

void VotingScreen::Start() {
  Keep(VotingRequestComplete.Subscribe([this](bool success) { OnVotingRequestComplete(success); }));
  CarouselCards.clear();
  if (GameObject* w = wheel.Get())
    for (Transform* child : w->transform().Children())
      CarouselCards.emplace_back(child->gameObject().GetComponent<PlayerCarouselCardView>());
  if (PlayerHighlightCard* frame = parts.highlight.Get())
    Keep(frame->Voted.Subscribe([this](const std::string& response) { OnVoted(response); }));
  if (LoadPlayerCarouselCardDataTrigger* trigger = loadPlayerCarouselCardDataTrigger.Get())
    Keep(trigger->LoadDataTrigger.Subscribe([this](PlayerCarouselCardView& card) { OnLoadPlayerCarouselCardDataTrigger(card); }));
  Keep(TargetDataModelReceived.Subscribe([this](const TargetsDataModel& model) { OnTargetDataModelReceived(model); }));
  Keep(UserHistoryModelReceived.Subscribe([this](const UserHistoryModel& model) { OnUserHistoryDataReceived(model); }));
  if (Config* config = Config::Instance()) {
    Keep(config->ConfigReady.Subscribe([this] {
      GameObject* holder = carousel.Get();
      if (!holder || !Config::Instance()) return;
      Vector3 p = holder->transform().LocalPosition();
      p.y = Config::Instance()->Model().motm.votingScreenPositionY;
      holder->transform().SetLocalPosition(p);
    }));
  }
  if (LanguageManager* manager = parts.languages.Get())
    Keep(manager->LanguageStringsReady.Subscribe([this] { OnLanguageRefresh(); }));
}

void VotingScreen::SetTargetName(const std::string& target) {
  gameID = targetName = target;
  if (PlayerHighlightCard* frame = parts.highlight.Get()) frame->CurrentTargetName = target;
}

void VotingScreen::OnShowScreen() {
  GameScreen::OnShowScreen();
  loadingCardDataFirstTime = true;
  laidOutOnPick_ = false;
  currentIndex = 5;
  backCurrentIndex = totalNumberOfPlayers < 6 ? 0 : totalNumberOfPlayers - 6;
  if (Carousel* wheelComponent = parts.wheel.Get()) {
    wheelComponent->Reset();
    wheelComponent->AutoRotate();
  }
}

// The pointer leads into targetDataModel and must not be kept past the next document.
const targets* VotingScreen::CurrentTarget() const {
  if (!targetDataModel || currentTargetIndex < 0 ||
      currentTargetIndex >= static_cast<int>(targetDataModel->targets.size()))
    return nullptr;
  return &targetDataModel->targets[static_cast<size_t>(currentTargetIndex)];
}

void VotingScreen::OnTargetDataModelReceived(const TargetsDataModel& incoming) {
  if (targetName.empty() || incoming.targets.empty()) return;
  // One copy a document; the refills that follow work on it in place.
  if (!targetDataModel || &incoming != &*targetDataModel) targetDataModel = incoming;
  Fill();
}

void VotingScreen::Fill() {
  if (!targetDataModel || targetName.empty() || targetDataModel->targets.empty()) return;
  TargetsDataModel& model = *targetDataModel;
  bool found = false;
  for (size_t i = 0; i < model.targets.size(); ++i) {
    if (model.targets[i].targetName == targetName) {
      currentTargetIndex = static_cast<int>(i);
      found = true;
      break;
    }
  }
  if (!found && currentTargetIndex == -1) {
    Log::Error("Current Game does not exists in the data feed!. Make sure current_game shared pref. is set currectly.");
    currentTargetIndex = 0;
  }
  if (currentTargetIndex >= static_cast<int>(model.targets.size())) currentTargetIndex = 0;
  targets& target = model.targets[static_cast<size_t>(currentTargetIndex)];
  targetName = target.targetName;
  CountOwnVote(target);

  const double nowSeconds =
      now ? std::floor(now())
          : static_cast<double>(
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                    .count());
  const double end = target.endTime / 1000.0;
  const auto* prefs = player().services().Find<PreferenceStore>();
  // The service's record of the fan's vote on this match (another device, a reinstall)
  // counts as a vote as much as the flag stored here.
  const std::string recorded = RecordedVote();
  const bool voted = (prefs && prefs->GetInt(Terrace::PrefKeys::VoteAcceptedKey(gameID), Terrace::PrefKeys::kVoteAcceptedFallback) == 0) || !recorded.empty();
  alreadyVoted = voted;
  if (nowSeconds < end) pendingMessage_ = voted ? "thankyouForVoting" : "votingInProgress";
  if (nowSeconds > end) {
    alreadyVoted = true;
    pendingMessage_ = "votingIsOver";
  }
  if (PlayerHighlightCard* frame = parts.highlight.Get()) {
    frame->SetAlreadyVoted(alreadyVoted);
    frame->VoteButtonSetActive(!alreadyVoted);
  }
  if (currentTargetIndex != previousTargetIndex) loadingCardDataFirstTime = true;
  CacluateTotalVotes(model);

  badFields = 0;
  // The match's own label ("Jornada 9: Racing Albufera – ...") when the document has one.
  if (Text* t = weekNumber.Get()) {
    const std::string& label = target.metaData.title.empty() ? target.targetName : target.metaData.title;
    if (t->text != label) t->text = label;
  }
  const targets& current = target;
  totalNumberOfPlayers = static_cast<int>(current.responses.size());
  // The card models are written over in place: the same players refill without allocating.
  size_t filled = 0;
  for (const responses& r : current.responses) {
    if (r.metaData.playerName.empty() || !r.metaData.playerEnabled) {
      ++badFields;
      continue;
    }
    if (filled == PlayerCardData.size()) PlayerCardData.emplace_back();
    PlayerCarouselCardModel& card = PlayerCardData[filled++];
    FillCard(card, r, totalVotesReady ? totalVotes : 0, alreadyVoted);
    card.IsUserVote = !recorded.empty() && r.response == recorded;
  }
  PlayerCardData.resize(filled);
  totalNumberOfPlayers -= badFields;
  if (badFields >= totalNumberOfPlayers) Log::Info("Too many bad fields!");

  const int n = totalNumberOfPlayers;
  // A fan who has voted finds the wheel on their pick: the whole ring turns by the pick's
  // index, so it lands in the frame and the recycling carries on from there.
  const int pick = PickIndex();
  if (!loadingCardDataFirstTime && pick > 0 && !laidOutOnPick_ && WheelUntouched()) {
    loadingCardDataFirstTime = true;  // the pick became known after the first layout
    if (Carousel* wheelComponent = parts.wheel.Get()) wheelComponent->Reset();
  }
  if (loadingCardDataFirstTime) {
    const int shift = pick > 0 ? pick : 0;
    for (size_t j = 0; j < CarouselCards.size(); ++j) {
      PlayerCarouselCardView* card = CarouselCards[j].Get();
      const int first = FirstLayoutModel(static_cast<int>(j), n);
      if (!card || first < 0) continue;
      const int index = (first + shift) % n;
      PlayerCardData[static_cast<size_t>(index)].CardIndex = index;
      card->SetDataModel.Raise(PlayerCardData[static_cast<size_t>(index)]);
    }
    if (n > 0) {
      currentIndex = ((n < 6 ? 5 % n : 5) + shift) % n;
      backCurrentIndex = ((n < 6 ? Wrap(-6, n) : n - 6) + shift) % n;
    }
    laidOutOnPick_ = pick >= 0;
  } else {
    for (const Weak<PlayerCarouselCardView>& weak : CarouselCards) {
      PlayerCarouselCardView* card = weak.Get();
      if (!card || !card->CurrentDataModel) continue;
      for (PlayerCarouselCardModel& m : PlayerCardData)
        if (m.Name == card->CurrentDataModel->Name) card->SetDataModel.Raise(m);
    }
  }
  loadingCardDataFirstTime = false;
  previousTargetIndex = currentTargetIndex;
}

void VotingScreen::OnUserHistoryDataReceived(const UserHistoryModel& model) {
  // Kept for the fills to come: every fill builds fresh models and marks the recorded
  // vote on them again.
  userHistory_ = model;
  if (currentTargetIndex == -1) return;
  // Only this match's record counts: the service's response ids repeat across matches, so
  // another match's record would mark whichever player shares its id here.
  const std::string recorded = RecordedVote();
  if (recorded.empty()) return;
  Log::Info(targetName);
  for (PlayerCarouselCardModel& m : PlayerCardData) {
    if (m.ResponseID == recorded) {
      m.IsUserVote = true;
      break;
    }
  }
}

std::string VotingScreen::RecordedVote() const {
  if (!userHistory_ || targetName.empty()) return {};
  for (const auto& score : userHistory_->scores)
    if (score.targetName == targetName) return score.input;
  return {};
}

int VotingScreen::PickIndex() const {
  std::string pick;
  for (const PlayerCarouselCardModel& m : PlayerCardData)
    if (m.IsUserVote) pick = m.ResponseID;
  if (pick.empty()) {
    // The vote made on this device, once the service took it.
    const auto* prefs = player().services().Find<PreferenceStore>();
    if (prefs && prefs->GetInt(Terrace::PrefKeys::VoteAcceptedKey(gameID), Terrace::PrefKeys::kVoteAcceptedFallback) == 0) pick = prefs->GetString(Terrace::PrefKeys::VoteKey(targetName), Terrace::PrefKeys::kVoteFallback);
  }
  if (pick.empty()) return -1;
  for (size_t i = 0; i < PlayerCardData.size(); ++i)
    if (PlayerCardData[i].ResponseID == pick) return static_cast<int>(i);
  return -1;
}

bool VotingScreen::WheelUntouched() const {
  // Shown with the wheel at 0 and its short automatic turn of half a degree; a fan's drag
  // moves it further (or stops it short and snaps it to the grid).
  const Carousel* wheelComponent = parts.wheel.Get();
  if (!wheelComponent) return false;
  const float angle = wheelComponent->CurrentRotation();
  return angle <= 0.5f + 1e-3f && !wheelComponent->Dragged();
}

void VotingScreen::CountOwnVote(targets& target) const {
  if (!ownVote_ || ownVote_->target != target.targetName) return;
  for (responses& r : target.responses)
    if (r.response == ownVote_->response && r.votes <= ownVote_->before) r.votes = AddVotes(ownVote_->before, 1);
}

void VotingScreen::OnLoadPlayerCarouselCardDataTrigger(PlayerCarouselCardView& card) {
  const int n = totalNumberOfPlayers;
  if (n <= 0 || static_cast<int>(PlayerCardData.size()) < n) return;
  const Carousel* wheelComponent = parts.wheel.Get();
  int index;
  if (wheelComponent && wheelComponent->SpinningClockwise) {
    currentIndex = Wrap(currentIndex - 1, n);
    backCurrentIndex = Wrap(backCurrentIndex - 1, n);
    index = backCurrentIndex;
  } else {
    currentIndex = Wrap(currentIndex + 1, n);
    backCurrentIndex = Wrap(backCurrentIndex + 1, n);
    index = currentIndex;
  }
  PlayerCardData[static_cast<size_t>(index)].CardIndex = index;
  card.SetDataModel.Raise(PlayerCardData[static_cast<size_t>(index)]);
}

void VotingScreen::CacluateTotalVotes(const TargetsDataModel& model) {
  // The sum of `model` as it is now; it becomes the total a frame later, in the frame step.
  if (currentTargetIndex < 0 || currentTargetIndex >= static_cast<int>(model.targets.size())) {
    recountFrame_ = -1;
    return;
  }
  pendingVotes_ = TotalVotes(model.targets[static_cast<size_t>(currentTargetIndex)].responses);
  recountFrame_ = player().time().frameCount;
}

void VotingScreen::Update() {
  if (recountFrame_ < 0 || player().time().frameCount <= recountFrame_) return;
  recountFrame_ = -1;
  totalVotes = pendingVotes_;
  totalVotesReady = true;
  Fill();
}

std::string VotingScreen::GetSHA512_Managed(const std::string& text_to_encrypt) {
  return DataFetcher::GetSHA512_Managed(text_to_encrypt);
}

void VotingScreen::OnVoted(const std::string& responseID) {
  posted_.push_back({targetName, responseID, 0});
  PostDataToServer(responseID, targetName, VotingRequestComplete);
  pendingMessage_ = "thankyouForVoting";
}

void VotingScreen::PostDataToServer(const std::string& votedResponse, const std::string& target,
                                    Event<bool>& onFinished) {
  const DataDispatcher* dispatcher = parts.dispatcher.Get();
  std::string userName = dispatcher ? dispatcher->Username : std::string();
  std::string email = dispatcher ? dispatcher->Email : std::string();
  const std::string id = dispatcher ? dispatcher->VaskID : std::string();
  if (userName.empty() || email.empty()) userName = email = id;
  auto* prefs = player().services().Find<PreferenceStore>();
  const bool valid = prefs && prefs->GetInt(Terrace::PrefKeys::share_data.name, 0) == 1;
  alreadyVoted = true;
  if (PlayerHighlightCard* frame = parts.highlight.Get()) frame->SetAlreadyVoted(true);
  const auto* settings = player().services().Find<Settings>();
  const std::string ts = DataFetcher::Timestamp();
  const SignedVote vote =
      BuildSignedVote(userName, email, id, votedResponse, target, valid, settings ? settings->secretVote : "", ts);
  const std::string sign = GetSHA512_Managed(vote.signedText);
  if (prefs) {
    prefs->SetString(Terrace::PrefKeys::VoteKey(target), votedResponse);
    prefs->Save();
  }
  Log::Info("Setting " + target + " to " + votedResponse);
  const Config* config = Config::Instance();
  const std::string url =
      (config ? config->Model().motm.endpoints.userScoreData : std::string()) + "?ts=" + ts + "&sign=" + sign;
  Log::Info(url);
  PostSignedVote(player(), url, vote.body, onFinished, alive_);
}

int FlooredPercent(int64_t votes, int64_t total) { return FlooredVotePercent(votes, total); }

void FillCard(PlayerCarouselCardModel& card, const responses& r, int64_t totalVotes, bool alreadyVoted) {
  // Assignments reuse the strings' storage when the same player is written again.
  card.CardIndex = 0;
  card.Name = r.metaData.playerName;
  card.Number = r.metaData.playerNumber;
  card.Position = r.metaData.playerPosition;
  card.HeadShotURL = r.metaData.playerImage;
  // At most "100": short enough for the string's own buffer.
  card.VoteScore = std::to_string(totalVotes > 0 ? FlooredPercent(r.votes, totalVotes) : 0);
  card.ResponseID = r.response;
  card.alreadyVoted = alreadyVoted;
  card.IsUserVote = false;
}

void PostSignedVote(Player& player, const std::string& url, const std::string& body, Event<bool>& onFinished,
                    const std::shared_ptr<bool>& alive) {
  BackgroundRequests* requests = BackgroundRequestsOf(player);
  if (!requests) {
    Log::Info("no HTTP client for the vote");
    onFinished.Raise(false);
    return;
  }
  HttpRequest request = HttpRequest::Post(url, body, "application/json");
  request.timeoutSeconds = VotingScreen::kVoteTimeoutSeconds;
  // The worker holds the request only; the outcome reaches the event on the frame loop.
  requests->Start(
      std::move(request),
      [&onFinished](const Result<HttpResponse>& outcome) {
        if (HttpFailed(outcome)) {
          onFinished.Raise(false);
          Log::Info(HttpFailureText(outcome));
          return;
        }
        Log::Info("Response: " + outcome.Value().Text());
        onFinished.Raise(true);
      },
      alive);
}

void VotingScreen::OnVotingRequestComplete(bool success) {
  Log::Info(success ? "True" : "False");
  // Completions come back in the order the requests ended; the oldest posted is taken.
  std::optional<OwnVote> vote;
  if (!posted_.empty()) {
    vote = posted_.front();
    posted_.erase(posted_.begin());
  }
  if (!success) return;
  // The document on show was fetched before the vote: the fan's own vote is counted into
  // the percentages at once, until a document that already holds it comes.
  if (vote) {
    vote->before = 0;
    const targets* current = CurrentTarget();
    if (current && current->targetName == vote->target)
      for (const responses& r : current->responses)
        if (r.response == vote->response) vote->before = r.votes;
    ownVote_ = vote;
  }
  if (auto* prefs = player().services().Find<PreferenceStore>()) {
    prefs->SetInt(Terrace::PrefKeys::VoteAcceptedKey(gameID), 0);
    prefs->Save();
  }
  Log::Info("Request Complete");
}

void VotingScreen::OnLanguageRefresh() {
  if (pendingMessage_.empty() || !parts.languages.Get()) return;
  if (const std::string* text = AppString(parts.languages.Get()->AppStrings, pendingMessage_))
    ShowSnackBarMessage(*text);
}

void VotingScreen::ShowSnackBarMessage(const std::string& message) {
  if (Text* t = snackBarText.Get()) t->text = message;
  FadeSnackbar(1.0f);
}

void VotingScreen::HideSnackBarMessage() { FadeSnackbar(0.0f); }

void VotingScreen::FadeSnackbar(float alpha) {
  CanvasGroup* cg = snackbarCG.Get();
  if (!cg) return;
  // The message is shown again with every language refresh, once a second: a fade already
  // on its way there, or a bar already there, is left alone.
  if (snackbarFade_.IsActive() ? snackbarTo_ == alpha : cg->alpha == alpha) return;
  snackbarFade_ = Ui::FadeGroup(*this, *cg, alpha, 0.25f);
  snackbarTo_ = alpha;
}

}  // namespace MotmSubmodule
