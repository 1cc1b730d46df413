/*
 * Turns each read of the voting services into an HTTP request and its answer into an event. The
 * request methods build an address and pass it to Send, which records the request in pending_ and
 * starts Wait; Wait drops the record, then raises a failure event or lets Complete hand the body
 * on. Order matters: Awake fills the built-in addresses, Start asks for the document, and
 * OnConfigReady copies the remaining addresses from it. The match list, score, history, prize and
 * leaderboard requests have no address before that last step.
 */
#include "voting/data/data_fetcher.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "common/images/image_downloader_core.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "platform/digests.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "common/documents/voting/voting_document.h"

namespace MotmSubmodule {

using Terrace::Log::Info;

namespace {

// Characters, not bytes: UTF-8 continuation bytes do not count.
size_t CharacterCount(const std::string& text) {
  // The mask keeps a byte's top two bits, and 10 marks a UTF-8 continuation. "é " is C3 A9 20: A9
  // gives 0x80 and is skipped, so three bytes count as two characters and HasData says no.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                           [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A body of two characters or fewer ("[]", "{}", "é ") carries no data.
bool HasData(const std::string& body) { return CharacterCount(body) > 2; }

}  // namespace

std::string DataFetcher::GetSHA512_Managed(std::string_view text) { return Terrace::Sha512Hex(text); }

std::string DataFetcher::Timestamp() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::to_string(seconds);
}

void DataFetcher::Awake() {
  Keep(GetUserPrizes.Subscribe([this](const std::string& target) { OnGetUserPrizes(target); }));
  Keep(GetCongif.Subscribe([this] { OnGetConfig(); }));
  Keep(StartMoTM.Subscribe([this] { OnStartMoTM(); }));
  Keep(StartPots.Subscribe([this] { OnStartPots(); }));
  Keep(LeaderBoardData.Subscribe([this] { OnLeaderboardData(); }));

  const auto* settings = player().services().Find<Terrace::Settings>();
  const std::string contentHost = settings ? settings->contentHost : std::string();
  const std::string gameService = settings ? settings->gameService : std::string();
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  configURL = prefs ? Terrace::PrefKeys::unity_config.Read(*prefs) : std::string();
  // A stored address wins; the content host's path is used when the preference is empty or there
  // is no preference store.
  if (configURL.empty()) configURL = contentHost + std::string(Terrace::PrefKeys::kVotingConfigPath);
  soccerLeaderboardURL = gameService + std::string(kSoccerLeaderboardPath);
  playerOfTheSeasonFeedURL = gameService + std::string(kSeasonFeedPath) + std::string(kPlayerOfTheSeasonFeedQuery);
  goalOfTheSeasonFeedURL = contentHost + std::string(kGoalOfTheSeasonFeedPath);
}

void DataFetcher::Start() {
  OnGetConfig();
  Info("DataFetcher Start");
  if (Config* config = Config::Instance()) Keep(config->ConfigReady.Subscribe([this] { OnConfigReady(); }));
  Keep(MessageReceived.Subscribe([](const std::string&) {}));
  Keep(UserHistoryReceived.Subscribe([](const std::string&) {}));
}

// Leaves everything as it was when the document has no model yet. Otherwise the addresses are
// copied first, because RefreshData at the end leads to OnStartMoTM, which reads dataURL.
void DataFetcher::OnConfigReady() {
  const Config* config = Config::Instance();
  if (!config || !config->ConfigModel) return;
  const ConfigModel& model = *config->ConfigModel;
  const Endpoints& e = model.motm.endpoints;
  dataURL = e.mainData;
  userPrizeData = e.userPrizeData;
  userHistoryData = e.userHistoryData;
  userScoreData = e.userScoreData;
  leaderboardDataURL = e.leaderboardData;

  // Stored bodies go out through the same events as network answers, so subscribers need no
  // separate path. They are raised before the refresh is requested, so the newer match list
  // follows the stored one.
  if (model.global.useCache) {
    Info("Using cached data");
    auto* store = player().services().Find<Terrace::SaveFileStore>();
    // Without a requester neither stored body is shown, not even the match list.
    if (store && requester) {
      if (store->Exists(kStoredTargetsFile)) {
        if (auto text = store->ReadString(kStoredTargetsFile)) MessageReceived.Raise(text.Value());
      }
      // The history file is named by the user's e-mail, the name under which Complete wrote it.
      const std::string email = requester().email;
      if (!email.empty() && store->Exists(email)) {
        if (auto text = store->ReadString(email); text && HasData(text.Value())) UserHistoryReceived.Raise(text.Value());
      }
    }
  }
  RefreshData();
}

void DataFetcher::RefreshData() {
  // Reaches OnStartMoTM through the subscription made in Awake, so other subscribers to StartMoTM
  // hear of the refresh too.
  StartMoTM.Raise();
  Info("Refresing Data");
}

void DataFetcher::OnGetConfig() {
  Send(Terrace::HttpRequest::Get(configURL), Completion::Config);
  Info("Getting Config: " + configURL);
}

void DataFetcher::OnStartMoTM() {
  // Keeps a late answer to an older request from arriving after the new one. It also drops score,
  // history and prize reads still in flight, so start those after this call, not before.
  CancelPending();
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  const std::string locale = prefs ? Terrace::PrefKeys::feature_locale.Read(*prefs) : "es-ES";
  auto request = Terrace::HttpRequest::Get(dataURL);
  request.Header("Accept-Language", locale);
  Send(std::move(request), Completion::Targets);
  Info("Starting Motm: " + dataURL);
}

void DataFetcher::OnStartPots() {
  CancelPending();
  Send(Terrace::HttpRequest::Get(playerOfTheSeasonFeedURL), Completion::Pots);
}

void DataFetcher::OnStartGots() {
  CancelPending();
  Send(Terrace::HttpRequest::Get(goalOfTheSeasonFeedURL), Completion::Gots);
}

// Either placeholder is enough to refuse: a real name with the undefined e-mail still gives false.
bool DataFetcher::IdentityKnown() const {
  if (!requester) return false;
  const Requester who = requester();
  return who.username != kUndefinedUserName && who.email != kUndefinedEmail;
}

std::string DataFetcher::SigningSecret() const {
  const auto* settings = player().services().Find<Terrace::Settings>();
  return settings ? settings->secretVotingRead : std::string();
}

void DataFetcher::GetUserScore() {
  if (!IdentityKnown()) return;
  const std::string email = requester().email;
  // Taken once, because the same text goes into both the digest and the query; a second call could
  // fall in the next second and the two would differ.
  const std::string ts = Timestamp();
  // The parts are joined without separators, in the order e-mail, secret, time. Changing the order
  // changes the digest. The query carries the e-mail and time but not the secret.
  const std::string sign = GetSHA512_Managed(email + SigningSecret() + ts);
  Send(Terrace::HttpRequest::Get(userScoreData + "?email=" + email + "&ts=" + ts + "&sign=" + sign),
       Completion::UserScore);
}

void DataFetcher::GetUserHistory() {
  if (!IdentityKnown()) return;
  const std::string email = requester().email;
  const std::string ts = Timestamp();
  const std::string sign = GetSHA512_Managed(email + SigningSecret() + ts);
  Send(Terrace::HttpRequest::Get(userHistoryData + "?email=" + email + "&ts=" + ts + "&sign=" + sign),
       Completion::UserHistory);
}

void DataFetcher::OnGetUserPrizes(const std::string& targetName) {
  if (!IdentityKnown()) return;
  const std::string vaskId = requester().vaskId;
  const std::string ts = Timestamp();
  // Here the account id and target name take the place of the e-mail at the front of the signed
  // text.
  const std::string sign = GetSHA512_Managed(vaskId + targetName + SigningSecret() + ts);
  const std::string url = userPrizeData + "?vaskId=" + vaskId + "&target=" + targetName + "&ts=" + ts + "&sign=" + sign;
  Info(url);
  Send(Terrace::HttpRequest::Get(url), Completion::UserPrize);
}

// Unsigned, so it does not ask IdentityKnown; with no requester the userEmail value is simply
// empty.
void DataFetcher::OnLeaderboardData() {
  CancelPending();
  const std::string url = leaderboardDataURL + "?userEmail=" + (requester ? requester().email : std::string());
  Info(url);
  auto request = Terrace::HttpRequest::Get(url);
  request.Header("accept", "application/json");
  Send(std::move(request), Completion::Leaderboard);
}

// Unlike OnLeaderboardData, this leaves pending requests running, so it can be in flight beside
// them.
void DataFetcher::OnSoccerLeaderboardData() {
  auto request =
      Terrace::HttpRequest::Get(soccerLeaderboardURL + "?userEmail=" + (requester ? requester().email : std::string()));
  request.Header("accept", "application/json");
  Send(std::move(request), Completion::Soccer);
}

// Without an HTTP client the request ends at the log line: no pending entry, no task and no event.
void DataFetcher::Send(Terrace::HttpRequest request, Completion completion) {
  auto* http = player().services().Find<Terrace::HttpClient>();
  if (!http) {
    Info("WWW Error: no HTTP client");
    return;
  }
  // No request has a time-out of its own, neither for the whole exchange nor for the
  // connection: the operating system's connect attempts decide when a host is unreachable.
  request.timeoutSeconds = 0;
  request.connectTimeoutSeconds = 0;
  auto operation = http->Send(std::move(request));
  Pending& pending = pending_.emplace_back();
  pending.operation = operation;
  // Marks the one kind of request that CancelPending must spare.
  pending.document = completion == Completion::Config;
  pending.task = StartCoroutine(Wait(operation, completion));
}

void DataFetcher::CancelPending() {
  std::vector<Pending> kept;
  // The list is moved out first, leaving pending_ empty while the loop runs. With the document,
  // the match list and a score pending, only the document goes back.
  for (Pending& p : std::exchange(pending_, {})) {
    if (p.document) {
      kept.push_back(std::move(p));
      continue;
    }
    // The task is stopped before its operation is cancelled, so no Wait is left to report the
    // cancellation as a failure.
    StopCoroutine(p.task);
    p.operation->Cancel();
  }
  pending_ = std::move(kept);
}

// Holds its own share of the operation, which keeps the response alive after the pending entry is
// erased.
Terrace::Task DataFetcher::Wait(std::shared_ptr<Terrace::HttpOperation> operation, Completion completion) {
  co_await operation;
  // Must come before any event is raised: a handler may start a request that calls CancelPending,
  // which would otherwise find this entry and stop the task that is still running the handler.
  std::erase_if(pending_, [&](const Pending& p) { return p.operation == operation; });
  if (operation->Failed()) {
    const std::string error = operation->FailureText();
    Info("WWW Error: " + error);
    // Just the document and the match list have failure events; for other requests a failure ends
    // with the log line.
    if (completion == Completion::Config) ConfigFailed.Raise(error);
    if (completion == Completion::Targets) MessageFailed.Raise(error);
    co_return;
  }
  Complete(completion, operation->Response()->body);
}

void DataFetcher::Complete(Completion completion, const std::string& body) {
  switch (completion) {
    case Completion::Config:
      Info("WWW Ok!: " + body);
      ConfigReceived.Raise(body);
      break;
    case Completion::Targets:
      Info("WWW Ok!: Getting Targets Data");
      // Kept for the next start's OnConfigReady. A failed write is only logged, and the body is
      // still raised.
      if (auto* store = player().services().Find<Terrace::SaveFileStore>()) {
        if (auto written = store->WriteString(kStoredTargetsFile, body); !written)
          Terrace::Log::Warning("cannot keep the match list: " + written.ErrorText());
      }
      MessageReceived.Raise(body);
      break;
    case Completion::Pots: PotsMessageReceived.Raise(body); break;
    case Completion::Gots: GotsMessageReceived.Raise(body); break;
    case Completion::UserScore:
      // A body such as "[]" has two characters, so the flag becomes false and no event follows.
      isUserScoreReceived = HasData(body);
      if (isUserScoreReceived) UserScoreReceived.Raise(body);
      break;
    case Completion::UserHistory:
      // Set before the event so that handlers already see it as true; a body without data sets it
      // back to false below.
      isUserHistoryReceived = true;
      Info("WWW UserHistory!: Getting History data");
      if (HasData(body)) {
        // The e-mail is read when the answer arrives, not carried over from the request; if it is
        // empty the history is raised but not stored.
        const std::string email = requester ? requester().email : std::string();
        auto* store = player().services().Find<Terrace::SaveFileStore>();
        if (store && !email.empty()) {
          if (auto written = store->WriteString(email, body); !written)
            Terrace::Log::Warning("cannot keep the history: " + written.ErrorText());
        }
        UserHistoryReceived.Raise(body);
      } else {
        isUserHistoryReceived = false;
      }
      break;
    case Completion::UserPrize:
      Info("WWW UserPrize!: " + body + ", " + std::to_string(CharacterCount(body)));
      if (HasData(body)) UserPrizeReceived.Raise(body);
      break;
    case Completion::Leaderboard:
      LeaderboardMessageReceived.Raise(body);
      Info(body);
      break;
    case Completion::Soccer: SoccerLeaderboardMessageReceived.Raise(body); break;
  }
}

}  // namespace MotmSubmodule
