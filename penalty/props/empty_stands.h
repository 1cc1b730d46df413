// The stands while the crowd is away (the tutorial hides it): rows of empty seats in the
// club's colours on the crowd's own tiers, so the stands never show bare concrete. The
// seats follow the crowd object: shown exactly while it is hidden. SeatTexture paints one
// tile of the crowd's mapping (4 m of seats, four rows).
#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace Penalty {

// One tile of seats: four rows of eight in `seat`, one row with two pairs in `accent`.
std::shared_ptr<Terrace::Texture> SeatTexture(Terrace::Vector4 seat, Terrace::Vector4 accent);

class EmptyStands final : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> crowd, seats;

 protected:
  void Update() override;
};

// Seats on the crowd's tiers under the crowd's parent, with their own material (a copy
// of the crowd's with the seat picture), and the component that swaps them in.
void AddEmptyStands(Terrace::GameObject& crowd, Terrace::Vector4 seat, Terrace::Vector4 accent);

}  // namespace Penalty
