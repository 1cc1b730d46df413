/*
 * Turns the goal judge's verdicts into score, lives, messages and the out-of-lives event, and
 * posts goals to the configured address. Start ties DetermineResult to the finished-shot event; a
 * goal outside the tutorial goes on to PostDataToServer, which has the free functions build body,
 * signature and address, then leaves the wait to a coroutine. A profile must have come in through
 * SetProfile before a goal can be posted, and SCORE_URL is filled when the config reports ready.
 * The best score stays in memory until StoreBestScore writes it to the preferences.
 */
#include "penalty/score_system.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "host/preference_keys.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/shoot.h"
#include "penalty/penalty_config.h"
#include "penalty/text_util.h"
#include "platform/digests.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/settings.h"

namespace Penalty {

using Terrace::Log::Info;

std::string FirstCharacter(std::string_view text) {
  // Empty text has no index 0 to decode, so it ends here. The decoded step's length counts bytes:
  // "É" takes two, and cutting after one would leave a broken UTF-8 sequence in the JSON body.
  if (text.empty()) return {};
  const auto step = Terrace::DecodeUtf8At(text, 0);
  return std::string(text.substr(0, step.length));
}

std::string SubmittedUserName(std::string_view firstName, std::string_view lastName) {
  return FirstCharacter(firstName) + " " + std::string(lastName);
}

namespace {
// Adds the surrounding quotes itself, which is why the literals in ScoreBody stop right after a
// colon.
void AppendString(std::string& out, std::string_view value) { Terrace::Json::detail::AppendQuoted(out, value); }
}  // namespace

std::string ScoreBody(std::string_view userName, std::string_view userEmail, std::string_view sessionId,
                      std::string_view score, std::string_view targetName) {
  // The service receives exactly this spacing: a blank after the first colon and after
  // valid's colon, nothing else.
  std::string out = "{\"user\": {\"userName\":";
  AppendString(out, userName);
  out += ",\"userEmail\":";
  AppendString(out, userEmail);
  out += ",\"sessionId\":";
  AppendString(out, sessionId);
  out += ",\"score\":{\"score\":";
  AppendString(out, score);
  out += ",\"targetName\":";
  AppendString(out, targetName);
  // The three braces close score, user and the outer object. Here valid is a bare number, while
  // the score above goes out as a quoted string.
  out += ",\"valid\": 1}}}";
  return out;
}

std::string ScoreSignatureInput(std::string_view userName, std::string_view storedEmail, std::string_view sessionId,
                                std::string_view score, std::string_view targetName, std::string_view secret,
                                std::string_view ts) {
  std::string input;
  // The order is part of the signature: swapping two fields changes the hash even though the same
  // values go in.
  input.append(userName).append(storedEmail).append(sessionId).append(score).append(targetName).append(secret).append(ts);
  return input;
}

std::string GetSHA512_Managed(std::string_view text_to_encrypt) {
  return Terrace::Sha512Hex(Terrace::ToAscii(text_to_encrypt));
}

ScoreSubmission BuildScoreSubmission(std::string_view firstName, std::string_view lastName,
                                     std::string_view storedEmail, std::string_view sessionId, int score,
                                     std::string_view targetName, std::string_view secret, std::string_view scoreUrl,
                                     int32_t ts) {
  ScoreSubmission s;
  s.userName = SubmittedUserName(firstName, lastName);
  // Converted once, so body and signature carry the same digits.
  const std::string scoreText = std::to_string(score);
  // The body takes the e-mail trimmed, while the signature below takes it as stored; for an
  // address with outer blanks the two differ.
  s.body = ScoreBody(s.userName, Trim(storedEmail), sessionId, scoreText, targetName);
  // Must be set before sign and url, since both read it. The hashed time and the one in the query
  // are thus the same string, even if the clock moves on meanwhile.
  s.ts = std::to_string(ts);
  s.sign = GetSHA512_Managed(ScoreSignatureInput(s.userName, storedEmail, sessionId, scoreText, targetName, secret, s.ts));
  s.url = std::string(scoreUrl) + "?ts=" + s.ts + "&sign=" + s.sign;
  return s;
}

int32_t UnixSecondsNow() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return static_cast<int32_t>(seconds);
}

void ScoreSystem::Start() {
  verdict_ = GoalDetermine::EventFinishShoot().Subscribe([this](bool isGoal, Area area) { EventShootFinish(isGoal, area); });
  PrepareUserInfo();
  if (auto* config = Config::Instance()) configReady_ = config->ConfigReady.Subscribe([this] { OnConfigReady(); });
}

// The event is reached through GoalDetermine itself, not through an object this component owns,
// and the handler holds a bare `this`; cancelling keeps a later verdict from calling into a
// destroyed component.
void ScoreSystem::OnDestroy() { verdict_.Cancel(); }

// The stored best score is read in just when there is no score address. With an address,
// _highScore keeps what this session has reached, starting from 0.
void ScoreSystem::OnConfigReady() {
  const auto& penalty = Config::Instance()->Model().penalty;
  if (penalty.scoreURL.empty())
    _highScore = Terrace::PrefKeys::rbw_soccergame_hs.Read(player().services().Get<Terrace::PreferenceStore>());
  SCORE_URL = penalty.scoreURL;
}

// Replaces the profile but leaves userInfo alone: names and e-mail there stay as PrepareUserInfo
// last built them, and PostDataToServer refreshes its session id.
void ScoreSystem::SetProfile(PlayerProfile profile) { profile_ = std::move(profile); }

void ScoreSystem::PrepareUserInfo() {
  userInfo = {};
  userInfo.userName = profile_.firstName + "+" + profile_.lastName;
  userInfo.userEmail = profile_.email;
  userInfo.sessionId = profile_.sessionId;
  if (const Config* config = Config::Instance()) userInfo.scoreInfo.targetName = config->Model().penalty.targetName;
}

template <size_t N>
void ScoreSystem::RaiseMessage(const std::array<std::string, N>& messages) {
  // Both ends of the distribution are included, so N - 1 is the last index; a one-entry list such
  // as extraLifeMessage yields index 0 each time.
  std::uniform_int_distribution<size_t> pick(0, N - 1);
  GoalScoreEvent.Raise(messages[pick(random_)]);
}

void ScoreSystem::DetermineResult(bool isGoal, Area area) {
  const bool corner = IsCornerArea(area);
  const Shoot* shooter = game.kit.shooter.Get();
  // Tutorial shots end in this branch: they touch neither score, lives, shot count nor server. A
  // corner goal also takes the judge's corner markers away before the UI is told.
  if (shooter && shooter->IsInTutorial()) {
    if (isGoal) {
      _tutorialScore += 1;
      if (corner) {
        if (auto* judge = game.kit.judge.Get()) judge->SetCornerMarkersActive(false);
        TutorialCornerScored.Raise();
      }
    }
    return;
  }
  if (isGoal) {
    _userScore += 1;
    if (_userScore >= _highScore) _highScore = _userScore;
    // Sends 1 for this goal, not the running total in _userScore.
    PostDataToServer(1);
    if (!corner) {
      // Lives grow by corner goals while two or fewer are held: 2 becomes 3, and at 3 the
      // condition fails, which keeps the cap.
      RaiseMessage(normalGoalMessage);
    } else if (_userLives <= 2) {
      RaiseMessage(extraLifeMessage);
      _userLives += 1;
    }
    shouldResetPositon = true;
  } else {
    RaiseMessage(missedGoalMessage);
    // Tested before the decrement, so lives count the misses still forgiven. With 1 life, a miss
    // leaves 0 and the next shot stays on the same spot; the miss after that raises OutOfLives and
    // lives never go below 0.
    if (_userLives == 0) {
      OutOfLives.Raise();
    } else {
      _userLives -= 1;
      shouldResetPositon = false;
    }
  }
  _shotsCount += 1;
}

// The best score and the tutorial score outlive a reset.
void ScoreSystem::ScoreReset() {
  _shotsCount = 0;
  _userScore = 0;
  _userLives = 0;
}

void ScoreSystem::PostDataToServer(int score) {
  // A blank first name means there is nobody to submit for, so nothing is sent; score and lives
  // were already updated by the caller.
  if (Trim(profile_.firstName).empty()) return;
  userInfo.sessionId = profile_.sessionId;
  const Terrace::Settings* settings = player().services().Find<Terrace::Settings>();
  const Config* config = Config::Instance();
  const std::string targetName = config ? config->Model().penalty.targetName : std::string();
  const ScoreSubmission s =
      BuildScoreSubmission(profile_.firstName, profile_.lastName, profile_.email, profile_.sessionId,
                           score, targetName, settings ? settings->secretPenalty : std::string(), SCORE_URL,
                           UnixSecondsNow());
  Info(s.body);
  auto* http = player().services().Find<Terrace::HttpClient>();
  if (!http) {
    Info("no HTTP client");
    return;
  }
  auto request = Terrace::HttpRequest::Post(s.url, s.body, "application/json");
  request.Header("X-Quillon-Ticket", profile_.ssoTicket);
  StartCoroutine(WaitForRequest(http->Send(std::move(request))));
}

// Takes the shared pointer by value: the coroutine's frame then keeps the operation alive across
// the wait, after PostDataToServer has returned.
Terrace::Task ScoreSystem::WaitForRequest(std::shared_ptr<Terrace::HttpOperation> request) {
  co_await request;
  // Empty on success; an answer outside 2xx reads as its status line.
  Info(request->FailureText());
}

void ScoreSystem::StoreBestScore(Terrace::Player& player) {
  const ScoreSystem* score = share();
  auto* prefs = player.services().Find<Terrace::PreferenceStore>();
  if (!score || !prefs) return;
  // Compares with the stored value first, because the session's best may be lower: stored 12
  // against 9 stays 12, and a tie writes nothing.
  if (Terrace::PrefKeys::rbw_soccergame_hs.Read(*prefs) < score->HighScore())
    Terrace::PrefKeys::rbw_soccergame_hs.Write(*prefs, score->HighScore());
}

}  // namespace Penalty
