/*
 * Assembles a jointed figure from primitive shapes as a tree of child objects, and supplies the
 * paths by which clips address those objects. BuildBody works from the hips outwards: each part is
 * created at its joint, its shapes are placed relative to that origin, and on request it gets a
 * collider and the tag. Since the origin is the joint, turning a part swings everything below it.
 * The child names given in BuildBody and the strings in BonePath have to agree, or a curve would
 * address an object that does not exist.
 */
#include "penalty/stadium/detail/body.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/shapes.h"
#include "penalty/stadium/detail/mesh_kit.h"

namespace Penalty::Detail {

using namespace Terrace;

namespace {

const char* SideName(Side s) { return s == Side::Left ? "Left" : "Right"; }

GameObject& Part(GameObject& parent, const std::string& name, const Vector3& localPosition) {
  GameObject& o = parent.CreateChild(name);
  o.transform().SetLocalPosition(localPosition);
  return o;
}

// Material i draws sub-mesh i, so the list has to follow the order of the sub-mesh numbers used
// with the MeshKit.
MeshRenderer& Show(GameObject& o, std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> materials) {
  o.AddComponent<MeshFilter>().mesh = std::move(mesh);
  auto& r = o.AddComponent<MeshRenderer>();
  r.materials = std::move(materials);
  return r;
}

// The tag goes on the part that holds the collider, not just on the root, so a part without a
// collider stays untagged.
void Capsule(GameObject& o, float radius, float height, const Vector3& center, const std::string& tag) {
  auto& c = o.AddComponent<CapsuleCollider>();
  c.radius = radius;
  c.height = height;
  c.center = center;
  c.material.bounciness = 0.3f;
  o.tag = tag;
}

void Box(GameObject& o, const Vector3& size, const Vector3& center, const std::string& tag) {
  auto& c = o.AddComponent<BoxCollider>();
  c.size = size;
  c.center = center;
  c.material.bounciness = 0.3f;
  o.tag = tag;
}

}  // namespace

// The side is ignored for hips, spine and head, which is why callers can leave it at its default
// for them. Hand on the right gives "Hips/Spine/RightUpperArm/RightLowerArm/RightHand".
std::string BonePath(Bone bone, Side side) {
  const std::string s = SideName(side);
  const std::string arm = "Hips/Spine/" + s + "UpperArm";
  const std::string leg = "Hips/" + s + "UpperLeg";
  switch (bone) {
    case Bone::Hips: return "Hips";
    case Bone::Spine: return "Hips/Spine";
    case Bone::Head: return "Hips/Spine/Head";
    case Bone::UpperArm: return arm;
    case Bone::LowerArm: return arm + "/" + s + "LowerArm";
    case Bone::Hand: return arm + "/" + s + "LowerArm/" + s + "Hand";
    case Bone::Palm: return arm + "/" + s + "LowerArm/" + s + "Hand/" + s + "Palm";
    case Bone::UpperLeg: return leg;
    case Bone::LowerLeg: return leg + "/" + s + "LowerLeg";
    case Bone::Foot: return leg + "/" + s + "LowerLeg/" + s + "Foot";
  }
  // Every enumerator returns above; only a value outside the enum gets here, and its path is
  // empty.
  return {};
}

std::shared_ptr<Material> LitMaterial(const std::string& name, const Vector4& color, std::shared_ptr<Texture> texture,
                                      Vector2 tiling) {
  auto m = std::make_shared<Material>(Shader::Lit);
  m->name = name;
  m->SetColor(color);
  // Without a texture the colour stands alone and the tiling is ignored.
  if (texture) {
    m->SetMainTexture(std::move(texture));
    m->SetTextureScale("_MainTex", tiling);
  }
  return m;
}

// The returned pointers do not own anything: the parts belong to the tree under root and the
// pointers are good only while it lives. The shirt index has to lie within the torso list, and so
// do the badge and collar indices unless they are negative.
BodyParts BuildBody(GameObject& root, const BodyMaterials& m, BodyColliders colliders, const std::string& tag,
                    BodyShape shape) {
  const bool solid = colliders == BodyColliders::KinematicBody;
  // All three shapes are 1 m wide, so the x and z scales below read as widths in metres. The
  // capsule is 2 m tall, so its y scale is half the length (0.25 makes a thigh of 0.50 m), while
  // the cylinder's y scale is its full height.
  const auto capsule = Shapes::Capsule(0.5f, 2, 16);
  const auto sphere = Shapes::Sphere(0.5f, 16, 10);
  const auto cylinder = Shapes::Cylinder(0.5f, 1, 14);
  BodyParts p;

  // Hips: the shorts.
  p.hips = &Part(root, "Hips", {0, 1.0f, 0});
  {
    MeshKit k(1);
    k.Add(*capsule, Place({0, -0.04f, 0}, {0, 0, 0}, {0.36f, 0.12f, 0.24f}));
    Show(*p.hips, k.Build("Hips"), {m.shorts});
    if (solid) Box(*p.hips, {0.36f, 0.24f, 0.24f}, {0, -0.04f, 0}, tag);
  }

  // Spine: the shirt, with the badge and the collar where asked.
  p.spine = &Part(*p.hips, "Spine", {0, 0.06f, 0});
  {
    // One sub-mesh for each torso material, even if nothing is drawn in it, keeps the sub-mesh
    // numbers equal to the caller's slot numbers.
    MeshKit k(static_cast<int>(m.torso.size()));
    k.Add(*capsule, Place({0, 0.28f, 0}, {0, 0, 0}, {0.42f, 0.30f, 0.24f}), m.shirt, {1, 1, 1, 1}, {2, 2});
    // The badge lies at z = 0.122, 2 mm in front of the shirt, whose half depth is 0.12; on the
    // same plane the two would flicker.
    if (m.chestPatch >= 0)
      // Facing +z, so its corners run from the figure's middle outwards (as seen from the front).
      k.AddQuad({-0.045f, 0.355f, 0.122f}, {-0.045f, 0.445f, 0.122f}, {-0.135f, 0.445f, 0.122f},
                {-0.135f, 0.355f, 0.122f}, m.chestPatch);
    if (m.collar >= 0) k.Add(*cylinder, Place({0, 0.575f, 0}, {0, 0, 0}, {0.15f, 0.04f, 0.13f}), m.collar);
    p.torso = &Show(*p.spine, k.Build("Spine"), m.torso);
    if (solid) Box(*p.spine, {0.42f, 0.58f, 0.24f}, {0, 0.28f, 0}, tag);
  }

  // Head with neck, nose, hair and a face: eyes, brows and a mouth on the front (+z).
  p.head = &Part(*p.spine, "Head", {0, 0.58f, 0});
  {
    MeshKit k(3);
    k.Add(*cylinder, Place({0, 0.04f, 0}, {0, 0, 0}, {0.10f, 0.12f, 0.10f}), 0);
    k.Add(*sphere, Place({0, 0.17f, 0.005f}, {0, 0, 0}, {0.215f, 0.25f, 0.23f}), 0);
    k.Add(*sphere, Place({0, 0.16f, 0.118f}, {0, 0, 0}, {0.035f, 0.05f, 0.04f}), 0);
    // The hair is a slightly wider sphere set back and tilted, so it covers the skull but leaves
    // the face free: before the tilt its front ends at z = 0.0995, the head's at 0.12.
    k.Add(*sphere, Place({0, 0.205f, -0.018f}, {-12, 0, 0}, {0.232f, 0.215f, 0.235f}), 1);
    for (float sx : {-1.0f, 1.0f}) {
      k.Add(*sphere, Place({sx * 0.042f, 0.19f, 0.105f}, {0, 0, 0}, {0.032f, 0.026f, 0.024f}), 2);  // eye
      k.Add(*sphere, Place({sx * 0.045f, 0.222f, 0.104f}, {0, 0, sx * -8}, {0.056f, 0.014f, 0.024f}), 1);  // brow
    }
    k.Add(*sphere, Place({0, 0.112f, 0.104f}, {0, 0, 0}, {0.05f, 0.012f, 0.022f}), 2);  // mouth
    const std::shared_ptr<Material> features = LitMaterial("Face", {0.10f, 0.07f, 0.06f, 1});
    Show(*p.head, k.Build("Head"), {m.skin, m.hair, features});
    if (solid) {
      auto& c = p.head->AddComponent<SphereCollider>();
      c.radius = 0.12f;
      c.center = {0, 0.17f, 0};
      p.head->tag = tag;
    }
  }

  for (Side side : {Side::Left, Side::Right}) {
    // Index 0 is the left side and 1 the right in all the paired arrays; sx mirrors offsets and
    // rolls, with the left at -x.
    const size_t i = side == Side::Left ? 0 : 1;
    const float sx = side == Side::Left ? -1.0f : 1.0f;
    const std::string s = SideName(side);

    p.upperArm[i] = &Part(*p.spine, s + "UpperArm", {0.23f * sx, 0.50f, 0});
    {
      MeshKit k(1);
      k.Add(*sphere, Place({0, 0, 0}, {0, 0, 0}, {0.14f, 0.14f, 0.14f}));
      k.Add(*capsule, Place({0, -0.15f, 0}, {0, 0, 0}, {0.11f, 0.17f, 0.11f}), 0, {1, 1, 1, 1}, {1, 1});
      Show(*p.upperArm[i], k.Build(s + "UpperArm"), {m.sleeve});
      if (solid) Capsule(*p.upperArm[i], 0.06f, 0.34f, {0, -0.15f, 0}, tag);
    }
    // The elbow lies at 0.29 while the upper arm's mesh reaches down to 0.32. The other limb
    // segments overlap their next joint in the same way, so bending opens no gap.
    p.lowerArm[i] = &Part(*p.upperArm[i], s + "LowerArm", {0, -0.29f, 0});
    {
      MeshKit k(1);
      k.Add(*capsule, Place({0, -0.13f, 0}, {0, 0, 0}, {0.09f, 0.15f, 0.09f}));
      Show(*p.lowerArm[i], k.Build(s + "LowerArm"), {m.forearm});
      if (solid) Capsule(*p.lowerArm[i], 0.05f, 0.30f, {0, -0.13f, 0}, tag);
    }
    p.hand[i] = &Part(*p.lowerArm[i], s + "Hand", {0, -0.27f, 0});
    {
      const float h = shape.handScale;
      MeshKit k(1);
      k.Add(*sphere, Place({0, -0.075f * h, 0}, {0, 0, 0}, Vector3{0.09f, 0.16f, 0.05f} * h));
      // The thumb sits on the side towards the body (-sx) when the arm hangs down.
      k.Add(*capsule, Place({0.045f * h * -sx, -0.05f * h, 0.01f}, {0, 0, 25 * sx}, Vector3{0.03f, 0.05f, 0.03f} * h));
      Show(*p.hand[i], k.Build(s + "Hand"), {m.hand});
    }
    // The palm has no mesh. It marks the middle of the hand and carries the hand's collider, so a
    // contact there belongs to the palm object; it exists even when no colliders are built.
    p.palm[i] = &Part(*p.hand[i], s + "Palm", {0, -0.08f * shape.handScale, 0});
    if (solid) Box(*p.palm[i], Vector3{0.12f, 0.2f, 0.07f} * shape.handScale, {0, 0, 0}, tag);

    p.upperLeg[i] = &Part(*p.hips, s + "UpperLeg", {0.10f * sx, -0.06f, 0});
    {
      MeshKit k(2);
      k.Add(*cylinder, Place({0, -0.07f, 0}, {0, 0, 0}, {0.19f, 0.17f, 0.19f}), 0);
      k.Add(*capsule, Place({0, -0.24f, 0}, {0, 0, 0}, {0.16f, 0.25f, 0.16f}), 1);
      // The short's leg is sub-mesh 0 and the bare thigh sub-mesh 1, matching the order of this
      // list.
      Show(*p.upperLeg[i], k.Build(s + "UpperLeg"), {m.shorts, m.thighSkin});
      if (solid) Capsule(*p.upperLeg[i], 0.09f, 0.50f, {0, -0.22f, 0}, tag);
    }
    p.lowerLeg[i] = &Part(*p.upperLeg[i], s + "LowerLeg", {0, -0.45f, 0});
    {
      MeshKit k(1);
      k.Add(*capsule, Place({0, -0.2f, 0}, {0, 0, 0}, {0.125f, 0.24f, 0.125f}), 0, {1, 1, 1, 1}, {1, 1});
      Show(*p.lowerLeg[i], k.Build(s + "LowerLeg"), {m.socks});
      if (solid) Capsule(*p.lowerLeg[i], 0.065f, 0.46f, {0, -0.2f, 0}, tag);
    }
    p.foot[i] = &Part(*p.lowerLeg[i], s + "Foot", {0, -0.43f, 0});
    {
      MeshKit k(1);
      // The quarter turn about x lays the capsule along z, so its y scale of 0.13 becomes a foot
      // 0.26 m long, the same as the box below.
      k.Add(*capsule, Place({0, -0.02f, 0.05f}, {90, 0, 0}, {0.10f, 0.13f, 0.08f}));
      Show(*p.foot[i], k.Build(s + "Foot"), {m.shoes});
      if (solid) Box(*p.foot[i], {0.10f, 0.08f, 0.26f}, {0, -0.02f, 0.05f}, tag);
    }
  }

  // One body on the root takes in the colliders of all the parts. Being kinematic, it follows the
  // animation and is not pushed by what hits it.
  if (solid) {
    auto& body = root.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    root.tag = tag;
  }
  return p;
}

}  // namespace Penalty::Detail
