/*
 * Keeps the memo as a list of runs, each either consecutive packed reports or text lines, plus the
 * unfinished last paragraph in m_last. Appending extends the last run or opens a new one. An edit
 * splits runs at its borders, replaces the lines between them with text and renumbers the runs.
 * Reads find the run that holds a line and rebuild a report's text on demand. Runs are never
 * empty, and their firstLine values follow on from 0 without gaps, which the search in RunOf
 * relies on.
 */
#include "ui/memo/MemoStore.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/Windows1252.h"

namespace capmon::memo {

namespace {

std::u16string FromWindows1252(std::string_view bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Every windows-1252 character lies in the basic plane.
    text[i] = static_cast<char16_t>(Windows1252ToCodePoint(static_cast<unsigned char>(bytes[i])));
  }
  return text;
}

// Gives one line more than there are breaks: "a\nb\n" becomes "a", "b" and "". The result is
// therefore never empty, and callers may take back() unchecked.
std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  for (;;) {
    const std::size_t end = text.find(u'\n');
    lines.emplace_back(text.substr(0, end));
    if (end == std::u16string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

MemoStore::MemoStore() : m_reports(std::make_shared<PackedReports>()) {}

void MemoStore::SetText(std::u16string_view text) {
  ++m_edits;
  m_runs.clear();
  m_lineCount = 0;
  // A new object instead of clearing the old one, since slices may still refer to the old reports.
  m_reports = std::make_shared<PackedReports>();
  std::vector<std::u16string> lines = SplitLines(text);
  // What follows the last break is the open paragraph, not a finished line.
  m_last = std::move(lines.back());
  lines.pop_back();
  for (std::u16string& line : lines) PushText(std::move(line));
}

void MemoStore::AppendLine(std::string_view line) {
  // An unfinished last paragraph becomes a line of its own first; afterwards m_last is empty, as
  // the new line ends with a break.
  if (!m_last.empty()) PushText(std::exchange(m_last, {}));
  // Parses straight into the free slot. If that fails, the slot is not committed and the next
  // attempt overwrites it.
  if (ParseReportLine(line, m_reports->Next())) {
    PushReport();
  } else {
    PushText(FromWindows1252(line));
  }
}

void MemoStore::PushReport() {
  m_reports->Commit();
  const std::size_t report = m_reports->Size() - 1;
  // The run can grow only if the new report directly follows its last one in the packed store.
  // After reports 0 to 9 and an edit that removes the last five, the run ends at 5 while the new
  // report is number 10, so a new run starts.
  if (!m_runs.empty() && m_runs.back().reports &&
      m_runs.back().firstReport + m_runs.back().count == report) {
    ++m_runs.back().count;
  } else {
    m_runs.push_back({m_lineCount, 1, true, report, {}});
  }
  ++m_lineCount;
}

void MemoStore::PushText(std::u16string line) {
  if (m_runs.empty() || m_runs.back().reports) m_runs.push_back({m_lineCount, 0, false, 0, {}});
  m_runs.back().texts.push_back(std::move(line));
  ++m_runs.back().count;
  ++m_lineCount;
}

// Precondition: line < m_lineCount, so there is at least one run.
std::size_t MemoStore::RunOf(std::size_t line) const {
  // Most reads are near the end, where the lines arrive.
  if (line >= m_runs.back().firstLine) return m_runs.size() - 1;
  const auto after =
      std::upper_bound(m_runs.begin(), m_runs.end(), line,
                       [](std::size_t l, const MemoLines& run) { return l < run.firstLine; });
  return static_cast<std::size_t>(std::distance(m_runs.begin(), after)) - 1;
}

// Writes into the caller's string, so that a loop over many paragraphs can reuse its capacity.
void MemoStore::ReadParagraph(std::size_t i, std::u16string& out) const {
  if (i == m_lineCount) {
    out = m_last;
    return;
  }
  const MemoLines& run = m_runs[RunOf(i)];
  const std::size_t k = i - run.firstLine;
  if (!run.reports) {
    out = run.texts[k];
    return;
  }
  out.resize(kReportLineLength);
  WriteReportLine(m_reports->At(run.firstReport + k), out.data());
}

std::u16string MemoStore::Paragraph(std::size_t i) const {
  std::u16string text;
  ReadParagraph(i, text);
  return text;
}

std::size_t MemoStore::ParagraphLength(std::size_t i) const {
  if (i == m_lineCount) return m_last.size();
  const MemoLines& run = m_runs[RunOf(i)];
  return run.reports ? kReportLineLength : run.texts[i - run.firstLine].size();
}

bool MemoStore::IsReportLine(std::size_t i) const {
  // The open paragraph is never a report, and the comparison also keeps RunOf within its
  // precondition.
  return i < m_lineCount && m_runs[RunOf(i)].reports;
}

TextPosition MemoStore::Clamp(TextPosition p) const {
  if (p.paragraph >= ParagraphCount()) return End();
  p.column = std::min(p.column, ParagraphLength(p.paragraph));
  return p;
}

// For line == m_lineCount the answer is one past the last run, which suits an insertion or an
// erase up to the end.
std::size_t MemoStore::SplitAt(std::size_t line) {
  if (line == m_lineCount) return m_runs.size();
  const std::size_t r = RunOf(line);
  MemoLines& run = m_runs[r];
  if (run.firstLine == line) return r;
  const std::size_t keep = line - run.firstLine;
  MemoLines rest{line, run.count - keep, run.reports, run.firstReport + keep, {}};
  if (!run.reports) {
    rest.texts.assign(
        std::make_move_iterator(run.texts.begin() + static_cast<std::ptrdiff_t>(keep)),
        std::make_move_iterator(run.texts.end()));
    run.texts.resize(keep);
  }
  // Must come before the insertion, which invalidates the reference `run`.
  run.count = keep;
  m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(r) + 1, std::move(rest));
  return r + 1;
}

void MemoStore::ReplaceLines(std::size_t first, std::size_t last,
                             std::vector<std::u16string> lines) {
  // The lower border goes first: splitting at `last`, which is not below `first`, inserts only
  // behind `from` and leaves that index valid.
  const std::size_t from = SplitAt(first);
  const std::size_t to = SplitAt(last);
  const auto at = m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(from),
                               m_runs.begin() + static_cast<std::ptrdiff_t>(to));
  if (!lines.empty()) {
    const std::size_t count = lines.size();
    m_runs.insert(at, MemoLines{first, count, false, 0, std::move(lines)});
  }
  m_lineCount = 0;
  // Lines may have been added or removed, so every firstLine is counted anew.
  for (std::size_t r = 0; r < m_runs.size(); ++r) {
    m_runs[r].firstLine = m_lineCount;
    m_lineCount += m_runs[r].count;
  }
  // Nothing refers to the reports any more: let them go (a copy on the
  // clipboard keeps its own reference).
  if (m_lineCount == 0) m_reports = std::make_shared<PackedReports>();
}

TextPosition MemoStore::Replace(TextPosition from, TextPosition to, std::u16string_view text) {
  ++m_edits;
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  // The new lines are built from what stays before the edit, the inserted text and what stays
  // behind it, so the edit's border paragraphs are replaced whole.
  std::u16string joined = Paragraph(from.paragraph).substr(0, from.column);
  joined += text;
  joined += std::u16string_view(Paragraph(to.paragraph)).substr(to.column);
  std::vector<std::u16string> lines = SplitLines(joined);

  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
  TextPosition after{from.paragraph + breaks, 0};
  // Without a break the caret moves along its line; otherwise only the text after the last break
  // counts. Inserting "ab\ncd" in paragraph 2 gives paragraph 3, column 5 - 3 = 2.
  after.column = breaks == 0 ? from.column + text.size() : text.size() - (text.rfind(u'\n') + 1);

  // An edit that reaches the open paragraph leaves its last line as the new m_last; any other edit
  // replaces finished lines only, and m_last stays.
  if (to.paragraph == m_lineCount) {
    m_last = std::move(lines.back());
    lines.pop_back();
    ReplaceLines(from.paragraph, m_lineCount, std::move(lines));
  } else {
    ReplaceLines(from.paragraph, to.paragraph + 1, std::move(lines));
  }
  return after;
}

MemoSlice MemoStore::Slice(TextPosition from, TextPosition to) const {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  MemoSlice slice;
  // Shares the reports instead of copying them; later appends write only behind those the slice
  // refers to.
  slice.m_reports = m_reports;
  if (from.paragraph == to.paragraph) {
    slice.m_head = Paragraph(from.paragraph).substr(from.column, to.column - from.column);
    return slice;
  }
  slice.m_head = Paragraph(from.paragraph).substr(from.column);
  slice.m_head += u'\n';
  slice.m_tail = Paragraph(to.paragraph).substr(0, to.column);
  const std::size_t first = from.paragraph + 1;
  const std::size_t last = to.paragraph;  // whole lines are [first, last)
  if (first == last) return slice;
  for (std::size_t r = RunOf(first); r < m_runs.size() && m_runs[r].firstLine < last; ++r) {
    const MemoLines& run = m_runs[r];
    const std::size_t skip = first > run.firstLine ? first - run.firstLine : 0;
    const std::size_t end = std::min(run.count, last - run.firstLine);
    MemoLines part{run.firstLine + skip, end - skip, run.reports, run.firstReport + skip, {}};
    if (!run.reports) {
      part.texts.assign(run.texts.begin() + static_cast<std::ptrdiff_t>(skip),
                        run.texts.begin() + static_cast<std::ptrdiff_t>(end));
    }
    slice.m_runs.push_back(std::move(part));
  }
  return slice;
}

std::u16string MemoStore::Text() const { return Slice({}, End()).ToUtf16(); }

std::size_t MemoStore::MemoryBytes() const {
  // Counts capacities, not sizes, as reserved room takes memory too.
  std::size_t bytes = m_reports->MemoryBytes() + m_runs.capacity() * sizeof(MemoLines) +
                      m_last.capacity() * sizeof(char16_t);
  for (const MemoLines& run : m_runs) {
    bytes += run.texts.capacity() * sizeof(std::u16string);
    for (const std::u16string& t : run.texts) bytes += t.capacity() * sizeof(char16_t);
  }
  return bytes;
}

}  // namespace capmon::memo
