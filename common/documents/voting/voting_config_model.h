// The voting document as typed records: the cache section, the `motm` block (pictures,
// texts in each language of the language table, the service endpoints, colours and positions) and the face
// paint popup block. Records only: fetching and the cache check live with the voting
// feature, the holder is in voting_document.h. Shared by the voting feature, the face
// paint popup and terrace-service.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/documents/global_section.h"
#include "common/documents/json.h"
#include "common/documents/languages.h"
#include "common/documents/multiple_screen_assets.h"

namespace MotmSubmodule {

using Terrace::Global;
using Terrace::MultipleScreenAssets;

// Absolute URLs of the game service.
struct Endpoints {
  std::string mainData;         // the match list
  std::string leaderboardData;  // the leaderboard
  std::string userPrizeData;    // the user's prize
  std::string userHistoryData;  // the user's voting history
  std::string userScoreData;    // the user's score, and where votes are posted
};
TERRACE_JSON_RECORD(Endpoints, mainData, leaderboardData, userPrizeData, userHistoryData, userScoreData)

struct HeadlineAreaUI {
  std::string sponsorbar;      // background picture of the sponsor bar
  std::string sponsorbarLogo;  // sponsor logo in the bar
  float positionY = 0;         // vertical position of the headline area
};
TERRACE_JSON_RECORD(HeadlineAreaUI, sponsorbar, sponsorbarLogo, positionY)

struct PrimaryColors {
  std::string text;  // an HTML colour ("#E3B23C" or a colour name)
};
TERRACE_JSON_RECORD(PrimaryColors, text)

struct Rewards {  // parsed, not read
  std::string date, regularPrizeUrl, grandPrizeUrl;
};
TERRACE_JSON_RECORD(Rewards, date, regularPrizeUrl, grandPrizeUrl)

// The user-visible texts of one language.
struct appStrings {
  std::string at, vs, vote, didNotPredict, yourPrediction, prizeTitleText, thankyouForVoting, votingInProgress,
      votingIsOver, predictionQuestion, confirmationWindowMessage, pastGames, prizes, predict, loading,
      internetWarningMessage, confirmVote, confirmCancel, cameraPermission, winner;
};
TERRACE_JSON_RECORD(appStrings, at, vs, vote, didNotPredict, yourPrediction, prizeTitleText, thankyouForVoting,
                    votingInProgress, votingIsOver, predictionQuestion, confirmationWindowMessage, pastGames, prizes,
                    predict, loading, internetWarningMessage, confirmVote, confirmCancel, cameraPermission, winner)

struct Motm {
  int totalNumberOfImages = 0;  // finished downloads after which the picture cache reports all in
  std::string sponsorImage;
  std::string sponsorImageInstructions;
  std::string multipleWinners;  // marks a match with several winners
  float allResultPositionY = 0;
  float votingScreenPositionY = 0;
  std::string rewardsRegularPrize;  // not read
  std::string rewardsGrandPrize;    // not read
  int updateInterval = 0;           // not read
  int updatePrizeInterval = 0;      // not read
  PrimaryColors primaryColors;
  MultipleScreenAssets splash;        // not read
  MultipleScreenAssets instructions;  // only isActive: whether the onboarding shows its instruction page
  MultipleScreenAssets background;
  // "splash_es", "instructions_ca", "background_en", ...
  Terrace::Languages::PerLanguage<MultipleScreenAssets> splashIn, instructionsIn, backgroundIn;
  Endpoints endpoints;
  HeadlineAreaUI headlineArea;
  std::vector<std::string> imagesToDownload;  // not read
  std::vector<Rewards> rewards;               // not read
  Terrace::Languages::PerLanguage<appStrings> strings;  // "es", "ca", "eu", "en", ...
};
constexpr auto TerraceJsonFields(const Motm*) {
  using Terrace::Json::Field;
  return Terrace::Json::Fields(
      Field("totalNumberOfImages", &Motm::totalNumberOfImages), Field("sponsorImage", &Motm::sponsorImage),
      Field("sponsorImageInstructions", &Motm::sponsorImageInstructions),
      Field("multipleWinners", &Motm::multipleWinners), Field("allResultPositionY", &Motm::allResultPositionY),
      Field("votingScreenPositionY", &Motm::votingScreenPositionY),
      Field("rewardsRegularPrize", &Motm::rewardsRegularPrize), Field("rewardsGrandPrize", &Motm::rewardsGrandPrize),
      Field("updateInterval", &Motm::updateInterval), Field("updatePrizeInterval", &Motm::updatePrizeInterval),
      Field("primaryColors", &Motm::primaryColors), Field("splash", &Motm::splash),
      Field("instructions", &Motm::instructions), Field("background", &Motm::background),
      Field("splash_", &Motm::splashIn), Field("instructions_", &Motm::instructionsIn),
      Field("background_", &Motm::backgroundIn), Field("endpoints", &Motm::endpoints),
      Field("headlineArea", &Motm::headlineArea), Field("imagesToDownload", &Motm::imagesToDownload),
      Field("rewards", &Motm::rewards), Field("", &Motm::strings));
}

// Texts of the face paint start-up popup in one language.
struct PopUpStrings {
  std::string title, subHeader, photoText, storageText, subFooter, accept;
};
TERRACE_JSON_RECORD(PopUpStrings, title, subHeader, photoText, storageText, subFooter, accept)

struct PopUp {
  std::string privacyLink;       // page of the popup's privacy link
  std::string popUpButtonColor;  // HTML colour of the accept button
  Terrace::Languages::PerLanguage<PopUpStrings> strings;  // "es", "ca", "eu", "en", ...
};
constexpr auto TerraceJsonFields(const PopUp*) {
  using Terrace::Json::Field;
  return Terrace::Json::Fields(Field("privacyLink", &PopUp::privacyLink),
                               Field("popUpButtonColor", &PopUp::popUpButtonColor), Field("", &PopUp::strings));
}

// The face paint block.
struct Fp {
  bool showPopUpAlways = false;
  PopUp popUp;
};
TERRACE_JSON_RECORD(Fp, showPopUpAlways, popUp)

// The document root.
struct ConfigModel {
  Global global;
  Motm motm;
  Fp facepaint;
};
TERRACE_JSON_RECORD(ConfigModel, global, motm, facepaint)

// The document, or nothing when the text is not a JSON object.
std::optional<ConfigModel> ParseConfigModel(std::string_view text);
std::string WriteConfigModel(const ConfigModel& model);

}  // namespace MotmSubmodule
