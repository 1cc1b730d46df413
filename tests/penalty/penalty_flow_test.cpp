// The penalty scene end to end in the headless player: the document and the menu, the
// panels through the panel-type event, the play button and the back buttons tapped from
// an input script, the difficulty ladder over 20 shots, goals, misses, corner goals and
// lives, game over, the retaken spot, the best score, the share card and the shot's sounds.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/render/image_codec.h"
#include "engine/render/render_component.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "penalty/kit/goal_keeper.h"
#include "penalty/kit/wall.h"
#include "penalty/panels.h"
#include "penalty/penalty_config.h"
#include "penalty/share_card_art.h"
#include "penalty/sound_manager.h"
#include "tests/penalty/penalty_fixture.h"

using namespace Terrace;
using namespace Penalty;
using Terrace::Testing::PenaltySceneTest;

namespace {

// Compared one by one after a raised panel type, so a panel left on beside the expected one fails
// as well. loadingPanel is not in the list, so that check says nothing about it.
const char* kPanels[] = {"mainMenu", "gamePanel", "tutorialPanel", "pausePanel", "gameOverPanel",
                         "leaderboard", "settings", "sharePanel", "quitPanel"};

std::string TextOf(Player& player, std::string_view name) {
  GameObject* o = player.Find(name, IncludeInactive::Yes);
  auto* text = o ? o->GetComponent<Text>() : nullptr;
  return text ? text->text : "<none>";
}

}  // namespace

using PenaltyDocumentScene = PenaltySceneTest;

TEST_F(PenaltyDocumentScene, TheMenuShowsOnceEveryPictureHasArrivedAndTheOptionalButtonsFollowTheirFlags) {
  std::string doc = sampleDocument;
  // The 22 is the length of the searched text, quotes included, so the whole pair is swapped. The
  // document has to be written before Boot(). If the sample loses this exact spacing, find()
  // returns npos and replace() throws.
  doc.replace(doc.find("\"isTournamentOn\": true"), 22, "\"isTournamentOn\": false");
  WriteDocument(doc);
  Boot();
  // Read before any stepping, so the loading panel has to be up from the start and not from the
  // first picture.
  EXPECT_TRUE(Active("loadingPanel"));
  ASSERT_TRUE(StepUntil([&] { return MenuShown(); }));
  EXPECT_TRUE(t->log().Contains("Getting Config"));
  EXPECT_FALSE(Active("contestButton"));
  for (const char* shown : {"tutorialButton", "leaderboardButton", "settingsButton", "playButton"}) {
    SCOPED_TRACE(shown);
    EXPECT_TRUE(Active(shown));
  }
  // Panels other than the menu are hidden; their slots were skinned through the mediator.
  for (const char* hidden : {"gamePanel", "gameOverPanel", "leaderboard", "settings", "pausePanel", "tutorialPanel"})
    EXPECT_FALSE(Active(hidden)) << hidden;
  auto* pauseBg = Object("pauseBg")->GetComponent<Image>();
  ASSERT_TRUE(pauseBg->sprite);
  // Loaded textures are looked up by the full URL, service address included. The same texture on a
  // hidden panel's image shows that skinning does not wait for the panel to open.
  EXPECT_EQ(pauseBg->sprite->texture, ImageDownloader::SeverAssets().at(service->Url() + "/kzq/shared/penaltygame/img/pause_bg.png"));
  auto* play = Object("playButton")->GetComponent<Button>();
  EXPECT_TRUE(play->spriteState.pressedSprite);
}

TEST_F(PenaltyDocumentScene, UnityConfigNamesTheDocument) {
  std::string doc = sampleDocument;
  // 21 is the length of the old target name; the changed name is what tells this document from the
  // sample at the default path.
  doc.replace(doc.find("marisma_penaltis_2024"), 21, "copa_de_verano");
  WriteDocument(doc, "other/penalty.json");
  // The preference has to be in place before the boot, because the game picks its document's
  // address while it starts.
  PrefKeys::unity_config.Write(*prefs, service->Url() + "/other/penalty.json");
  BootToMenu();
  EXPECT_EQ(Config::Instance()->Model().penalty.targetName, "copa_de_verano");
}

using PenaltyPanels = PenaltySceneTest;

TEST_F(PenaltyPanels, ThePanelTypeEventShowsExactlyItsPanel) {
  BootToMenu();
  struct Case {
    PanelType type;
    const char* panel;  // nullptr: a type that switches nothing on
  };
  const Case cases[] = {{PanelType::Settings, "settings"},     {PanelType::GameScene, "gamePanel"},
                        {PanelType::Pause, "pausePanel"},      {PanelType::GameOver, "gameOverPanel"},
                        {PanelType::LeaderBoards, "leaderboard"}, {PanelType::Share, "sharePanel"},
                        {PanelType::Tutorial, "tutorialPanel"}, {PanelType::Main, "mainMenu"},
                        {PanelType::Shop, nullptr},            {PanelType::LogIn, nullptr}};
  // The rows run in one scene without a reset, so each type also has to hide what the row before
  // it left on. Shop follows Main: with a null panel the expected value is false for every name,
  // so even the menu must go off.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(PanelTypeName(c.type)));
    ChangePanelButton::PanelChange().Raise(c.type);
    t->RunFrames(1);
    for (const char* panel : kPanels) EXPECT_EQ(Active(panel), c.panel && std::string(panel) == c.panel) << panel;
  }
  // The flow's own event switches the same way.
  GameLogic::share()->ChangeState(PanelType::Pause);
  t->RunFrames(1);
  EXPECT_TRUE(Active("pausePanel"));
  EXPECT_FALSE(t->player().QuitRequested());
  // The quit request is read with no frame in between, so the handler has to run inside Raise().
  // This comes last because the player has then been asked to quit.
  ChangePanelButton::PanelChange().Raise(PanelType::Quit);
  EXPECT_TRUE(t->player().QuitRequested());
}

TEST_F(PenaltyPanels, TappingPlayButtonFromAScriptStartsTheGame) {
  BootToMenu();
  // Script times are on the player's own clock, which has already advanced during the boot, so the
  // tap is set relative to Now().
  const double at = t->Now() + 0.2;
  auto& runner = t->RunScript("at " + std::to_string(at) + " tap playButton\n");
  // The script knows the button by name alone; the locator turns that name into a point on the
  // screen.
  runner.SetLocator([this](std::string_view name) { return LocateUiObject(t->player(), name); });
  ASSERT_TRUE(StepUntil([&] { return Active("gamePanel"); }));
  EXPECT_FALSE(Active("mainMenu"));
  // 36 characters is the length of a UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(GameLogic::share()->GetSessionID().size(), 36u);
  EXPECT_TRUE(Shoot::share()->_enableTouch);
  EXPECT_EQ(SoundManager::share()->CurrentMusic(), Sounds::BG_Crowd);
}

// Taps on the buttons are the UI's: each one does its job and none reaches the shooter
// (no swipe begins, the tutorial's hint stays up, nothing is struck), also when the tap
// is shorter than a frame (down and up in one frame, as a script's tap).
TEST_F(PenaltyPanels, ATapOnAButtonNeverReachesTheShooter) {
  BootToMenu();
  int swipes = 0, strikes = 0;
  Subscription swipe = Shoot::EventSwipeBegin().Subscribe([&] { ++swipes; });
  Subscription strike = Shoot::EventShoot().Subscribe([&] { ++strikes; });
  struct Step {
    const char* button;
    const char* panelAfter;
  };
  // The order matters: each button lies on the panel that the row before it opened. resumeButton
  // appears twice with different results, since it leads back to the tutorial or to the game,
  // whichever was paused.
  const Step steps[] = {
      {"tutorialButton", "tutorialPanel"}, {"tutorialPauseButton", "pausePanel"}, {"resumeButton", "tutorialPanel"},
      {"tutorialPauseButton", "pausePanel"}, {"pauseExitButton", "mainMenu"},     {"playButton", "gamePanel"},
      {"gamePauseButton", "pausePanel"},   {"resumeButton", "gamePanel"},         {"gamePauseButton", "pausePanel"},
      {"pauseExitButton", "mainMenu"},     {"leaderboardButton", "leaderboard"},  {"leaderboardBackButton", "mainMenu"},
      {"settingsButton", "settings"},      {"settingsBackButton", "mainMenu"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.button);
    // Located afresh for each step, as the button can be found on screen once its panel is open.
    auto at = LocateUiObject(t->player(), step.button);
    ASSERT_TRUE(at);
    t->Tap(*at);
    t->RunFrames(3);
    EXPECT_TRUE(Active(step.panelAfter));
    if (std::string(step.panelAfter) == "tutorialPanel") {
      EXPECT_TRUE(Active("TutorialImage"));
    }
    EXPECT_EQ(swipes, 0);
    EXPECT_EQ(strikes, 0);
  }
  // A swipe that begins on the pitch is the shooter's.
  t->Tap({270, 300});
  EXPECT_EQ(swipes, 0);  // the menu's touch is off
  auto play = LocateUiObject(t->player(), "playButton");
  t->Tap(*play);
  t->RunFrames(3);
  // The same point as the tap on the menu, which counted nothing. Now that the game has started it
  // counts one swipe, so the zeros above come from the touch being off and not from a bad
  // position.
  t->Tap({270, 300});
  EXPECT_EQ(swipes, 1);
}

// While the loading panel shows (here: a picture that never arrives, so it stays with its
// error) it covers the menu and the pitch: taps on the play button's place and swipes at
// the goal do nothing.
TEST_F(PenaltyPanels, TheLoadingPanelTakesEveryTouch) {
  // Removed before Boot(), so the request for it fails and the menu never opens.
  std::filesystem::remove(content.Path() / "kzq/shared/penaltygame/img/pause.png");
  Boot();
  t->RunSeconds(3);
  ASSERT_TRUE(Active("loadingPanel"));
  int swipes = 0, strikes = 0;
  Subscription swipe = Shoot::EventSwipeBegin().Subscribe([&] { ++swipes; });
  Subscription strike = Shoot::EventShoot().Subscribe([&] { ++strikes; });
  // The button still has a place under the loading panel, so the tap lands exactly where it would
  // have started the game.
  auto play = LocateUiObject(t->player(), "playButton");
  ASSERT_TRUE(play);
  t->Tap(*play);
  t->RunFrames(3);
  EXPECT_FALSE(Active("gamePanel"));
  // Even with the game's touch on behind it.
  Shoot::share()->enableTouch();
  t->Swipe({270, 200}, {270, 700}, 0.2);
  t->RunSeconds(2);
  EXPECT_EQ(swipes, 0);
  EXPECT_EQ(strikes, 0);
  EXPECT_TRUE(StoredGoals().empty());
  EXPECT_TRUE(Active("loadingPanel"));
}

TEST_F(PenaltyPanels, TheSettingsPanelShowsTheProfileAndPausingKeepsTheSpot) {
  // The padding is deliberate: the panel trims the parts before joining them, so "  Ana " and
  // "García" read "Ana García" with a single space.
  SetProfile("  Ana ", "García", " ana@example.com", "t");
  BootToMenu();
  ChangePanelButton::PanelChange().Raise(PanelType::Settings);
  t->RunFrames(1);
  EXPECT_EQ(TextOf(t->player(), "PlayerName"), "Ana García");
  EXPECT_EQ(TextOf(t->player(), "PlayerEmail"), "ana@example.com");

  StartGame();
  // Set by hand as if a new spot were due; pausing has to clear it, otherwise resuming could move
  // the ball.
  ScoreSystem::share()->shouldResetPositon = true;
  Penalty::UIManager::share()->PauseGame();
  t->RunFrames(1);
  EXPECT_FALSE(ScoreSystem::share()->shouldResetPositon);
  EXPECT_EQ(SoundManager::share()->CurrentMusic(), Sounds::BG_Crowd1);
}

TEST_F(PenaltyPanels, TheSettingsSoundSwitchesTurnTheMusicAndTheEffectsOffAndOn) {
  BootToMenu();
  ChangePanelButton::PanelChange().Raise(PanelType::Settings);
  t->RunFrames(1);
  SoundManager& sound = *SoundManager::share();
  ASSERT_TRUE(sound.MusicOn());
  ASSERT_TRUE(sound.EffectsOn());
  struct Tap {
    const char* toggle;
    bool musicOn, effectsOn;
  };
  // The switches are not reset between rows, so the states add up: music off with effects on, then
  // both off, then music on while the effects stay off. Each tap must leave the other switch
  // alone.
  for (const Tap& tap : {Tap{"musicToggle", false, true}, Tap{"sfxToggle", false, false}, Tap{"musicToggle", true, false}}) {
    SCOPED_TRACE(tap.toggle);
    auto& runner = t->RunScript("at " + std::to_string(t->Now() + 0.1) + " tap " + tap.toggle + "\n");
    runner.SetLocator([this](std::string_view name) { return LocateUiObject(t->player(), name); });
    // The tap is due after 0.1 s, so 0.3 s leaves time for it to land and for the pill to change.
    t->RunSeconds(0.3);
    EXPECT_EQ(sound.MusicOn(), tap.musicOn);
    EXPECT_EQ(sound.EffectsOn(), tap.effectsOn);
    // The switch shows its gold pill exactly while on.
    for (auto [name, on] : {std::pair{"musicToggle", tap.musicOn}, std::pair{"sfxToggle", tap.effectsOn}}) {
      Transform* pill = Object(name)->transform().Find("On");
      ASSERT_NE(pill, nullptr);
      EXPECT_EQ(pill->gameObject().ActiveInHierarchy(), on) << name;
    }
  }
}

TEST_F(PenaltyPanels, TheBackButtonsOfTheLeaderboardAndTheSettingsLeadToTheMenuWithAClick) {
  BootToMenu();
  std::vector<Sounds> effects;
  Subscription listen = SoundManager::share()->EffectPlayed.Subscribe([&](Sounds s) { effects.push_back(s); });
  for (auto [panel, type, back] : {std::tuple{"leaderboard", PanelType::LeaderBoards, "leaderboardBackButton"},
                                   std::tuple{"settings", PanelType::Settings, "settingsBackButton"}}) {
    SCOPED_TRACE(panel);
    ChangePanelButton::PanelChange().Raise(type);
    t->RunFrames(1);
    ASSERT_TRUE(Active(panel));
    // Cleared after the panel has opened, so that the comparison below sees the back button's
    // sounds alone: exactly one click.
    effects.clear();
    auto& runner = t->RunScript("at " + std::to_string(t->Now() + 0.1) + " tap " + back + "\n");
    runner.SetLocator([this](std::string_view name) { return LocateUiObject(t->player(), name); });
    t->RunSeconds(0.3);
    EXPECT_TRUE(Active("mainMenu"));
    EXPECT_FALSE(Active(panel));
    EXPECT_EQ(effects, std::vector<Sounds>{Sounds::Button1});
  }
}

using PenaltyGame = PenaltySceneTest;

TEST_F(PenaltyGame, TheLadderFollowsTheShotsAndStaysOnItsLastRowAfterTwentyShots) {
  BootToMenu();
  StartGame();
  const auto ladder = BuildDifficultyLadder();
  // 21 checks around 20 shots: the state is checked before the first shot and after each one. Past
  // the ladder's end the index is held at size - 1, so a ladder of 20 rows would give row 19 for
  // both shot 19 and shot 20.
  for (int shot = 0; shot <= 20; ++shot) {
    SCOPED_TRACE(shot);
    const auto& row = ladder[std::min<size_t>(static_cast<size_t>(shot), ladder.size() - 1)];
    const GameLogic& logic = *GameLogic::share();
    EXPECT_EQ(ScoreSystem::share()->ShotsCount(), shot);
    EXPECT_EQ(logic.currentGameDifficulty._gkLevel, row._gkLevel);
    EXPECT_EQ(logic.currentGameDifficulty._showGK, row._showGK);
    EXPECT_EQ(GoalKeeperLevel::share()->_level, row._gkLevel);
    EXPECT_EQ(logic.IsWallKick(), row._isWall);
    EXPECT_EQ(Wall::share()->IsWall(), row._isWall);
    // The spot lies within the row's ranges, placed at the negated values.
    const Shoot& ball = *Shoot::share();
    // A row range of 2 to 5 puts the ball between -5 and -2; negating the position brings it back
    // into the row's own terms.
    EXPECT_GE(-ball.BallPositionX(), row._ballminXPosition);
    EXPECT_LE(-ball.BallPositionX(), row._ballmaxXPosition);
    EXPECT_GE(-ball.BallPositionZ(), row._ballminZPosition);
    EXPECT_LE(-ball.BallPositionZ(), row._ballmaxZPosition);
    // No shot follows the last check, which is why the score ends at 20 and not 21.
    if (shot < 20) Shot(true);
  }
  EXPECT_EQ(ScoreSystem::share()->UserScore(), 20);
}

TEST_F(PenaltyGame, GoalsMissesCornersAndLives) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, Area>> shots;
    int score, lives;
    bool gameOver;
    int extraLifeMessages;
  };
  // A game starts with no lives, a corner goal adds one up to three, and a miss takes one or, with
  // none left, ends the game. In the last row the corner goal gives 1 life, the first miss leaves
  // 0 and the second ends the game, with the score still 1.
  const Case cases[] = {
      {"first shot missed", {{false, Area::None}}, 0, 0, true, 0},
      {"three corner goals", {{true, Area::CornerLeft}, {true, Area::CornerRight}, {true, Area::CornerLeft}}, 3, 3, false, 3},
      {"a fourth corner at three lives",
       {{true, Area::CornerLeft}, {true, Area::CornerLeft}, {true, Area::CornerLeft}, {true, Area::CornerLeft}}, 4, 3,
       false, 3},
      {"a plain goal earns no life", {{true, Area::Top}, {true, Area::Normal}}, 2, 0, false, 0},
      {"a miss with two lives", {{true, Area::CornerLeft}, {true, Area::CornerRight}, {false, Area::None}}, 2, 1, false, 2},
      {"a miss after the last life", {{true, Area::CornerLeft}, {false, Area::None}, {false, Area::None}}, 1, 0, true, 1},
  };
  BootToMenu();
  std::vector<std::string> messages;
  Subscription listen = ScoreSystem::share()->GoalScoreEvent.Subscribe([&](const std::string& m) { messages.push_back(m); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One scene serves all cases, so the restart has to bring score, lives and shots back to zero
    // and leave the game-over panel. The messages are cleared after it, so that none carries over
    // into the next case.
    Penalty::UIManager::share()->RestartGame();
    t->RunFrames(2);
    messages.clear();
    for (auto [goal, area] : c.shots) Shot(goal, area);
    const ScoreSystem& score = *ScoreSystem::share();
    EXPECT_EQ(score.UserScore(), c.score);
    EXPECT_EQ(score.UserLives(), c.lives);
    EXPECT_EQ(score.ShotsCount(), static_cast<int>(c.shots.size()));
    EXPECT_EQ(Active("gameOverPanel"), c.gameOver);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "¡Vida extra!"), c.extraLifeMessages);
    // One message per verdict, except the corner goal at three lives.
    const size_t silent = c.shots.size() == 4 ? 1 : 0;
    // Four shots stand for the corner goal at three lives: 4 - 1 = 3 messages. This holds while
    // that is the one case with four shots, so another case of that length needs a different test
    // here.
    EXPECT_EQ(messages.size(), c.shots.size() - silent);
    if (c.gameOver) {
      EXPECT_EQ(TextOf(t->player(), "GameOverScoreText"), std::to_string(c.score));
    }
  }
}

TEST_F(PenaltyGame, AMissWithALifeRetakesTheSpotAndAGoalMovesIt) {
  BootToMenu();
  StartGame();
  Shot(true, Area::CornerLeft);  // a life; the keeper's row puts x in [-9, 9]
  const float x = Shoot::share()->BallPositionX(), z = Shoot::share()->BallPositionZ();
  // The life from the corner goal is spent here, so the game goes on and the ball must stand at
  // exactly the same x and z.
  Shot(false);
  EXPECT_EQ(ScoreSystem::share()->UserLives(), 0);
  EXPECT_FALSE(ScoreSystem::share()->shouldResetPositon);
  EXPECT_EQ(Shoot::share()->BallPositionX(), x);
  EXPECT_EQ(Shoot::share()->BallPositionZ(), z);
  EXPECT_FALSE(Active("gameOverPanel"));
  Shot(true);
  EXPECT_NE(Shoot::share()->BallPositionX(), x);
  // The next shot is prepared 1.5 s after the verdict, not before.
  const float before = Shoot::share()->BallPositionX();
  // Announced directly and not through Shot(), so that the test controls the time after the
  // verdict. 1.4 s and then 0.2 s more put the two checks on either side of the 1.5 s mark.
  GoalDetermine::AnnounceVerdict(true, Area::Normal);
  t->RunSeconds(1.4);
  EXPECT_EQ(Shoot::share()->BallPositionX(), before);
  t->RunSeconds(0.2);
  EXPECT_NE(Shoot::share()->BallPositionX(), before);
}

TEST_F(PenaltyGame, TheGoalMessageIsRevealedAndClearedAfterOneAndAHalfSeconds) {
  BootToMenu();
  StartGame();
  // Cut to a single text, so the label can be compared with a fixed string.
  ScoreSystem::share()->extraLifeMessage = {"¡Vida extra!"};
  GoalDetermine::AnnounceVerdict(true, Area::CornerRight);
  // By 1.1 s the whole text must be revealed; another 0.5 s makes 1.6 s, just past the moment it
  // is cleared.
  t->RunSeconds(1.1);
  EXPECT_EQ(TextOf(t->player(), "GoalResponseText"), "¡Vida extra!");
  EXPECT_EQ(TextOf(t->player(), "ScoreText"), "1");
  t->RunSeconds(0.5);
  EXPECT_EQ(TextOf(t->player(), "GoalResponseText"), "");
}

TEST_F(PenaltyGame, TheBestScoreIsStoredOnlyWhenItBeatsTheDevicesOne) {
  // Twelve goals are scored in both rounds: a stored 15 stays, a stored 10 becomes 12. The scene
  // is booted again for each round, after the preference is written.
  for (auto [stored, expected] : {std::pair{15, 15}, std::pair{10, 12}}) {
    SCOPED_TRACE(stored);
    PrefKeys::rbw_soccergame_hs.Write(*prefs, stored);
    BootToMenu();
    StartGame();
    // No time passes between the verdicts, so each one has to count without waiting for the next
    // shot to be prepared.
    for (int i = 0; i < 12; ++i) GoalDetermine::AnnounceVerdict(true, Area::Normal);
    // 12 even when the device holds 15: this is the best of the run, and the comparison with the
    // stored value shows in the preference after ExitGame().
    EXPECT_EQ(ScoreSystem::share()->HighScore(), 12);
    Penalty::UIManager::share()->ExitGame();
    EXPECT_EQ(PrefKeys::rbw_soccergame_hs.Read(*prefs), expected);
    EXPECT_TRUE(t->player().QuitRequested());
  }
}

TEST_F(PenaltyGame, TheShotsSoundsAndTheQuietTutorial) {
  BootToMenu();
  std::vector<Sounds> played;
  Subscription listen = SoundManager::share()->EffectPlayed.Subscribe([&](Sounds s) { played.push_back(s); });
  StartGame();
  played.clear();
  // The strike and the keeper's catch are raised by hand; Shot() adds the sounds of the verdict. A
  // corner goal and a plain goal differ in the ball's sound and share the crowd's, and the miss
  // brings the crowd's groan alone.
  Shoot::EventShoot().Raise();
  GoalKeeper::EventBallHitGK().Raise();
  Shot(true, Area::CornerLeft);
  Shot(true, Area::Normal);
  Shot(false);
  EXPECT_EQ(played, (std::vector<Sounds>{Sounds::Shoot, Sounds::GoalKeeper_Catch, Sounds::Ball_Hit_Goal_Extra,
                                         Sounds::Crowd_Goal, Sounds::Ball_Hit_Goal, Sounds::Crowd_Goal,
                                         Sounds::Crowd_Out}));
  // Every value from 0 to 15 needs a clip; a sound added to the enum after these is not covered
  // until the bound is raised.
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(SoundManager::share()->Clip(static_cast<Sounds>(i))) << i;

  Penalty::UIManager::share()->ViewTutorial();
  t->RunFrames(1);
  EXPECT_TRUE(t->log().Contains("Start Tutorial"));
  EXPECT_EQ(Object("TutorialImage")->transform().Find("Text")->gameObject().GetComponent<Text>()->text,
            "DESLIZA HACIA ARRIBA PARA TIRAR");
  played.clear();
  const int score = ScoreSystem::share()->UserScore();
  Shot(true, Area::Normal);
  Shot(false);
  // In the tutorial the goal keeps the ball's sound but loses the crowd's, and the miss is silent.
  EXPECT_EQ(played, std::vector<Sounds>{Sounds::Ball_Hit_Goal});
  EXPECT_EQ(ScoreSystem::share()->TutorialScore(), 1);
  EXPECT_EQ(ScoreSystem::share()->UserScore(), score);
  // The game before had spent its one life, so a miss counted there would have ended it. The
  // tutorial's misses must not.
  EXPECT_FALSE(Active("gameOverPanel"));
  // After the first tutorial goal the next shot's hint is the curved one.
  EXPECT_EQ(Object("TutorialImage")->transform().Find("Text")->gameObject().GetComponent<Text>()->text,
            "Tira con efecto");
  Penalty::UIManager::share()->PauseGame();
  Penalty::UIManager::share()->ResumeGame();
  t->RunFrames(1);
  // Resuming has to return to the panel that was paused, here the tutorial and not the game.
  EXPECT_TRUE(Active("tutorialPanel"));
}

// The 3D ball (and its shadow) never shows through or beside the game-over card or the
// share card; it is back for the next game.
TEST_F(PenaltyGame, TheBallIsHiddenBehindTheGameOverAndShareCards) {
  BootToMenu();
  StartGame();
  GameObject& ball = Shoot::share()->gameObject();
  auto shown = [&] {
    int on = 0;
    // Adds one for each enabled renderer on the ball and its children, so a single part left
    // visible is enough to fail the zero checks.
    for (auto* r : ball.GetComponentsInChildren<RenderComponent>()) on += r->Enabled();
    return on;
  };
  const int inPlay = shown();
  // Without a visible ball at the start, the zeros below would prove nothing.
  ASSERT_GT(inPlay, 0);
  Shot(false);  // no life: game over
  ASSERT_TRUE(Active("gameOverPanel"));
  EXPECT_EQ(shown(), 0);
  ChangePanelButton::PanelChange().Raise(PanelType::Share);
  t->RunFrames(1);
  EXPECT_EQ(shown(), 0);
  Penalty::UIManager::share()->RestartGame();
  t->RunFrames(2);
  EXPECT_TRUE(Active("gamePanel"));
  // Compared with the count from before and not just with zero, so that a part that fails to come
  // back is noticed.
  EXPECT_EQ(shown(), inPlay);
}

TEST_F(PenaltyGame, TheShareCardGoesToTheShareSheetEachTimeItIsShared) {
  BootToMenu();
  StartGame();
  Shot(true);
  ChangePanelButton::PanelChange().Raise(PanelType::Share);
  t->RunFrames(2);
  EXPECT_EQ(TextOf(t->player(), "shareScoreText"), "1");
  Penalty::UIManager::share()->ShareScore();
  t->RunFrames(2);
  // Shared again after two frames, when the first picture may still be on the worker. Both
  // requests have to arrive, neither replacing the other.
  Penalty::UIManager::share()->ShareScore();
  // The picture is encoded on a worker: the sheet has it a few frames later.
  ASSERT_TRUE(StepUntil([&] { return sheet->Entries().size() >= 2; }));
  ASSERT_EQ(sheet->Entries().size(), 2u);
  for (const auto& entry : sheet->Entries()) {
    EXPECT_EQ(entry.kind, RecordingShareSheet::Entry::Kind::Share);
    // Decoding the entry proves that the sheet was given a complete picture and not raw pixels.
    auto picture = DecodeImage(entry.picture);
    ASSERT_TRUE(picture) << picture.ErrorText();
    // The card's own square picture, not the 540x960 screen.
    EXPECT_EQ(picture.Value()->Width(), ShareCardArt::kSize);
    EXPECT_EQ(picture.Value()->Height(), ShareCardArt::kSize);
  }
  EXPECT_TRUE(Penalty::ShareCardScreen::share()->OnGetShareTexture());
}
