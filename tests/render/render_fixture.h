// A small off-screen scene for GL pixel tests: a player with a tiny screen, a camera and
// helpers that add quads and read pixels. One GL renderer is shared by a test suite.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shapes.h"

namespace Terrace::Testing {

inline Color32 ToColor32(const Vector4& c) {
  auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// The worst of the four channels decides, alpha included. The int casts in the message make the
// channels print as numbers rather than characters.
inline ::testing::AssertionResult Near(Color32 actual, Color32 expected, int tolerance = 2) {
  const int d = std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g),
                          std::abs(actual.b - expected.b), std::abs(actual.a - expected.a)});
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                       << "," << int(actual.a) << ") expected (" << int(expected.r) << ","
                                       << int(expected.g) << "," << int(expected.b) << "," << int(expected.a) << ")";
}

// The renderer lives as long as the suite, while the player and its objects are new for each test,
// so no scene content carries over between tests.
class GlSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must be set before the renderer is created, because SDL reads the variable when it starts
    // its video driver. The last argument replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto created = GlRenderer::CreateOffscreen();
    ASSERT_TRUE(created) << created.ErrorText();
    // Ownership passes to the raw static pointer, and TearDownTestSuite deletes it.
    shared_ = std::move(created).Value().release();
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }

  void SetUp() override {
    // If creating the renderer failed, the pointer is still null; a fatal failure here makes the
    // test framework skip the test body, which would dereference it.
    ASSERT_NE(shared_, nullptr);
    player.screen().width = 64;
    player.screen().height = 64;
    GameObject& c = player.CreateObject("Camera");
    c.tag = "MainCamera";
    c.transform().SetPosition({0, 0, -5});
    camera = &c.AddComponent<Camera>();
    camera->SetOrthographic(true);
    // On the 64-pixel screen one world unit is therefore 32 pixels.
    camera->orthographicSize = 1;  // the view spans -1..1 in x and y
    camera->backgroundColor = {0, 0, 0, 1};
  }

  GlRenderer& renderer() { return *shared_; }

  MeshRenderer& AddMesh(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, Vector3 position = {0, 0, 0},
                        const char* name = "Shape") {
    GameObject& o = player.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<MeshFilter>().mesh = std::move(mesh);
    auto& r = o.AddComponent<MeshRenderer>();
    r.materials.push_back(std::move(material));
    return r;
  }
  MeshRenderer& AddQuad(float size, const Vector4& color, Vector3 position = {0, 0, 0},
                        RenderMode mode = RenderMode::Opaque) {
    auto m = std::make_shared<Material>(Shader::Unlit);
    m->SetColor(color);
    m->renderMode = mode;
    return AddMesh(Shapes::Quad(size, size), m, position);
  }

  std::shared_ptr<Texture> Frame() {
    renderer().RenderFrame(player, {});
    auto pixels = renderer().ReadPixels(nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so a failed read is
    // recorded and a 1x1 texture is returned, which At() can still sample.
    EXPECT_TRUE(pixels) << pixels.ErrorText();
    return pixels ? pixels.Value() : std::make_shared<Texture>(1, 1);
  }
  // A pixel by view coordinates: -1..1 across the orthographic view, y up.
  static Color32 At(const Texture& t, float x, float y) {
    // x = 0 gives column 32 of 64; x = 1 gives 64, which the clamp brings back to 63. Row 0 is the
    // top, hence the flipped sign for y.
    const int px = std::clamp(int((x * 0.5f + 0.5f) * float(t.Width())), 0, t.Width() - 1);
    const int py = std::clamp(int((0.5f - y * 0.5f) * float(t.Height())), 0, t.Height() - 1);
    return t.GetPixel(px, py);
  }

  // Time moves by a fixed 1/60 s for each step, so results do not depend on how fast the machine
  // runs.
  Player player{std::make_unique<FixedStepClock>(1.0 / 60)};
  Camera* camera = nullptr;

 private:
  static inline GlRenderer* shared_ = nullptr;
};

}  // namespace Terrace::Testing
