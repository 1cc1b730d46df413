// Shared resources (textures, meshes, bundles): loaded ones are held by the registry until
// UnloadUnused drops whatever nothing else references any more. Owned by the Player.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Terrace {

class Resource {
 public:
  virtual ~Resource() = default;
  std::string name;
};

class ResourceRegistry {
 public:
  template <class T>
  std::shared_ptr<T> Add(std::shared_ptr<T> resource) {
    items_.push_back(resource);
    return resource;
  }
  // Releases every resource held only by the registry; returns how many.
  size_t UnloadUnused();
  size_t Count() const { return items_.size(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::shared_ptr<Resource>> items_;
};

}  // namespace Terrace
