// The rigid multi-part figure shared by the keeper and the defenders: hips, spine, head,
// upper and lower arms, hands (with a palm point at the glove's centre), upper and lower
// legs and feet, as child objects with fixed names so clips and limb goals can find them
// by path. Standing height 1.89 m, facing +z of its root. Built into a root object the
// caller owns; the meshes and materials are shared with that object's renderers.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"

namespace Penalty::Detail {

enum class Bone { Hips, Spine, Head, UpperArm, LowerArm, Hand, Palm, UpperLeg, LowerLeg, Foot };
enum class Side { Left, Right };  // the figure's own left (its -x) and right (+x)

// The path of a bone below the figure's root, e.g. "Hips/Spine/LeftUpperArm".
std::string BonePath(Bone bone, Side side = Side::Left);

struct BodyMaterials {
  // The torso's renderer carries these; the indices pick which of them draws each part.
  std::vector<std::shared_ptr<Terrace::Material>> torso;
  int shirt = 0;
  int chestPatch = -1;  // a badge over the left chest; -1: none
  int collar = -1;
  std::shared_ptr<Terrace::Material> skin, hair, sleeve, forearm, hand, shorts, thighSkin, socks, shoes;
};

enum class BodyColliders { None, KinematicBody };

struct BodyParts {
  Terrace::GameObject* hips = nullptr;
  Terrace::GameObject* spine = nullptr;
  Terrace::GameObject* head = nullptr;
  std::array<Terrace::GameObject*, 2> upperArm{}, lowerArm{}, hand{}, palm{}, upperLeg{}, lowerLeg{}, foot{};
  Terrace::MeshRenderer* torso = nullptr;  // the renderer with BodyMaterials::torso
};

struct BodyShape {
  float handScale = 1;  // gloves are bigger than bare hands
};

// Builds the figure under `root`; with KinematicBody, `root` gets a kinematic Rigidbody and
// every part a collider (the gloves a box each), all tagged `tag`.
BodyParts BuildBody(Terrace::GameObject& root, const BodyMaterials& materials, BodyColliders colliders,
                    const std::string& tag, BodyShape shape = {});

// The lit material the figures and the stadium use: a texture (or none) times a colour.
std::shared_ptr<Terrace::Material> LitMaterial(const std::string& name, const Terrace::Vector4& color,
                                               std::shared_ptr<Terrace::Texture> texture = nullptr,
                                               Terrace::Vector2 tiling = {1, 1});

}  // namespace Penalty::Detail
