// The penalty menu's small components: the sound switches against the sound manager
// (effects still reported but silent, music stopped, remembered and resumed), the
// promotion button's flip run once at start, the sliding panel ignoring presses while it
// moves, the missions pager wrapping both ways with its bullets, and the score card row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/audio/null_audio_device.h"
#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "penalty/props/choose_level_windows_change.h"
#include "penalty/props/on_off_btn.h"
#include "penalty/props/score_card_view.h"
#include "penalty/props/shop_btn.h"
#include "penalty/props/slider_ui.h"
#include "penalty/sound_manager.h"
#include "tests/support/test_player.h"

using namespace Terrace;
using Penalty::SoundManager;
using Penalty::Sounds;

namespace {

struct PropsFixture : testing::Test {
  // Length of a frame in seconds, on which the frame counts in the tests below depend. An eighth
  // is exact in binary, so 4 frames make 0.5 s with no rounding.
  Testing::TestPlayer tp{0.125};

  void SetUp() override {
    tp->scenes().Register(0, "Menu", [](Player&) {});
    tp.Boot();
  }
  // Makes a separate sprite on each call, so that a comparison can tell an active picture from an
  // inactive one.
  static std::shared_ptr<Sprite> NewSprite() { return Sprite::Create(std::make_shared<Texture>(2, 2)); }
  // A clip of `seconds` moving the object itself along x.
  static std::shared_ptr<AnimationClip> Clip(float seconds) {
    // The name "move" plays no part in the checks: AddClip gives the clip another name, such as
    // "hide", and IsPlaying is asked for that one.
    auto clip = std::make_shared<AnimationClip>("move");
    // The curve goes from 0 at time 0 to 100 at `seconds`; the time of its last key is what makes
    // the clip last that long.
    clip->SetCurve("", AnimatedProperty::PositionX, AnimationCurve::Linear(0, 0, seconds, 100));
    return clip;
  }
};

// ---- sound switches ------------------------------------------------------------------

struct SoundSwitches : PropsFixture {
  // Not owned. InstallAudio takes the device over, and this pointer remains for looking at its
  // voices and its record of played clips.
  NullAudioDevice* device = nullptr;
  SoundManager* sound = nullptr;
  Toggle* sfxToggle = nullptr;
  Toggle* musicToggle = nullptr;
  OnOffBtn* sfxButton = nullptr;
  OnOffBtn* musicButton = nullptr;
  std::vector<Sounds> reported;
  // Held as members so that the handlers outlast SetUp. They capture `this`, and being declared
  // last they are destroyed before `reported` and before the player in the base class.
  Subscription a, b, c;

  void SetUp() override {
    PropsFixture::SetUp();
    auto d = std::make_unique<NullAudioDevice>();
    // The pointer has to be taken before the move, which leaves `d` null.
    device = d.get();
    InstallAudio(tp.player(), std::move(d));
    sound = &tp->CreateObject("SoundManager").AddComponent<SoundManager>();
    GameObject& sfx = tp->CreateObject("SfxSwitch");
    sfxToggle = &sfx.AddComponent<Toggle>();
    sfxButton = &sfx.AddComponent<OnOffBtn>();
    GameObject& music = tp->CreateObject("MusicSwitch");
    musicToggle = &music.AddComponent<Toggle>();
    musicButton = &music.AddComponent<OnOffBtn>();
    // As the settings panel wires them.
    a = sfxToggle->OnValueChanged.Subscribe([this](bool) { sfxButton->OnButtonClickSFX(); });
    // The handler drops the new value, as the one for effects does: the button's method takes no
    // argument and has to find the state by itself.
    b = musicToggle->OnValueChanged.Subscribe([this](bool) { musicButton->OnButtonClickMusic(); });
    c = sound->EffectPlayed.Subscribe([this](Sounds s) { reported.push_back(s); });
    // Lets the new components start before a test uses them.
    tp.RunFrames(1);
  }
  // Names of the clips the device plays now.
  std::vector<std::string> Playing() const {
    // A voice that has finished or has no clip is left out. Two voices with the same clip would
    // give its name twice.
    std::vector<std::string> names;
    for (const Voice& v : device->mixer().Voices())
      if (!v.finished && v.clip) names.push_back(v.clip->name);
    return names;
  }
  bool Plays(const std::string& name) const {
    for (const auto& n : Playing())
      if (n == name) return true;
    return false;
  }
  // Counts starts from the device's record, not what sounds now, so a short effect that has
  // already ended still counts. The comparison adds 1 for a match and 0 otherwise.
  size_t TimesPlayed(const std::string& name) const {
    size_t n = 0;
    for (const auto& p : device->Played()) n += p.clip == name;
    return n;
  }
};

TEST_F(SoundSwitches, EffectsOffAreStillReportedButNotPlayedAndOnAgainTheyPlay) {
  sound->playSoundSFX(Sounds::Shoot);
  EXPECT_EQ(TimesPlayed("Shoot"), 1u);

  sfxToggle->SetIsOn(false);
  EXPECT_FALSE(sfxButton->IsSFXOn);
  EXPECT_FALSE(sound->EffectsOn());
  EXPECT_TRUE(sound->MusicOn()) << "the other switch is untouched";
  sound->playSoundSFX(Sounds::Shoot);
  sound->playSoundSFX(Sounds::Whistle);
  // Still 1 from before the switch went off. The two silent calls show up in `reported` alone,
  // which therefore holds three entries in call order.
  EXPECT_EQ(TimesPlayed("Shoot"), 1u);
  EXPECT_EQ(TimesPlayed("Whistle"), 0u);
  EXPECT_EQ(reported, (std::vector<Sounds>{Sounds::Shoot, Sounds::Shoot, Sounds::Whistle}));

  sfxToggle->SetIsOn(true);
  EXPECT_TRUE(sfxButton->IsSFXOn);
  sound->playSoundSFX(Sounds::Whistle);
  // One and not two: the whistle asked for while effects were off is not made up for later.
  EXPECT_EQ(TimesPlayed("Whistle"), 1u);
}

TEST_F(SoundSwitches, MusicOffStopsTheThemeRemembersANewOneAndResumesIt) {
  sound->playBackgroundMusic(Sounds::BG_Menu);
  tp.RunFrames(1);
  EXPECT_TRUE(Plays("BG_Menu"));

  musicToggle->SetIsOn(false);
  EXPECT_FALSE(musicButton->isMusicOn);
  EXPECT_FALSE(sound->MusicOn());
  tp.RunFrames(1);
  EXPECT_FALSE(Plays("BG_Menu"));
  sound->playBackgroundMusic(Sounds::BG_Crowd);  // the game starts while the music is off
  tp.RunFrames(1);
  // The request is remembered although nothing sounds, and this is the theme that the switch
  // brings back below, not the one that was stopped.
  EXPECT_EQ(sound->CurrentMusic(), Sounds::BG_Crowd);
  EXPECT_TRUE(Playing().empty());
  sound->playSoundSFX(Sounds::Whistle);  // effects are not affected
  EXPECT_EQ(TimesPlayed("Whistle"), 1u);

  musicToggle->SetIsOn(true);
  EXPECT_TRUE(musicButton->isMusicOn);
  tp.RunFrames(1);
  EXPECT_TRUE(Plays("BG_Crowd"));
  EXPECT_FALSE(Plays("BG_Menu"));
  // The request made while the music was off did not count as a start, so switching on gives the
  // first and only one.
  EXPECT_EQ(TimesPlayed("BG_Crowd"), 1u);
}

TEST_F(SoundSwitches, MusicOnWithNoThemeStaysSilentAndTheButtonWithoutToggleWarns) {
  musicToggle->SetIsOn(false);
  musicToggle->SetIsOn(true);
  tp.RunFrames(1);
  EXPECT_TRUE(Playing().empty());

  GameObject& bare = tp->CreateObject("Bare");
  auto& button = bare.AddComponent<OnOffBtn>();
  // Set by hand so that a press which wrongly changed the state would show. Without a toggle both
  // click methods must leave this flag and the sound manager as they were, and the log must name
  // the object.
  button.isMusicOn = true;
  button.OnButtonClickMusic();
  button.OnButtonClick();
  EXPECT_TRUE(button.isMusicOn);
  EXPECT_TRUE(sound->MusicOn());
  EXPECT_TRUE(tp.log().ContainsSubstring("OnOffBtn on 'Bare' has no toggle"));
}

// ---- promotion button -------------------------------------------------------------------

TEST_F(PropsFixture, ShopButtonShowsTheAuthoredStateAtStartAndTheOppositeOnTheNextPress) {
  for (bool authored : {false, true}) {
    GameObject& o = tp->CreateObject("Shop");
    GameObject& mark = tp->CreateObject("Exclamation");
    auto& icon = tp->CreateObject("PromoIcon").AddComponent<Image>();
    auto& window = tp->CreateObject("PromoWindow").AddComponent<Image>();
    auto& shop = o.AddComponent<ShopBtn>();
    shop.IsSaleOn = authored;
    shop.exclamationMark = mark;
    shop.promoIcon = icon;
    shop.promoWindow = window;
    shop.activePromoIcon = NewSprite();
    shop.inactivePromoIcon = NewSprite();
    shop.activePromoWindow = NewSprite();
    shop.inactivePromoWinow = NewSprite();
    tp.RunFrames(1);  // started: one OnClick
    // OnClick shows the state held in IsSaleOn and then flips it. With `authored` false, the start
    // shows the inactive sprites and leaves the flag true; the next press shows the active ones
    // and leaves it false. Hence the flag is checked against the opposite of what is shown.
    for (bool shown : {authored, !authored, authored}) {
      EXPECT_EQ(icon.sprite, shown ? shop.activePromoIcon : shop.inactivePromoIcon) << authored;
      EXPECT_EQ(window.sprite, shown ? shop.activePromoWindow : shop.inactivePromoWinow) << authored;
      EXPECT_EQ(mark.ActiveSelf(), shown) << authored;
      EXPECT_EQ(shop.IsSaleOn, !shown) << authored;
      shop.OnClick();
    }
  }
}

// ---- sliding panel -------------------------------------------------------------------------

TEST_F(PropsFixture, SliderHidesThenShowsAndIgnoresPressesWhileItMoves) {
  GameObject& panel = tp->CreateObject("SliderMain");
  auto& animation = panel.AddComponent<Animation>();
  animation.AddClip(Clip(0.5f), "show");
  animation.AddClip(Clip(0.5f), "hide");
  auto& slider = tp->CreateObject("SliderButton").AddComponent<SliderUI>();
  slider.sliderMain = panel;
  tp.RunFrames(1);

  // The first press hides, so the panel counts as open at the start. hasBeenClicked is true after
  // a hide and false after a show, and so picks the next clip.
  slider.OnSliderClick();
  EXPECT_TRUE(animation.IsPlaying("hide"));
  EXPECT_TRUE(slider.hasBeenClicked);
  // 0.25 s, half of the clip, so the next press falls in the middle of the slide.
  tp.RunFrames(2);
  slider.OnSliderClick();  // still sliding: ignored
  EXPECT_TRUE(animation.IsPlaying("hide"));
  EXPECT_TRUE(slider.hasBeenClicked);
  // With the 2 frames before, this makes 0.75 s, past the clip's 0.5 s. Had the ignored press
  // restarted the slide, the flag check above would still hold, but the panel must be at rest here
  // for the next press to count.
  tp.RunFrames(4);
  ASSERT_FALSE(animation.IsPlaying());
  slider.OnSliderClick();
  EXPECT_TRUE(animation.IsPlaying("show"));
  EXPECT_FALSE(slider.hasBeenClicked);

  auto& lost = tp->CreateObject("Lost").AddComponent<SliderUI>();
  lost.OnSliderClick();  // no panel: nothing to play
  // The flag stays as it was, so a press that could play nothing does not use up the hide.
  EXPECT_FALSE(lost.hasBeenClicked);
  EXPECT_TRUE(tp.log().ContainsSubstring("SliderUI on 'Lost' has no animation"));
}

// ---- missions pager ------------------------------------------------------------------------

struct Pager : PropsFixture {
  ChooseLevelWindowsChange* pager = nullptr;
  std::vector<GameObject*> windows;
  std::vector<Image*> bullets;

  void SetUp() override {
    PropsFixture::SetUp();
    pager = &tp->CreateObject("Missions").AddComponent<ChooseLevelWindowsChange>();
    pager->activeBullet = NewSprite();
    pager->inactiveBullet = NewSprite();
    for (int i = 0; i < 3; ++i) {
      windows.push_back(&tp->CreateObject("Mission" + std::to_string(i)));
      GameObject& b = tp->CreateObject("Bullet" + std::to_string(i));
      bullets.push_back(&b.AddComponent<Image>());
      b.AddComponent<Animation>().AddClip(Clip(0.25f), "BulletsAnim");
      // Window and bullet go into the pager's lists in the same order as into the fixture's, so
      // one index names the same pair in both.
      pager->missionWindows.push_back(*windows.back());
      pager->bulletsPosition.push_back(*bullets.back());
    }
    tp.RunFrames(1);
  }
  // Call it right after a press, with no frames run between, since it expects the bullet's 0.25 s
  // pulse to be playing. A failed ASSERT leaves just this helper; the calling test goes on.
  void ExpectShown(int index, const std::string& step) {
    ASSERT_EQ(pager->currentWindow, index) << step;
    for (int i = 0; i < 3; ++i) {
      const bool current = i == index;
      EXPECT_EQ(windows[size_t(i)]->ActiveSelf(), current) << step << " window " << i;
      EXPECT_EQ(bullets[size_t(i)]->sprite, current ? pager->activeBullet : pager->inactiveBullet) << step << " bullet " << i;
    }
    EXPECT_TRUE(bullets[size_t(index)]->gameObject().GetComponent<Animation>()->IsPlaying("BulletsAnim")) << step;
  }
};

TEST_F(Pager, WrapsAtBothEndsAndShowsOnlyTheCurrentWindowAndBullet) {
  struct Step {
    const char* name;
    bool next;
    int expected;
  } steps[] = {
      {"back from the first", false, 2}, {"back", false, 1}, {"forward", true, 2},
      {"forward from the last", true, 0}, {"forward", true, 1},
  };
  // The index goes 0, 2, 1, 2, 0, 1. Bullet 2 comes up twice, so its first pulse has to be over
  // before the second is checked.
  for (const Step& s : steps) {
    if (s.next) {
      pager->OnNextButtonClick();
    } else {
      pager->OnPrevButtonClick();
    }
    ExpectShown(s.expected, s.name);
    // 3 frames are 0.375 s, longer than the 0.25 s pulse.
    tp.RunFrames(3);  // the bullet's pulse ends
  }
}

TEST_F(Pager, AStoredIndexOutsideTheWindowsStillWrapsAndNoWindowsIsHarmless) {
  // Wrapping is by remainder, not by clamping: 7 + 1 = 8 gives 2 with three windows, while
  // clamping to 2 first would give 0.
  pager->currentWindow = 7;
  pager->OnNextButtonClick();
  ExpectShown(2, "from 7");
  // -4 - 1 = -5 must give 1. The C++ operator % yields -2 here, which needs another 3 added to be
  // a valid index.
  pager->currentWindow = -4;
  pager->OnPrevButtonClick();
  ExpectShown(1, "from -4");

  auto& empty = tp->CreateObject("Empty").AddComponent<ChooseLevelWindowsChange>();
  // With no windows there is nothing to take a remainder by, and division by zero is undefined, so
  // both presses must leave the index alone.
  empty.currentWindow = 3;
  empty.OnNextButtonClick();
  empty.OnPrevButtonClick();
  EXPECT_EQ(empty.currentWindow, 3);
}

// ---- score card row -----------------------------------------------------------------------

TEST_F(PropsFixture, ScoreCardRowShowsNameAndScore) {
  GameObject& row = tp->CreateObject("Row");
  auto& name = tp->CreateObject("Name").AddComponent<Text>();
  auto& score = tp->CreateObject("Score").AddComponent<Text>();
  auto& view = row.AddComponent<ScoreCardView>();
  view.UserName = name;
  view.UserScore = score;
  view.SetData("A Pérez", 12);
  EXPECT_EQ(name.text, "A Pérez");
  EXPECT_EQ(score.text, "12");
  // The score may also be given as text, for a row that has no number to show.
  view.SetData("B Ruiz", "-");
  EXPECT_EQ(name.text, "B Ruiz");
  EXPECT_EQ(score.text, "-");
  view.UserScore = nullptr;
  view.SetData("C", 3);  // a missing label is skipped
  EXPECT_EQ(name.text, "C");
  // The label still holds the "-" from before: the row let go of it, so the 3 went nowhere, while
  // the name was updated.
  EXPECT_EQ(score.text, "-");
}

}  // namespace
