#pragma once

#include <compare>
#include <cstddef>

namespace capmon::memo {

// A place between two characters: the paragraph (a line of the text, counted
// from 0, the one after the last line break included) and the UTF-16 offset
// in it.
struct TextPosition {
  std::size_t paragraph = 0;
  std::size_t column = 0;
  friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

}  // namespace capmon::memo
