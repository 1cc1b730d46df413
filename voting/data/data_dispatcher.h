// `DataDispatcher`: between the data fetcher and the voting screens. It owns the user's
// identity for every voting request, parses each body into its model and keeps the
// latest ones, derives the player leaderboard from the match list, fetches the pictures
// the models name into a run-long picture map (kept on the device under "headshots/"),
// and raises one typed event per model, so screens never see raw text. A scene
// component; the builder hands it its fetcher. The document itself goes into `Config`.
#pragma once

#include <array>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/documents/voting/voting_data_model.h"
#include "common/images/image_downloader_core.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/single_instance.h"
#include "engine/core/task.h"

namespace Terrace {
class Texture;
}

namespace MotmSubmodule {

class DataFetcher;

// Pictures on the content host that stand in for what the data does not name.
inline constexpr std::string_view kTeamLoadingPath = "/pqx/shared/pqx_dmv/images/fisk_predictor/team_loading.png";
inline constexpr std::string_view kSeasonMultipleWinnersPath =
    "/pqx/shared/pqx_dmv/images/fisk_predictor/multiple_winners.png";
// Team logos on the logo host: prefix + team code in lower case + "_dark.png" / "_white.png".
inline constexpr std::string_view kTeamLogoPrefix = "/kzq/shared/logos/esp_";

class DataDispatcher final : public Terrace::Component, public Terrace::SingleInstance<DataDispatcher> {
 public:
  Terrace::Event<const TargetsDataModel&> TargetDataModelReceived;
  Terrace::Event<const TargetsDataModel&> PotsDataModelReceived;
  Terrace::Event<const LeaderboardModel&> LeaderBoardModelReceived;
  Terrace::Event<const std::vector<LeaderboardPlayerDetails>&> LeaderBoardPlayersReceived;
  Terrace::Event<const UserModel&> UserModelReceived;
  Terrace::Event<const UserHistoryModel&> UserHistoryModelReceived;
  Terrace::Event<const UserPrizes&> UserPrizesModelReceived;
  Terrace::Event<const std::string&> ImageReady;  // a URL entered the picture map; no subscriber
  // A document or match list body that does not parse (the loading screen tells the fan).
  Terrace::Event<> ConfigRejected;
  Terrace::Event<> MessageRejected;

  std::string Username;  // user name for requests
  std::string Email;     // e-mail for requests
  std::string VaskID;    // account id for requests
  std::string UserVoteForPlayerOfSeason;  // not used

  // The last match list or season feed, whichever came last.
  std::optional<TargetsDataModel> response;
  // URL -> picture for the player's whole run, shared by its dispatchers; the cards look up here.
  static Terrace::TextureTable& UltimateHeadshotLookup() { return Terrace::PlayerLocal<struct UltimateHeadshotLookupKey, Terrace::TextureTable>(); }
  // Picture downloads in flight.
  static std::vector<std::string>& CurrentlyDownloading() { return Terrace::PlayerLocal<struct CurrentlyDownloadingKey, std::vector<std::string>>(); }

  std::optional<UserModel> userModel;
  std::optional<UserHistoryModel> historyModel;
  std::optional<LeaderboardModel> leaderboardModel;

  // The background and instruction pictures of the season screens (slot 0, slot 1).
  Terrace::Event<const std::array<std::shared_ptr<Terrace::Texture>, 2>&> BgDownloaded;

  // The working table of the player leaderboard, in the order players were first added.
  std::vector<LeaderboardPlayerDetails> PlayerLeaderboard;

  // The device's unique identifier, written into the identity at start; the scene
  // builder sets it (DeviceUniqueIdentifier of the player's data folder).
  std::string deviceUniqueIdentifier;
  // The fetcher this dispatcher answers for, below it: the builder hands it over; the
  // dispatcher subscribes to its bodies at start and lends it the identity.
  Terrace::Weak<DataFetcher> fetcher;

  void OnConfigReceived(const std::string& message);
  void OnMessageReceived(const std::string& message);
  void OnPotsMessageReceived(const std::string& message);
  void OnUserScoreMessageReceived(const std::string& message);
  void OnUserHistoryMessageReceived(const std::string& message);
  void OnUserPrizeMessageReceived(const std::string& message);
  void OnLeaderboardMessageReceived(const std::string& message);
  void OnSoccerLeaderboardMessageReceived(const std::string& message);

  std::vector<LeaderboardPlayerDetails> OnPlayerLeaderBoard();
  static std::vector<LeaderboardPlayerDetails> WinningPlayer(const targets& target);

  // Fetches a URL into the picture map (from the device store when it is there); runs
  // on this dispatcher.
  void GetTexture2DFromURL(std::string url);
  void GetBgAndInstructionsTexture2DFromURL(std::string bgURL, std::string instructionURL);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  // The downloader on UltimateHeadshotLookup: made on first use, on this object.
  Terrace::PictureFetcher& Pictures();
  Terrace::Task DownloadPicture(std::string url);
  Terrace::Task DownloadBackgrounds(std::string bgURL, std::string instructionURL);
  // The fetched pictures of a match list or season feed, then its event.
  void FetchPictures(const TargetsDataModel& model, std::string_view logoSuffix, bool seasonFeed);
  std::string ContentHost() const;

  // URLs this dispatcher's tasks are fetching: released from CurrentlyDownloading() if
  // the dispatcher goes first, so the next scene's dispatcher can fetch them.
  std::vector<std::string> fetching_;
  Terrace::Weak<DataFetcher> lent_;  // the fetcher that reads this dispatcher's identity
  Terrace::Weak<Terrace::PictureFetcher> pictures_;
};

}  // namespace MotmSubmodule
