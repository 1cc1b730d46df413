// The player's service registry: one instance per service type (preferences, HTTP,
// save files, renderer...), provided by whoever builds the player (the app or a test).
// Lets engine code reach platform services without depending on their headers.
#pragma once

#include <cassert>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace Terrace {

class Services {
 public:
  template <class T>
  T& Provide(std::shared_ptr<T> service) {
    assert(service && "providing an empty service");
    T& ref = *service;
    map_[std::type_index(typeid(T))] = std::move(service);
    return ref;
  }
  template <class T>
  T* Find() const {
    auto it = map_.find(std::type_index(typeid(T)));
    return it == map_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // The service itself, shared: for work that may outlive the caller's frame (a worker
  // thread keeps the HTTP client alive while it sends).
  template <class T>
  std::shared_ptr<T> FindShared() const {
    auto it = map_.find(std::type_index(typeid(T)));
    return it == map_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  template <class T>
  T& Get() const {
    T* s = Find<T>();
    assert(s && "service not provided");
    return *s;
  }
  template <class T>
  void Remove() {
    map_.erase(std::type_index(typeid(T)));
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> map_;
};

}  // namespace Terrace
