// terrace-club: validate a club's content, start a new club from the sample (club_tool.h).
#include <cstdio>
#include <string>
#include <vector>

#include "apps/club/club_tool.h"

int main(int argc, char** argv) {
  std::string out, err;
  const int code = Terrace::Club::Run(std::vector<std::string>(argv + 1, argv + argc), out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return code;
}
