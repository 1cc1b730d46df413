// The penalty game's remote document as plain records (keys spelled exactly like the
// fields) and its holder `Penalty::Config` (the shared document holder over ConfigModel:
// single instance, ConfigReady after each successful parse). The Mediater fills it;
// every other penalty component reads it in its ConfigReady handler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/documents/config_holder.h"
#include "common/documents/global_section.h"
#include "common/documents/json.h"
#include "penalty/penalty_images.h"
#include "penalty/penalty_texts.h"

namespace Penalty {

// The cache section every feature document shares.
using Terrace::Global;

// The free-kick wall's kit (image URLs).
struct DefendWall {
  std::string shirt, teamLogo, shorts, socks, shoes;
};
TERRACE_JSON_RECORD(DefendWall, shirt, teamLogo, shorts, socks, shoes)

struct Menu {
  std::string sponsorLogo_menu;
  AnimatedButton playButton;
  std::string settingsButton, leaderboardButton, contestButton, tutorialButton, exitButton;
};
TERRACE_JSON_RECORD(Menu, sponsorLogo_menu, playButton, settingsButton, leaderboardButton, contestButton,
                    tutorialButton, exitButton)

// In-game pictures; lifeImages_N is the indicator for N lives left.
struct Game {
  std::string scoreboardBg, lifeImages_0, lifeImages_1, lifeImages_2, lifeImages_3;
};
TERRACE_JSON_RECORD(Game, scoreboardBg, lifeImages_0, lifeImages_1, lifeImages_2, lifeImages_3)

struct GameOver {
  std::string gameOverBg;
  AnimatedButton exitButton;
};
TERRACE_JSON_RECORD(GameOver, gameOverBg, exitButton)

struct Leaderboard {
  AnimatedButton monthlyButton, allTimeButton;
  std::string endpoint;  // the all-time list; + "_monthly" for this month's
};
TERRACE_JSON_RECORD(Leaderboard, monthlyButton, allTimeButton, endpoint)

struct Pauseboard {
  std::string pauseboardBg;
  AnimatedButton resumeButton, exitButton;
};
TERRACE_JSON_RECORD(Pauseboard, pauseboardBg, resumeButton, exitButton)

struct Tutorial {
  std::string arrow_straight, arrow_curve;
};
TERRACE_JSON_RECORD(Tutorial, arrow_straight, arrow_curve)

// The game's settings. Inside namespace Penalty this record hides the namespace's name,
// so code here never writes "Penalty::" qualifiers.
struct Penalty {
  int totalNumberOfImages = 0;  // pictures to wait for before the menu shows
  std::string targetName;       // contest the scores are posted to
  std::string scoreURL;         // "" plays offline: the best score comes from the device
  bool isTutorialOn = false;
  bool isLeaderboardOn = false;
  bool isTournamentOn = false;
  bool isSettingsOn = false;
  std::string contestUrl;
  std::string color;  // boundary wall, HTML colour
  std::string logo;
  std::string sponsorLogo_Stadium;
  std::string football;
  std::string audience;
  std::string goalKeeper;
  DefendWall wall;
  AnimatedButton backButton;
  AnimatedButton restartButton;
  std::string pauseButton;
  std::string universalBg;
  Menu menu;
  Game game;
  GameOver gameOver;
  Leaderboard leaderboard;
  Pauseboard pauseboard;
  Tutorial tutorial;
  // The club's name and hashtag for the share card, and rewordings of the game's own
  // texts per language (penalty_texts.h); both optional.
  Club club;
  PenaltyLanguages texts;
};
TERRACE_JSON_RECORD(Penalty, totalNumberOfImages, targetName, scoreURL, isTutorialOn, isLeaderboardOn, isTournamentOn,
                    isSettingsOn, contestUrl, color, logo, sponsorLogo_Stadium, football, audience, goalKeeper, wall,
                    backButton, restartButton, pauseButton, universalBg, menu, game, gameOver, leaderboard, pauseboard,
                    tutorial, club, texts)

struct ConfigModel {
  Global global;
  Penalty penalty;
};
TERRACE_JSON_RECORD(ConfigModel, global, penalty)

// The whole document, or nothing when the text is not a JSON object.
std::optional<ConfigModel> ParseConfigModel(std::string_view text);

// `Penalty.Config`: the scene's document holder (first one created is Instance()).
using Config = Terrace::ConfigHolder<ConfigModel>;

// The texts for this player's fan: feature_locale, and the document once it is in.
PenaltyTexts CurrentTexts(Terrace::Player& player);

}  // namespace Penalty
