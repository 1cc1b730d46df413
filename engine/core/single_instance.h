// Class-wide single instances (a feature's `Instance`, `share` or `instance`): the first
// object of the class created wins; the field is cleared when that object is destroyed.
// Later objects of the class exist normally but are not reachable through the field.
#pragma once

namespace Terrace {

template <class T>
class SingleInstance {
 public:
  static T* Instance() { return instance_ ? static_cast<T*>(instance_) : nullptr; }

 protected:
  SingleInstance() {
    if (!instance_) instance_ = this;
  }
  ~SingleInstance() {
    if (instance_ == this) instance_ = nullptr;
  }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  static inline SingleInstance* instance_ = nullptr;
};

}  // namespace Terrace
