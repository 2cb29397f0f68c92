#pragma once

// A copy of part of the memo's text that is made into characters only when
// asked: copying ten million lines to the clipboard keeps a few runs and a
// reference to the packed reports, and renders the text when another program
// pastes it. What the memo gains or loses afterwards does not change it.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/memo/MemoLines.h"
#include "ui/memo/PackedReports.h"

namespace capmon::memo {

class MemoSlice {
 public:
  std::size_t Utf16Size() const;
  // Writes Utf16Size() characters.
  void WriteUtf16(char16_t* out) const;
  std::u16string ToUtf16() const;

  std::size_t Utf8Size() const;
  // Writes Utf8Size() bytes.
  void WriteUtf8(char* out) const;
  // Hands the text, as UTF-8, to `sink` in pieces of about `blockBytes`;
  // stops and answers false as soon as the sink answers false.
  bool WriteUtf8(const std::function<bool(std::string_view)>& sink,
                 std::size_t blockBytes = std::size_t{1} << 20) const;

 private:
  friend class MemoStore;
  std::shared_ptr<const PackedReports> m_reports;
  std::u16string m_head;          // before the first whole line, its line break included
  std::vector<MemoLines> m_runs;  // whole lines, each followed by a line break
  std::u16string m_tail;          // after the last line break

  // Report lines [first, first + count) of `run`, each with its line break.
  char* WriteReports(const MemoLines& run, std::size_t first, std::size_t count, char* out) const;
};

// Appends `text` to `out` as UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out);

}  // namespace capmon::memo
