/*
 * Lets the user pick a league and then a team, and stores the address of that team's bundles for
 * the next scene. Choosing a league sets selectID; LoadTeamImages then fetches the league's list
 * and makes one logo button per usable line, taking the picture from the save store or else from
 * the network. selectID must be set before loading, since it decides which grid a button joins.
 * loading_ and errorShown_ keep the load, the manual retry and the timed retry from overlapping.
 */
#include "facepaint/division_selector.h"

#include <algorithm>

#include "engine/anim/tweens.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "facepaint/screen_fade.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/render/image_codec.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "facepaint/facepaint_texts.h"
#include "facepaint/game_manager.h"
#include "host/build_order.h"
#include "host/host_handoff.h"
#include "host/preference_keys.h"
#include "platform/http/http_client.h"
#include "platform/preference_store.h"
#include "platform/save_file_store.h"
#include "platform/settings.h"

using namespace Terrace;

namespace Facepaint {

// Static, so the selector can subscribe once in Start, without a button at hand, and hear the ones
// made later.
TeamLogoButton::OnButtonClick& TeamLogoButton::onButtonClick() {
  return PlayerLocal<struct OnButtonClickKey, OnButtonClick>();
}

void TeamLogoButton::ButtonClicked() {
  GameObject* mark = TeamSelectedIcon.Get();
  if (mark && !mark->ActiveSelf()) mark->SetActive(true);
  // The object's name is the team id, given by MakeButton; the mark goes along so that the
  // listener can switch it off when another team is tapped.
  onButtonClick().Raise(gameObject().name, mark);
}

namespace {

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}


// Shows the selected (highlighted) or unselected (disabled) look of a league control.
void ShowLook(const Weak<GameObject>& control, bool selected) {
  // The sprites come from the first Button found from the control down, and the Image changed is
  // the one on that Button's own object.
  GameObject* o = control.Get();
  if (!o) return;
  auto* button = o->GetComponentInChildren<Button>();
  if (!button) return;
  if (auto* image = button->gameObject().GetComponent<Image>())
    image->sprite = selected ? button->spriteState.highlightedSprite : button->spriteState.disabledSprite;
}

}  // namespace

// The id is the piece after the first underscore: "02_abc_logo.png" gives "abc". A line without an
// underscore, or with nothing left as in "02_.png", gives no id.
std::optional<std::string> DivisionSelector::TeamIdOfLine(const std::string& line) {
  const size_t first = line.find('_');
  if (first == std::string::npos) return std::nullopt;
  const size_t second = line.find('_', first + 1);
  std::string id = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  // The last piece ends with the file's extension: "02_abc.png" names the team abc too.
  if (second == std::string::npos) id = id.substr(0, id.rfind('.'));
  if (id.empty()) return std::nullopt;
  return id;
}

std::string DivisionSelector::TeamDisplayName(const std::string& teamId) {
  std::string name = teamId;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be.
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

void DivisionSelector::Start() {
  selectID = -1;
  teamIconCountBrontavel = teamIconCount123 = 0;
  std::string root;
  if (auto* store = dynamic_cast<FileSaveFileStore*>(player().services().Find<SaveFileStore>())) root = store->RootFolder();
  // The prefix FileName takes off again. The store is asked by bare name; the full path otherwise
  // serves the log.
  pathToSaveImage = root + "/";
  Keep(TeamLogoButton::onButtonClick().Subscribe(
      [this](std::string id, GameObject* mark) { GetTeamButton(id, mark); }));
}

void DivisionSelector::ClickMarvelaBrontavelButton() {
  ShowLook(Marvela123Division, false);
  ShowLook(MarvelaBrontavelDivision, true);
  selectID = 0;
}

void DivisionSelector::ClickMarvela123Button() {
  ShowLook(MarvelaBrontavelDivision, false);
  ShowLook(Marvela123Division, true);
  selectID = 1;
}

void DivisionSelector::LoadTeamImages(int teamSelectID) {
  // Before a league is chosen selectID is -1, and a Retry with it ends here.
  if (teamSelectID != 0 && teamSelectID != 1) return;
  const Settings* settings = player().services().Find<Settings>();
  const std::string host = settings ? settings->contentHost : "";
  teamImageURL = host + (teamSelectID == 0 ? kFirstLeague : kSecondLeague);
  if (loading_) return;  // the list is on its way already
  StartCoroutine(LoadImageAssetsFromURL(teamImageURL));
}

void DivisionSelector::Retry() {
  // Acts only while the error shows and no request runs, so repeated taps do not start a second
  // load.
  if (!errorShown_ || loading_) return;
  Log::Info("Retrying the team list");
  if (GameObject* l = LoadingPanel.Get())
    if (auto* group = l->GetComponent<CanvasGroup>()) group->alpha = 1;
  LoadTeamImages(selectID);
}

void DivisionSelector::Back() {
  PreferenceStore& prefs = player().services().Get<PreferenceStore>();
  // Written before the hand-off, so that the value is in place when control leaves this player.
  PrefKeys::scene_id.Write(prefs, -1);
  player().resources().UnloadUnused();
  HostHandOff(player(), kFacepaintDispatcherClass);
}

void DivisionSelector::Update() {
  if (player().input().GetKeyUp(KeyCode::Escape)) Back();
}

void DivisionSelector::ShowError() {
  GameObject* panel = ErrorPanel.Get();
  if (!panel) return;
  const FacepaintTexts& texts = FacepaintTextsFor(player());
  // The text is looked up among inactive objects too, as the panel's content may be switched off.
  if (Text* text = panel->GetComponentInChildren<Text>(IncludeInactive::Yes)) text->text = std::string(texts.connection);
  if (auto* group = panel->GetComponent<CanvasGroup>()) {
    group->alpha = 1;
    group->interactable = group->blocksRaycasts = true;
  }
  // Set before the timer starts, because RetryWhileError loops on it. The flag beside it keeps one
  // timer across repeated failures.
  errorShown_ = true;
  if (!retryTimerRunning_) StartCoroutine(RetryWhileError());
}

void DivisionSelector::HideError() {
  // Also ends the timer: RetryWhileError sees the flag after its current wait and leaves its loop.
  errorShown_ = false;
  if (GameObject* panel = ErrorPanel.Get())
    if (auto* group = panel->GetComponent<CanvasGroup>()) {
      group->alpha = 0;
      group->interactable = group->blocksRaycasts = false;
    }
}

// While the error shows the list is asked for again every few seconds, so the picker
// carries on by itself once the club answers.
Task DivisionSelector::RetryWhileError() {
  retryTimerRunning_ = true;
  while (errorShown_) {
    co_await WaitForSeconds{3};
    // Both are checked again after the wait: the error may have gone meanwhile, or a manual retry
    // may be under way.
    if (errorShown_ && !loading_) LoadTeamImages(selectID);
  }
  retryTimerRunning_ = false;
}

Task DivisionSelector::LoadImageAssetsFromURL(std::string url) {
  auto* http = player().services().Find<HttpClient>();
  if (!http) co_return;
  loading_ = true;
  auto op = http->Send(HttpRequest::Get(url + "/teams.txt"));
  co_await op;
  // Cleared before the failure branch, since both kinds of retry refuse to run while it is set. A
  // failed list has made no buttons yet, so asking again does not double them.
  loading_ = false;
  if (op->Failed()) {
    Log::Info(op->FailureText());
    // Not a dead end: the reason, a retry and the way back, over the loading panel.
    ShowError();
    co_return;
  }
  HideError();
  loading_ = true;
  const std::string body = op->Response()->body;
  size_t start = 0;
  // With "a\nb" (size 3) the lines start at 0 and 2, then start becomes 4 and the loop ends. An
  // empty body gives one empty line, which is skipped.
  while (start <= body.size()) {
    const size_t end = body.find('\n', start);
    const std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? body.size() + 1 : end + 1;
    // A line without a team id (the empty last line of most files) names no logo.
    const auto id = TeamIdOfLine(line);
    if (!id) continue;
    // Logos are awaited one by one, so the buttons keep the order of the list.
    co_await LoadImageFromURL(url + "/" + line, *id);
  }
  loading_ = false;
  Weak<GameObject> self(gameObject());
  // With a league chosen, this screen fades out before that league's team selector fades in; the
  // loading panel goes last.
  if (selectID == 0 || selectID == 1) {
    co_await FadeOutScreen(self, 0.5f);
    co_await FadeInScreen(selectID == 0 ? MarvelaBrontavelTeamSelector : Marvela123TeamSelector, 0.5f);
  }
  co_await FadeOutScreen(LoadingPanel, 0.01f);
}

Task DivisionSelector::LoadImageFromURL(std::string url, std::string teamname) {
  std::shared_ptr<Texture> logo;
  const std::string path = pathToSaveImage + teamname;
  SaveFileStore* store = player().services().Find<SaveFileStore>();
  // Held weakly across the decoding: if it has expired afterwards, the selector is gone and its
  // members must not be touched.
  const std::weak_ptr<const void> alive = LifetimeToken();
  if (store && store->Exists(teamname)) {
    if (auto bytes = loadImage(path)) {
      auto decoded = Pictures().Decode(std::string(bytes->begin(), bytes->end()));
      co_await decoded;
      if (alive.expired()) co_return;
      // A stored picture that does not decode is shown as a small blank texture, so the team can
      // still be picked.
      logo = decoded->texture ? decoded->texture : std::make_shared<Texture>(2, 2);
    }
    MakeButton(teamname, logo);
    co_return;
  }
  auto* http = player().services().Find<HttpClient>();
  if (!http) co_return;
  auto op = http->Send(HttpRequest::Get(url));
  co_await op;
  if (!op->Failed()) {
    // Kept as it came; decoded on the workers.
    auto decoded = Pictures().Decode(op->Response()->body);
    co_await decoded;
    if (alive.expired()) co_return;
    logo = decoded->texture;
    // The button appears before the file is written, so a failed save costs only the stored copy.
    MakeButton(teamname, logo);
    const std::string& body = *decoded->bytes;
    saveImage(path, std::vector<uint8_t>(body.begin(), body.end()));
    co_return;
  }
  // A failed download still makes a button, with the team's name but no logo.
  MakeButton(teamname, logo);
}

void DivisionSelector::MakeButton(const std::string& teamname, std::shared_ptr<Texture> logo) {
  GameObject* parent = nullptr;
  int index = 0;
  if (selectID == 0) {
    // Each league counts its own buttons, and the count before the increment is the new button's
    // place in the grid.
    index = teamIconCountBrontavel++;
    parent = MarvelaBrontavelScrollContent.Get();
  } else if (selectID == 1) {
    index = teamIconCount123++;
    parent = Marvela123ScrollContent.Get();
  } else {
    return;
  }
  if (!parent || !TeamLogoPrefab) return;
  GameObject& made = TeamLogoPrefab(*parent);
  // Must stay the bare id: a tap reports this name and GetTeamButton builds the address from it.
  // The upper-case form is only for the label.
  made.name = teamname;
  made.transform().SetLocalScale({1, 1, 1});
  made.transform().SetLocalPosition({0, 0, 0});
  // Kept for OnScrollChange, which uses it as the lower limit of the scroll position.
  teamLogoHeight = RectOf(made).Rect().height;
  // Three logos a row of 200 units, as a grid layout would lay them.
  RectTransform& rect = RectOf(made);
  rect.anchorMin = rect.anchorMax = {0.5f, 1};
  // Measured from the anchor at the top centre: index 0 lands at (-300, -120), and index 4, column
  // 1 of row 1, at (0, -320).
  rect.SetAnchoredPosition({-300 + 300 * static_cast<float>(index % 3), -120 - 200 * static_cast<float>(index / 3)});
  if (auto* button = made.GetComponent<TeamLogoButton>()) {
    if (RawImage* raw = button->TeamButton.Get()) raw->texture = std::move(logo);
    if (Text* name = button->TeamName.Get()) name->text = TeamDisplayName(teamname);
  }
}

void DivisionSelector::GetTeamButton(const std::string& teamNameID, GameObject* g) {
  // A weak handle: when the remembered mark is gone, the new one is simply taken. Tapping the same
  // team again leaves its mark on.
  GameObject* remembered = previousTappedTeamButton.Get();
  if (!remembered) {
    previousTappedTeamButton = Weak<GameObject>(g);
  } else if (remembered != g) {
    remembered->SetActive(false);
    previousTappedTeamButton = Weak<GameObject>(g);
  }
  const Settings* settings = player().services().Find<Settings>();
  const std::string host = settings ? settings->contentHost : "";
  // Written at each tap, so the last team tapped is the one the next scene finds.
  PrefKeys::facepaint_url.Write(player().services().Get<PreferenceStore>(), host + kBundles + teamNameID + "/");
}

void DivisionSelector::ClickTeamContinueButton() {
  // Nothing happens until a team is tapped, so the scene is not entered without a choice.
  if (!previousTappedTeamButton.Get()) return;
  // The face paint start scene follows the picker (its build index is fixed at 1).
  player().scenes().LoadScene(Build::kFacepaintStart);
}

void DivisionSelector::OnScrollChange() {
  if (selectID != 0 && selectID != 1) return;
  const int n = selectID == 0 ? teamIconCountBrontavel : teamIconCount123;
  ScrollRect* view = (selectID == 0 ? ScrollViewBrontavel : ScrollView123).Get();
  RectTransform* content = view ? view->content.Get() : nullptr;
  if (!content) return;
  const Vector3 p = content->transform().LocalPosition();
  const float top = static_cast<float>((n + 1) / 3 * 200);
  if (p.y >= top) content->transform().SetLocalPosition({p.x, top, 0});
  if (p.y <= teamLogoHeight) content->transform().SetLocalPosition({p.x, teamLogoHeight, 0});
}

void DivisionSelector::ExitFeature() {
  player().resources().UnloadUnused();
  player().Quit();
}

Task DivisionSelector::FadeOutScreen(Weak<GameObject> cg, float time) { return FadeScreenAfter(*this, cg, time, 0); }
Task DivisionSelector::FadeInScreen(Weak<GameObject> cg, float time) { return FadeScreenAfter(*this, cg, time, 1); }

PictureFetcher& DivisionSelector::Pictures() {
  // Made at the first logo and reused. The handle is weak, so if the component has gone a new one
  // is added.
  if (PictureFetcher* pictures = pictures_.Get()) return *pictures;
  PictureFetcher& made = gameObject().AddComponent<PictureFetcher>(
      DownloaderTraits{.errorCheck = true, .tableReset = TableReset::Never, .reportsCompletion = false}, logos_);
  pictures_ = &made;
  return made;
}

std::string DivisionSelector::FileName(const std::string& path) const {
  // With the prefix "/data/", "/data/abc" gives "abc". The prefix is cut by length, not compared,
  // so paths must be built from pathToSaveImage; a shorter one gives an empty name.
  return path.substr(std::min(path.size(), pathToSaveImage.size()));
}

void DivisionSelector::saveImage(const std::string& path, const std::vector<uint8_t>& imageBytes) {
  SaveFileStore* store = player().services().Find<SaveFileStore>();
  // A missing store is turned into an error, so it is logged in the same way as a failed write.
  Status written = store ? store->WriteBytes(FileName(path), imageBytes) : Status(Error{"no storage"});
  if (!written) {
    Log::Warning("Failed To Save Data to: " + Backslashed(path));
    Log::Warning("Error: " + written.ErrorText());
    return;
  }
  Log::Info("Saved Data to: " + Backslashed(path));
}

// Gives nothing both for a missing file and for a failed read; only the latter is logged as a
// warning.
std::optional<std::vector<uint8_t>> DivisionSelector::loadImage(const std::string& path) {
  SaveFileStore* store = player().services().Find<SaveFileStore>();
  if (!store || !store->Exists(FileName(path))) {
    Log::Info("File does not exist");
    return std::nullopt;
  }
  auto bytes = store->ReadBytes(FileName(path));
  if (!bytes) {
    Log::Warning("Failed To Load Data from: " + Backslashed(path));
    Log::Warning("Error: " + bytes.ErrorText());
    return std::nullopt;
  }
  Log::Info("Loaded Data from: " + Backslashed(path));
  return bytes.Value();
}

}  // namespace Facepaint
