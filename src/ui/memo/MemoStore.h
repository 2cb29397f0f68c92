#pragma once

// The memo's text, held for hours of reports: report lines as their 17
// bytes, packed, and what the user typed or pasted as text in its place
// among them. Paragraph i is the text between the i-th and the (i+1)-th line
// break; the last paragraph is what follows the last line break (usually
// empty: there the caret waits for the next line).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/memo/MemoLines.h"
#include "ui/memo/MemoSlice.h"
#include "ui/memo/PackedReports.h"
#include "ui/memo/TextPosition.h"

namespace capmon::memo {

class MemoStore {
 public:
  MemoStore();

  // Replaces everything; "\n" separates lines.
  void SetText(std::u16string_view text);

  // Appends `line` (8-bit windows-1252 text) as a line of its own: after a
  // line break, put first if the text does not end with one. A report line
  // is kept as its bytes.
  void AppendLine(std::string_view line);

  // Lines as an edit control counts them: a text that ends with a line break
  // (or is empty) has no line after it.
  std::size_t LineCount() const { return m_lineCount + (m_last.empty() ? 0 : 1); }
  std::size_t ParagraphCount() const { return m_lineCount + 1; }
  // Precondition for these: i < ParagraphCount().
  std::u16string Paragraph(std::size_t i) const;
  void ReadParagraph(std::size_t i, std::u16string& out) const;
  std::size_t ParagraphLength(std::size_t i) const;
  bool IsReportLine(std::size_t i) const;

  TextPosition End() const { return {m_lineCount, m_last.size()}; }
  // The nearest position that exists.
  TextPosition Clamp(TextPosition p) const;

  // Replaces the text between `from` and `to` (in either order) by `text`
  // ("\n" breaks lines) and answers the position after the inserted text.
  // Report lines that the edit touches become text; others stay packed.
  TextPosition Replace(TextPosition from, TextPosition to, std::u16string_view text);

  // How many times SetText or Replace changed the text: appending leaves
  // every paragraph but the last as it was, an edit may change any.
  std::uint64_t EditCount() const { return m_edits; }

  MemoSlice Slice(TextPosition from, TextPosition to) const;
  std::u16string Text() const;

  // What the store holds on the heap, roughly: for benchmarks.
  std::size_t MemoryBytes() const;

 private:
  std::size_t RunOf(std::size_t line) const;
  // Index of the run that starts at `line`, splitting the one that holds it.
  std::size_t SplitAt(std::size_t line);
  void ReplaceLines(std::size_t first, std::size_t last, std::vector<std::u16string> lines);
  void PushText(std::u16string line);
  // The report whose bytes were just written to m_reports->Next().
  void PushReport();

  std::shared_ptr<PackedReports> m_reports;
  std::vector<MemoLines> m_runs;  // the lines before the last line break
  std::size_t m_lineCount = 0;    // lines in m_runs
  std::u16string m_last;          // the paragraph after the last line break
  std::uint64_t m_edits = 0;
};

}  // namespace capmon::memo
