/*
 * Renders a copied stretch of memo text as UTF-16 or UTF-8, always in the order head, whole-line
 * runs, tail. Report runs are rebuilt from the packed bytes at each call, while text runs are
 * copied or encoded. The size methods walk the same pieces as the writers, so a caller sizes a
 * buffer with the one and fills it with the other. The sink overload needs no such buffer and
 * passes the text on block by block.
 */
#include "ui/memo/MemoSlice.h"

#include <algorithm>

namespace capmon::memo {

namespace {

// Report lines are pure ASCII, so this one number counts both UTF-16 characters and UTF-8 bytes.
constexpr std::size_t kReportLineWithBreak = kReportLineLength + 1;

}  // namespace

void AppendUtf8(std::u16string_view text, std::string& out) {
  auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      put(c);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      const bool pair =
          c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      // Joins the two halves and steps over the second: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. A half without its partner becomes U+FFFD and consumes only itself.
      c = pair ? 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00) : 0xFFFD;
    }
    if (c < 0x800) {
      put(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
    }
    // The two-, three- and four-byte forms all end with the low six bits.
    put(0x80 | (c & 0x3F));
  }
}

std::size_t MemoSlice::Utf16Size() const {
  std::size_t size = m_head.size() + m_tail.size();
  for (const MemoLines& run : m_runs) {
    if (run.reports) {
      size += run.count * kReportLineWithBreak;
    } else {
      for (const std::u16string& t : run.texts) size += t.size() + 1;
    }
  }
  return size;
}

void MemoSlice::WriteUtf16(char16_t* out) const {
  out = std::copy(m_head.begin(), m_head.end(), out);
  for (const MemoLines& run : m_runs) {
    if (run.reports) {
      for (std::size_t i = 0; i < run.count; ++i) {
        WriteReportLine(m_reports->At(run.firstReport + i), out);
        out[kReportLineLength] = u'\n';
        out += kReportLineWithBreak;
      }
    } else {
      for (const std::u16string& t : run.texts) {
        out = std::copy(t.begin(), t.end(), out);
        *out++ = u'\n';
      }
    }
  }
  std::copy(m_tail.begin(), m_tail.end(), out);
}

std::u16string MemoSlice::ToUtf16() const {
  std::u16string text(Utf16Size(), u'\0');
  WriteUtf16(text.data());
  return text;
}

std::size_t MemoSlice::Utf8Size() const {
  std::size_t size = 0;
  std::string scratch;
  // Encodes each piece separately, just as WriteUtf8 does, so both treat a surrogate pair cut at a
  // piece's edge alike and the size matches the bytes written.
  auto measure = [&](std::u16string_view t) {
    scratch.clear();
    AppendUtf8(t, scratch);
    size += scratch.size();
  };
  measure(m_head);
  measure(m_tail);
  for (const MemoLines& run : m_runs) {
    if (run.reports) {
      size += run.count * kReportLineWithBreak;
    } else {
      for (const std::u16string& t : run.texts) {
        measure(t);
        ++size;
      }
    }
  }
  return size;
}

char* MemoSlice::WriteReports(const MemoLines& run, std::size_t first, std::size_t count,
                              char* out) const {
  for (std::size_t i = first; i < first + count; ++i) {
    WriteReportLine(m_reports->At(run.firstReport + i), out);
    out[kReportLineLength] = '\n';
    out += kReportLineWithBreak;
  }
  return out;
}

void MemoSlice::WriteUtf8(char* out) const {
  std::string text;
  auto put = [&](std::u16string_view t) {
    text.clear();
    AppendUtf8(t, text);
    out = std::copy(text.begin(), text.end(), out);
  };
  put(m_head);
  for (const MemoLines& run : m_runs) {
    if (run.reports) {
      out = WriteReports(run, 0, run.count, out);
      continue;
    }
    for (const std::u16string& t : run.texts) {
      put(t);
      *out++ = '\n';
    }
  }
  put(m_tail);
}

bool MemoSlice::WriteUtf8(const std::function<bool(std::string_view)>& sink,
                          std::size_t blockBytes) const {
  std::string block;
  // Room for one extra report line, because a block just short of its limit still takes a whole
  // one.
  block.reserve(blockBytes + kReportLineWithBreak);
  auto flush = [&](bool always) {
    // An empty block never reaches the sink, so empty text answers true without a call.
    if (block.empty() || (!always && block.size() < blockBytes)) return true;
    const bool more = sink(block);
    block.clear();
    return more;
  };
  AppendUtf8(m_head, block);
  for (const MemoLines& run : m_runs) {
    if (run.reports) {
      // As many whole lines as the block has room for, at a time.
      for (std::size_t i = 0; i < run.count;) {
        const std::size_t room = blockBytes > block.size() ? blockBytes - block.size() : 0;
        // At least one line, or a nearly full block would stall the loop. With blockBytes 1000 and
        // 100 bytes held, 900 / 53 gives 16 lines and 948 bytes; the next pass adds one line,
        // reaches 1001 and flushes.
        const std::size_t count =
            std::min(run.count - i, std::max<std::size_t>(1, room / kReportLineWithBreak));
        const std::size_t at = block.size();
        block.resize(at + count * kReportLineWithBreak);
        WriteReports(run, i, count, block.data() + at);
        i += count;
        if (!flush(false)) return false;
      }
      continue;
    }
    for (const std::u16string& t : run.texts) {
      AppendUtf8(t, block);
      block.push_back('\n');
      if (!flush(false)) return false;
    }
  }
  AppendUtf8(m_tail, block);
  return flush(true);
}

}  // namespace capmon::memo
