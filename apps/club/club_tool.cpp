/*
 * Turns the words of a command line into one of four commands and an exit code. Run picks the
 * command by the first word and hands on the whole list, so the commands read their own arguments
 * from index 1. A command line that can't be used gives 64 with the usage text; validate, schemas
 * and new give 2 when the work itself fails. Text is appended to the caller's out and err, and
 * nothing is printed here.
 */
#include "apps/club/club_tool.h"

#include <filesystem>
#include <fstream>

#include "apps/club/new_club.h"
#include "apps/club/preview.h"
#include "apps/club/validator.h"

namespace fs = std::filesystem;

namespace Terrace::Club {

namespace {

constexpr const char* kUsage =
    "usage: terrace-club validate PATH|URL [--json] [--strict] [--schemas DIR] [--no-videos]\n"
    "       terrace-club new NAME --colours PRIMARY,SECONDARY --crest FILE --out DIR [--from DIR]\n"
    "       terrace-club preview DOCUMENT|FOLDER --out DIR [--settings FILE]\n"
    "       terrace-club schemas --out DIR\n";

#ifndef TERRACE_CLUB_SCHEMA_DIR
// The build may define this and the two below; the empty defaults keep the file compiling when it
// does not.
#define TERRACE_CLUB_SCHEMA_DIR ""
#endif
#ifndef TERRACE_CLUB_DEV_SETTINGS
#define TERRACE_CLUB_DEV_SETTINGS ""
#endif
#ifndef TERRACE_CLUB_SAMPLE_DIR
#define TERRACE_CLUB_SAMPLE_DIR ""
#endif

int Validate(const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::string target;
  bool json = false, strict = false;
  ValidateOptions options;
  options.schemaDir = TERRACE_CLUB_SCHEMA_DIR;
  // Only the address is kept in the options, so the schemas are not copied for a run.
  options.schemas = &BuiltSchemas();
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") {
      json = true;
    } else if (args[i] == "--strict") {
      strict = true;
    } else if (args[i] == "--no-videos") {
      options.checkVideos = false;
    } else if (args[i] == "--schemas" && i + 1 < args.size()) {
      // ++i steps over the value so that the loop does not take it for the target. A --schemas
      // that ends the line fails the bounds test and falls through to the "unexpected" branch.
      options.schemaDir = args[++i];
    } else if (target.empty() && !args[i].starts_with("--")) {
      target = args[i];
    } else {
      err += "terrace-club validate: unexpected " + args[i] + "\n" + kUsage;
      return 64;
    }
  }
  if (target.empty()) {
    err += kUsage;
    return 64;
  }
  std::string error;
  auto source = target.starts_with("http://") || target.starts_with("https://") ? HostSource(target, &error)
                                                                                : FolderSource(target, &error);
  if (!source) {
    err += "terrace-club validate: " + error + "\n";
    return 2;
  }
  // Club:: picks the content checker of the enclosing namespace, not this command of the same
  // name.
  const auto findings = Club::Validate(*source, options);
  int errors = 0, warnings = 0;
  // The conditional yields the counter itself, so ++ acts on the chosen one; any severity other
  // than Error counts as a warning.
  for (const auto& f : findings) (f.severity == Severity::Error ? errors : warnings)++;
  if (json) {
    out += FormatJson(findings);
  } else {
    out += FormatText(findings);
    // The summary goes to err so that out holds the findings alone; with --json there is no
    // summary.
    err += source->Name() + ": " + std::to_string(errors) + " error(s), " + std::to_string(warnings) + " warning(s)\n";
  }
  // Errors outrank --strict: 1 error and 2 warnings give 2 either way, while 0 errors and 2
  // warnings give 1 with --strict and 0 without.
  if (errors) return 2;
  if (warnings && strict) return 1;
  return 0;
}

int Schemas(const std::vector<std::string>& args, std::string& out, std::string& err) {
  if (args.size() != 3 || args[1] != "--out") {
    err += kUsage;
    return 64;
  }
  std::error_code ec;
  // ec is not looked at: a folder that could not be made shows up below, when the first file in it
  // fails to open.
  fs::create_directories(args[2], ec);
  for (const auto& schema : BuiltSchemas()) {
    const fs::path path = fs::path(args[2]) / schema.fileName;
    std::ofstream file(path, std::ios::binary);
    file << schema.text;
    // A failed open leaves the stream false too, so this one test covers both open and write.
    // Files written before the failure stay, with their paths already in out.
    if (!file) {
      err += "terrace-club schemas: cannot write " + path.string() + "\n";
      return 2;
    }
    out += path.string() + "\n";
  }
  return 0;
}

int New(const std::vector<std::string>& args, std::string& out, std::string& err) {
  NewClubOptions options;
  options.from = TERRACE_CLUB_SAMPLE_DIR;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Takes the argument after the option and moves i onto it. With none left i stays put, so the
    // message names the option itself: a line ending in --crest reports "unexpected --crest".
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (args[i] == "--colours" || args[i] == "--colors") {
      ok = value(options.colours);
    } else if (args[i] == "--crest") {
      ok = value(options.crest);
    } else if (args[i] == "--out") {
      ok = value(options.out);
    } else if (args[i] == "--from") {
      ok = value(options.from);
    } else if (options.name.empty() && !args[i].starts_with("--")) {
      options.name = args[i];
    } else {
      ok = false;
    }
    if (!ok) {
      err += "terrace-club new: unexpected " + args[i] + "\n" + kUsage;
      return 64;
    }
  }
  // --from is not asked for, since options.from starts at the build's sample folder.
  if (options.name.empty() || options.colours.empty() || options.crest.empty() || options.out.empty()) {
    err += "terrace-club new: NAME, --colours, --crest and --out are needed\n" + std::string(kUsage);
    return 64;
  }
  std::string error;
  // MakeClub writes its reason through this pointer without testing it, so it must not be null.
  if (!MakeClub(options, &error)) {
    err += "terrace-club new: " + error + "\n";
    return 2;
  }
  out += "wrote " + options.out + "\n";
  return 0;
}

int PreviewCommand(const std::vector<std::string>& args, std::string& out, std::string& err) {
  PreviewOptions options;
  options.settings = TERRACE_CLUB_DEV_SETTINGS;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--out" && i + 1 < args.size()) {
      options.out = args[++i];
    } else if (args[i] == "--settings" && i + 1 < args.size()) {
      options.settings = args[++i];
    } else if (options.target.empty() && !args[i].starts_with("--")) {
      options.target = args[i];
    } else {
      err += "terrace-club preview: unexpected " + args[i] + "\n" + kUsage;
      return 64;
    }
  }
  if (options.target.empty() || options.out.empty()) {
    err += kUsage;
    return 64;
  }
  // The exit code from here on is Preview's own.
  return Preview(options, out, err);
}

}  // namespace

int Run(const std::vector<std::string>& args, std::string& out, std::string& err) {
  if (args.empty()) {
    err += kUsage;
    return 64;
  }
  if (args[0] == "validate") return Validate(args, out, err);
  if (args[0] == "schemas") return Schemas(args, out, err);
  if (args[0] == "new") return New(args, out, err);
  if (args[0] == "preview") return PreviewCommand(args, out, err);
  // Help that was asked for is a success and goes to out; the same text after a mistake goes to
  // err with 64.
  if (args[0] == "--help" || args[0] == "help") {
    out += kUsage;
    return 0;
  }
  err += "terrace-club: unknown command " + args[0] + "\n" + kUsage;
  return 64;
}

}  // namespace Terrace::Club
