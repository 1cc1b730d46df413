// terrace-club validate: a club's content, checked the way the player and the service
// read it. Each document against its schema (schemas/, made from the records the
// readers use), then what a schema cannot say: pictures exist, decode, fit the decoder's
// bound and have the sizes their slots expect; colours parse; language blocks hold the
// same texts; match windows are ordered; candidates are in the squad; addresses point
// at the content host or are http(s) links; face paint bundles open, match their
// manifest and hold what their catalogue needs; videos open within bounds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/club/json_tree.h"

namespace Terrace::Club {

enum class Severity { Warning, Error };

struct Finding {
  std::string file;     // the document's path on the content host ("/kzq/...")
  std::string pointer;  // JSON pointer, or an XML element's path, or "" for the file
  Place place;          // line 0: the file as a whole
  Severity severity = Severity::Error;
  std::string message;  // what is wrong and what to change
};

// Where the content comes from: a folder (the path under it is the URL path) or a
// served content host.
class ContentSource {
 public:
  virtual ~ContentSource() = default;
  // A file's bytes by URL path ("/kzq/shared/..."); nullopt with the reason when absent.
  virtual std::optional<std::string> Read(const std::string& path, std::string* why) = 0;
  // The URL paths of the documents to check.
  virtual std::vector<std::string> Documents() = 0;
  // URL paths below a folder path (bundle folders); empty when the source cannot list.
  virtual std::vector<std::string> List(const std::string& folder) = 0;
  // A string of a document as a URL path on this host, or nullopt when it points
  // elsewhere. "{{SERVICE_URL}}/x" (a folder's placeholder) and this host's own
  // address both count as the host.
  virtual std::optional<std::string> OwnPath(std::string_view address) const = 0;
  // What a video player opens for this path (a file path or a URL).
  virtual std::string VideoLocation(const std::string& path) const = 0;
  // Shown in the report.
  virtual std::string Name() const = 0;
};

// A folder, or a document inside one (then only that document is checked; its folder
// root is the nearest parent that holds the content host's top folders).
std::unique_ptr<ContentSource> FolderSource(const std::string& path, std::string* error);
// http://host:port[/] of a running content host.
std::unique_ptr<ContentSource> HostSource(const std::string& url, std::string* error);

// The schemas: file name, and text made from the records.
struct SchemaFile {
  std::string fileName;  // "penalty-config.schema.json"
  std::string kind;      // "penalty", "voting", "portal", "season", "targets", "club"
  std::string text;
};

struct ValidateOptions {
  std::string schemaDir;  // "" : the schemas this tool was built with
  std::uint64_t maxPixels = 0;  // 0: the player's own bound
  bool checkVideos = true;
  // The schemas to check against; nullptr: the published ones (PublishedSchemas()).
  const std::vector<SchemaFile>* schemas = nullptr;
};

std::vector<Finding> Validate(ContentSource& source, const ValidateOptions& options = {});

// One line per finding: "FILE:LINE:COLUMN: error: POINTER: message".
std::string FormatText(const std::vector<Finding>& findings);
std::string FormatJson(const std::vector<Finding>& findings);

// Made from the records (terrace-club, which links the features' records).
const std::vector<SchemaFile>& BuiltSchemas();
// The files in schemas/ as they were when this program was built: what a program that
// links no feature (terrace-service) checks against. tests/club keeps them equal to
// BuiltSchemas().
const std::vector<SchemaFile>& PublishedSchemas();

}  // namespace Terrace::Club
