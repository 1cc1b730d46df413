/*
 * Switches the full-screen panels and sets up shooter, sound and hints for the one that opens.
 * Button requests and game state changes both end in PanelMenager::OnPanelChange, which
 * deactivates the panels of other types and then activates the matching ones. Activation leads to
 * Panel::OnEnable, where the panel's type selects the touch, crowd, music and tutorial settings.
 */
#include "penalty/panels.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "penalty/game_logic.h"
#include "penalty/kit/goal_determine.h"
#include "penalty/kit/shoot.h"
#include "penalty/score_system.h"
#include "penalty/sound_manager.h"
#include "penalty/ui_manager.h"

namespace Penalty {

namespace {
void Music(Sounds sound) {
  if (auto* s = SoundManager::share()) s->playBackgroundMusic(sound);
}
}  // namespace

void Panel::OnEnable() {
  Shoot* shooter = game.kit.shooter.Get();
  UIManager* ui = game.ui.Get();
  GoalDetermine* judge = game.kit.judge.Get();
  switch (panelType) {
    case PanelType::Main:
      if (shooter) shooter->disableTouch();
      Music(Sounds::BG_Menu);
      break;
    case PanelType::Quit:
      // Both the game's sound manager and the player's audio service are silenced before the
      // player is told to quit.
      if (auto* sound = SoundManager::share()) sound->StopAll();
      if (auto* audio = player().services().Find<Terrace::Audio>()) audio->SilenceAll();
      player().Quit();
      break;
    case PanelType::Pause:
      if (shooter) shooter->disableTouch();
      // Pausing the tutorial leaves the music alone. Without a shooter this counts as normal play,
      // and the music changes.
      if (!(shooter && shooter->IsInTutorial())) Music(Sounds::BG_Crowd1);
      break;
    case PanelType::GameScene:
      if (shooter) {
        shooter->enableTouch();
        shooter->enableCrowd();
        // Clearing the flag ends the tutorial, so the next Tutorial panel starts from the
        // beginning instead of continuing.
        shooter->SetInTutorial(false);
        shooter->SetBallControlAllowed(true);
      }
      if (judge) judge->SetCornerMarkersActive(false);
      if (ui) ui->HideTutorialHint();
      Music(Sounds::BG_Crowd);
      break;
    case PanelType::GameOver:
      if (shooter) shooter->disableTouch();
      Music(Sounds::BG_Crowd1);
      break;
    case PanelType::Tutorial:
      StartOrContinueTutorial();
      break;
    default:
      break;
  }
}

void Panel::StartOrContinueTutorial() {
  Shoot* shooter = game.kit.shooter.Get();
  UIManager* ui = game.ui.Get();
  // The flag is still set when the panel returns from a pause, so only touch and the tutorial
  // image are restored and the score is kept.
  if (shooter && shooter->IsInTutorial()) {
    shooter->enableTouch();
    if (ui) ui->ShowTutorialImage();
    return;
  }
  if (shooter) {
    shooter->SetInTutorial(true);
    shooter->SetBallControlAllowed(false);
    shooter->enableTouch();
    shooter->disableCrowd();
  }
  if (auto* score = ScoreSystem::share()) score->SetTutorialScore(0);
  Terrace::Log::Info("Start Tutorial");
  if (ui) ui->ShowTutorialHint(0, "DESLIZA HACIA ARRIBA PARA TIRAR");
  if (auto* judge = game.kit.judge.Get()) judge->SetCornerMarkersActive(false);
}

void PanelMenager::Start() {
  // Called directly, so the menu opens and the other panels hide without waiting for an event.
  OnPanelChange(PanelType::Main);
  buttonChange_ = ChangePanelButton::PanelChange().Subscribe([this](PanelType t) { OnPanelChange(t); });
  if (auto* logic = GameLogic::share())
    stateChange_ = logic->GameStateChange.Subscribe([this](PanelType t) { OnPanelChange(t); });
}

// Both callbacks capture this, and their events belong to others that may outlive it, so they are
// cancelled here.
void PanelMenager::OnDestroy() {
  buttonChange_.Cancel();
  stateChange_.Cancel();
}

void PanelMenager::OnPanelChange(PanelType type) {
  current_ = type;
  // Hide first, then show, so the leaving panel's disable runs before the new one's enable.
  std::vector<Terrace::GameObject*> show;
  for (auto& weak : panels) {
    Terrace::GameObject* object = weak.Get();
    if (!object) continue;
    const Panel* panel = object->GetComponent<Panel>();
    // An object without a Panel counts as no match and is hidden. A type that no panel carries
    // hides them all.
    if (panel && panel->panelType == type) {
      show.push_back(object);
    } else {
      object->SetActive(false);
    }
  }
  for (auto* object : show) object->SetActive(true);
}

void ChangePanelButton::Start() {
  if (auto* button = GetComponent<Terrace::Button>()) Keep(button->OnClick.Subscribe([this] { OnButtonClick(); }));
}

void ChangePanelButton::OnButtonClick() { Request(objectivePanel); }

void ChangePanelButton::Request(PanelType panel) {
  auto* sound = SoundManager::share();
  // Entering GameScene plays the whistle and the click, other panels the click alone. Without a
  // sound manager the change is still raised.
  if (sound && panel == PanelType::GameScene) sound->playSoundSFX(Sounds::Whistle);
  if (sound) sound->playSoundSFX(Sounds::Button1);
  PanelChange().Raise(panel);
}

}  // namespace Penalty
