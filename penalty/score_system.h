// Scoring, lives and the score submission: each verdict of the goal judge becomes points,
// extra lives (top-corner goals, at most three), a message and, on a miss without lives,
// the end of the game; every goal is posted to the game service as a signed request.
// One per scene (`share`), reading the kit through the scene's ShootingKit. The request's
// text pieces are free functions so the body and the signature can be checked byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/single_instance.h"
#include "engine/core/task.h"
#include "penalty/penalty_parts.h"
#include "common/documents/penalty/leaderboard_records.h"

enum class Area;

namespace Terrace {
class HttpOperation;
class Player;
}  // namespace Terrace

namespace Penalty {

// The signed-in player as the host's preference keys give it, with this game's session.
struct PlayerProfile {
  std::string firstName, lastName, email, ssoTicket, sessionId;
};

// The player as the score system knows it; only sessionId changes after it is built.
struct User {
  std::string userName;   // first name + "+" + last name
  std::string userEmail;
  std::string sessionId;
  ScoreInfo scoreInfo;    // its targetName is the contest
};

// The pieces of one submission.
struct ScoreSubmission {
  std::string userName;  // first character of the first name, a blank, the last name
  std::string body;      // the JSON body, exact bytes
  std::string ts;        // whole seconds since 1970 UTC
  std::string sign;      // SHA-512 of the ASCII signature input, lower-case hex
  std::string url;       // SCORE_URL?ts=...&sign=...
};

// The first character (a whole UTF-8 code point) of a text, or "".
std::string FirstCharacter(std::string_view text);
// The submitted user name: FirstCharacter(firstName) + " " + lastName.
std::string SubmittedUserName(std::string_view firstName, std::string_view lastName);
// {"user": {"userName":"…","userEmail":"…","sessionId":"…","score":{"score":"…","targetName":"…","valid": 1}}}
std::string ScoreBody(std::string_view userName, std::string_view userEmail, std::string_view sessionId,
                      std::string_view score, std::string_view targetName);
// The signature input before ASCII encoding: user name, e-mail as stored, session id,
// score, contest, secret, ts, without separators.
std::string ScoreSignatureInput(std::string_view userName, std::string_view storedEmail, std::string_view sessionId,
                                std::string_view score, std::string_view targetName, std::string_view secret,
                                std::string_view ts);
// SHA-512 over the 7-bit ASCII form of the text (other characters become "?").
std::string GetSHA512_Managed(std::string_view text_to_encrypt);
// The whole submission for these values.
ScoreSubmission BuildScoreSubmission(std::string_view firstName, std::string_view lastName,
                                     std::string_view storedEmail, std::string_view sessionId, int score,
                                     std::string_view targetName, std::string_view secret, std::string_view scoreUrl,
                                     int32_t ts);
// Whole seconds since 1970-01-01 00:00:00 UTC, truncated to a signed 32-bit number.
int32_t UnixSecondsNow();

class ScoreSystem final : public Terrace::Component, public Terrace::SingleInstance<ScoreSystem> {
 public:
  static ScoreSystem* share() { return Instance(); }

  std::array<std::string, 6> normalGoalMessage{"¡GOL!", "¡GOLAZO!", "¡Increíble!", "", "", ""};
  std::array<std::string, 6> specialGoalMessage{"¡Qué Belleza!", "¡Wow!", "¡Magnifíco!", "", "", ""};
  std::array<std::string, 8> missedGoalMessage{"¡Fallaste!", "¡Mala suerte!", "", "", "", "", "", ""};
  std::array<std::string, 1> extraLifeMessage{"¡Vida extra!"};
  bool shouldResetPositon = true;
  User userInfo;
  std::string SCORE_URL;
  Terrace::Event<std::string> GoalScoreEvent;
  // A miss with no lives left: the game is over (the flow above shows its panel).
  Terrace::Event<> OutOfLives;
  // A corner goal in the tutorial: its hint has done its work (the UI hides it).
  Terrace::Event<> TutorialCornerScored;
  PenaltyParts game;  // handed over by the scene builder

  int ShotsCount() const { return _shotsCount; }
  int UserScore() const { return _userScore; }
  int UserLives() const { return _userLives; }
  int HighScore() const { return _highScore; }
  int TutorialScore() const { return _tutorialScore; }
  void SetTutorialScore(int value) { _tutorialScore = value; }
  // Whether the next shot is placed on a new spot (the flow sets it on its panel changes).
  void SetShouldResetPosition(bool value) { shouldResetPositon = value; }

  void EventShootFinish(bool isGoal, Area area) { DetermineResult(isGoal, area); }
  void DetermineResult(bool isGoal, Area area);
  void ScoreReset();
  void PrepareUserInfo();
  // The signed-in player the submissions speak for; the flow hands it down whenever it
  // reads the profile or starts a session.
  void SetProfile(PlayerProfile profile);
  const PlayerProfile& Profile() const { return profile_; }
  void PostDataToServer(int score);

  // Writes the best score to rbw_soccergame_hs when it beats the stored one.
  static void StoreBestScore(Terrace::Player& player);

  // Seeds the message draws (headless runs repeat; tests pick their draws).
  void SeedMessages(uint32_t seed) { random_.seed(seed); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  template <size_t N>
  void RaiseMessage(const std::array<std::string, N>& messages);
  Terrace::Task WaitForRequest(std::shared_ptr<Terrace::HttpOperation> request);
  void OnConfigReady();

  int _shotsCount = 0;
  int _userScore = 0;
  int _userLives = 0;
  int _highScore = 0;
  int _tutorialScore = 0;
  std::mt19937 random_{7u};
  PlayerProfile profile_;
  Terrace::Subscription verdict_;
  Terrace::Subscription configReady_;
};

}  // namespace Penalty
