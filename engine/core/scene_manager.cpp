/*
 * Keeps the registered scenes sorted by build index and turns load requests into a pending index.
 * Nothing is built here: the Player picks the request up at the end of the frame. A failed lookup
 * leaves an earlier request standing.
 */
#include "engine/core/scene_manager.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/core/log.h"

namespace Terrace {

void SceneManager::Register(int buildIndex, std::string name, SceneBuilder build) {
  assert(!Entry(buildIndex) && "build index registered twice");
  entries_.push_back(SceneEntry{buildIndex, std::move(name), std::move(build)});
  std::sort(entries_.begin(), entries_.end(), [](auto& a, auto& b) { return a.buildIndex < b.buildIndex; });
}

// The pointer leads into entries_, so it holds only until the next Register.
const SceneManager::SceneEntry* SceneManager::Entry(int buildIndex) const {
  for (auto& e : entries_)
    if (e.buildIndex == buildIndex) return &e;
  return nullptr;
}

void SceneManager::LoadScene(int buildIndex) {
  if (!Entry(buildIndex)) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) + " is not in the build");
    return;
  }
  pending_ = buildIndex;
}

void SceneManager::LoadScene(std::string_view name) {
  for (auto& e : entries_) {
    if (e.name == name) {
      pending_ = e.buildIndex;
      return;
    }
  }
  Log::Error("Scene '" + std::string(name) + "' is not in the build");
}

}  // namespace Terrace
