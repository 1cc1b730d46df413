/*
 * Fetches a score list over HTTP and shows it through a recycling list. Choosing a list restyles
 * the two tabs, sets the row count to zero and replaces the running fetch coroutine. That
 * coroutine stores the parsed records in leaderBoardData and only then calls InitData with the
 * number of users, because the list's FillItem event brings row indexes back to FillRow, which
 * reads the same records.
 */
#include "penalty/leaderboard.h"

#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/recycling_list.h"
#include "engine/ui/text.h"
#include "penalty/penalty_config.h"
#include "penalty/penalty_texts.h"
#include "penalty/text_util.h"
#include "penalty/ui_manager.h"
#include "platform/http/http_client.h"

namespace Penalty {

using Terrace::Log::Info;

std::string LeaderboardUrl(std::string_view endpoint, bool monthly) {
  std::string url(endpoint);
  if (monthly) url += "_monthly";
  return url;
}

std::string LeaderboardRowName(int index, std::string_view userName, std::string_view guestLabel) {
  // An empty name takes this branch too, as the search finds nothing in it. Index 0 with the label
  // "Invitado" gives "1. Invitado".
  if (userName.find_first_not_of("# ") == std::string_view::npos)
    return std::to_string(index + 1) + ". " + std::string(guestLabel);
  const auto pieces = SplitAtBlanks(userName);
  std::string name = std::to_string(index + 1) + ". " + pieces[0];
  // Index 4 with "Ana Maria Lopez" gives "5. Ana Maria"; a single word stops after the first
  // piece.
  if (pieces.size() >= 2) name += " " + pieces[1];
  return name;
}

void UIScrollController::Start() {
  leaderBoardData = {};
  DownloadAllTimeLeaderBoard();
  if (auto* list = scroll.Get()) {
    Keep(list->FillItem.Subscribe([this](int index, Terrace::GameObject& row) { FillRow(index, row); }));
    Keep(list->PullToLoad.Subscribe([](Terrace::PullDirection) {}));
  }
}

void UIScrollController::ShowTab(Terrace::Button* active, Terrace::Button* inactive) {
  // The active tab looks pressed (its tap picture), the other one normal.
  auto imageOf = [](Terrace::Button* b) -> Terrace::Image* {
    if (!b) return nullptr;
    if (auto* image = dynamic_cast<Terrace::Image*>(b->targetGraphic.Get())) return image;
    return b->GetComponent<Terrace::Image>();
  };
  if (auto* image = imageOf(active); image && active->spriteState.pressedSprite)
    image->sprite = active->spriteState.pressedSprite;
  // The inactive tab's normal look comes from its disabledSprite. If that is not set, the image
  // keeps the sprite it has.
  if (auto* image = imageOf(inactive); image && inactive->spriteState.disabledSprite)
    image->sprite = inactive->spriteState.disabledSprite;
}

void UIScrollController::DownloadAllTimeLeaderBoard() {
  ShowTab(AllTime.Get(), Monthly.Get());
  if (auto* list = scroll.Get()) list->InitData(0);
  // The earlier fetch is stopped first, so a slow answer for the other tab cannot overwrite the
  // list chosen last.
  if (fetch_) StopCoroutine(fetch_);
  fetch_ = StartCoroutine(DownloadLeaderBoardData(false));
}

void UIScrollController::DownloadMonthlyLeaderBoard() {
  ShowTab(Monthly.Get(), AllTime.Get());
  if (auto* list = scroll.Get()) list->InitData(0);
  if (fetch_) StopCoroutine(fetch_);
  fetch_ = StartCoroutine(DownloadLeaderBoardData(true));
}

void UIScrollController::SetLoadingText(bool visible) {
  if (auto* ui = UIManager::share())
    if (auto* loading = ui->LoadingTextObject.Get()) loading->SetActive(visible);
}

void UIScrollController::SetLoadingWords(const std::string& words) {
  if (auto* ui = UIManager::share())
    if (auto* loading = ui->LoadingTextObject.Get())
      if (auto* text = loading->GetComponent<Terrace::Text>()) text->text = words;
}

Terrace::Task UIScrollController::DownloadLeaderBoardData(bool ismonthly) {
  // The texts are read anew for each fetch, and guestLabel_ is set before InitData asks for this
  // fetch's rows.
  const PenaltyTexts texts = CurrentTexts(player());
  guestLabel_ = texts.guestPlayer;
  SetLoadingWords(texts.loading);
  SetLoadingText(true);
  const Config* config = Config::Instance();
  const std::string url = LeaderboardUrl(config ? config->Model().penalty.leaderboard.endpoint : std::string(), ismonthly);
  auto* http = player().services().Find<Terrace::HttpClient>();
  if (!http) co_return;
  auto request = http->Send(Terrace::HttpRequest::Get(url));
  co_await request;
  if (request->Failed()) {
    // The request's words go to the log; the fan reads why, and a tab fetches again.
    Info(request->FailureText());
    SetLoadingWords(texts.leaderboardError);
    co_return;
  }
  const Terrace::HttpResponse* response = request->Response();
  Info(response->body);
  if (!response->body.empty()) {
    if (auto parsed = Terrace::Json::Parse<LeaderBoardData>(response->body)) leaderBoardData = std::move(*parsed);
  }
  auto* list = scroll.Get();
  // Only the first entry of scores is shown; its users give the row count, and FillRow reads that
  // same entry.
  if (!leaderBoardData.scores.empty()) {
    SetLoadingText(false);
    if (list) list->InitData(static_cast<int>(leaderBoardData.scores.front().users.size()));
  } else if (list) {
    // One row is requested although there are no scores, so that FillRow runs and can write the
    // "no data" text and hide the loading text.
    list->InitData(1);
  }
}

void UIScrollController::FillRow(int index, Terrace::GameObject& row) {
  if (row.transform().ChildCount() == 0) return;
  Terrace::GameObject& nameObject = row.transform().GetChild(0).gameObject();
  auto* name = nameObject.GetComponent<Terrace::Text>();
  Terrace::Text* score = nameObject.transform().ChildCount() > 0
                             ? nameObject.transform().GetChild(0).gameObject().GetComponent<Terrace::Text>()
                             : nullptr;
  if (leaderBoardData.scores.empty()) {
    if (name) name->text = "No data available !";
    if (score) score->text.clear();
    SetLoadingText(false);
    return;
  }
  const auto& users = leaderBoardData.scores.front().users;
  // An index outside the users leaves the row's texts as they are. With 10 users, 0 to 9 are
  // filled.
  if (index < 0 || static_cast<size_t>(index) >= users.size()) return;
  const LeaderBoardUser& user = users[static_cast<size_t>(index)];
  if (name) name->text = LeaderboardRowName(index, user.userName, guestLabel_);
  if (score) score->text = std::to_string(user.score.score);
}

}  // namespace Penalty
