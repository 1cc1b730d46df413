// The defenders of the wall: a pool of at least six, hidden until the wall places them,
// each with a kit renderer of eight materials in the slots the document's wall pictures
// fill (shirt 1 and 3 with the crest as a decal on 3, shorts 5, shoes 6, socks 7) that
// the whole figure draws with, colliders, and a jump that leaves the ground.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "stadium_fixture.h"

using namespace Terrace;
using namespace Penalty;
using Penalty::Testing::StadiumFixture;

TEST_F(StadiumFixture, EveryDefenderHasEightMaterialSlotsTheWholeFigureDrawsWith) {
  ASSERT_GE(stadium.defenders.size(), 6u);
  std::set<const MeshRenderer*> kits;
  for (const DefenderHandles& d : stadium.defenders) {
    ASSERT_NE(d.root.Get(), nullptr);
    EXPECT_FALSE(d.root->ActiveSelf()) << "hidden until the wall stands";
    MeshRenderer* kit = d.kitRenderer.Get();
    ASSERT_NE(kit, nullptr);
    kits.insert(kit);
    ASSERT_EQ(kit->materials.size(), 8u);
    for (const auto& m : kit->materials) ASSERT_TRUE(m);
    ASSERT_TRUE(kit->materials[1]->MainTexture()) << "the shirt picture, procedural until the document's";
    EXPECT_EQ(kit->materials[3]->MainTexture(), kit->materials[1]->MainTexture()) << "3 shows the shirt too";
    EXPECT_EQ(kit->materials[3]->shader, Shader::Decal);
    EXPECT_TRUE(kit->materials[3]->HasTexture("_DecalTex")) << "with the crest over it";

    // Each slot is drawn somewhere on the figure, by the same material object, so a
    // picture put into the kit renderer's slot shows on that part.
    const auto renderers = d.root->GetComponentsInChildren<MeshRenderer>(IncludeInactive::Yes);
    for (int slot : {1, 3, 5, 6, 7}) {
      SCOPED_TRACE(slot);
      auto picture = std::make_shared<Texture>(2, 2);
      kit->materials[static_cast<size_t>(slot)]->SetMainTexture(picture);
      int drawn = 0;
      for (const MeshRenderer* r : renderers) {
        const auto* mesh = r->GetComponent<MeshFilter>()->mesh.get();
        for (size_t i = 0; i < r->materials.size(); ++i)
          if (r->materials[i]->MainTexture() == picture && static_cast<int>(i) < mesh->SubMeshCount() &&
              !mesh->Triangles(static_cast<int>(i)).empty())
            ++drawn;
      }
      EXPECT_GE(drawn, 1) << "some part draws this slot";
    }
    EXPECT_GE(d.root->GetComponentsInChildren<Collider>(IncludeInactive::Yes).size(), 10u);
    ASSERT_NE(d.root->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(d.root->GetComponent<Rigidbody>()->isKinematic);
  }
  EXPECT_EQ(kits.size(), stadium.defenders.size()) << "one kit renderer per defender";
}

TEST_F(StadiumFixture, ADefenderJumpsOffTheGroundAndLandsBackInIdle) {
  const DefenderHandles& d = stadium.defenders.front();
  d.root->SetActive(true);
  Animator& a = *d.animator.Get();
  const Transform& hips = *d.root->transform().Find("Hips");
  const Transform& foot = *d.root->transform().Find("Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot");
  a.Advance(0.1f);
  const float standing = hips.Position().y;
  EXPECT_LT(foot.Position().y, 0.08f);
  a.SetTrigger(DefenderAnim::kJump);
  float highestFoot = 0;
  for (int i = 0; i < 10; ++i) {
    a.Advance(0.05f);
    highestFoot = std::max(highestFoot, foot.Position().y);
  }
  EXPECT_GT(highestFoot, 0.3f) << "both feet leave the ground";
  for (int i = 0; i < 20; ++i) a.Advance(0.05f);
  EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName(DefenderAnim::kIdle));
  EXPECT_NEAR(hips.Position().y, standing, 0.03f);
}
