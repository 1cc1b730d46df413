// Walking a text one line at a time, for the small line formats written by hand (input
// scripts, picture lists, settings): `for (auto [number, line] : Lines(text))`. '\n' ends a
// line and is not part of it; a last line without one still counts (an empty text is one
// empty line). The lines are views into the text, which must outlive the loop.
#pragma once

#include <cstddef>
#include <string_view>

namespace Terrace {

struct NumberedLine {
  int number = 0;  // from 1
  std::string_view text;
};

class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  class iterator {
   public:
    iterator(std::string_view text, size_t pos, int number) : text_(text), pos_(pos), number_(number) {}
    NumberedLine operator*() const {
      size_t end = text_.find('\n', pos_);
      if (end == std::string_view::npos) end = text_.size();
      return {number_, text_.substr(pos_, end - pos_)};
    }
    iterator& operator++() {
      const size_t end = text_.find('\n', pos_);
      pos_ = end == std::string_view::npos ? text_.size() + 1 : end + 1;
      ++number_;
      return *this;
    }
    bool operator==(const iterator& other) const { return pos_ == other.pos_; }

   private:
    std::string_view text_;
    size_t pos_;
    int number_;
  };

  iterator begin() const { return {text_, 0, 1}; }
  iterator end() const { return {text_, text_.size() + 1, 0}; }

 private:
  std::string_view text_;
};

}  // namespace Terrace
