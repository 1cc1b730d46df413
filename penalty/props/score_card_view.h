// ScoreCardView: one row of a score card, a name and a score on two text labels.
// A component; the labels belong to the scene.
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace Terrace {
class Text;
}

class ScoreCardView final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::Text> UserName;
  Terrace::Weak<Terrace::Text> UserScore;

  // UserName shows `name`, UserScore shows `score` (a missing label is skipped).
  void SetData(std::string_view name, std::string_view score);
  // The score as a decimal integer.
  void SetData(std::string_view name, int score);
};
