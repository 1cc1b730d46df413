/*
 * Builds the figures of the free-kick wall and the two clips they play. The key poses all derive
 * from one standing pose, MakePoseClip turns them into curves, and the controller moves from the
 * looping idle to the jump on a trigger and back by itself. BuildDefender fills the material
 * slots, hands them to the shared body builder, then adds the animator and the ground shadow;
 * BuildDefenderPool repeats that and leaves each figure inactive. Each figure gets its own
 * material objects and controller, so recolouring one leaves the others as they are.
 */
#include "penalty/stadium/defender_model.h"

#include <algorithm>

#include "penalty/stadium/detail/body.h"
#include "penalty/stadium/detail/pose_clip.h"
#include "penalty/stadium/ground_shadow.h"

namespace Penalty {

using namespace Terrace;
using Detail::Bone;
using Detail::KeyPose;
using Detail::Side;

namespace {

// Standing in the wall: feet together, hands crossed low in front.
KeyPose WallStance(float t, float hipsY = 0.985f, float breath = 0) {
  KeyPose p;
  p.time = t;
  p.hips = {0, hipsY, 0};
  // A larger breath straightens the trunk: 2.5 turns the spine's 4 degrees into 1.5.
  p.Set(Bone::Spine, {4 - breath, 0, 0}).Set(Bone::Head, {-3, 0, 0});
  p.Both(Bone::UpperArm, {-22, 0, 12}).Both(Bone::LowerArm, {-62, 0, 0}).Both(Bone::Hand, {0, 0, 15});
  // Thigh, shin and foot pitches add up to zero (-8 + 14 - 6), which keeps the soles level; change
  // one and another has to make up for it.
  p.Both(Bone::UpperLeg, {-8, 0, -2}).Both(Bone::LowerLeg, {14, 0, 0}).Both(Bone::Foot, {-6, 0, 2});
  return p;
}

std::vector<KeyPose> IdlePoses() {
  const float l = DefenderAnim::kIdleLength;
  // The first and last poses are equal, so the loop closes without a jerk; halfway, at 1.2 s, the
  // hips sink by 1 cm.
  return {WallStance(0), WallStance(l / 2, 0.975f, 2.5f), WallStance(l)};
}

std::vector<KeyPose> JumpPoses() {
  KeyPose crouch = WallStance(0.15f, 0.86f);
  // These calls replace the stance's leg angles and leave its arms crossed. The pitches again
  // cancel (-40 + 70 - 30), so the feet stay flat while the hips drop from 0.985 to 0.86.
  crouch.Both(Bone::UpperLeg, {-40, 0, -3}).Both(Bone::LowerLeg, {70, 0, 0}).Both(Bone::Foot, {-30, 0, 3});
  crouch.Set(Bone::Spine, {18, 0, 0});
  KeyPose peak = WallStance(0.38f, 1.42f);
  // In the air the pitches add up to 48 degrees instead of zero, so the toes point down.
  peak.Both(Bone::UpperLeg, {-12, 0, -2}).Both(Bone::LowerLeg, {30, 0, 0}).Both(Bone::Foot, {30, 0, 0});
  peak.Set(Bone::Head, {-12, 0, 0});
  // The landing reuses the crouch's angles at a later time, with the hips 4 cm higher.
  KeyPose land = crouch.At(0.62f);
  land.hips.y = 0.90f;
  return {WallStance(0), crouch, peak, land, WallStance(DefenderAnim::kJumpLength)};
}

struct Look {
  Vector4 skin, hair;
};
const Look kLooks[] = {
    {{0.86f, 0.64f, 0.50f, 1}, {0.10f, 0.07f, 0.05f, 1}}, {{0.55f, 0.38f, 0.27f, 1}, {0.05f, 0.04f, 0.04f, 1}},
    {{0.93f, 0.75f, 0.62f, 1}, {0.55f, 0.40f, 0.22f, 1}}, {{0.38f, 0.26f, 0.19f, 1}, {0.04f, 0.03f, 0.03f, 1}},
    {{0.80f, 0.58f, 0.44f, 1}, {0.25f, 0.16f, 0.09f, 1}}, {{0.92f, 0.72f, 0.58f, 1}, {0.70f, 0.55f, 0.30f, 1}},
};

}  // namespace

std::shared_ptr<AnimatorController> MakeDefenderController() {
  namespace D = DefenderAnim;
  auto c = std::make_shared<AnimatorController>("Defender");
  c->AddTrigger(D::kJump);
  c->AddState(D::kIdle, Detail::MakePoseClip("defender idle", IdlePoses(), true));
  c->AddState(D::kJump, Detail::MakePoseClip("defender jump", JumpPoses(), false));
  c->SetDefaultState(D::kIdle);
  // The first kJump names the target state, the second the trigger that opens the transition.
  c->FindState(D::kIdle)->AddTransition(D::kJump).When(D::kJump, ConditionMode::If).Duration(0.05f);
  // No condition is set here: the exit time alone takes the figure back to idle, so callers fire
  // only the jump.
  c->FindState(D::kJump)->AddTransition(D::kIdle).ExitTime(1).Duration(0.1f);
  return c;
}

DefenderHandles BuildDefender(GameObject& parent, const std::string& name, const StadiumLook& given, int variant) {
  const StadiumLook look = given.WithFallbacks();
  using Detail::LitMaterial;
  namespace S = DefenderSlot;
  // Negative variants count as 0 and large ones wrap round the table, so variant 7 takes the
  // second of the six looks.
  const Look& who = kLooks[static_cast<size_t>(std::max(variant, 0)) % std::size(kLooks)];

  std::vector<std::shared_ptr<Material>> slots(S::kCount);
  slots[S::kSkin] = LitMaterial("Defender Skin", who.skin);
  // This tiling multiplies with the uv scales in BuildBody: the torso's 2 gives 4 times the
  // shape's own uvs, the sleeve's 1 gives 2.
  slots[S::kShirt] = LitMaterial("Defender Shirt", {1, 1, 1, 1}, look.defenderShirt, {2, 2});
  slots[S::kHair] = LitMaterial("Defender Hair", who.hair);
  // The badge: the shirt under the crest (the decal shader is unlit, so its vertex colour
  // carries the light a chest facing the ball gets).
  auto crest = std::make_shared<Material>(Shader::Decal);
  crest->name = "Defender Shirt Crest";
  crest->SetMainTexture(look.defenderShirt);
  crest->SetTexture("_DecalTex", look.defenderCrest);
  crest->SetColor({0.92f, 0.92f, 0.92f, 1});
  slots[S::kShirtCrest] = crest;
  slots[S::kTrim] = LitMaterial("Defender Trim", look.secondary);
  slots[S::kShorts] = LitMaterial("Defender Shorts", {1, 1, 1, 1}, look.defenderShorts);
  slots[S::kShoes] = LitMaterial("Defender Shoes", {1, 1, 1, 1}, look.defenderShoes);
  slots[S::kSocks] = LitMaterial("Defender Socks", {1, 1, 1, 1}, look.defenderSocks);

  Detail::BodyMaterials m;
  // Copies the pointers, so every slot has to be filled by now. The index in this list is also the
  // torso's sub-mesh number.
  m.torso = slots;
  m.shirt = S::kShirt;
  m.chestPatch = S::kShirtCrest;
  m.collar = S::kTrim;
  m.skin = slots[S::kSkin];
  m.hair = slots[S::kHair];
  m.sleeve = slots[S::kShirt];
  m.forearm = slots[S::kSkin];
  m.hand = slots[S::kSkin];
  m.shorts = slots[S::kShorts];
  m.thighSkin = slots[S::kSkin];
  m.socks = slots[S::kSocks];
  m.shoes = slots[S::kShoes];

  GameObject& root = parent.CreateChild(name);
  const Detail::BodyParts parts = Detail::BuildBody(root, m, Detail::BodyColliders::KinematicBody, "Player");
  auto& animator = root.AddComponent<Animator>();
  animator.updateMode = AnimatorUpdateMode::AnimatePhysics;
  animator.SetController(MakeDefenderController());
  // Needs the controller to be set already; a step of zero leaves the idle at its beginning.
  animator.Advance(0);

  DefenderHandles h;
  h.root = &root;
  h.kitRenderer = parts.torso;
  h.animator = &animator;
  // 0.985 is also the default hips height of WallStance, so a change of the stance concerns this
  // call too.
  h.shadow = &MakeGroundShadow(root, *parts.hips, 0.9f, 0.985f).gameObject();
  return h;
}

std::vector<DefenderHandles> BuildDefenderPool(GameObject& parent, const StadiumLook& given, int count) {
  const StadiumLook look = given.WithFallbacks();
  GameObject& pool = parent.CreateChild("Defenders");
  std::vector<DefenderHandles> out;
  // A count of 3 still gives six figures, a count of 8 gives eight. The index serves as variant,
  // so the first six all look different and the seventh repeats the first.
  for (int i = 0; i < std::max(count, 6); ++i) {
    DefenderHandles h = BuildDefender(pool, "Defender " + std::to_string(i + 1), look, i);
    h.root->SetActive(false);
    out.push_back(h);
  }
  return out;
}

}  // namespace Penalty
