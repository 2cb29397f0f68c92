#pragma once

// A run of whole lines of the memo: either consecutive report lines, held as
// a range of the packed reports, or lines of text.

#include <cstddef>
#include <string>
#include <vector>

namespace capmon::memo {

struct MemoLines {
  std::size_t firstLine = 0;  // the memo's line number of the run's first line
  std::size_t count = 0;
  bool reports = false;
  std::size_t firstReport = 0;        // reports: they are [firstReport, firstReport + count)
  std::vector<std::u16string> texts;  // otherwise: the lines, without line breaks
};

}  // namespace capmon::memo
