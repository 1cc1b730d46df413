/*
 * Events and per-frame polling meet here to drive the game's labels and pictures. Start subscribes
 * to the config, the image downloader, the score, the game flow and the swipe, so the `game` parts
 * must be set before it runs: a score or logic absent then is not subscribed to later. Pictures
 * travel from the config's addresses to the downloader and come back by address to become sprites.
 * Numbers are pulled from the score in Update instead. Button actions mostly click, adjust session
 * or tutorial state, and then hand a PanelType to GameLogic, which carries the state change.
 */
#include "penalty/ui_manager.h"

#include "platform/browser.h"
#include "platform/preference_store.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"

#include "common/images/slot_texture.h"
#include "engine/anim/tweens.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "penalty/game_logic.h"
#include "penalty/kit/shoot.h"
#include "penalty/kit/slow_motion.h"
#include "penalty/penalty_config.h"
#include "penalty/score_system.h"
#include "penalty/sound_manager.h"

namespace Penalty {

namespace {
// Writes only when the value differs, since Update calls this every frame and the text is usually
// unchanged.
void SetText(const Terrace::Weak<Terrace::Text>& label, const std::string& value) {
  if (auto* t = label.Get(); t && t->text != value) t->text = value;
}
// A child named "Text" wins, even over other labels below the image. Without one, the search
// includes inactive objects, so a hidden label is still found.
Terrace::Text* HintText(Terrace::Image* image) {
  if (!image) return nullptr;
  if (auto* child = image->transform().Find("Text")) return child->gameObject().GetComponent<Terrace::Text>();
  return image->gameObject().GetComponentInChildren<Terrace::Text>(Terrace::IncludeInactive::Yes);
}
}  // namespace

void UIManager::Start() {
  if (auto* config = Config::Instance()) configReady_ = config->ConfigReady.Subscribe([this] { DownloadImages(); });
  if (auto* downloader = ImageDownloader::Instance())
    imageDone_ = downloader->ImageDownloadingDone.Subscribe([this](const std::string& url) { AssignImages(url); });
  // Starts from the slot for no lives; Update replaces it once the score is there and the matching
  // picture has arrived.
  if (auto* life = PlayerLife.Get()) life->sprite = lives[0];
  _shareCard = ShareCardModel{};
  if (auto* loading = LoadingTextObject.Get()) loading->SetActive(true);
  // News from below: the score's goal messages and tutorial corner, the flow's hints.
  if (auto* score = game.score.Get()) {
    goalMessage_ = score->GoalScoreEvent.Subscribe([this](const std::string& m) { OnGoalMessage(m); });
    cornerScored_ = score->TutorialCornerScored.Subscribe([this] { HideTutorialHint(); });
  }
  if (auto* logic = game.logic.Get()) {
    hint_ = logic->TutorialHint.Subscribe([this](int index, const std::string& text) { ShowTutorialHint(index, text); });
    shotPreparing_ = logic->ShotPreparing.Subscribe([this] { ClearGoalResponse(); });
  }
  // Subscribed through Shoot itself rather than an instance, so this works even when the kit has
  // no shooter yet.
  swipe_ = Shoot::EventSwipeBegin().Subscribe([this] { HideTutorialHint(); });
}

void UIManager::OnDestroy() {
  configReady_.Cancel();
  imageDone_.Cancel();
  goalMessage_.Cancel();
  swipe_.Cancel();
}

// True implies the shooter exists, which is why callers use game.kit.shooter without a further
// check after it.
bool UIManager::InTutorial() const {
  const Shoot* shooter = game.kit.shooter.Get();
  return shooter && shooter->IsInTutorial();
}

void UIManager::Update() {
  const ScoreSystem* score = game.score.Get();
  if (!score) return;
  if (auto* life = PlayerLife.Get()) {
    const int n = score->UserLives();
    // The life count is the index: 2 lives show lives[2]. A count outside 0 to 3, or a picture not
    // yet downloaded, leaves the present sprite in place.
    if (n >= 0 && n <= 3 && lives[static_cast<size_t>(n)] && life->sprite != lives[static_cast<size_t>(n)])
      life->sprite = lives[static_cast<size_t>(n)];
  }
  const std::string best = std::to_string(score->HighScore());
  const std::string current = std::to_string(score->UserScore());
  SetText(HighScoreText, best);
  SetText(shareHighScoreText, best);
  SetText(ScoreText, current);
  SetText(GameOverScoreText, current);
  SetText(PauseScoreText, current);
  SetText(shareScoreText, current);
  _shareCard.Score = score->UserScore();
  _shareCard.HighScore = score->HighScore();
}

// Needs a live Config, as it is when ConfigReady calls this.
void UIManager::DownloadImages() {
  const auto& penalty = Config::Instance()->Model().penalty;
  // The position in the array is the number of lives. Both address lists are filled before any
  // request, because AssignImages recognises a finished picture by comparing with them.
  livesURL = {penalty.game.lifeImages_0, penalty.game.lifeImages_1, penalty.game.lifeImages_2,
              penalty.game.lifeImages_3};
  tutorialURL = {penalty.tutorial.arrow_straight, penalty.tutorial.arrow_curve};
  auto* downloader = ImageDownloader::Instance();
  if (!downloader) return;
  for (const auto& url : livesURL) downloader->GetTexture2DFromURL(url);
  for (const auto& url : tutorialURL) downloader->GetTexture2DFromURL(url);
}

// Runs for every finished download, so an address that is in neither list changes nothing.
void UIManager::AssignImages(const std::string& url) {
  auto texture = ImageDownloader::SeverAssets().find(url);
  if (texture == ImageDownloader::SeverAssets().end() || !texture->second) return;
  // Goes through all slots without stopping at a match: if 1 and 2 lives share an address, one
  // download fills both.
  for (size_t i = 0; i < livesURL.size(); ++i)
    if (livesURL[i] == url) lives[i] = Terrace::WholeTextureSprite(texture->second);
  if (url == tutorialURL[0]) {
    tutorialImages[0] = Terrace::WholeTextureSprite(texture->second);
  } else if (url == tutorialURL[1]) {
    tutorialImages[1] = Terrace::WholeTextureSprite(texture->second);
  }
}

void UIManager::Click() {
  if (auto* sound = game.sound.Get()) sound->playSoundSFX(Sounds::Button1);
}

void UIManager::Raise(PanelType type) {
  if (auto* logic = game.logic.Get()) logic->ChangeState(type);
}

void UIManager::StartGame() {
  Click();
  if (auto* logic = game.logic.Get()) logic->GenerateSessionID();
  Raise(PanelType::GameScene);
}

// The session ID is renewed and the game reset before the panel changes. A restart during the
// tutorial leads back to the Tutorial panel, any other to GameScene.
void UIManager::RestartGame() {
  player().resources().UnloadUnused();
  Click();
  GameLogic* logic = game.logic.Get();
  if (logic) {
    logic->GenerateSessionID();
    logic->Reset(true, true);
  }
  if (InTutorial()) {
    game.kit.shooter->SetInTutorial(false);
    Raise(PanelType::Tutorial);
  } else {
    Raise(PanelType::GameScene);
  }
}

void UIManager::ExitToMenu() {
  player().resources().UnloadUnused();
  // Stored ahead of Reset, so the stored best score cannot depend on what the reset does to the
  // score.
  ScoreSystem::StoreBestScore(player());
  Click();
  if (auto* logic = game.logic.Get()) logic->Reset(true, true);
  if (InTutorial()) {
    game.kit.shooter->SetInTutorial(false);
    if (auto* score = game.score.Get()) score->SetTutorialScore(0);
  }
  Raise(PanelType::Main);
}

void UIManager::PauseGame() {
  Click();
  Raise(PanelType::Pause);
}

// PauseGame keeps no note of where it came from; the shooter's tutorial flag decides which panel
// to return to.
void UIManager::ResumeGame() {
  Click();
  Raise(InTutorial() ? PanelType::Tutorial : PanelType::GameScene);
}

void UIManager::ViewLeaderBoard() {
  Click();
  Raise(PanelType::LeaderBoards);
}

void UIManager::ViewGameSettings() {
  Click();
  Raise(PanelType::Settings);
}

void UIManager::ViewTutorial() {
  Click();
  Raise(PanelType::Tutorial);
}

void UIManager::ShareScore() {
  Click();
  if (auto* card = ShareCardScreen::share()) card->ShareScore.Raise();
}

void UIManager::ExitGame() {
  ScoreSystem::StoreBestScore(player());
  Click();
  player().Quit();
}

// Without a config the address is empty and is still passed to the browser service. A failed
// opening is only logged.
void UIManager::OpenContestURL() {
  const Config* config = Config::Instance();
  const std::string url = config ? config->Model().penalty.contestUrl : std::string();
  Terrace::Log::Info("Open URL: " + url);
  auto* browser = player().services().Find<Terrace::BrowserService>();
  if (!browser) return;
  if (Terrace::Status opened = browser->OpenURL(url); !opened) Terrace::Log::Warning("Open URL: " + opened.ErrorText());
}

void UIManager::LeaveToClubApp() {
  ScoreSystem::StoreBestScore(player());
  Click();
  player().resources().UnloadUnused();
  if (auto* prefs = player().services().Find<Terrace::PreferenceStore>()) Terrace::PrefKeys::scene_id.Write(*prefs, -1);
  Terrace::Log::Info("Leaving the penalty game");
  // Comes last, so the best score and scene_id are already written when the host takes over.
  Terrace::HostHandOff(player(), kPenaltyDispatcherActivity);
}

// Outside the tutorial a press does nothing, not even the click sound.
void UIManager::SkipTutorial() {
  if (!InTutorial()) return;
  Click();
  // Cleared before the reset and the panel change, so both run with the tutorial already over.
  game.kit.shooter->SetInTutorial(false);
  if (auto* score = game.score.Get()) score->SetTutorialScore(0);
  if (GameLogic* logic = game.logic.Get()) {
    logic->GenerateSessionID();
    logic->Reset(true, true);
  }
  Raise(PanelType::GameScene);
}

void UIManager::ShowTutorialHint(int index, const std::string& text) {
  Terrace::Image* image = TutorialImage.Get();
  if (!image) return;
  image->gameObject().SetActive(true);
  // An index other than 0 or 1, or a picture not yet downloaded, keeps the previous picture while
  // the text below still changes.
  if (index >= 0 && index < 2 && tutorialImages[static_cast<size_t>(index)])
    image->sprite = tutorialImages[static_cast<size_t>(index)];
  if (auto* t = HintText(image)) t->text = text;
}

void UIManager::HideTutorialHint() {
  if (auto* image = TutorialImage.Get()) image->gameObject().SetActive(false);
}

void UIManager::ShowTutorialImage() {
  if (auto* image = TutorialImage.Get()) image->gameObject().SetActive(true);
}

void UIManager::ClearGoalResponse() {
  if (auto* t = GoalResponseText.Get()) t->text.clear();
}

void UIManager::OnGoalMessage(const std::string& message) {
  Terrace::Text* label = GoalResponseText.Get();
  if (!label) return;
  const SlowMotion* slow = game.kit.slowMotion.Get();
  auto* tweens = player().services().Find<Terrace::Tweens>();
  if (!(slow && slow->_slowMotion)) {
    if (tweens) {
      // Ends a reveal still running on this label; otherwise two tweens would write their own
      // partial texts into it.
      tweens->KillAll(*label);
      // The tween's callback holds the label weakly, so a label destroyed during the reveal is
      // skipped.
      Terrace::Weak<Terrace::Text> weak(label);
      tweens->Text(*label, [weak](const std::string& s) {
        if (auto* t = weak.Get()) t->text = s;
      }, message, 1.0f);
    } else {
      label->text = message;
    }
  }
  // Restarts the countdown for each message. With messages at 0 s and 1 s, the first clear would
  // otherwise fall at 1.5 s and wipe the second after half a second; now it is cleared at 2.5 s.
  CancelInvoke(&UIManager::ClearGoalResponse);
  Invoke(&UIManager::ClearGoalResponse, 1.5f);
}

}  // namespace Penalty
