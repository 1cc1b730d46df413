#include "voting/scene/club_name.h"

#include <cctype>
#include <string>

#include "common/documents/club_document.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/ui/text.h"
#include "platform/http/http_client.h"
#include "platform/settings.h"

namespace MotmSubmodule {

using namespace Terrace;

void ClubNameLabel::Start() { StartCoroutine(Fetch()); }

Task ClubNameLabel::Fetch() {
  auto* http = player().services().Find<HttpClient>();
  const auto* settings = player().services().Find<Settings>();
  if (!http || !settings) co_return;
  const std::string url = settings->contentHost + std::string(kClubDocumentPath);
  auto op = http->Send(HttpRequest::Get(url));
  co_await op;
  std::optional<ClubDocument> club;
  if (!op->Failed()) club = Json::Parse<ClubDocument>(op->Response()->body);
  if (!club || club->name.empty()) {
    Log::Info("Club document unreadable: " + (op->Failed() ? op->FailureText() : std::string("no name")) + " - " + url);
    co_return;
  }
  std::string name = club->name;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (Text* text = GetComponent<Text>()) text->text = name;
}

}  // namespace MotmSubmodule
