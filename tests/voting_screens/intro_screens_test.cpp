// The screens that frame the voting feature, in the headless player: the loading screen's
// texts by language and its connection warning four seconds after the start, the
// onboarding's splash, instruction page and end on their timings (with and without the
// instruction page), a screen without a canvas group of its own working on the one it was
// given, and the primary colour of marked texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/documents/voting/voting_document.h"
#include "common/ui_kit/ui_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "host/preference_keys.h"
#include "platform/preference_store.h"
#include "tests/support/test_player.h"
#include "voting/data/voting_images.h"
#include "voting/scene/scene_parts.h"
#include "voting/screens/intro_screens.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/primary_color_text.h"

namespace {

using namespace Terrace;
using namespace MotmSubmodule;

// Drives the intro screens and the primary colour component in a headless player, with one
// document holder and one language manager behind them. A test calls Start, or Build in the
// onboarding fixture, sets up what it needs under the canvas, then publishes a document or
// triggers a screen and reads the resulting texts, alphas and touch flags. Time is the player's
// own, run in frames of 0.05 seconds to moments just before and after a change is due. The raw
// pointers lead into the current player's objects, so they hold from one Start until t is reset.
struct IntroScreens : testing::Test {
  std::unique_ptr<Testing::TestPlayer> t;
  std::shared_ptr<MemoryPreferenceStore> prefs;
  Config* config = nullptr;
  LanguageManager* languages = nullptr;
  GameObject* canvas = nullptr;

  // A player with the document holder and the language manager, at 20 frames a second.
  void Start(const char* locale) {
    t = std::make_unique<Testing::TestPlayer>(0.05);
    prefs = std::make_shared<MemoryPreferenceStore>();
    // A null locale leaves the key unwritten, which is not the same as storing an unknown
    // language: before a document comes, the first keeps the authored texts and the second reads
    // Spanish.
    if (locale) prefs->SetString("feature_locale", locale);
    (*t)->services().Provide<PreferenceStore>(prefs);
    GameObject& root = (*t)->CreateObject("Voting");
    config = &root.AddComponent<Config>();
    languages = &root.AddComponent<LanguageManager>();
    canvas = &Ui::MakeCanvas(t->player(), "Canvas").gameObject();
  }
  void TearDown() override { t.reset(); }
  // Runs until `seconds` after the player's start.
  void RunTo(double seconds) { t->RunSeconds(seconds - t->Now()); }
};

TEST_F(IntroScreens, TheConnectionWarningFadesInFourSecondsAfterTheStartInTheLanguagesTexts) {
  struct Case {
    const char* locale;  // nullptr: absent
    const char* loading;
    const char* warning;
    const char* documents;  // the loading text of the document's block for the language
  };
  const Case cases[] = {
      {"en-GB", "Loading...", "Slow or no internet connection. Please, check your internet settings.", "doc loading"},
      {"es-ES", "Cargando...", "Internet lento o sin conexión. Por favor, comprueba tus ajustes de internet",
       "Cargando documento"},
      {"ca-ES", "Carregant...", "Internet lent o sense connexió. Si us plau, comprova la configuració d'internet",
       "doc loading"},
      {"de-DE", "Cargando...", "Internet lento o sin conexión. Por favor, comprueba tus ajustes de internet",
       "Cargando documento"},  // a language outside the table reads Spanish
      {nullptr, "authored", "authored warning", "Cargando documento"},  // an unset locale keeps the scene's texts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale ? c.locale : "absent");
    Start(c.locale);
    GameObject& object = Ui::MakeRect(*canvas, "blackLoading").gameObject();
    Text& loading = object.CreateChild("loading").AddComponent<Text>();
    loading.text = "authored";
    Text& warning = object.CreateChild("internetWarning").AddComponent<Text>();
    warning.text = "authored warning";
    LoadingScreen& screen = object.AddComponent<LoadingScreen>();
    screen.loading = &loading;
    screen.internetWarning = &warning;
    HandOutParts(t->player(), {.languages = languages});
    t->RunFrames(1);
    EXPECT_EQ(loading.text, c.loading);
    EXPECT_EQ(warning.text, c.warning);
    EXPECT_EQ(warning.color.w, 0);
    // 3.95 is one frame of 0.05 short of four seconds, so the warning must still be fully
    // transparent.
    RunTo(3.95);
    EXPECT_EQ(warning.color.w, 0) << "the warning comes at four seconds, not before";
    // A fade from 4.0 to 4.5 is half done at 4.25, so the alpha should be near 0.5; the wide
    // bounds allow for a frame's shift. At 4.55 the fade is a frame past its end.
    RunTo(4.25);
    EXPECT_GT(warning.color.w, 0.2f);
    EXPECT_LT(warning.color.w, 0.8f);  // half a second's fade
    RunTo(4.55);
    EXPECT_FLOAT_EQ(warning.color.w, 1);
    // The document's block of the manager's language (Spanish when the key is absent).
    ConfigModel document;
    // The three blocks get the same texts and then Spanish gets a loading text of its own, so that
    // text tells whether the Spanish block was read. It does not tell English from Catalan.
    for (appStrings* block : {&document.motm.strings["es"], &document.motm.strings["en"], &document.motm.strings["ca"]}) {
      block->loading = "doc loading";
      block->internetWarningMessage = "doc warning";
    }
    document.motm.strings["es"].loading = "Cargando documento";
    // No frame runs between the publish and the checks: the new texts must be in place when
    // Publish returns.
    config->Publish(document);
    EXPECT_EQ(loading.text, c.documents);
    EXPECT_EQ(warning.text, "doc warning");
    // Ends this player before Start makes the next one; the assignment there would otherwise build
    // the new player while the old one still lived.
    t.reset();
  }
}

struct Onboarding : IntroScreens {
  OnboardingScreen* screen = nullptr;
  CanvasGroup* group = nullptr;
  RawImage* splash = nullptr;

  // Leaves the screen built and its document published but the sequence not started, so a test
  // sets the zero of its timings itself by calling StartOnboarding.
  void Build(const char* locale, bool instructions) {
    Start(locale);
    GameObject& object = Ui::MakeRect(*canvas, "onboardingScreen").gameObject();
    group = &Ui::AddGroup(object, 1);
    screen = &object.AddComponent<OnboardingScreen>();
    for (const char* name : {"instructions", "splash"}) {
      GameObject& slot = Ui::MakeRect(object, name).gameObject();
      RawImage& raw = slot.AddComponent<RawImage>();
      ServerLoadImage& image = slot.AddComponent<ServerLoadImage>();
      (std::string(name) == "splash" ? screen->splash : screen->instructions) = &image;
      if (std::string(name) == "splash") splash = &raw;
    }
    t->RunFrames(1);
    ConfigModel document;
    document.motm.instructions.isActive = instructions;
    document.motm.splashIn["es"].parentUrl = "http://c/splash_es/";
    document.motm.splashIn["en"].parentUrl = "http://c/splash_en/";
    document.motm.splashIn["eu"].parentUrl = "http://c/splash_eu/";
    document.motm.instructionsIn["es"].parentUrl = "http://c/instructions_es/";
    document.motm.instructionsIn["eu"].parentUrl = "http://c/instructions_eu/";
    config->Publish(document);
  }
};

// The samples sit on both sides of each change, counted from the start. The splash is whole at
// 2.95 and gone at 3.3, which fits 3 seconds plus a fade of 0.25; the screen is whole at 4.95 and
// gone at 5.55 with the page, or gone by 3.55 without it.
TEST_F(Onboarding, TheSplashGoesAfterThreeSecondsAndTheInstructionPageStaysTwoMoreWhenActive) {
  for (const bool instructions : {true, false}) {
    SCOPED_TRACE(instructions ? "instructions on" : "instructions off");
    Build(nullptr, instructions);
    // The controller starts the sequence when the black cover lifts.
    const double start = t->Now();
    screen->StartOnboarding();
    RunTo(start + 2.95);
    EXPECT_FLOAT_EQ(splash->color.w, 1);
    EXPECT_TRUE(splash->raycastTarget);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    RunTo(start + 3.3);
    EXPECT_FLOAT_EQ(splash->color.w, 0) << "a quarter second's fade";
    EXPECT_FALSE(splash->raycastTarget);
    RunTo(start + 3.55);
    // Without the page the screen goes with the splash; with it, the page stays.
    EXPECT_FLOAT_EQ(group->alpha, instructions ? 1 : 0);
    EXPECT_EQ(group->blocksRaycasts, instructions);
    RunTo(start + 4.95);
    EXPECT_FLOAT_EQ(group->alpha, instructions ? 1 : 0);
    RunTo(start + 5.55);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    t.reset();
  }
}

TEST_F(Onboarding, TheImagesFollowTheLanguageAndAnyOtherIsSpanish) {
  struct Case {
    const char* locale;
    const char* splash;
    const char* instructions;
  };
  for (const Case c : {Case{nullptr, "http://c/splash_es/", "http://c/instructions_es/"},
                       Case{"eu-ES", "http://c/splash_eu/", "http://c/instructions_eu/"},
                       Case{"fr-FR", "http://c/splash_es/", "http://c/instructions_es/"}}) {
    SCOPED_TRACE(c.locale ? c.locale : "absent");
    Build(c.locale, true);
    // rfind with position 0 can match only at the very start, so this is a prefix test; whatever
    // follows the folder in the address is left open.
    EXPECT_EQ(screen->splash->imageURL.rfind(c.splash, 0), 0u) << screen->splash->imageURL;
    EXPECT_EQ(screen->instructions->imageURL.rfind(c.instructions, 0), 0u) << screen->instructions->imageURL;
    t.reset();
  }
}

TEST_F(IntroScreens, AScreenWithoutItsOwnCanvasGroupSaysSoAndFadesTheOneItWasGiven) {
  Start(nullptr);
  CanvasGroup& given = Ui::AddGroup(Ui::MakeRect(*canvas, "givenGroup").gameObject(), 0);
  given.interactable = given.blocksRaycasts = false;
  GameObject& object = Ui::MakeRect(*canvas, "instructionScreen").gameObject();
  InstructionScreen& screen = object.AddComponent<InstructionScreen>();
  // The message is logged while the component is being added, before a frame has run. The group is
  // handed over afterwards, and the screen must work on it from then on.
  EXPECT_TRUE(t->log().Contains("<color=yellow>Screen does not have canvasgroup</color>"));
  screen.screenCG = &given;
  int shown = 0, hidden = 0;
  Subscription a = screen.ShowScreenComplete.Subscribe([&] { ++shown; });
  Subscription b = screen.HideScreenComplete.Subscribe([&] { ++hidden; });
  t->RunFrames(1);
  screen.ShowScreen.Raise();
  EXPECT_TRUE(given.interactable && given.blocksRaycasts) << "touches at once";
  // The fade is still running at 0.25 seconds and over by 0.25 + 0.3 = 0.55. Completion is raised
  // once, at the end of the fade and not with the call.
  t->RunSeconds(0.25);
  EXPECT_EQ(shown, 0);
  t->RunSeconds(0.3);
  EXPECT_FLOAT_EQ(given.alpha, 1);
  EXPECT_EQ(shown, 1);
  screen.HideScreen.Raise();
  EXPECT_FALSE(given.interactable || given.blocksRaycasts);
  t->RunSeconds(0.55);
  EXPECT_FLOAT_EQ(given.alpha, 0);
  EXPECT_EQ(hidden, 1);
}

TEST_F(IntroScreens, MarkedTextsTakeThePrimaryColourAndAColourThatDoesNotParseIsClear) {
  Start(nullptr);
  GameObject& object = Ui::MakeRect(*canvas, "title").gameObject();
  Text& text = object.AddComponent<Text>();
  text.color = {0.2f, 0.4f, 0.6f, 1};
  object.AddComponent<PrimaryColorText>();
  t->RunFrames(1);
  // Enabled before any document: the authored colour stays.
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_FLOAT_EQ(text.color.x, 0.2f);
  struct Case {
    const char* html;
    Vector4 colour;
  };
  // 0x80 is 128, so #FF8000 gives a green of 128/255, about 0.502, and six digits leave alpha at
  // 1; eight digits carry the alpha last. The text that does not parse follows a visible green, so
  // keeping the previous colour would fail too.
  const Case cases[] = {{"#FF8000", {1, 128 / 255.0f, 0, 1}}, {"red", {1, 0, 0, 1}}, {"#00FF0080", {0, 1, 0, 128 / 255.0f}},
                        {"not a colour", {0, 0, 0, 0}},       {"", {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    ConfigModel document;
    document.motm.primaryColors.text = c.html;
    config->Publish(document);
    // The tolerance is finer than one colour step, 1/255 or about 0.0039, so a channel off by one
    // is caught.
    EXPECT_NEAR(text.color.x, c.colour.x, 1e-3f);
    EXPECT_NEAR(text.color.y, c.colour.y, 1e-3f);
    EXPECT_NEAR(text.color.z, c.colour.z, 1e-3f);
    EXPECT_NEAR(text.color.w, c.colour.w, 1e-3f);
  }
  // Each enabling while a document is present colours it again.
  ConfigModel document;
  document.motm.primaryColors.text = "#3366CC";
  config->Publish(document);
  // White wipes out what the publish just set; otherwise the checks would pass without the
  // enabling doing anything. 0x33 is 51, so red comes back as 51/255 = 0.2, and blue, 0xCC, as
  // 204/255 = 0.8.
  text.color = {1, 1, 1, 1};
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_NEAR(text.color.x, 0x33 / 255.0f, 1e-3f);
  EXPECT_NEAR(text.color.z, 0xCC / 255.0f, 1e-3f);
}

}  // namespace
