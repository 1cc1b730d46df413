// terrace-club new: a new club's content folder made from the sample club's: its name,
// colours and crest in every document and in every picture the sample paints.
#pragma once

#include <string>

namespace Terrace::Club {

struct NewClubOptions {
  std::string name;     // "Racing Albufera"
  std::string colours;  // "PRIMARY,SECONDARY" as HTML colours
  std::string crest;    // a PNG or JPEG
  std::string from;     // the sample club's source folder (content/)
  std::string out;      // the new content folder, served as it is
};

bool MakeClub(const NewClubOptions& options, std::string* error);

}  // namespace Terrace::Club
