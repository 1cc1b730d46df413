/*
 * Poses the goalkeeper by hand-written key poses, turns them into clips and a state machine, and
 * assembles the figure that plays them. Each pose function returns a time-ordered list of keys;
 * only one side is written out, and Detail::Mirror supplies the other. MakeKeeperController turns
 * the lists into clips, wraps the dives in blend trees over direction and height, and links the
 * states. BuildKeeper first builds the body, then attaches the Animator and the hand chains to its
 * bones, and finally hands out handles to the parts that game code works with.
 */
#include "penalty/stadium/keeper_model.h"

#include <vector>

#include "penalty/stadium/detail/body.h"
#include "penalty/stadium/detail/pose_clip.h"
#include "penalty/stadium/ground_shadow.h"

namespace Penalty {

using namespace Terrace;
using Detail::Bone;
using Detail::KeyPose;
using Detail::Side;

namespace {

constexpr Side L = Side::Left;
constexpr Side R = Side::Right;

// The ready stance: knees bent, weight forward, hands out in front at hip height.
KeyPose Ready(float t, float hipsY = 0.905f, float lean = 12) {
  // The leg angles about x cancel, -28 + 50 - 22 = 0, and the foot's 9 about z undoes the thigh's
  // -9, so the foot stays level with the hips. Change one joint and the others must follow.
  KeyPose p;
  p.time = t;
  p.hips = {0, hipsY, 0};
  p.Set(Bone::Spine, {lean, 0, 0}).Set(Bone::Head, {-8, 0, 0});
  p.Both(Bone::UpperArm, {-25, 0, -28}).Both(Bone::LowerArm, {-45, 0, 0});
  p.Both(Bone::UpperLeg, {-28, 0, -9}).Both(Bone::LowerLeg, {50, 0, 0}).Both(Bone::Foot, {-22, 0, 9});
  return p;
}

// Loading before the take-off: deeper knees, arms drawn back down.
KeyPose Load(float t, float hipsY) {
  // The same balance as in Ready holds with deeper knees: -45 + 75 - 30 = 0. The hips shift to +x
  // and roll slightly, away from the left-hand dives that use this pose, so a straight movement
  // has to reset both.
  KeyPose p;
  p.time = t;
  p.hips = {0.05f, hipsY, 0};
  p.Set(Bone::Hips, {0, 0, -4}).Set(Bone::Spine, {20, 0, 0}).Set(Bone::Head, {-12, 0, 0});
  p.Both(Bone::UpperArm, {-10, 0, -22}).Both(Bone::LowerArm, {-30, 0, 0});
  p.Both(Bone::UpperLeg, {-45, 0, -10}).Both(Bone::LowerLeg, {75, 0, 0}).Both(Bone::Foot, {-30, 0, 10});
  return p;
}

std::vector<KeyPose> IdlePoses() {
  std::vector<KeyPose> poses;
  // Six steps of one second give seven keys; the odd ones (1, 3 and 5 s) breathe in. Keys 0 and 6
  // are the same pose, so the clip can loop without a jump.
  const float step = KeeperAnim::kIdleLength / 6;
  for (int i = 0; i <= 6; ++i) {
    const bool in = i % 2 == 1;  // breathing in: chest up, a little taller
    KeyPose p = Ready(step * float(i), in ? 0.915f : 0.905f, in ? 10.0f : 12.5f);
    if (in) p.Both(Bone::UpperArm, {-22, 0, -30});
    if (i == 3) p.hips.x = 0.02f;  // a small weight shift
    poses.push_back(p);
  }
  return poses;
}

// A side step towards the figure's right (+x of its body).
std::vector<KeyPose> StepRightPoses() {
  const float len = KeeperAnim::kStepLength;
  // The halfway key, at 0.25 s, spreads the legs unevenly, the right one by 20 degrees and the
  // left by 2, with each foot turned back by the same amount. Starting and ending on Ready lets
  // the step loop and blend with idle.
  KeyPose mid = Ready(len / 2, 0.88f);
  mid.hips.x = 0.06f;
  mid.Set(Bone::Spine, {12, 0, -4});
  mid.Set(Bone::UpperLeg, R, {-30, 0, 20}).Set(Bone::Foot, R, {-22, 0, -20});
  mid.Set(Bone::UpperLeg, L, {-26, 0, -2}).Set(Bone::Foot, L, {-22, 0, 2});
  return {Ready(0), mid, Ready(len)};
}

// A dive in two clips: the take-off up to the full stretch, which is where the hands meet
// the ball (the keeper times the dive so that its end arrives with the ball), and the fall
// from that stretch to lying on the side, nearly straight down (the keeper's own drift
// after a save carries it on sideways).
struct Dive {
  std::vector<KeyPose> rise, fall;
};

// Dives towards the figure's left (-x of its body); the right-hand dives are mirrors.
Dive DiveLeftHigh() {
  // Keys that are built from an empty KeyPose must set each joint they need, while those made with
  // At start as a copy of another pose under a new time and change only what differs.
  KeyPose takeOff;
  takeOff.time = 0.22f;
  takeOff.hips = {-0.30f, 1.12f, 0};
  takeOff.Set(Bone::Hips, {0, 0, 30}).Set(Bone::Spine, {5, 0, 8}).Set(Bone::Head, {0, 0, 5});
  takeOff.Set(Bone::UpperArm, L, {0, 0, -120}).Set(Bone::UpperArm, R, {0, 0, 110}).Both(Bone::LowerArm, {-10, 0, 0});
  takeOff.Set(Bone::UpperLeg, L, {-10, 0, -15}).Set(Bone::LowerLeg, L, {10, 0, 0});
  takeOff.Set(Bone::UpperLeg, R, {-50, 0, 10}).Set(Bone::LowerLeg, R, {70, 0, 0});

  KeyPose stretch;
  stretch.time = KeeperAnim::kSaveLength;
  stretch.hips = {-0.65f, 1.42f, 0};
  stretch.Set(Bone::Hips, {0, 0, 48}).Set(Bone::Spine, {0, 0, 8}).Set(Bone::Head, {5, 0, 10});
  stretch.Set(Bone::UpperArm, L, {0, 0, -172}).Set(Bone::UpperArm, R, {0, 0, 168});
  stretch.Set(Bone::UpperLeg, L, {-5, 0, -4}).Set(Bone::LowerLeg, L, {15, 0, 0});
  stretch.Set(Bone::UpperLeg, R, {-20, 0, 8}).Set(Bone::LowerLeg, R, {30, 0, 0});
  stretch.Both(Bone::Foot, {25, 0, 0});

  // Copied from the stretch, so legs, spine, head and feet stay as they were while the hips drop
  // from 1.42 to 0.78 m and roll on to 75 degrees.
  KeyPose fall = stretch.At(0.25f);
  fall.hips = {-0.72f, 0.78f, 0};
  fall.Set(Bone::Hips, {0, 0, 75});
  fall.Set(Bone::UpperArm, L, {-5, 0, -165}).Set(Bone::UpperArm, R, {-5, 0, 160});

  KeyPose landed;
  landed.time = KeeperAnim::kFallLength;
  landed.hips = {-0.78f, 0.30f, 0};
  landed.Set(Bone::Hips, {0, 0, 84}).Set(Bone::Spine, {0, 0, 2}).Set(Bone::Head, {0, 0, 12});
  landed.Set(Bone::UpperArm, L, {-10, 0, -176}).Set(Bone::UpperArm, R, {-10, 0, 160});
  landed.Both(Bone::LowerArm, {-20, 0, 0});
  landed.Set(Bone::UpperLeg, L, {-20, 0, -5}).Set(Bone::LowerLeg, L, {35, 0, 0});
  landed.Set(Bone::UpperLeg, R, {-35, 0, 5}).Set(Bone::LowerLeg, R, {60, 0, 0});
  landed.Both(Bone::Foot, {10, 0, 0});
  // The same stretch is keyed at kStretchTime (0.38 s) and again at 0.5 s, so the body holds still
  // in between and a hand contact slightly early still meets the full reach.
  const KeyPose full = stretch.At(KeeperAnim::kStretchTime);
  // The fall opens with the pose that ends the rise, restamped to time 0. Editing the stretch
  // therefore keeps both clips joined; giving the fall its own first key would make the body jump
  // on the change of state.
  return {{Ready(0), Load(0.08f, 0.84f), takeOff, full, stretch}, {stretch.At(0), fall, landed}};
}

// Built like the high dive, but the hips stay low (0.78, then 0.60 m) and already lie at 76
// degrees in the stretch. Both dives share clip lengths and the time of the hold, so blending them
// by height mixes matching moments.
Dive DiveLeftLow() {
  KeyPose takeOff;
  takeOff.time = 0.21f;
  takeOff.hips = {-0.35f, 0.78f, 0};
  takeOff.Set(Bone::Hips, {0, 0, 45}).Set(Bone::Spine, {10, 0, 10}).Set(Bone::Head, {0, 0, 8});
  takeOff.Set(Bone::UpperArm, L, {-20, 0, -110}).Set(Bone::UpperArm, R, {-20, 0, 120});
  takeOff.Both(Bone::LowerArm, {-15, 0, 0});
  takeOff.Set(Bone::UpperLeg, L, {-10, 0, -20}).Set(Bone::LowerLeg, L, {15, 0, 0});
  takeOff.Set(Bone::UpperLeg, R, {-40, 0, 15}).Set(Bone::LowerLeg, R, {60, 0, 0});

  KeyPose stretch;
  stretch.time = KeeperAnim::kSaveLength;
  stretch.hips = {-0.75f, 0.60f, 0};
  stretch.Set(Bone::Hips, {0, 0, 76}).Set(Bone::Spine, {5, 0, 8}).Set(Bone::Head, {0, 0, 10});
  stretch.Set(Bone::UpperArm, L, {-5, 0, -165}).Set(Bone::UpperArm, R, {-5, 0, 166});
  stretch.Set(Bone::UpperLeg, L, {-5, 0, -3}).Set(Bone::LowerLeg, L, {10, 0, 0});
  stretch.Set(Bone::UpperLeg, R, {-20, 0, 5}).Set(Bone::LowerLeg, R, {30, 0, 0});
  stretch.Both(Bone::Foot, {25, 0, 0});

  KeyPose slide = stretch.At(0.22f);
  slide.hips = {-0.80f, 0.40f, 0};
  slide.Set(Bone::Hips, {0, 0, 84});
  slide.Set(Bone::UpperArm, L, {-5, 0, -176});

  // Chained from slide, which itself came from stretch, so a change to the stretched spine, head
  // or feet reaches this pose too.
  KeyPose landed = slide.At(KeeperAnim::kFallLength);
  landed.hips = {-0.84f, 0.34f, 0};
  landed.Set(Bone::Hips, {0, 0, 82});
  landed.Set(Bone::UpperArm, L, {-10, 0, -178}).Set(Bone::UpperArm, R, {-10, 0, 160});
  landed.Set(Bone::UpperLeg, R, {-35, 0, 5}).Set(Bone::LowerLeg, R, {55, 0, 0});
  const KeyPose full = stretch.At(KeeperAnim::kStretchTime);
  return {{Ready(0), Load(0.08f, 0.82f), takeOff, full, stretch}, {stretch.At(0), slide, landed}};
}

// A catch in front of the chest, then the ball clutched to it.
std::vector<KeyPose> CatchPoses() {
  KeyPose crouch = Load(0.12f, 0.86f);
  // Load leans sideways for a dive; the catch is straight ahead, so its hip shift and roll are
  // taken out again.
  crouch.hips.x = 0;
  crouch.Set(Bone::Hips, {0, 0, 0});
  KeyPose reach = Ready(0.35f, 0.92f, 15);
  reach.Set(Bone::UpperArm, L, {-80, 0, 8}).Set(Bone::UpperArm, R, {-80, 0, -8});
  reach.Both(Bone::LowerArm, {-25, 0, 0}).Set(Bone::Head, {0, 0, 0});
  // Pulls the ball in by folding the elbows to -115 degrees under a 28 degree forward lean. The
  // legs keep the level-foot sum: -40 + 68 - 28 = 0.
  KeyPose clutch = Ready(KeeperAnim::kSaveCenterLength, 0.86f, 28);
  clutch.Set(Bone::UpperArm, L, {-35, 0, 12}).Set(Bone::UpperArm, R, {-35, 0, -12});
  clutch.Both(Bone::LowerArm, {-115, 0, 0}).Set(Bone::Head, {15, 0, 0});
  clutch.Both(Bone::UpperLeg, {-40, 0, -9}).Both(Bone::LowerLeg, {68, 0, 0}).Both(Bone::Foot, {-28, 0, 9});
  return {Ready(0), crouch, reach, clutch};
}

std::shared_ptr<const BlendTree> DiveTree(const std::string& prefix, const std::vector<KeyPose>& lowLeft,
                                          const std::vector<KeyPose>& highLeft, bool lastPoseOnly) {
  auto clip = [&](const std::string& name, std::vector<KeyPose> poses) {
    // For the lying state only the final pose is kept, as a single key in a looping clip, so the
    // body rests exactly where the matching fall ended, for as long as the state lasts.
    if (lastPoseOnly) poses = {poses.back().At(1)};
    return std::shared_ptr<const AnimationClip>(Detail::MakePoseClip(prefix + name, poses, lastPoseOnly));
  };
  // The keeper faces the shooter (world -z), so its own left is world +x: direction 1.
  auto tree = std::make_shared<BlendTree>();
  tree->type = BlendTreeType::Freeform2D;
  tree->parameterX = KeeperAnim::kDirection;
  tree->parameterY = KeeperAnim::kHeight;
  // The four clips sit on the corners of the unit square. Height 0 to 1 blends low into high on
  // one side; a direction near 0.5 would mix opposite dives, so game code should set it to 0 or 1
  // before starting one.
  tree->Add(clip(" right low", Detail::Mirror(lowLeft)), Vector2{0, 0});
  tree->Add(clip(" right high", Detail::Mirror(highLeft)), Vector2{0, 1});
  tree->Add(clip(" left low", lowLeft), Vector2{1, 0});
  tree->Add(clip(" left high", highLeft), Vector2{1, 1});
  return tree;
}

}  // namespace

std::shared_ptr<AnimatorController> MakeKeeperController(const std::string& name, IdleEnd idleEnd) {
  namespace K = KeeperAnim;
  auto c = std::make_shared<AnimatorController>(name);
  c->AddFloat(K::kDirection, 0.5f);
  c->AddFloat(K::kDistance, 0);
  c->AddFloat(K::kHeight, 0);
  c->AddInteger(K::kMove, 0);

  auto idle = Detail::MakePoseClip("keeper idle", IdlePoses(), idleEnd == IdleEnd::EveryLoop);
  // The event sits on the clip's last instant, at 6 s, so whether it can come round again depends
  // on the loop flag passed just above.
  idle->AddEvent(AnimationEvent{K::kIdleLength, K::kIdleEndEvent});
  // Steps are named from the keeper's own side: it faces world -z, so "move left" (the
  // shuffle the keeper logic asks for with "move" -1 when the ball goes to +x) steps to
  // world +x and "move right" to world -x.
  auto stepRight = Detail::MakePoseClip("keeper step right", StepRightPoses(), true);
  auto stepLeft = Detail::MakePoseClip("keeper step left", Detail::Mirror(StepRightPoses()), true);
  auto catchClip = Detail::MakePoseClip("keeper catch", CatchPoses(), false);

  c->AddState(K::kIdle, idle);
  c->AddState(K::kMoveLeft, stepLeft);
  c->AddState(K::kMoveRight, stepRight);
  // Each dive is made once and feeds three trees: the rises go to save, the falls to both fall and
  // landed, which keeps the lying pose tied to the end of the fall.
  const Dive low = DiveLeftLow(), high = DiveLeftHigh();
  c->AddBlendTreeState(K::kSave, DiveTree("keeper dive", low.rise, high.rise, false));
  c->AddBlendTreeState(K::kFall, DiveTree("keeper fall", low.fall, high.fall, false));
  c->AddState(K::kSaveCenter, catchClip);
  c->AddBlendTreeState(K::kLanded, DiveTree("keeper lying", low.fall, high.fall, true));
  c->SetDefaultState(K::kIdle);

  c->FindState(K::kIdle)->AddTransition(K::kMoveLeft).When(K::kMove, ConditionMode::Equals, -1).Duration(0.1f);
  c->FindState(K::kIdle)->AddTransition(K::kMoveRight).When(K::kMove, ConditionMode::Equals, 1).Duration(0.1f);
  for (const char* step : {K::kMoveLeft, K::kMoveRight}) {
    AnimatorState* s = c->FindState(step);
    s->AddTransition(K::kIdle).When(K::kMove, ConditionMode::Equals, 0).Duration(0.15f);
    // Allows a direct change to the opposite step without passing through idle: in "move left", a
    // move of 1 leads to "move right". The test compares pointers, not text, which works because
    // step is copied from these same constants.
    s->AddTransition(step == K::kMoveLeft ? K::kMoveRight : K::kMoveLeft)
        .When(K::kMove, ConditionMode::Equals, step == K::kMoveLeft ? 1.0f : -1.0f)
        .Duration(0.1f);
  }
  // Exit time 1 is the clip's end, so the fall starts after the full rise. No transition added
  // here leads into save or save center; they have to be started by name.
  c->FindState(K::kSave)->AddTransition(K::kFall).ExitTime(1).Duration(0.04f);
  c->FindState(K::kFall)->AddTransition(K::kLanded).ExitTime(1).Duration(0.1f);
  return c;
}

KeeperHandles BuildKeeper(GameObject& keeper, const StadiumLook& given, GameObject* shadowParent) {
  const StadiumLook look = given.WithFallbacks();
  using Detail::LitMaterial;
  Detail::BodyMaterials m;
  // One kit material serves torso, sleeves, forearms and socks, so changing its texture through
  // kitMaterial recolours them together. White leaves the texture's own colours untouched.
  auto kit = LitMaterial("Keeper Kit", {1, 1, 1, 1}, look.keeperKit, {2, 2});
  auto trim = LitMaterial("Keeper Trim", {0.08f, 0.08f, 0.10f, 1});
  m.torso = {kit, trim};
  // shirt and collar are indices into the torso list above, so reordering that list means changing
  // them too.
  m.shirt = 0;
  m.collar = 1;
  m.skin = LitMaterial("Keeper Skin", {0.86f, 0.64f, 0.50f, 1});
  m.hair = LitMaterial("Keeper Hair", {0.12f, 0.08f, 0.06f, 1});
  m.sleeve = kit;
  m.forearm = kit;
  m.hand = LitMaterial("Keeper Gloves", {0.95f, 0.95f, 0.93f, 1});
  m.shorts = LitMaterial("Keeper Shorts", {0.10f, 0.10f, 0.12f, 1});
  m.thighSkin = m.skin;
  m.socks = kit;
  m.shoes = LitMaterial("Keeper Boots", {0.06f, 0.06f, 0.07f, 1});
  const Detail::BodyParts parts =
      Detail::BuildBody(keeper, m, Detail::BodyColliders::KinematicBody, "Player", Detail::BodyShape{1.35f});

  auto& animator = keeper.AddComponent<Animator>();
  animator.updateMode = AnimatorUpdateMode::AnimatePhysics;
  animator.SetController(MakeKeeperController());
  for (Side side : {Side::Left, Side::Right})
    animator.SetIKChain(side == Side::Left ? AvatarIKGoal::LeftHand : AvatarIKGoal::RightHand,
                        Detail::BonePath(Bone::UpperArm, side), Detail::BonePath(Bone::LowerArm, side),
                        Detail::BonePath(Bone::Palm, side));
  // Runs before the shadow is made, because the shadow's first Follow reads the hips' position.
  animator.Advance(0);

  KeeperHandles h;
  h.root = &keeper;
  h.animator = &animator;
  h.kitRenderer = parts.torso;
  h.kitMaterial = kit;
  h.hips = parts.hips;
  h.head = parts.head;
  h.leftHand = parts.hand[0];
  h.rightHand = parts.hand[1];
  h.leftPalm = parts.palm[0];
  h.rightPalm = parts.palm[1];
  if (shadowParent) {
    // 0.905 is the hips' height in Ready, so the shadow is at full strength in the stance. At the
    // high stretch, hips at 1.42 m, rise is about 0.17 and the opacity falls from 0.5 to about
    // 0.41.
    GroundShadow& s = MakeGroundShadow(*shadowParent, *parts.hips, 1.3f, 0.905f);
    s.opacity = 0.5f;
    h.shadow = &s.gameObject();
  }
  return h;
}

}  // namespace Penalty
