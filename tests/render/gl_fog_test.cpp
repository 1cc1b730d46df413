// Fog in the GL backend: a near quad (about 5 m from the camera) on the left, a far one
// (about 100 m) on the right, each mode's blend checked against its formula, fog off
// leaving every pixel as it was, and a material that opts out.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/render_fixture.h"

namespace Terrace::Testing {
namespace {

const Vector4 kNear{1, 0, 0, 1}, kFar{0, 1, 0, 1}, kFog{0.2f, 0.4f, 1, 1};

class GlFog : public GlSceneTest {
 protected:
  void SetUp() override {
    GlSceneTest::SetUp();
    // Camera at z = -5: the near quad's sampled point is sqrt(25 + 0.25) m away.
    near = &AddQuad(1, kNear, {-0.5f, 0, 0});
    far = &AddQuad(1, kFar, {0.5f, 0, 95});
  }
  void TearDown() override { renderer().settings = RenderSettings{}; }

  static Vector4 Mix(const Vector4& surface, float clear) {
    return kFog + (surface - kFog) * clear;
  }
  void Expect(const char* what, const Vector4& nearColour, const Vector4& farColour) {
    auto frame = Frame();
    EXPECT_TRUE(Near(At(*frame, -0.5f, 0), ToColor32({nearColour.r, nearColour.g, nearColour.b, 1}), 3)) << what;
    EXPECT_TRUE(Near(At(*frame, 0.5f, 0), ToColor32({farColour.r, farColour.g, farColour.b, 1}), 3)) << what;
  }

  MeshRenderer* near = nullptr;
  MeshRenderer* far = nullptr;
  const float dNear = std::sqrt(25.25f);
  const float dFar = std::sqrt(100.0f * 100.0f + 0.25f);
};

TEST_F(GlFog, EachModeBlendsTheFogColourInByDistance) {
  struct Case {
    const char* name;
    FogMode mode;
    float start, end, density;
    float nearClear, farClear;
  } cases[] = {
      {"linear beyond the near quad", FogMode::Linear, 10, 50, 0, 1, 0},
      {"linear across the near quad", FogMode::Linear, 0, 10, 0, (10 - dNear) / 10, 0},
      {"linear reaching the far quad", FogMode::Linear, 50, 150, 0, 1, (150 - dFar) / 100},
      {"linear with its end before its start", FogMode::Linear, 60, 40, 0, 1, 0},
      {"exponential", FogMode::Exponential, 0, 0, 0.1f, std::exp(-0.1f * dNear), std::exp(-0.1f * dFar)},
      {"exponential squared", FogMode::ExponentialSquared, 0, 0, 0.1f, std::exp(-0.01f * dNear * dNear), 0},
      {"thin exponential squared", FogMode::ExponentialSquared, 0, 0, 0.01f, std::exp(-1e-4f * dNear * dNear),
       std::exp(-1e-4f * dFar * dFar)},
  };
  for (const Case& c : cases) {
    RenderSettings& s = renderer().settings;
    s.fog = true;
    s.fogColor = kFog;
    s.fogMode = c.mode;
    s.fogStartDistance = c.start;
    s.fogEndDistance = c.end;
    s.fogDensity = c.density;
    Expect(c.name, Mix(kNear, c.nearClear), Mix(kFar, c.farClear));
  }
}

TEST_F(GlFog, FogOffChangesNothing) {
  auto before = Frame();
  RenderSettings& s = renderer().settings;
  s.fogColor = kFog;
  s.fogMode = FogMode::Linear;
  s.fogStartDistance = 0;
  s.fogEndDistance = 1;  // everything would be fogged
  s.fog = false;
  auto after = Frame();
  ASSERT_EQ(before->Pixels().size(), after->Pixels().size());
  EXPECT_TRUE(before->Pixels() == after->Pixels());
  EXPECT_TRUE(Near(At(*after, 0.5f, 0), ToColor32(kFar)));
  EXPECT_TRUE(Near(At(*after, 0, 0.9f), {0, 0, 0, 255})) << "the background is never fogged";
}

TEST_F(GlFog, AMaterialWithFogZeroIsNotFogged) {
  RenderSettings& s = renderer().settings;
  s.fog = true;
  s.fogColor = kFog;
  s.fogMode = FogMode::Linear;
  s.fogStartDistance = 0;
  s.fogEndDistance = 1;
  far->materials[0]->SetInt("_Fog", 0);
  Expect("opted out", kFog, kFar);
}

}  // namespace
}  // namespace Terrace::Testing
