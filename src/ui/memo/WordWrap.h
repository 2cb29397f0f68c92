#pragma once

// Where a paragraph breaks into display lines at a given width, as a
// multi-line edit wraps it: after a run of spaces (spaces at the end of a
// display line hang past its edge and cost no room), and inside a word only
// when the word alone is wider than the line. Kept free of any font: the
// caller gives each character's advance.

#include <cstddef>
#include <string_view>
#include <vector>

namespace capmon::memo {

// Replaces `starts` with the offsets where the display lines of `text` begin;
// the first is always 0, so an empty paragraph is one display line.
template <typename Advance>
void WrapParagraph(std::u16string_view text, int width, Advance&& advance,
                   std::vector<std::size_t>& starts) {
  starts.assign(1, 0);
  std::size_t lineStart = 0;
  std::size_t breakAt = 0;  // after the last run of spaces on this line; 0 when none
  int x = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    const int w = advance(c);
    if (c == u' ') {
      x += w;
      breakAt = ++i;
      continue;
    }
    if (x + w > width && i > lineStart) {
      lineStart = breakAt > lineStart ? breakAt : i;
      starts.push_back(lineStart);
      breakAt = 0;
      x = 0;
      for (std::size_t k = lineStart; k < i; ++k) x += advance(text[k]);
      continue;  // place character i again, on the new line
    }
    x += w;
    ++i;
  }
}

// The display line (index into `starts`) that holds the caret at `column`:
// a caret at a break stands at the start of the next line.
inline std::size_t DisplayLineOf(const std::vector<std::size_t>& starts, std::size_t column) {
  std::size_t line = 0;
  while (line + 1 < starts.size() && starts[line + 1] <= column) ++line;
  return line;
}

}  // namespace capmon::memo
