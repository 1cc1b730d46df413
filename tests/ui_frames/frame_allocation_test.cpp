// A drawn frame in steady state makes no heap allocation: a scene with a camera, meshes
// and a light, two canvases (panels under a fading group and a mask, text, a button, a
// radial fill that sweeps, a wheel of cards turning through a trigger area) and a finger
// moving over them, drawn with the null renderer every frame. The allocations are counted
// on this thread by the benchmarks' counter (the player's workers are not counted).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/null_renderer.h"
#include "engine/render/render_service.h"
#include "engine/render/shapes.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_trigger_area.h"
#include "tests/support/test_player.h"

namespace Terrace::Testing {
namespace {

// Turns its object a few degrees a frame, as a spun wheel does.
class Spin : public Component {
 public:
  float degreesPerFrame = 7;

 protected:
  void Update() override {
    angle_ = std::fmod(angle_ + degreesPerFrame, 360.0f);
    transform().SetLocalEulerAngles({0, 0, angle_});
  }

 private:
  float angle_ = 0;
};

// Sweeps a radial fill and counts its card's trigger contacts.
class Sweep : public Component, public UiTriggerHandler {
 public:
  Image* fill = nullptr;
  int contacts = 0;
  void OnUiTriggerEnter(UiTriggerArea&) override { ++contacts; }

 protected:
  void Update() override {
    if (fill) fill->fillAmount = std::fmod(fill->fillAmount + 0.013f, 1.0f);
  }
};

RectTransform& Place(GameObject& o, Vector2 size, Vector2 position) {
  RectTransform& r = RectOf(o);
  r.sizeDelta = size;
  r.SetAnchoredPosition(position);
  return r;
}

class DrawnFrameTest : public ::testing::Test {
 protected:
  TestPlayer tp{1.0 / 60};
  Player& player = tp.player();
  NullRenderer* renderer = nullptr;
  std::vector<Sweep*> sweeps;

  void SetUp() override {
    auto null = std::make_shared<NullRenderer>();
    renderer = null.get();
    InstallRenderer(player, null, RenderPolicy::EveryFrame);

    // The 3D side: a camera, a light, an opaque box and two transparent spheres.
    GameObject& cameraObject = player.CreateObject("Camera");
    cameraObject.AddComponent<Camera>();
    cameraObject.transform().SetLocalPosition({0, 1, -10});
    player.CreateObject("Light").AddComponent<Light>();
    const auto addMesh = [&](const char* name, std::shared_ptr<Mesh> mesh, Vector3 at, bool transparent) {
      GameObject& o = player.CreateObject(name);
      o.AddComponent<MeshFilter>().mesh = std::move(mesh);
      auto material = std::make_shared<Material>();
      if (transparent) material->renderQueue = RenderQueue::Transparent;
      o.AddComponent<MeshRenderer>().SetMaterial(material);
      o.transform().SetLocalPosition(at);
    };
    addMesh("Box", Shapes::Box(), {0, 0, 0}, false);
    addMesh("Glass", Shapes::Sphere(), {1, 0, 2}, true);
    addMesh("Bubble", Shapes::Sphere(), {-1, 0, 3}, true);

    player.CreateObject("EventSystem").AddComponent<EventSystem>();

    // The menu: a faded, masked panel with a title, a button and a wheel of cards.
    GameObject& canvasObject = player.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    GameObject& panel = canvasObject.CreateChild("Panel");
    Place(panel, {900, 1600}, {0, 0});
    panel.AddComponent<Image>().color = {0, 0, 0.5f, 1};
    panel.AddComponent<CanvasGroup>().alpha = 0.9f;
    panel.AddComponent<RectMask>();
    GameObject& title = panel.CreateChild("Title");
    Place(title, {800, 200}, {0, 650});
    title.AddComponent<Text>().text = "Penalty shoot-out: five shots against the keeper";
    GameObject& play = panel.CreateChild("Play");
    Place(play, {400, 150}, {0, -650});
    play.AddComponent<Image>();
    play.AddComponent<Button>();
    GameObject& label = play.CreateChild("Label");
    Place(label, {380, 120}, {0, 0});
    label.AddComponent<Text>().text = "Play";

    GameObject& hub = panel.CreateChild("Hub");
    Place(hub, {10, 10}, {0, 0});
    GameObject& gate = panel.CreateChild("Gate");
    Place(gate, {120, 200}, {350, 0});
    gate.AddComponent<UiTriggerArea>();
    GameObject& wheel = hub.CreateChild("Wheel");
    Place(wheel, {10, 10}, {0, 0});
    wheel.AddComponent<Spin>();
    for (int i = 0; i < 8; ++i) {
      GameObject& card = wheel.CreateChild("Card" + std::to_string(i));
      const float a = static_cast<float>(i) * 0.785398f;
      Place(card, {140, 180}, {350 * std::cos(a), 350 * std::sin(a)});
      card.AddComponent<Image>().color = {1, 0.8f, 0.2f, 1};
      card.AddComponent<UiTriggerArea>();
      Sweep& sweep = card.AddComponent<Sweep>();
      GameObject& ring = card.CreateChild("Ring");
      Place(ring, {100, 100}, {0, 0});
      Image& fill = ring.AddComponent<Image>();
      fill.type = ImageType::Filled;
      fill.fillMethod = FillMethod::Radial360;
      fill.fillAmount = 0.1f * static_cast<float>(i);
      sweep.fill = &fill;
      sweeps.push_back(&sweep);
      GameObject& name = card.CreateChild("Name");
      Place(name, {130, 40}, {0, -60});
      name.AddComponent<Text>().text = "Player " + std::to_string(i + 1);
    }

    // A second canvas on top, for the overlay's order.
    GameObject& topObject = player.CreateObject("Top");
    topObject.AddComponent<Canvas>().sortOrder = 5;
    GameObject& banner = topObject.CreateChild("Banner");
    Place(banner, {1080, 120}, {0, 900});
    banner.AddComponent<Image>().color = {1, 1, 1, 0.5f};
  }

  // A finger down on the wheel, moving round it each frame.
  void FingerAt(int frame) {
    const float a = static_cast<float>(frame) * 0.05f;
    const Vector2 at{540 + 300 * std::cos(a), 960 + 300 * std::sin(a)};
    player.input().Queue({InputEvent::Kind::PointerMove, at});
  }
};

TEST_F(DrawnFrameTest, ASteadyDrawnFrameAllocatesNothing) {
  player.input().Queue({InputEvent::Kind::PointerDown, Vector2{840, 960}});
  // Settling: fonts and glyphs, the lists' storage, every card through the gate.
  for (int i = 0; i < 240; ++i) {
    FingerAt(i);
    player.Step();
  }
  const int contactsBefore = sweeps[0]->contacts;
  const int framesBefore = renderer->Stats().frames;

  std::vector<std::pair<int, uint64_t>> allocating;  // reserved, so that noting one is free
  allocating.reserve(300);
  for (int i = 0; i < 240; ++i) {
    FingerAt(240 + i);
    const uint64_t before = Bench::ThreadAllocations();
    player.Step();
    const uint64_t made = Bench::ThreadAllocations() - before;
    if (made > 0) allocating.emplace_back(i, made);
  }

  // The frames were drawn, with the scene and both canvases, and the wheel kept turning.
  EXPECT_EQ(renderer->Stats().frames - framesBefore, 240);
  EXPECT_EQ(renderer->Stats().cameras, 1);
  EXPECT_EQ(renderer->Stats().draws, 3);
  EXPECT_GT(renderer->Stats().uiTriangles, 8 * 2);
  EXPECT_GT(sweeps[0]->contacts, contactsBefore) << "the cards went on passing the gate";
  for (const auto& [frame, count] : allocating) ADD_FAILURE() << "frame " << frame << " made " << count << " allocations";
}

}  // namespace
}  // namespace Terrace::Testing
