// terrace-club: tools for a club's content team (see the README's Executables):
//   validate PATH|URL [--json] [--strict] [--schemas DIR] [--no-videos]
//   new NAME --colours PRIMARY,SECONDARY --crest FILE [--from DIR] --out DIR
//   schemas --out DIR      writes the JSON Schemas made from the document records
#pragma once

#include <string>
#include <vector>

namespace Terrace::Club {

// The tool's command line (program name excluded); the exit code. Output goes to out
// and err so tests can read it.
int Run(const std::vector<std::string>& args, std::string& out, std::string& err);

}  // namespace Terrace::Club
