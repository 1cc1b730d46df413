// The defenders of the free-kick wall: the same figure as the keeper in the club's kit,
// on one kit renderer (the torso's) with eight materials that the document's wall
// pictures skin: 0 skin, 1 shirt, 2 hair, 3 shirt with the crest as "_DecalTex" (a badge
// on the chest), 4 trim, 5 shorts, 6 shoes, 7 socks; the other parts draw with the same
// material objects, so a texture set on the kit renderer shows on the whole figure.
// Colliders on a kinematic body (tag "Player"), an idle and a jump clip (trigger "jump").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/render/mesh_renderer.h"
#include "penalty/stadium/stadium_look.h"

namespace Penalty {

namespace DefenderAnim {
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kJump = "jump";        // state and trigger
inline constexpr float kIdleLength = 2.4f;          // seconds, looping
inline constexpr float kJumpLength = 0.8f;          // crouch, leap about 0.4 m, land
}  // namespace DefenderAnim

// The slots of the kit renderer's materials.
namespace DefenderSlot {
inline constexpr int kSkin = 0, kShirt = 1, kHair = 2, kShirtCrest = 3, kTrim = 4, kShorts = 5, kShoes = 6, kSocks = 7;
inline constexpr int kCount = 8;
}  // namespace DefenderSlot

std::shared_ptr<Terrace::AnimatorController> MakeDefenderController();

struct DefenderHandles {
  Terrace::Weak<Terrace::GameObject> root;
  Terrace::Weak<Terrace::MeshRenderer> kitRenderer;  // eight materials, as above
  Terrace::Weak<Terrace::Animator> animator;
  Terrace::Weak<Terrace::GameObject> shadow;
};

// A defender named `name` under `parent`, standing at its origin facing its +z.
// `variant` picks skin and hair so that a wall is not made of twins.
DefenderHandles BuildDefender(Terrace::GameObject& parent, const std::string& name, const StadiumLook& look,
                              int variant = 0);

// `count` defenders (at least six) under a new "Defenders" object of `parent`, each an
// inactive object ready for the wall to place and show.
std::vector<DefenderHandles> BuildDefenderPool(Terrace::GameObject& parent, const StadiumLook& look, int count = 6);

}  // namespace Penalty
