/*
 * Fills and switches the two leaderboard tables from models that arrive by event. A showing raises
 * a request on the data fetcher; the answers come back through UserDataReceived and
 * PlayerDataReceived. User scores are kept in leaderboardModel and written into a row when the
 * recycling list asks for its index, while player standings go straight into the rows already
 * under their holder. In both cases the row's language code is set before its model is raised,
 * since the row's handler reads it. The stored consent decides whether the cover lies over the
 * user scores.
 */
#include "voting/screens/leaderboard_screen.h"

#include <algorithm>

#include "common/documents/languages.h"
#include "common/ui_kit/canvas_fade.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "host/preference_keys.h"
#include "voting/data/data_dispatcher.h"
#include "voting/data/data_fetcher.h"
#include "voting/screens/language_manager.h"
#include "voting/screens/preferences_popup.h"

namespace MotmSubmodule {

using namespace Terrace;
namespace Keys = Terrace::PrefKeys;

namespace {
void SetText(const Weak<Text>& text, const std::string& value, FontStyle style) {
  if (Text* t = text.Get()) {
    t->text = value;
    t->fontStyle = style;
  }
}

// Reads a score as digits to choose between singular and plural: "12" goes 1, then 1 * 10 + 2 =
// 12; an empty text gives 0, and one with another character, such as "1.200", gives -1.
int CountOf(const std::string& score) {
  int n = 0;
  for (char c : score) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
    // Stopping past a million keeps the next multiplication inside int; the shortened number is
    // still not 1, which is all ScoreUnit asks about.
    if (n > 1000000) return n;
  }
  return n;
}
}  // namespace

namespace {

struct Units {
  const char *point, *points, *award, *awards;
};

const Terrace::Languages::PerLanguage<Units> kUnits{
    {"es", {"punto", "puntos", "vez MVP", "veces MVP"}},
    {"ca", {"punt", "punts", "cop MVP", "cops MVP"}},
    {"eu", {"puntu", "puntu", "aldiz MVP", "aldiz MVP"}},
    {"en", {"point", "points", "time MVP", "times MVP"}},
};

}  // namespace

std::string ScoreUnit(ScoreKind kind, int count, std::string_view code) {
  // Only exactly 1 is singular: 0 gives "points" in English, and so does the -1 CountOf returns
  // for an unreadable score.
  const bool one = count == 1;
  const Units& u = kUnits.For(code);
  if (kind == ScoreKind::Points) return one ? u.point : u.points;
  return one ? u.award : u.awards;
}

UserScoreTableRow::UserScoreTableRow() {
  Keep(SetDataModel.Subscribe([this](const UserScoreTableRowModel& model) {
    const FontStyle style = model.IsBold ? FontStyle::Bold : FontStyle::Normal;
    SetText(playerName, model.PlayerName, style);
    SetText(standing, model.Standing, style);
    SetText(score, model.Score, style);
    SetText(scoreUnit, ScoreUnit(ScoreKind::Points, CountOf(model.Score), languageCode), style);
  }));
}

PlayerScoreTableRow::PlayerScoreTableRow() {
  Keep(SetDataModel.Subscribe([this](const LeaderboardPlayerDetails& model) {
    // Kept because RetryHeadShot looks up the picture address again after this handler has
    // returned.
    currentModel = model;
    SetText(playerName, model.Name, FontStyle::Bold);
    // The number comes from the row's place under its holder, not from the model: the first child,
    // index 0, shows "1". The rows' order must therefore match the list's.
    SetText(standing, std::to_string(transform().GetSiblingIndex() + 1), FontStyle::Bold);
    SetText(score, std::to_string(model.Score), FontStyle::Bold);
    SetText(scoreUnit, ScoreUnit(ScoreKind::MvpAwards, model.Score, languageCode), FontStyle::Normal);
    if (RawImage* image = playerHeadShot.Get()) image->texture = tempTexture;
    // A row given a new model may still be waiting for the former player's picture; stopping that
    // wait first leaves at most one retry running per row.
    if (retry_) StopCoroutine(retry_);
    retry_ = {};
    // The placeholder is already set, so a miss here leaves it showing. Only an active row starts
    // the retry, which is why the screen activates a row before raising its model.
    if (!LoadHeadShot() && gameObject().ActiveInHierarchy()) retry_ = StartCoroutine(RetryHeadShot());
  }));
}

bool PlayerScoreTableRow::LoadHeadShot() {
  auto& lookup = DataDispatcher::UltimateHeadshotLookup();
  auto it = lookup.find(currentModel.HeadShotURL);
  // An entry without a texture counts as missing, so the retry goes on until a picture is really
  // there.
  if (it == lookup.end() || !it->second) return false;
  if (RawImage* image = playerHeadShot.Get()) image->texture = it->second;
  return true;
}

Task PlayerScoreTableRow::RetryHeadShot() {
  // Waits before looking, since the caller has just tried; the loop ends with the first successful
  // lookup.
  do {
    co_await WaitForSeconds{kHeadShotRetrySeconds};
  } while (!LoadHeadShot());
}

const std::vector<users>& LeaderboardScreen::UserRows(const LeaderboardModel& model) {
  // Static, so that the returned reference stays valid when the model has no scores entry.
  static const std::vector<users> none;
  return model.scores.empty() ? none : model.scores.front().users;
}

ScrollRect* LeaderboardScreen::ScrollOver(GameObject* rows) {
  // Climbs from the holder's parent towards the root and takes the nearest scroll view; one on the
  // holder itself is not considered.
  for (Transform* t = rows ? rows->transform().Parent() : nullptr; t; t = t->Parent())
    if (auto* s = t->gameObject().GetComponent<ScrollRect>()) return s;
  return nullptr;
}

void LeaderboardScreen::Start() {
  Keep(UserDataReceived.Subscribe([this](const LeaderboardModel& m) { OnUserData(m); }));
  Keep(PlayerDataReceived.Subscribe([this](const std::vector<LeaderboardPlayerDetails>& p) { OnPlayerData(p); }));
  if (PrefrencesPopUpScreen* popup = parts.preferencesPopup.Get()) {
    Keep(popup->SharePermission.Subscribe([this](bool share) { SetActiveBlur(!share); }));
    Keep(popup->HideScreenComplete.Subscribe([this] { ShowSnackbar(); }));
  }
  Keep(ShowScreen.Subscribe([this] {
    if (DataFetcher* fetcher = parts.fetcher.Get()) fetcher->LeaderBoardData.Raise();
  }));
  if (RecyclingList* list = scroll.Get())
    Keep(list->FillItem.Subscribe([this](int index, GameObject& row) { FillUserRow(index, row); }));
  CheckUserSharePrefrence();
}

void LeaderboardScreen::FadeLoading() {
  if (Text* l = loading.Get()) Ui::FadeGraphic(*this, *l, 0, 0.25f);
}

void LeaderboardScreen::OnUserData(const LeaderboardModel& model) {
  // Copied before the list is told its size, because FillUserRow reads the rows from this copy.
  leaderboardModel = model;
  FadeLoading();
  const auto& rows = UserRows(leaderboardModel);
  if (RecyclingList* list = scroll.Get()) list->InitData(static_cast<int>(rows.size()));
  isDataLoaded = true;
  // 5 rows leave the table still, 6 let it scroll.
  if (ScrollRect* view = ScrollOver(userscoreRowsParent.Get())) view->vertical = rows.size() > kRowsBeforeScrolling;
}

std::string LeaderboardScreen::FansLanguage() const {
  const LanguageManager* manager = parts.languages.Get();
  return manager ? manager->Code() : std::string();
}

void LeaderboardScreen::FillUserRow(int index, GameObject& row) {
  const auto& rows = UserRows(leaderboardModel);
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) return;
  const users& user = rows[static_cast<size_t>(index)];
  UserScoreTableRowModel model{.PlayerName = user.userName,
                               .Standing = std::to_string(index + 1),
                               .IsBold = user.bold,
                               .Score = std::to_string(user.score.score)};
  if (auto* r = row.GetComponent<UserScoreTableRow>()) {
    r->languageCode = FansLanguage();
    r->SetDataModel.Raise(model);
  }
}

void LeaderboardScreen::OnPlayerData(const std::vector<LeaderboardPlayerDetails>& players) {
  FadeLoading();
  // With 12 players and 8 row objects, n is 10 and the loop stops at 8: rows are filled here, not
  // created.
  const size_t n = std::min(players.size(), kMostPlayerRows);
  GameObject* parent = playerscoreRowsParent.Get();
  if (ScrollRect* view = ScrollOver(parent)) view->vertical = n > kRowsBeforeScrolling;
  if (!parent) return;
  const auto& children = parent->transform().Children();
  for (size_t i = 0; i < n && i < children.size(); ++i) {
    GameObject& row = children[i]->gameObject();
    row.SetActive(true);
    if (auto* r = row.GetComponent<PlayerScoreTableRow>()) {
      r->languageCode = FansLanguage();
      r->SetDataModel.Raise(players[i]);
    }
  }
}

void LeaderboardScreen::OnClickMoTM() {
  if (CanvasGroup* b = blur.Get()) Ui::FadeGroup(*this, *b, 0, 0.5f);
  if (Image* tabs = selectionTabBg.Get()) tabs->sprite = motmSelected;
  if (CanvasGroup* t = motmStandingTable.Get()) Ui::FadeGroup(*this, *t, 1, 0.25f, GroupInput::Accept);
  if (CanvasGroup* t = userscoresTable.Get()) Ui::FadeGroup(*this, *t, 0, 0.25f, GroupInput::Ignore);
  if (Text* t = motmStandingText.Get()) t->color = black;
  if (Text* t = userscoreText.Get()) t->color = yellow;
  if (Button* b = settingsButton.Get()) {
    b->interactable = false;
    FadeSettings(*b, 0);
  }
}

void LeaderboardScreen::OnClickUserScore() {
  // OnClickMoTM fades the cover out whatever the consent, so it is worked out again on the way
  // back.
  CheckUserSharePrefrence();
  if (Image* tabs = selectionTabBg.Get()) tabs->sprite = userscoresSelected;
  if (CanvasGroup* t = userscoresTable.Get()) Ui::FadeGroup(*this, *t, 1, 0.25f, GroupInput::Accept);
  if (CanvasGroup* t = motmStandingTable.Get()) Ui::FadeGroup(*this, *t, 0, 0.25f, GroupInput::Ignore);
  if (Text* t = userscoreText.Get()) t->color = black;
  if (Text* t = motmStandingText.Get()) t->color = yellow;
  if (Button* b = settingsButton.Get()) {
    b->interactable = true;
    FadeSettings(*b, 1);
  }
}

void LeaderboardScreen::FadeSettings(Button& button, float alpha) {
  // A button with its own group fades whole, label and all; otherwise its picture.
  if (auto* group = button.GetComponent<CanvasGroup>()) Ui::FadeGroup(*this, *group, alpha, 0.25f);
  else if (Graphic* g = button.targetGraphic.Get()) Ui::FadeGraphic(*this, *g, alpha, 0.25f);
}

void LeaderboardScreen::OnClickSettings() {
  if (PrefrencesPopUpScreen* popup = parts.preferencesPopup.Get()) popup->ShowScreen.Raise();
}

void LeaderboardScreen::SetActiveBlur(bool value) {
  CanvasGroup* b = blur.Get();
  if (!b) return;
  // The cover keeps touches off the rows only while it is up.
  Ui::FadeGroup(*this, *b, value ? 1.0f : 0.0f, value ? 0.25f : 0.5f, value ? GroupInput::Accept : GroupInput::Ignore);
}

void LeaderboardScreen::CheckUserSharePrefrence() {
  const auto* prefs = player().services().Find<PreferenceStore>();
  // No store, or any value but 1, counts as no consent and puts the cover up.
  SetActiveBlur(!(prefs && Keys::share_data.Read(*prefs) == 1));
}

void LeaderboardScreen::ShowSnackbar() {
  CanvasGroup* bar = snackbar.Get();
  if (!bar) return;
  Ui::FadeGroup(*this, *bar, 1, 0.25f);
  // A second showing restarts the wait: shown at 0 s and again at 2 s, the bar hides at 5 s, not
  // at 3 s.
  CancelInvoke(&LeaderboardScreen::HideSnackbar);
  Invoke(&LeaderboardScreen::HideSnackbar, kSnackbarSeconds);
}

void LeaderboardScreen::HideSnackbar() {
  if (CanvasGroup* bar = snackbar.Get()) Ui::FadeGroup(*this, *bar, 0, 0.25f);
}

}  // namespace MotmSubmodule
