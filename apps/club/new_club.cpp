#include "apps/club/new_club.h"

namespace Terrace::Club {

bool MakeClub(const NewClubOptions&, std::string* error) {
  *error = "not ready";
  return false;
}

}  // namespace Terrace::Club
