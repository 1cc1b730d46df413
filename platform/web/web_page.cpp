/*
 * Passes links, pictures and the saved folder to the browser through JavaScript functions compiled
 * into the module. LoadStoredFolder moves its callback to the heap and sends the address through
 * the asynchronous folder load; terrace_store_loaded then runs and frees it. StoreFolder writes
 * the mounted folder back, so it has a lasting effect only after that load has mounted it. Sharing
 * and opening return before the browser has finished.
 */
#include "platform/web/web_page.h"

#include <emscripten.h>

#include <memory>

namespace Terrace {

namespace {

// clang-format off
EM_JS(void, TerraceOpenUrl, (const char* url), {
  window.open(UTF8ToString(url), "_blank", "noopener");
});

// The picture as a file: shared where the browser can share files, else downloaded.
EM_JS(void, TerraceSharePicture, (const uint8_t* bytes, int size, const char* name, const char* text, int share), {
  const fileName = UTF8ToString(name);
  const type = fileName.endsWith(".jpg") || fileName.endsWith(".jpeg") ? "image/jpeg" : "image/png";
  const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], {type: type});
  const download = () => {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  };
  if (share && navigator.canShare) {
    const file = new File([blob], fileName, {type: type});
    const data = {files: [file], text: UTF8ToString(text)};
    if (navigator.canShare(data)) {
      // A refused or cancelled share ends quietly here, with no download in its place.
      navigator.share(data).catch(() => {});
      return;
    }
  }
  download();
});

// If the mount fails, the callback runs with 0 before this call returns; otherwise it runs when
// the load from IndexedDB ends.
EM_JS(void, TerraceMountStore, (const char* folder, void* context), {
  const path = UTF8ToString(folder);
  try { FS.mkdirTree(path); } catch (e) {}
  let mounted = true;
  try { FS.mount(IDBFS, {}, path); } catch (e) { mounted = false; }
  if (!mounted) { Module._terrace_store_loaded(context, 0); return; }
  Module.terraceStoreBusy = false;
  FS.syncfs(true, (error) => { Module._terrace_store_loaded(context, error ? 0 : 1); });
});

// Several calls during one write set the same flag, so they lead to a single further write of the
// folder as it is then.
EM_JS(void, TerraceSyncStore, (), {
  // One write at a time; a save during one is written when it ends.
  if (Module.terraceStoreBusy) { Module.terraceStorePending = true; return; }
  Module.terraceStoreBusy = true;
  const write = () => FS.syncfs(false, () => {
    if (Module.terraceStorePending) { Module.terraceStorePending = false; write(); return; }
    Module.terraceStoreBusy = false;
  });
  write();
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void terrace_store_loaded(void* context, int ok) {
  // Takes ownership of the callback, so JavaScript must send each context back exactly once.
  std::unique_ptr<std::function<void(bool)>> ready(static_cast<std::function<void(bool)>*>(context));
  (*ready)(ok != 0);
}

Status WebBrowser::OpenURL(std::string_view url) {
  if (!IsWebAddress(url)) return Error{"not a web address: " + std::string(url)};
  TerraceOpenUrl(std::string(url).c_str());
  return {};
}

Result<std::string> WebShareSheet::SharePicture(std::span<const uint8_t> picture, std::string_view fileName,
                                                std::string_view text) {
  // The script copies the bytes and strings before it returns, so the temporaries and the caller's
  // buffer need to live only through this call.
  TerraceSharePicture(picture.data(), static_cast<int>(picture.size()), std::string(fileName).c_str(),
                      std::string(text).c_str(), 1);
  return std::string(fileName);
}

Result<std::string> WebShareSheet::SaveToGallery(std::span<const uint8_t> picture, std::string_view fileName) {
  // Share is 0, so the picture goes straight to a download.
  TerraceSharePicture(picture.data(), static_cast<int>(picture.size()), std::string(fileName).c_str(), "", 0);
  return std::string(fileName);
}

void LoadStoredFolder(const std::string& folder, std::function<void(bool)> ready) {
  TerraceMountStore(folder.c_str(), new std::function<void(bool)>(std::move(ready)));
}

void StoreFolder() { TerraceSyncStore(); }

}  // namespace Terrace
