// Parts bound by name. A component declares its named parts once, in its class:
//
//   TERRACE_NAMED_PARTS(BackButton, TopFeatureText, BorderFrame)
//
// and a builder that has laid out objects of those names under a root binds them all in
// one call, BindNamedParts(component, root), instead of setting each field by hand. A
// part is a Weak<GameObject> (the object of that name) or a Weak<T> for a component T
// (that object's T). A part with no object of its name under the root, with two of them,
// or whose object lacks the component is a builder's mistake: BindNamedParts logs each
// one and throws, so the scene cannot come up half wired.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace Terrace {

// The builder's mistakes, one line each: "LoadAssetBundle: no object named BackButton under Canvas".
class MissingPartsError : public std::logic_error {
 public:
  MissingPartsError(std::string what, std::vector<std::string> problems)
      : std::logic_error(std::move(what)), problems_(std::move(problems)) {}
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// Binds one part at a time from the objects under a root (the root included, inactive
// objects too); collects what went wrong.
class PartBinder {
 public:
  PartBinder(GameObject& root, std::string_view owner);

  template <class T>
  void operator()(Weak<T>& part, std::string_view name) {
    GameObject* object = Unique(name);
    if (!object) return;
    if constexpr (std::is_same_v<T, GameObject>) {
      part = object;
    } else if (T* component = object->GetComponent<T>()) {
      part = component;
    } else {
      problems_.push_back(owner_ + ": the object " + std::string(name) + " lacks the part's component");
    }
  }

  const std::vector<std::string>& Problems() const { return problems_; }
  // Logs every problem and throws MissingPartsError when there is one.
  void ThrowIfIncomplete() const;

 private:
  GameObject* Unique(std::string_view name);

  GameObject& root_;
  std::string owner_;
  std::vector<std::string> problems_;
};

// The one object named `name` under `root` (the root included, inactive objects too);
// throws MissingPartsError when there is none or more than one.
GameObject& NamedPart(GameObject& root, std::string_view name);

// Binds every part `component` declares with TERRACE_NAMED_PARTS from the objects under
// `root`; throws MissingPartsError (after logging each problem) when one cannot be bound.
template <class C>
void BindNamedParts(C& component, GameObject& root, std::string_view owner = {}) {
  PartBinder bind(root, owner.empty() ? std::string_view(component.gameObject().name) : owner);
  component.BindParts(bind);
  bind.ThrowIfIncomplete();
}

}  // namespace Terrace

#define TERRACE_PARTS_DETAIL_PARENS ()
#define TERRACE_PARTS_DETAIL_EXPAND(...) \
  TERRACE_PARTS_DETAIL_EXPAND3(TERRACE_PARTS_DETAIL_EXPAND3(TERRACE_PARTS_DETAIL_EXPAND3(TERRACE_PARTS_DETAIL_EXPAND3(__VA_ARGS__))))
#define TERRACE_PARTS_DETAIL_EXPAND3(...) \
  TERRACE_PARTS_DETAIL_EXPAND2(TERRACE_PARTS_DETAIL_EXPAND2(TERRACE_PARTS_DETAIL_EXPAND2(TERRACE_PARTS_DETAIL_EXPAND2(__VA_ARGS__))))
#define TERRACE_PARTS_DETAIL_EXPAND2(...) \
  TERRACE_PARTS_DETAIL_EXPAND1(TERRACE_PARTS_DETAIL_EXPAND1(TERRACE_PARTS_DETAIL_EXPAND1(TERRACE_PARTS_DETAIL_EXPAND1(__VA_ARGS__))))
#define TERRACE_PARTS_DETAIL_EXPAND1(...) __VA_ARGS__
#define TERRACE_PARTS_DETAIL_FOR_EACH(...) __VA_OPT__(TERRACE_PARTS_DETAIL_EXPAND(TERRACE_PARTS_DETAIL_STEP(__VA_ARGS__)))
#define TERRACE_PARTS_DETAIL_STEP(part, ...) \
  bind(part, std::string_view(#part));       \
  __VA_OPT__(TERRACE_PARTS_DETAIL_AGAIN TERRACE_PARTS_DETAIL_PARENS(__VA_ARGS__))
#define TERRACE_PARTS_DETAIL_AGAIN() TERRACE_PARTS_DETAIL_STEP

// Inside a component's class: its named parts, each a Weak<> member bound to the object
// spelled exactly like the member.
#define TERRACE_NAMED_PARTS(...)                          \
  template <class TerracePartBinder>                       \
  void BindParts(TerracePartBinder& bind) {                \
    TERRACE_PARTS_DETAIL_FOR_EACH(__VA_ARGS__)             \
  }
