// Face paint's screen base and loading screen.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/canvas_group.h"
#include "facepaint/game_screen.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Terrace::Testing::TestPlayer;

namespace {

TEST(FacepaintLoadingScreen, TextsFollowTheLanguageKey) {
  struct Case {
    const char* la;  // nullptr: absent
    std::string loading, warning;
  };
  // An absent key gives the same texts as "la-es". A value the screen does not know, here "la-fr",
  // leaves the texts set in the scene as they were.
  for (const Case& c : {Case{"la-es", "CARGANDO...", "COMPRUEBE SU CONEXIÓN Y\nVUELVA A INTENTARLO."},
                        Case{nullptr, "CARGANDO...", "COMPRUEBE SU CONEXIÓN Y\nVUELVA A INTENTARLO."},
                        Case{"la-en", "LOADING...", "CHECK YOUR CONNECTION\nAND TRY AGAIN."},
                        Case{"la-fr", "authored", "authored too"}}) {
    // Each case has its own player and store, so no language carries over from the one before.
    TestPlayer t;
    auto prefs = std::make_shared<MemoryPreferenceStore>();
    if (c.la) PrefKeys::la.Write(*prefs, c.la);
    t->services().Provide<PreferenceStore>(prefs);
    // Filled by the scene builder during Boot, and held weakly because the player owns the screen.
    Weak<Facepaint::LoadingScreen> screen;
    t->scenes().Register(0, "Loading", [&](Player& player) {
      GameObject& o = player.CreateObject("LoadingScreen");
      o.AddComponent<CanvasGroup>();
      auto& s = o.AddComponent<Facepaint::LoadingScreen>();
      // Set before the screen's first frame, so the language texts replace them later and not the
      // other way round.
      s.loadingText = "authored";
      s.internetWarningText = "authored too";
      screen = Weak<Facepaint::LoadingScreen>(s);
    });
    t.Boot();
    t.RunFrames(1);
    EXPECT_EQ(screen.Get()->loadingText, c.loading) << (c.la ? c.la : "absent");
    EXPECT_EQ(screen.Get()->internetWarningText, c.warning);
  }
}

TEST(FacepaintGameScreen, ShowFadesInOverHalfASecondAndHideFadesOut) {
  TestPlayer t;
  Weak<Facepaint::GameScreen> screen;
  Weak<CanvasGroup> group;
  t->scenes().Register(0, "Screens", [&](Player& player) {
    GameObject& o = player.CreateObject("Screen");
    auto& g = o.AddComponent<CanvasGroup>();
    // The screen starts fully transparent, so the fade-in has the whole way to go.
    g.alpha = 0;
    group = Weak<CanvasGroup>(g);
    screen = Weak<Facepaint::GameScreen>(o.AddComponent<Facepaint::GameScreen>());
    // A second screen without a CanvasGroup, there to cause the warning checked after Boot.
    player.CreateObject("NoGroup").AddComponent<Facepaint::GameScreen>();
  });
  t.Boot();
  EXPECT_TRUE(t.log().Contains("<color=yellow>Screen does not have canvasgroup</color>"));
  int shown = 0, hidden = 0;
  auto a = screen.Get()->ShowScreenComplete.Subscribe([&] { ++shown; });
  auto b = screen.Get()->HideScreenComplete.Subscribe([&] { ++hidden; });
  screen.Get()->ShowScreen.Raise();
  // Input is switched on when the fade starts, not when it ends.
  EXPECT_TRUE(group.Get()->interactable && group.Get()->blocksRaycasts) << "at once";
  // Halfway through the half second. The wide bounds of 0.2 and 0.8 check that the fade is under
  // way without fixing its exact curve.
  t.RunSeconds(0.25);
  EXPECT_GT(group.Get()->alpha, 0.2f);
  EXPECT_LT(group.Get()->alpha, 0.8f);
  EXPECT_EQ(shown, 0);
  // Adds up to 0.55 s, just past the end of the fade, so the completion event must have been
  // raised once.
  t.RunSeconds(0.3);
  EXPECT_EQ(group.Get()->alpha, 1);
  EXPECT_EQ(shown, 1);
  screen.Get()->HideScreen.Raise();
  // Input goes off at once as well, while the picture is still fading.
  EXPECT_FALSE(group.Get()->interactable || group.Get()->blocksRaycasts);
  t.RunSeconds(0.55);
  EXPECT_EQ(group.Get()->alpha, 0);
  EXPECT_EQ(hidden, 1);
}

}  // namespace
