// The goalkeeper's body and motion: a multi-part figure in the keeper's kit, gloves with
// box colliders on a kinematic body (tag "Player"), an Animator stepping with physics and
// the state machine the keeper logic drives: "idle" (ready stance and breathing; its end
// raises onAnimEnd_Idle), "move left" / "move right" (side steps by the integer "move"),
// "save" (a blend tree over "direction" and "height": diving low or high to either side,
// from the take-off to the full stretch where the hands meet the ball), "fall" (from the
// stretch to the ground), "save center" (a catch in front), then "landed" (lying where the
// dive ended). Limb chains for both hands let them reach the ball.
// Not the keeper's logic (placement, timing, travel): that lives with the game.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "penalty/stadium/stadium_look.h"

namespace Penalty {

// Names of the keeper's state machine and clip lengths (seconds).
namespace KeeperAnim {
inline constexpr const char* kIdle = "idle";
inline constexpr const char* kMoveLeft = "move left";    // the keeper's own left: world +x
inline constexpr const char* kMoveRight = "move right";  // towards world -x
inline constexpr const char* kSave = "save";
inline constexpr const char* kFall = "fall";
inline constexpr const char* kSaveCenter = "save center";
inline constexpr const char* kLanded = "landed";
inline constexpr const char* kDirection = "direction";  // 0 dive to world -x, 1 to world +x
inline constexpr const char* kDistance = "distance";
inline constexpr const char* kHeight = "height";        // 0 low, 1 high
inline constexpr const char* kMove = "move";            // -1, 0, 1
inline constexpr const char* kIdleEndEvent = "onAnimEnd_Idle";
inline constexpr float kIdleLength = 6.0f;   // ready stance with three breaths
// Take-off to the full stretch. The keeper logic starts a dive part-way in with twice the
// seconds it is early ("_predictFactor" 2), which lands exactly on the stretch for a clip of
// half a second.
inline constexpr float kSaveLength = 0.5f;
inline constexpr float kStretchTime = 0.38f;  // fully stretched from here to the clip's end
inline constexpr float kFallLength = 0.5f;   // the stretch to lying on the side
// How far to the side of the keeper's feet the leading glove is at the full stretch (m):
// what the dive alone covers; the keeper's sideways travel adds or takes off the rest.
inline constexpr float kDiveReach = 1.9f;
inline constexpr float kSaveCenterLength = 0.8f;
inline constexpr float kStepLength = 0.5f;   // one side step, looping
}  // namespace KeeperAnim

// How the idle clip ends: once (it then holds the ready stance, and the event fires once
// per entry into "idle"), or looping with the event at the end of every loop.
enum class IdleEnd { Once, EveryLoop };

// The keeper's controller; one per difficulty level may be made (they share the clips).
std::shared_ptr<Terrace::AnimatorController> MakeKeeperController(const std::string& name = "Keeper",
                                                                   IdleEnd idleEnd = IdleEnd::Once);

struct KeeperHandles {
  Terrace::Weak<Terrace::GameObject> root;
  Terrace::Weak<Terrace::Animator> animator;
  Terrace::Weak<Terrace::MeshRenderer> kitRenderer;  // material 0 is the kit ("_MainTex")
  std::shared_ptr<Terrace::Material> kitMaterial;
  Terrace::Weak<Terrace::GameObject> hips, head, leftHand, rightHand, leftPalm, rightPalm, shadow;
};

// Builds the keeper into `keeper` (placed and turned by the caller; it faces its +z):
// body, materials, colliders, Animator (AnimatePhysics) with the controller and the two
// hand chains (ending at the palms), and a blob shadow beside it under `shadowParent`
// (none when null).
KeeperHandles BuildKeeper(Terrace::GameObject& keeper, const StadiumLook& look,
                          Terrace::GameObject* shadowParent = nullptr);

}  // namespace Penalty
