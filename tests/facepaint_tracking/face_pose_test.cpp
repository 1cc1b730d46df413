// The pose fit and the One Euro filter on their own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "platform/face/face_mesh.h"
#include "platform/face/one_euro_filter.h"

namespace Terrace {
namespace {

TEST(FacePose, FitRecoversTheSimilarityThatPlacedTheKeypoints) {
  struct Case {
    Vector2 position;
    float rotation, scale;
  };
  for (const Case c : {Case{{320, 240}, 0, 60}, Case{{100, 400}, 0.4f, 35}, Case{{50, 60}, -2.5f, 120}}) {
    const FacePose truth{c.position, c.rotation, c.scale};
    std::array<Vector2, kFaceKeypointCount> seen{};
    for (size_t i = 0; i < seen.size(); ++i) seen[i] = truth.Apply(FaceMesh::CanonicalKeypoints()[i]);
    const FacePose fit = FitFacePose(seen);
    EXPECT_NEAR(fit.position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(fit.position.y, c.position.y, 1e-3f);
    EXPECT_NEAR(std::remainder(fit.rotation - c.rotation, 2 * Math::Pi), 0, 1e-5f);
    EXPECT_NEAR(fit.scale, c.scale, 1e-3f);
  }
}

TEST(FaceMesh, TextureLayoutPutsTheKeypointsWhereTheDesignsExpectThem) {
  // Texture pixels of a 1000 px design, rows top first.
  const std::array<Vector2, kFaceKeypointCount> pixels{Vector2{307.7f, 384.6f}, Vector2{692.3f, 384.6f},
                                                       Vector2{500, 596.2f}, Vector2{500, 769.2f},
                                                       Vector2{57.7f, 500}, Vector2{942.3f, 500}};
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Vector2 uv = FaceMesh::FrameToUv(FaceMesh::CanonicalKeypoints()[i]);
    EXPECT_NEAR(uv.x * 1000, pixels[i].x, 0.5f) << i;
    EXPECT_NEAR((1 - uv.y) * 1000, pixels[i].y, 0.5f) << i;
  }
  const auto mesh = FaceMesh::Create();
  ASSERT_TRUE(mesh->Validate().Ok());
  EXPECT_GT(mesh->Triangles().size(), 600u);
  for (const Vector2 uv : mesh->Uvs()) {
    EXPECT_GE(uv.x, 0);
    EXPECT_LE(uv.x, 1);
  }
}

TEST(OneEuroFilter, SteadiesNoiseAtRestAndFollowsAMove) {
  OneEuroFilter filter(OneEuroSettings{0.8f, 0.04f, 1});
  // At rest: +-2 px of alternating noise comes out well under a pixel after settling.
  float worst = 0;
  for (int i = 0; i < 60; ++i) {
    const float out = filter.Filter(100 + ((i % 2) ? 2.0f : -2.0f), i / 30.0);
    if (i > 15) worst = std::max(worst, std::fabs(out - 100));
  }
  EXPECT_LT(worst, 0.9f);
  // A move at 300 px/s is followed within a few pixels once under way.
  float lag = 0;
  for (int i = 60; i < 120; ++i) {
    const float target = 100 + 10.0f * static_cast<float>(i - 60);
    const float out = filter.Filter(target, i / 30.0);
    if (i > 80) lag = std::max(lag, std::fabs(out - target));
  }
  EXPECT_LT(lag, 12.0f);
  // The same time twice is the same frame: the last value, no jump.
  const float again = filter.Filter(5000, 119 / 30.0);
  EXPECT_NEAR(again, 100 + 590.0f, 12.0f);
}

}  // namespace
}  // namespace Terrace
