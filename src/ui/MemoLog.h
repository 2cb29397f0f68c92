#pragma once

// The report log as the rest of the program sees it. Kept this small so the
// storage behind it can change without touching its users.

#include <QString>
#include <string_view>

namespace capmon {

class MemoLog {
 public:
  virtual ~MemoLog() = default;
  // Appends `line` (8-bit text) as a line of its own at the end.
  virtual void AppendLine(std::string_view line) = 0;
  // Reading always sees every line appended so far.
  virtual qsizetype LineCount() = 0;
  virtual QString Line(qsizetype index) = 0;
  virtual QString Text() = 0;
};

}  // namespace capmon
