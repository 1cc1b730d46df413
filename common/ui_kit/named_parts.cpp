/*
 * Looks up objects by exact name in a subtree and gathers the failures, so one exception can
 * report them together. Each lookup goes through Unique, which records a problem unless Collect
 * finds exactly one match; ThrowIfIncomplete has to follow the last bind.
 */
#include "common/ui_kit/named_parts.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace Terrace {

namespace {

void Collect(GameObject& object, std::string_view name, std::vector<GameObject*>& found) {
  if (object.name == name) found.push_back(&object);
  for (Transform* child : object.transform().Children()) Collect(child->gameObject(), name, found);
}

}  // namespace

PartBinder::PartBinder(GameObject& root, std::string_view owner) : root_(root), owner_(owner) {}

GameObject* PartBinder::Unique(std::string_view name) {
  std::vector<GameObject*> found;
  // Walks the whole tree rather than stopping at the first match, since a second one is an error
  // too.
  Collect(root_, name, found);
  if (found.size() == 1) return found.front();
  problems_.push_back(owner_ + (found.empty() ? ": no object named " : ": more than one object named ") +
                      std::string(name) + " under " + root_.name);
  return nullptr;
}

GameObject& NamedPart(GameObject& root, std::string_view name) {
  PartBinder bind(root, root.name);
  Weak<GameObject> part;
  bind(part, name);
  bind.ThrowIfIncomplete();
  // An unbound part has already thrown above.
  return *part.Get();
}

void PartBinder::ThrowIfIncomplete() const {
  if (problems_.empty()) return;
  std::string what;
  for (const std::string& problem : problems_) {
    Log::Error(problem);
    what += (what.empty() ? "" : "; ") + problem;
  }
  throw MissingPartsError(what, problems_);
}

}  // namespace Terrace
