/*
 * Keeps a flat dark quad beneath a moving object and weakens it as that object climbs:
 * MakeGroundShadow builds the quad, its material and the component, places them once, and the
 * component's own updates then repeat Follow.
 */
#include "penalty/stadium/ground_shadow.h"

#include <algorithm>

#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"
#include "penalty/stadium/stadium_look.h"

namespace Penalty {

using namespace Terrace;

void GroundShadow::Follow() {
  GameObject* t = target.Get();
  if (!t) return;
  const Vector3 p = t->transform().Position();
  transform().SetPosition({p.x, height, p.z});
  // With the default 3 m fade, a target 1.5 m above rest gives rise 0.5, so scale 0.8 and half
  // opacity; below rest, rise clamps to 0.
  const float rise = std::clamp((p.y - restHeight) / fadeHeight, 0.0f, 1.0f);
  const float s = 1 - 0.4f * rise;
  transform().SetLocalScale({s, 1, s});
  if (material) material->SetFloat("_Opacity", opacity * (1 - rise));
}

GroundShadow& MakeGroundShadow(GameObject& parent, GameObject& target, float size, float restHeight) {
  GameObject& o = parent.CreateChild(target.name + " Shadow");
  o.AddComponent<MeshFilter>().mesh = Shapes::Plane(size, size);
  auto material = std::make_shared<Material>(Shader::Unlit);
  material->name = "Blob Shadow";
  material->renderMode = RenderMode::Transparent;
  material->SetMainTexture(StadiumTextures::Blob());
  o.AddComponent<MeshRenderer>().materials.push_back(material);
  auto& shadow = o.AddComponent<GroundShadow>();
  shadow.target = &target;
  shadow.restHeight = restHeight;
  shadow.material = std::move(material);
  shadow.Follow();
  return shadow;
}

}  // namespace Penalty
