// The published schemas, each made from the records its document's reader uses.
#include "common/documents/club_document.h"
#include "common/documents/json_schema.h"
#include "common/documents/voting/voting_config_model.h"
#include "common/documents/voting/voting_data_model.h"
#include "common/documents/voting/voting_season_seed.h"
#include "apps/club/validator.h"
#include "penalty/penalty_config.h"
#include "portal/portal_config.h"

namespace Terrace::Club {

namespace {
// Ends with a slash, as the file name is appended directly to form the schema's id.
constexpr std::string_view kBase = "https://schemas.terrace.example/club/";

// The id and the text are finished before the arguments are moved into the result; moving fileName
// earlier would leave the id without its name.
template <class T>
SchemaFile Make(std::string fileName, std::string kind, std::string_view title) {
  std::string id(kBase);
  id += fileName;
  std::string text = Json::SchemaOf<T>(id, title);
  return SchemaFile{std::move(fileName), std::move(kind), std::move(text)};
}
}  // namespace

// Built on the first call and kept for the program's life, so the reference stays valid. The
// second argument of each entry must be spelled as Run's kinds are in validator.cpp: its schema
// lookup compares them exactly, and a document whose kind finds no schema is not checked against
// one.
const std::vector<SchemaFile>& BuiltSchemas() {
  static const std::vector<SchemaFile> schemas = {
      Make<Penalty::ConfigModel>("penalty-config.schema.json", "penalty", "Penalty shoot-out document"),
      Make<MotmSubmodule::ConfigModel>("voting-config.schema.json", "voting",
                                       "Match voting document (with the face paint popup)"),
      Make<ARPortalSubmodule::ConfigModel>("portal-config.schema.json", "portal", "AR portal document"),
      Make<VotingSeason::Seed>("voting-season.schema.json", "season", "Voting season the service serves"),
      Make<MotmSubmodule::TargetsDataModel>("voting-targets.schema.json", "targets", "Voting match list (targets)"),
      Make<ClubDocument>("club.schema.json", "club", "Club document: name, stadium and palette"),
  };
  return schemas;
}

}  // namespace Terrace::Club
