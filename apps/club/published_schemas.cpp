// The schema files of schemas/, built into the program (published_schemas.inc is
// written from them when the build is configured).
#include "apps/club/validator.h"

namespace Terrace::Club {

const std::vector<SchemaFile>& PublishedSchemas() {
  static const std::vector<SchemaFile> schemas = {
#include "published_schemas.inc"
  };
  return schemas;
}

}  // namespace Terrace::Club
