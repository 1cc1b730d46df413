// The team picker: the user picks one of two leagues, the league's team list and logos
// come from the content host (each logo kept on the device after its first download),
// a tap on a logo writes that team's bundle location into `facepaint_url`, and continue
// opens the face paint start scene. DivisionSelector is the picker's component,
// TeamLogoButton one logo, TeamSelector the two grids (no behaviour). Components of the
// picker scene; the logo template is the scene's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/images/image_downloader_core.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/handle.h"
#include "engine/core/task.h"

namespace Terrace {
class GameObject;
class RawImage;
class ScrollRect;
class Text;
class Texture;
}  // namespace Terrace

namespace Facepaint {

class TeamLogoButton : public Terrace::Component {
 public:
  using OnButtonClick = Terrace::Event<std::string, Terrace::GameObject*>;
  // Raised with the logo object's name (the team id) and its selection mark.
  static OnButtonClick& onButtonClick();

  Terrace::Weak<Terrace::RawImage> TeamButton;
  Terrace::Weak<Terrace::GameObject> TeamSelectedIcon;
  Terrace::Weak<Terrace::Text> TeamName;  // the team's name under its logo

  void ButtonClicked();
};

class TeamSelector : public Terrace::Component {
 public:
  Terrace::Weak<Terrace::GameObject> MarvelaBrontavelTeamSelector, Marvela123TeamSelector;
};

class DivisionSelector : public Terrace::Component {
 public:
  // The league folders under the content host, and where a team's bundles live.
  static constexpr const char* kFirstLeague = "/wvo/Unity/Marvela/MarvelaBrontavel";
  static constexpr const char* kSecondLeague = "/wvo/Unity/Marvela/Marvela123";
  static constexpr const char* kBundles = "/wvo/Unity/Marvela/UnityAssetBundles/";

  Terrace::Weak<Terrace::GameObject> MarvelaBrontavelDivision, Marvela123Division;
  Terrace::Weak<Terrace::GameObject> MarvelaBrontavelTeamSelector, Marvela123TeamSelector;
  Terrace::Weak<Terrace::GameObject> MarvelaBrontavelScrollContent, Marvela123ScrollContent;
  // The logo button template: makes one under the parent (a button with a
  // TeamLogoButton); `teamLogoHeight` is its rectangle's height, measured on the logos made.
  std::function<Terrace::GameObject&(Terrace::GameObject& parent)> TeamLogoPrefab;
  float teamLogoHeight = 0;
  Terrace::Weak<Terrace::GameObject> LoadingPanel;
  // Shown when the team list cannot be fetched: its first text says why, with a retry
  // (also tried by itself every few seconds) and a way back to the club app.
  Terrace::Weak<Terrace::GameObject> ErrorPanel;
  Terrace::Weak<Terrace::ScrollRect> ScrollView123, ScrollViewBrontavel;
  int selectID = -1;
  std::string teamImageURL;
  std::string pathToSaveImage;
  Terrace::Weak<Terrace::GameObject> previousTappedTeamButton;
  int teamIconCountBrontavel = 0;
  int teamIconCount123 = 0;

  void ClickMarvelaBrontavelButton();
  void ClickMarvela123Button();
  void ClickDivisionContinue() { LoadTeamImages(selectID); }
  void LoadTeamImages(int teamSelectID);
  Terrace::Task LoadImageAssetsFromURL(std::string url);
  Terrace::Task LoadImageFromURL(std::string url, std::string teamname);
  void GetTeamButton(const std::string& teamNameID, Terrace::GameObject* g);
  void ClickTeamContinueButton();
  void OnScrollChange();
  void ExitFeature();
  void Retry();
  // Back to the club app (the picker's back controls and key).
  void Back();
  Terrace::Task FadeOutScreen(Terrace::Weak<Terrace::GameObject> cg, float time);
  Terrace::Task FadeInScreen(Terrace::Weak<Terrace::GameObject> cg, float time);
  void saveImage(const std::string& path, const std::vector<uint8_t>& imageBytes);
  std::optional<std::vector<uint8_t>> loadImage(const std::string& path);

  // The team id of a line of teams.txt: its second "_"-separated piece; none for a line
  // without one (an empty last line among them).
  static std::optional<std::string> TeamIdOfLine(const std::string& line);
  // The name shown under a team's logo: its id in capitals.
  static std::string TeamDisplayName(const std::string& teamId);

 protected:
  void Start() override;
  void Update() override;  // the back key

 private:
  void MakeButton(const std::string& teamname, std::shared_ptr<Terrace::Texture> logo);
  // Decodes the logos on the workers, within the pixel setting; made on first use.
  Terrace::PictureFetcher& Pictures();
  Terrace::TextureTable logos_;
  Terrace::Weak<Terrace::PictureFetcher> pictures_;
  std::string FileName(const std::string& path) const;
  void ShowError();
  void HideError();
  Terrace::Task RetryWhileError();

  bool errorShown_ = false;
  bool loading_ = false;
  bool retryTimerRunning_ = false;
};

}  // namespace Facepaint
