// The player in a browser page: loads the stored folder from IndexedDB, then runs the
// player's frames on the browser's animation frames. The page (index.html, or the club's
// web/host.html around it) sets the settings as environment variables before it starts:
// TERRACE_CONTENT_HOST, TERRACE_GAME_SERVICE, the client's secrets and LANG.
#include <emscripten.h>

#include <emscripten/fetch.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "apps/player/player_app.h"
#include "common/documents/club_document.h"
#include "common/documents/json.h"
#include "common/ui_kit/club_look.h"
#include "engine/core/player.h"
#include "engine/ui/rect_transform.h"
#include "platform/web/web_page.h"

namespace {

constexpr const char* kStoredFolder = "/terrace";

// The page's hook between loading the stored folder and the player's start (the club's
// page writes the scene to open and the fan's keys there, as the host app does).
// clang-format off
EM_JS(void, TerraceFolderReady, (const char* folder), {
  if (typeof Module.terraceFolderReady === "function") Module.terraceFolderReady(FS, UTF8ToString(folder));
});
// The page keeps the run for its calls into it (terrace_locate).
EM_JS(void, TerraceKeepRun, (void* run), { Module.terraceRun = run; });
// clang-format on

struct WebRun {
  Terrace::PlayerSession session;
  bool running = false;
};

void Frame(void* context);

// The player's start, once the club's document is in (or could not be had: the neutral look).
void StartPlayer(WebRun* run, std::optional<Terrace::ClubDocument> club) {
  TerraceFolderReady(kStoredFolder);
  Terrace::PlayerOptions options;
  options.dataDir = kStoredFolder;
  // The logical screen keeps the phone's portrait shape; the canvas letterboxes it.
  options.width = 1080;
  options.height = 1920;
  if (club) {
    run->session.beforeFirstScene = [club = std::move(*club)](Terrace::Player& player) {
      Terrace::UseClubDocument(player, club);
    };
  }
  if (!run->session.Start(options)) return;
  run->running = true;
  emscripten_set_main_loop_arg(Frame, run, 0, 0);
}

void ClubDocumentArrived(emscripten_fetch_t* fetch) {
  auto* run = static_cast<WebRun*>(fetch->userData);
  std::optional<Terrace::ClubDocument> club;
  if (fetch->status == 200)
    club = Terrace::Json::Parse<Terrace::ClubDocument>(std::string_view(fetch->data, static_cast<size_t>(fetch->numBytes)));
  emscripten_fetch_close(fetch);
  StartPlayer(run, std::move(club));
}

// The club's document, read before the first scene as the desktop player does, but
// without waiting: the player starts when it is in.
void FetchClubDocument(WebRun* run) {
  const char* host = std::getenv("TERRACE_CONTENT_HOST");
  const std::string url = std::string(host ? host : "") + std::string(Terrace::kClubDocumentPath);
  emscripten_fetch_attr_t attributes;
  emscripten_fetch_attr_init(&attributes);
  std::strcpy(attributes.requestMethod, "GET");
  attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attributes.timeoutMSecs = 4000;
  attributes.userData = run;
  attributes.onsuccess = ClubDocumentArrived;
  attributes.onerror = ClubDocumentArrived;
  emscripten_fetch(&attributes, url.c_str());
}

void Frame(void* context) {
  auto* run = static_cast<WebRun*>(context);
  if (!run->running) return;
  if (!run->session.Frame()) {
    run->running = false;
    run->session.Finish();
    Terrace::StoreFolder();
    emscripten_cancel_main_loop();
  }
}

}  // namespace

// Where a UI object of the running scene is, in the logical screen (from the bottom left),
// for the page's tests to aim their touches the way input scripts name their targets.
extern "C" EMSCRIPTEN_KEEPALIVE int terrace_locate(void* context, const char* name, float* xy) {
  auto* run = static_cast<WebRun*>(context);
  Terrace::Player* player = run ? run->session.RunningPlayer() : nullptr;
  if (!player || !name) return 0;
  auto at = Terrace::LocateUiObject(*player, name);
  if (!at) return 0;
  xy[0] = at->x;
  xy[1] = at->y;
  return 1;
}

int main() {
  auto* run = new WebRun();  // lives as long as the page
  TerraceKeepRun(run);
  Terrace::LoadStoredFolder(kStoredFolder, [run](bool) { FetchClubDocument(run); });
  emscripten_exit_with_live_runtime();
  return 0;
}
