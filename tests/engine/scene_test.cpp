// Scenes by build index and name, loads at the end of the frame, objects kept across
// loads, finding objects, and component lookup.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/player.h"

using namespace Terrace;

namespace {

// Counts Start and OnDestroy calls in static counters, so a test can still read them after a scene
// load has destroyed the components themselves. Derived adds to the same two counters.
class Probe : public Component {
 public:
  static inline int destroyed = 0;
  static inline int started = 0;

 protected:
  void Start() override { ++started; }
  void OnDestroy() override { ++destroyed; }
};

// Adds nothing to Probe, so a search for Probe that finds this one proves that lookups accept
// subclasses.
class Derived : public Probe {};

struct Fixture : testing::Test {
  Player player{std::make_unique<FixedStepClock>(1.0 / 60)};
  void SetUp() override {
    // The counters outlive each Player, so they go back to zero before this test's first scene is
    // built.
    Probe::destroyed = Probe::started = 0;
    player.scenes().Register(0, "Start", [](Player& p) {
      GameObject& a = p.CreateObject("menu");
      a.tag = "Menu";
      a.AddComponent<Probe>();
    });
    player.scenes().Register(1, "Game", [](Player& p) {
      GameObject& ball = p.CreateObject("ball");
      ball.tag = "Ball";
      ball.CreateChild("shadow").AddComponent<Derived>();
    });
    // Both scenes are registered by now; Boot without an argument opens build index 0, "Start".
    player.Boot();
    player.Step();
  }
};

using Scenes = Fixture;

TEST_F(Scenes, ALoadReplacesTheSceneAtTheEndOfTheFrameAndKeepsPersistentObjects) {
  GameObject& keeper = player.CreateObject("music");
  player.DontDestroyOnLoad(keeper);
  std::string loaded;
  auto s = player.scenes().sceneLoaded.Subscribe([&](const Scene& scene) { loaded = scene.name; });

  player.scenes().LoadScene("Game");
  EXPECT_NE(player.Find("menu"), nullptr);  // still there until the frame ends
  player.Step();
  EXPECT_EQ(loaded, "Game");
  EXPECT_EQ(player.scenes().ActiveScene().buildIndex, 1);
  EXPECT_EQ(player.Find("menu"), nullptr);
  EXPECT_NE(player.Find("ball"), nullptr);
  EXPECT_EQ(player.Find("music"), &keeper);
  // The menu's Probe went with scene 0. The music object carries no Probe, so it cannot affect the
  // count.
  EXPECT_EQ(Probe::destroyed, 1);

  player.scenes().LoadScene(0);
  player.Step();
  EXPECT_EQ(player.scenes().ActiveScene().name, "Start");
  EXPECT_EQ(Probe::destroyed, 2);  // the shadow's Derived probe
  EXPECT_EQ(player.Find("music"), &keeper);
}

TEST_F(Scenes, AnUnknownSceneIsLoggedAndIgnored) {
  ScopedLogCapture log;
  player.scenes().LoadScene(42);
  player.scenes().LoadScene("Nowhere");
  player.Step();
  EXPECT_EQ(player.scenes().ActiveScene().name, "Start");
  // One line for the bad index and one for the bad name.
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(Scenes, FindByNameTagAndTypeSkipsInactiveObjectsUnlessAsked) {
  player.scenes().LoadScene(1);
  player.Step();
  GameObject* ball = player.FindWithTag("Ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->name, "ball");
  EXPECT_NE(ball->transform().Find("shadow"), nullptr);
  EXPECT_NE(ball->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_NE(player.FindObjectOfType<Derived>(), nullptr);
  ball->SetActive(false);
  // Just the ball was deactivated, so the shadow counts as inactive through its parent.
  EXPECT_EQ(player.Find("shadow"), nullptr);
  EXPECT_NE(player.Find("shadow", IncludeInactive::Yes), nullptr);
  EXPECT_EQ(player.FindObjectOfType<Probe>(), nullptr);
  // Exactly one is left, the shadow's Derived, because the menu's Probe was destroyed by the load.
  EXPECT_EQ(player.FindObjectsOfType<Probe>(IncludeInactive::Yes).size(), 1u);
  EXPECT_EQ(player.FindWithTag("Ball"), nullptr);
}

TEST_F(Scenes, ComponentsAddedToAnInactiveObjectStartOnlyOnceItIsActive) {
  GameObject& o = player.CreateObject("later");
  o.SetActive(false);
  o.AddComponent<Probe>();
  // Compared with a saved count, because the menu's Probe from the start scene shares this
  // counter.
  const int before = Probe::started;
  player.Step();
  EXPECT_EQ(Probe::started, before);
  o.SetActive(true);
  player.Step();
  EXPECT_EQ(Probe::started, before + 1);
}

}  // namespace
