#include "engine/core/resources.h"

namespace Terrace {

size_t ResourceRegistry::UnloadUnused() {
  size_t released = 0;
  // Dropping one resource may release the last reference to another (a material's
  // texture), so sweep until nothing more goes.
  for (bool again = true; again;) {
    again = false;
    for (auto it = items_.begin(); it != items_.end();) {
      if (it->use_count() == 1) {
        it = items_.erase(it);
        ++released;
        again = true;
      } else {
        ++it;
      }
    }
  }
  return released;
}

}  // namespace Terrace
