/*
 * Stands between a DataFetcher, which announces raw message texts, and the screens, which want
 * parsed models and pictures. Start lends the fetcher the fan's identity and subscribes to its
 * messages; a handler then parses the text, keeps the model where others need it, starts picture
 * downloads and raises a typed event. The match and season lists share the response slot, and both
 * leaderboards share leaderboardModel, so the later message replaces the earlier one. Pictures
 * land in UltimateHeadshotLookup, with CurrentlyDownloading keeping one url from being fetched
 * twice by DownloadPicture. OnDestroy takes back what was lent and listed.
 */
#include "voting/data/data_dispatcher.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/render/texture.h"
#include "host/preference_keys.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"
#include "voting/data/data_fetcher.h"
#include "common/documents/voting/voting_document.h"

namespace MotmSubmodule {

using Terrace::Log::Info;

namespace {

// Logo file names use lower-case team codes. The unsigned char parameter matters: tolower on a
// negative char is undefined.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Removes the first match and does nothing when the url is absent, so a url can be forgotten twice
// without harm.
void Forget(std::vector<std::string>& list, const std::string& url) {
  if (auto it = std::find(list.begin(), list.end(), url); it != list.end()) list.erase(it);
}

}  // namespace

// Without Settings this is empty, and the addresses built from it shrink to bare paths.
std::string DataDispatcher::ContentHost() const {
  const auto* settings = player().services().Find<Terrace::Settings>();
  return settings ? settings->contentHost : std::string();
}

void DataDispatcher::Start() {
  if (DataFetcher* f = fetcher.Get()) {
    // The lambda reads the three fields when it is called, so it may be installed before the
    // identity below is settled.
    f->requester = [this] { return Requester{Username, Email, VaskID}; };
    // Remembers which fetcher holds the lambda, so OnDestroy clears that one even if the fetcher
    // field has changed since.
    lent_ = f;
    Keep(f->ConfigReceived.Subscribe([this](const std::string& m) { OnConfigReceived(m); }));
    Keep(f->MessageReceived.Subscribe([this](const std::string& m) { OnMessageReceived(m); }));
    Keep(f->SoccerLeaderboardMessageReceived.Subscribe(
        [this](const std::string& m) { OnSoccerLeaderboardMessageReceived(m); }));
    Keep(f->UserScoreReceived.Subscribe([this](const std::string& m) { OnUserScoreMessageReceived(m); }));
    Keep(f->UserHistoryReceived.Subscribe([this](const std::string& m) { OnUserHistoryMessageReceived(m); }));
    Keep(f->UserPrizeReceived.Subscribe([this](const std::string& m) { OnUserPrizeMessageReceived(m); }));
    Keep(f->PotsMessageReceived.Subscribe([this](const std::string& m) { OnPotsMessageReceived(m); }));
    Keep(f->LeaderboardMessageReceived.Subscribe([this](const std::string& m) { OnLeaderboardMessageReceived(m); }));
  }

  // The identity: the device's identifier in all three keys, read back.
  auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  // Values already stored under these keys are overwritten at every start. Without a preference
  // store the fields keep what they held before.
  if (prefs) {
    Terrace::PrefKeys::username.Write(*prefs, deviceUniqueIdentifier);
    Terrace::PrefKeys::email.Write(*prefs, deviceUniqueIdentifier);
    Terrace::PrefKeys::vask_id.Write(*prefs, deviceUniqueIdentifier);
    Username = Terrace::PrefKeys::username.Read(*prefs);
    Email = Terrace::PrefKeys::email.Read(*prefs);
    VaskID = Terrace::PrefKeys::vask_id.Read(*prefs);
  }
  // Checked first because the two fallbacks below copy VaskID.
  if (VaskID.empty()) {
    Info("Missing Vask Id");
    player().Quit();
  }
  if (Email.empty()) {
    Info("Missing Email id");
    Email = VaskID;
    if (prefs) Terrace::PrefKeys::email.Write(*prefs, Email);
  }
  if (Username.empty()) {
    Info("Missing Username");
    Username = VaskID;
    if (prefs) Terrace::PrefKeys::username.Write(*prefs, Username);
  }
}

void DataDispatcher::OnDestroy() {
  // The lambda captures this, so it must not stay in a fetcher that outlives the component.
  if (DataFetcher* f = lent_.Get()) f->requester = nullptr;
  // A download cut off before its own Forget calls would leave its url listed, and DownloadPicture
  // would skip that url from then on as still running.
  for (const std::string& url : fetching_) Forget(CurrentlyDownloading(), url);
  fetching_.clear();
}

void DataDispatcher::OnConfigReceived(const std::string& message) {
  Config* config = Config::Instance();
  if (!config) return;
  // The picture cache's version is checked before any reader starts a download.
  const bool published = config->PublishText(message, [this](const ConfigModel& document) {
    // Without a save file store the check is skipped and the document is still published.
    if (auto* store = player().services().Find<Terrace::SaveFileStore>())
      Terrace::CheckStoredPictures(*store, document.global.useCache, document.global.crc);
  });
  if (!published) {
    Info("Model is null");
    ConfigRejected.Raise();
  }
}

// Starts downloads for the named candidates and both team logos of every target. A candidate
// without an image passes an empty url, which DownloadPicture turns into the loading picture. Team
// "DMV" with suffix "_dark.png" gives the logo prefix followed by "dmv_dark.png".
void DataDispatcher::FetchPictures(const TargetsDataModel& model, std::string_view logoSuffix, bool seasonFeed) {
  for (const targets& target : model.targets) {
    for (const responses& r : target.responses)
      if (!r.metaData.playerName.empty()) GetTexture2DFromURL(r.metaData.playerImage.value_or(""));
    const std::string away = ContentHost() + std::string(kTeamLogoPrefix) + Lower(target.metaData.awayTeam) +
                             std::string(logoSuffix);
    const std::string home = ContentHost() + std::string(kTeamLogoPrefix) + Lower(target.metaData.homeTeam) +
                             std::string(logoSuffix);
    // The match feed asks for both logos regardless. A season target is skipped when both team
    // names are empty; one name is enough to request the pair.
    if (!seasonFeed) {
      GetTexture2DFromURL(away);
      GetTexture2DFromURL(home);
    } else if (!target.metaData.awayTeam.empty() || !target.metaData.homeTeam.empty()) {
      Info(away);
      GetTexture2DFromURL(away);
      GetTexture2DFromURL(home);
    }
  }
}

// A text that does not parse leaves the previous response in place. The new model is stored before
// the event, so a listener reading response sees the same list it was handed.
void DataDispatcher::OnMessageReceived(const std::string& message) {
  auto model = ParseTargetsDataModel(message);
  if (!model) {
    MessageRejected.Raise();
    return;
  }
  response = std::move(*model);
  FetchPictures(*response, "_dark.png", false);
  if (const Config* config = Config::Instance()) GetTexture2DFromURL(config->Model().motm.multipleWinners);
  TargetDataModelReceived.Raise(*response);
}

// Same path as the match list but with white logos, and a text that does not parse is dropped
// without an event. Since it fills response too, a later winners tally counts these targets.
void DataDispatcher::OnPotsMessageReceived(const std::string& message) {
  auto model = ParseTargetsDataModel(message);
  if (!model) return;
  response = std::move(*model);
  FetchPictures(*response, "_white.png", true);
  GetTexture2DFromURL(ContentHost() + std::string(kSeasonMultipleWinnersPath));
  PotsDataModelReceived.Raise(*response);
}

void DataDispatcher::OnUserScoreMessageReceived(const std::string& message) {
  auto model = ParseUserModel(message);
  if (!model) return;
  userModel = std::move(*model);
  UserModelReceived.Raise(*userModel);
}

void DataDispatcher::OnUserHistoryMessageReceived(const std::string& message) {
  auto model = ParseUserHistoryModel(message);
  if (!model) return;
  historyModel = std::move(*model);
  UserHistoryModelReceived.Raise(*historyModel);
}

// The prizes are handed to listeners and not kept here.
void DataDispatcher::OnUserPrizeMessageReceived(const std::string& message) {
  Info(message);
  auto model = ParseUserPrizes(message);
  if (!model) return;
  UserPrizesModelReceived.Raise(*model);
}

// The second event does not come from this message: the winners are tallied from the target list
// last stored in response, and the list is empty if none has arrived.
void DataDispatcher::OnLeaderboardMessageReceived(const std::string& message) {
  auto model = ParseLeaderboardModel(message);
  if (!model) return;
  leaderboardModel = std::move(*model);
  LeaderBoardModelReceived.Raise(*leaderboardModel);
  const auto players = OnPlayerLeaderBoard();
  LeaderBoardPlayersReceived.Raise(players);
}

void DataDispatcher::OnSoccerLeaderboardMessageReceived(const std::string& message) {
  auto model = ParseLeaderboardModel(message);
  if (!model) return;
  leaderboardModel = std::move(*model);
  LeaderBoardModelReceived.Raise(*leaderboardModel);
}

// Ties share the win: votes of 5, 5 and 3 give two winners, each with a score of 1. The maximum
// also counts unnamed candidates, who are then left out, so the result can be empty. With no votes
// the maximum stays 0 and every named candidate qualifies.
std::vector<LeaderboardPlayerDetails> DataDispatcher::WinningPlayer(const targets& target) {
  int64_t most = 0;
  for (const responses& r : target.responses) most = std::max(most, r.votes);
  std::vector<LeaderboardPlayerDetails> winners;
  for (const responses& r : target.responses) {
    if (r.votes != most || r.metaData.playerName.empty()) continue;
    winners.push_back({r.metaData.playerName, r.metaData.playerId, r.metaData.playerImage.value_or(""), 1});
  }
  return winners;
}

// Counts wins per player id over the stored targets, starting from a cleared list so repeated
// calls don't add up. If A and B tie in one match and B wins the next, the result is B with 2,
// then A with 1.
std::vector<LeaderboardPlayerDetails> DataDispatcher::OnPlayerLeaderBoard() {
  PlayerLeaderboard.clear();
  if (!response) {
    Terrace::Log::Error("response is null");
    return {};
  }
  for (const targets& target : response->targets) {
    for (const LeaderboardPlayerDetails& winner : WinningPlayer(target)) {
      auto it = std::find_if(PlayerLeaderboard.begin(), PlayerLeaderboard.end(),
                             [&](const LeaderboardPlayerDetails& p) { return p.PlayerID == winner.PlayerID; });
      if (it != PlayerLeaderboard.end()) {
        ++it->Score;  // name and head shot stay those of the first entry
      } else {
        PlayerLeaderboard.push_back(winner);
      }
    }
  }
  // Stable, so players with equal scores keep the order in which they first won.
  std::stable_sort(PlayerLeaderboard.begin(), PlayerLeaderboard.end(),
                   [](const LeaderboardPlayerDetails& a, const LeaderboardPlayerDetails& b) { return a.Score > b.Score; });
  return PlayerLeaderboard;
}

void DataDispatcher::GetTexture2DFromURL(std::string url) { StartCoroutine(DownloadPicture(std::move(url))); }

// Adds the fetcher component on first use and reuses it while it lives. It is given
// UltimateHeadshotLookup, which is where callers look for the picture after a download.
Terrace::PictureFetcher& DataDispatcher::Pictures() {
  if (Terrace::PictureFetcher* pictures = pictures_.Get()) return *pictures;
  // Kept on the device as downloaded; decoded on the workers within the pixel setting.
  const Terrace::DownloaderTraits traits{.deviceStore = true,
                                         .errorCheck = true,
                                         .tableReset = Terrace::TableReset::Never,
                                         .reportsCompletion = false};
  Terrace::PictureFetcher& made = gameObject().AddComponent<Terrace::PictureFetcher>(traits, UltimateHeadshotLookup());
  pictures_ = &made;
  return made;
}

Terrace::Task DataDispatcher::DownloadPicture(std::string url) {
  if (url.empty()) url = ContentHost() + std::string(kTeamLoadingPath);
  // A picture already in the map ends the call without raising ImageReady.
  if (UltimateHeadshotLookup().contains(url)) co_return;
  if (std::find(CurrentlyDownloading().begin(), CurrentlyDownloading().end(), url) != CurrentlyDownloading().end())
    co_return;  // the running download serves it
  // Listed before the first suspension, so a second request for the same url finds it. The copy in
  // fetching_ tells OnDestroy which entries belong to this component.
  CurrentlyDownloading().push_back(url);
  fetching_.push_back(url);
  co_await Pictures().Download(url);
  Forget(fetching_, url);
  Forget(CurrentlyDownloading(), url);  // nothing in the map: a later call tries again
  if (UltimateHeadshotLookup().contains(url)) ImageReady.Raise(url);
}

void DataDispatcher::GetBgAndInstructionsTexture2DFromURL(std::string bgURL, std::string instructionURL) {
  StartCoroutine(DownloadBackgrounds(std::move(bgURL), std::move(instructionURL)));
}

// Both pictures or no event: an empty url, a missing HTTP client or a failed download ends the
// coroutine quietly. The downloads run one after the other, and listeners get the background at
// index 0 and the instructions at index 1.
Terrace::Task DataDispatcher::DownloadBackgrounds(std::string bgURL, std::string instructionURL) {
  std::array<std::shared_ptr<Terrace::Texture>, 2> pictures;
  if (bgURL.empty()) co_await Terrace::NextFrame{};
  if (instructionURL.empty()) co_await Terrace::NextFrame{};
  if (bgURL.empty() || instructionURL.empty()) co_return;
  auto* http = player().services().Find<Terrace::HttpClient>();
  if (!http) co_return;
  co_await Pictures().Download(bgURL);
  auto background = UltimateHeadshotLookup().find(bgURL);
  if (background == UltimateHeadshotLookup().end()) co_return;
  // Taking a shared pointer now keeps the picture alive through the next wait, without relying on
  // an iterator into a map that other downloads may change.
  pictures[0] = background->second;
  co_await Pictures().Download(instructionURL);
  auto instructions = UltimateHeadshotLookup().find(instructionURL);
  if (instructions == UltimateHeadshotLookup().end()) co_return;
  pictures[1] = instructions->second;
  BgDownloaded.Raise(pictures);
}

}  // namespace MotmSubmodule
