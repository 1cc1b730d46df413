// `DataFetcher`: the voting feature's client for every read of the club's services (the
// document, the match list, the season feeds, the user's score, history and prize, the
// leaderboards). It builds and signs each request, waits for it on the frame loop and
// hands the raw body on through an event; it parses nothing (the data dispatcher does).
// It keeps the last match list and the user's history in the save files so the next
// start can show them before the network answers. A scene component; the data dispatcher
// above it and the screens reach it through the scene's record.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/documents/voting/voting_routes.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/single_instance.h"
#include "engine/core/task.h"
#include "engine/core/task_scheduler.h"

namespace Terrace {
class HttpOperation;
struct HttpRequest;
}  // namespace Terrace

namespace MotmSubmodule {

// The identity's placeholders: signed requests are not made while it holds them.
inline constexpr std::string_view kUndefinedUserName = "UserNameIsNotDefined";
inline constexpr std::string_view kUndefinedEmail = "EmailIsNotDefined";

// Paths on the game service and the video host that the document does not name.
// kSoccerLeaderboardPath and kSeasonFeedPath: common/documents/voting/voting_routes.h.
inline constexpr std::string_view kPlayerOfTheSeasonFeedQuery = "?v=2";
inline constexpr std::string_view kGoalOfTheSeasonFeedPath = "/ud/shared/trn/videos/gots.json";
// Save-file name of the last match list.
inline constexpr std::string_view kStoredTargetsFile = "targets";

// Who the signed requests speak for: the identity the data dispatcher keeps.
struct Requester {
  std::string username;
  std::string email;
  std::string vaskId;
};

class DataFetcher final : public Terrace::Component, public Terrace::SingleInstance<DataFetcher> {
 public:
  // Reads the requester when a request is made; the data dispatcher above installs it on
  // its start and takes it back when it goes. Unset, the identity reads as unknown.
  std::function<Requester()> requester;

  Terrace::Event<const std::string&> MessageReceived;   // the match list's body
  Terrace::Event<const std::string&> ConfigReceived;    // the document's body
  Terrace::Event<const std::string&> UserScoreReceived;
  Terrace::Event<const std::string&> UserHistoryReceived;
  Terrace::Event<const std::string&> UserPrizeReceived;
  Terrace::Event<const std::string&> PotsMessageReceived;  // the season-voting feed
  Terrace::Event<const std::string&> GotsMessageReceived;  // the season video feed
  Terrace::Event<> StartMoTM;              // bound to OnStartMoTM
  Terrace::Event<> GetCongif;              // bound to OnGetConfig; nothing raises it
  Terrace::Event<> StartPots;              // bound to OnStartPots
  Terrace::Event<> LeaderBoardData;        // bound to OnLeaderboardData
  Terrace::Event<> SoccerLeaderBoardData;  // declared only
  Terrace::Event<> StartGots;              // declared only
  Terrace::Event<const std::string&> LeaderboardMessageReceived;
  Terrace::Event<const std::string&> SoccerLeaderboardMessageReceived;
  Terrace::Event<> FetchUserScore;                     // declared only
  Terrace::Event<const std::string&> GetUserPrizes;  // target name; bound to OnGetUserPrizes
  // A failed document or match list request, with the error text (the loading screen
  // tells the fan and offers a retry).
  Terrace::Event<const std::string&> ConfigFailed;
  Terrace::Event<const std::string&> MessageFailed;

  std::string configURL;
  std::string dataURL;
  std::string userPrizeData;
  std::string userHistoryData;
  std::string userScoreData;
  std::string leaderboardDataURL;
  std::string soccerLeaderboardURL;
  std::string playerOfTheSeasonFeedURL;
  std::string goalOfTheSeasonFeedURL;
  bool isUserScoreReceived = false;    // the last user score answer was usable; not read
  bool isUserHistoryReceived = false;  // likewise for the history

  void OnGetConfig();
  void OnStartMoTM();
  void OnStartPots();
  void OnStartGots();
  void GetUserScore();
  void GetUserHistory();
  void OnGetUserPrizes(const std::string& targetName);
  void OnLeaderboardData();
  void OnSoccerLeaderboardData();
  // Asks for the match list again (raises StartMoTM).
  void RefreshData();

  // SHA-512 of the text's UTF-8 bytes as 128 lower-case hexadecimal digits.
  static std::string GetSHA512_Managed(std::string_view text);
  // Whole seconds since 1970-01-01 00:00 UTC, in decimal.
  static std::string Timestamp();

  // Requests started and not yet completed or cancelled.
  size_t PendingRequests() const { return pending_.size(); }

 protected:
  void Awake() override;
  void Start() override;

 private:
  struct Pending {
    std::shared_ptr<Terrace::HttpOperation> operation;
    Terrace::TaskId task{};
    bool document = false;
  };
  enum class Completion { Config, Targets, Pots, Gots, UserScore, UserHistory, UserPrize, Leaderboard, Soccer };

  void OnConfigReady();
  void Send(Terrace::HttpRequest request, Completion completion);
  // Ends every pending request but the document's; their completion steps never run. The
  // document is asked for once: a feed refresh that dropped it would leave the feature
  // waiting for ever.
  void CancelPending();
  Terrace::Task Wait(std::shared_ptr<Terrace::HttpOperation> operation, Completion completion);
  void Complete(Completion completion, const std::string& body);
  // Whether the identity allows signed requests (a dispatcher without placeholders).
  bool IdentityKnown() const;
  std::string SigningSecret() const;

  std::vector<Pending> pending_;
};

}  // namespace MotmSubmodule
