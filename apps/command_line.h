// Reading command lines of the form "--name value": one argument at a time, with a
// sentence for the user when a value is missing or is not a number. Shared by the
// executables' option parsers; header-only.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/number_text.h"

namespace Terrace {

// The whole text as a number of type T (no sign, space or suffix beyond what T reads).
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    return ParseWholeNumber(text, out);
  } else {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
  }
}

class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

  // Moves to the next argument; false at the end or after an error.
  bool Next() {
    if (!error.empty() || next_ >= args_.size()) return false;
    current_ = args_[next_++];
    return true;
  }
  const std::string& Current() const { return current_; }
  bool Is(std::string_view name) const { return current_ == name; }

  // Takes the following argument as the current option's value.
  bool Value(std::string& into) {
    if (next_ >= args_.size()) {
      error = current_ + " needs a value";
      return false;
    }
    into = args_[next_++];
    return true;
  }
  // The following argument as a number; `expectation` completes "--x expects ...".
  template <class T>
  bool Number(T& into, std::string_view expectation) {
    std::string text;
    if (!Value(text)) return false;
    if (!ParseNumber(text, into)) return Fail(current_ + " expects " + std::string(expectation));
    return true;
  }
  bool Fail(std::string why) {
    error = std::move(why);
    return false;
  }
  void Unknown() { error = "unknown option " + current_; }

  std::string error;  // empty while the command line reads well

 private:
  const std::vector<std::string>& args_;
  size_t next_ = 0;
  std::string current_;
};

}  // namespace Terrace
