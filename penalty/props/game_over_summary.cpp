#include "penalty/props/game_over_summary.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "penalty/penalty_config.h"
#include "penalty/props/shot_outcome.h"
#include "penalty/score_system.h"
#include "platform/preference_store.h"

namespace Penalty {

// The verdict that ends the game shows this panel before every listener has heard it;
// the card is filled on the next step, when the shot's ending is settled.
void GameOverSummary::OnEnable() { pending_ = true; }

void GameOverSummary::Update() {
  if (!pending_) return;
  pending_ = false;
  Fill();
}

void GameOverSummary::Fill() {
  const PenaltyTexts texts = CurrentTexts(player());
  const ShotOutcome* shot = outcome.Get();
  const ShotEnding last = shot ? shot->LastEnding() : ShotEnding::Wide;
  const std::string& how = last == ShotEnding::Saved     ? texts.saved
                           : last == ShotEnding::Post    ? texts.post
                           : last == ShotEnding::Blocked ? texts.blocked
                           : last == ShotEnding::Wide    ? texts.wide
                                                         : std::string();
  if (auto* t = reason.Get()) t->text = texts.noLives;
  if (auto* t = ending.Get()) t->text = how;

  const ScoreSystem* score = ScoreSystem::share();
  const int goals = score ? score->UserScore() : 0;
  const auto* prefs = player().services().Find<Terrace::PreferenceStore>();
  const int stored = prefs ? Terrace::PrefKeys::rbw_soccergame_hs.Read(*prefs) : 0;
  const int fanBest = std::max(stored, score ? score->HighScore() : 0);
  // A game that beat the device's record says so in place of the best score (the same number).
  const bool newRecord = goals > 0 && goals > stored && goals >= fanBest;
  if (auto* t = best.Get()) t->text = newRecord ? std::string() : texts.bestScore + "  " + std::to_string(fanBest);
  if (auto* t = record.Get()) t->text = newRecord ? texts.newRecord : std::string();
}

}  // namespace Penalty
