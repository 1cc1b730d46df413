// Scenes by build index and by name. Each scene is built by a function that creates its
// objects; a load replaces the active scene at the end of the frame, keeping the objects
// marked DontDestroyOnLoad. Owned by the Player, which carries the loads out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace Terrace {

class Player;

// A loaded scene. Objects point at the scene of their root.
struct Scene {
  std::string name;
  int buildIndex = -1;
};

using SceneBuilder = std::function<void(Player&)>;

class SceneManager {
 public:
  // Registers the scene at a build index; names must be unique too.
  void Register(int buildIndex, std::string name, SceneBuilder build);
  bool Has(int buildIndex) const { return Entry(buildIndex) != nullptr; }
  int SceneCountInBuildSettings() const { return static_cast<int>(entries_.size()); }

  // Requests a load; the last request of a frame wins. Unknown scenes log and are ignored.
  void LoadScene(int buildIndex);
  void LoadScene(std::string_view name);
  bool LoadPending() const { return pending_.has_value(); }

  const Scene& ActiveScene() const { return *active_; }

  // Raised after a scene has been built and its objects woken.
  Event<const Scene&> sceneLoaded;

 private:
  friend class Player;
  struct SceneEntry {
    int buildIndex;
    std::string name;
    SceneBuilder build;
  };
  const SceneEntry* Entry(int buildIndex) const;

  std::vector<SceneEntry> entries_;
  std::optional<int> pending_;
  std::unique_ptr<Scene> active_ = std::make_unique<Scene>(Scene{"Empty", -1});
  Scene persistent_{"DontDestroyOnLoad", -1};
};

}  // namespace Terrace
