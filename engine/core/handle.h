// Weak handles to objects and components. A target owns a Lifetime; a Weak<T> watches it
// and reads as empty once the target is destroyed. Keep Weak<T> (never a raw pointer)
// in anything that lives across frames.
#pragma once

#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>

namespace Terrace {

// Owned by a target; ends when the target is destroyed.
class Lifetime {
 public:
  std::weak_ptr<const void> Watch() const { return token_; }
  void End() { token_.reset(); }
  bool Alive() const { return token_ != nullptr; }

 private:
  std::shared_ptr<const void> token_ = std::make_shared<char>(0);
};

template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(std::nullptr_t) {}
  Weak(T* target) : target_(target) {
    if (target) token_ = target->LifetimeToken();
  }
  Weak(T& target) : Weak(&target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Weak(const Weak<U>& other) : target_(other.target_), token_(other.token_) {}

  // The target, or nullptr once it has been destroyed.
  T* Get() const { return token_.expired() ? nullptr : target_; }
  T* operator->() const {
    T* t = Get();
    assert(t && "dereferencing an empty weak handle");
    return t;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  bool operator==(const Weak& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  void Reset() { *this = Weak{}; }

 private:
  template <class U>
  friend class Weak;
  T* target_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace Terrace
