/*
 * The integer overload formats its number and calls the text one, so both share the same handling
 * of missing labels.
 */
#include "penalty/props/score_card_view.h"

#include <string>

#include "engine/ui/text.h"

void ScoreCardView::SetData(std::string_view name, std::string_view score) {
  if (auto* label = UserName.Get()) label->text = std::string(name);
  if (auto* label = UserScore.Get()) label->text = std::string(score);
}

void ScoreCardView::SetData(std::string_view name, int score) { SetData(name, std::to_string(score)); }
