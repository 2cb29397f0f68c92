#pragma once

// Report lines as their bytes, back to back in fixed-size chunks: 17 bytes a
// line, and appending never moves what is stored (a chunk is allocated once
// per 65,536 lines). The bytes of a line never change once appended, so a
// copy of the memo's text can refer to them instead of copying them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/memo/ReportLine.h"

namespace capmon::memo {

class PackedReports {
 public:
  static constexpr std::size_t kChunkReports = std::size_t{1} << 16;

  // The 17 bytes after the last report, to fill before Commit() makes them
  // a report (or to leave, when the line was not one after all).
  std::uint8_t* Next() {
    const std::size_t slot = m_size % kChunkReports;
    if (slot == 0 && m_size / kChunkReports == m_chunks.size()) {
      // Not zeroed: the pages are committed as lines are written into them.
      m_chunks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes));
    }
    return &m_chunks[m_size / kChunkReports][slot * kInterpretedReportBytes];
  }
  void Commit() { ++m_size; }

  // Precondition: i < Size().
  const std::uint8_t* At(std::size_t i) const {
    return &m_chunks[i / kChunkReports][(i % kChunkReports) * kInterpretedReportBytes];
  }

  std::size_t Size() const { return m_size; }
  std::size_t MemoryBytes() const {
    return m_chunks.size() * kChunkBytes + m_chunks.capacity() * sizeof(m_chunks[0]);
  }

 private:
  static constexpr std::size_t kChunkBytes = kChunkReports * kInterpretedReportBytes;
  std::vector<std::unique_ptr<std::uint8_t[]>> m_chunks;
  std::size_t m_size = 0;
};

}  // namespace capmon::memo
